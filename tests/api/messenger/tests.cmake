palvero_add_test(tst_messenger_api LOGIC SOURCES tst_messenger_api.cpp ../../services/messenger/messenger_test_engine.h)
