palvero_add_test(tst_fake_backend LOGIC SOURCES tst_fake_backend.cpp)
palvero_add_test(tst_test_runner LOGIC SOURCES tst_test_runner.cpp)
