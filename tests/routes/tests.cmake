palvero_add_test(tst_my_app SOURCES tst_my_app.cpp)
palvero_add_test(tst_first_sign_in SOURCES tst_first_sign_in.cpp ../viewmodels/login_test_engine.h)
palvero_add_test(tst_queue_after_restart SOURCES tst_queue_after_restart.cpp ../viewmodels/login_test_engine.h)
