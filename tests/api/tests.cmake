palvero_add_test(tst_api LOGIC SOURCES tst_api.cpp)
palvero_add_test(tst_query_encoder LOGIC SOURCES tst_query_encoder.cpp)
palvero_add_test(tst_large_files SOURCES tst_large_files.cpp)
