palvero_add_test(tst_timetracking_vacation_tab SOURCES tst_timetracking_vacation_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_vacation_request_lists SOURCES tst_vacation_request_lists.cpp
  ../../../services/messenger/messenger_test_engine.h)
# Not a test: run it by hand for the figures.
palvero_add_bench(bench_vacation_manage SOURCES bench_vacation_manage.cpp
  ../../../services/messenger/messenger_test_engine.h)
