tallivo_add_test(tst_local_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_store.cpp
    LIBS tallivo-core)
# The real credential storage: runs in a private session bus with an unlocked keyring.
tallivo_add_test(tst_keychain
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keychain.cpp
    LIBS tallivo-core
    KEYRING)
# The session held in memory where the keychain cannot be used.
tallivo_add_test(tst_fallback_credential_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fallback_credential_store.cpp
    LIBS tallivo-core)
