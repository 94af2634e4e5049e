palvero_add_test(tst_my_app SOURCES tst_my_app.cpp)
