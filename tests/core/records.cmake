tallivo_add_test(tst_records SOURCES tst_records.cpp LIBS tallivo-core)
