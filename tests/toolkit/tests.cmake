palvero_add_test(tst_notifiers SOURCES tst_notifiers.cpp)
