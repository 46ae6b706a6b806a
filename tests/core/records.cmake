tallivo_add_test(tst_records SOURCES tst_records.cpp LIBS tallivo-core tallivo-record-reference)
# The listing decoder that reads bytes against the one that builds a document.
tallivo_add_test(tst_guest_decoder SOURCES tst_guest_decoder.cpp
    LIBS tallivo-core tallivo-demo tallivo-record-reference)
# The one reading of visitor information and check-in/out answers.
tallivo_add_test(tst_visit_answer SOURCES tst_visit_answer.cpp LIBS tallivo-core)
