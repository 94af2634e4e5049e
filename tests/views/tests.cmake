palvero_add_test(tst_login_page SOURCES tst_login_page.cpp ../viewmodels/login_test_engine.h)
# Each module's scope closed with its deepest page open.
palvero_add_test(tst_scope_lifetimes SOURCES tst_scope_lifetimes.cpp ../services/messenger/messenger_test_engine.h
  ../viewmodels/login_test_engine.h)
# Each screen's loads answered with unusable replies.
palvero_add_test(tst_hostile_replies SOURCES tst_hostile_replies.cpp ../shell/shell_test_engine.h)
