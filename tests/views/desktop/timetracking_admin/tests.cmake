palvero_add_test(tst_timetracking_administration_tab SOURCES tst_timetracking_administration_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
