palvero_add_test(tst_ws_handler LOGIC SOURCES tst_ws_handler.cpp)
