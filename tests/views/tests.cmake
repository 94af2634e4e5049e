palvero_add_test(tst_login_page SOURCES tst_login_page.cpp ../viewmodels/login_test_engine.h)
