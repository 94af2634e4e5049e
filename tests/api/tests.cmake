palvero_add_test(tst_api SOURCES tst_api.cpp)
palvero_add_test(tst_query_encoder SOURCES tst_query_encoder.cpp)
