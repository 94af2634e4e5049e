palvero_add_test(tst_timetracking_vacation_tab SOURCES tst_timetracking_vacation_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
