palvero_add_test(tst_json_readers LOGIC SOURCES tst_json_readers.cpp)
palvero_add_test(tst_json_text LOGIC SOURCES tst_json_text.cpp)
