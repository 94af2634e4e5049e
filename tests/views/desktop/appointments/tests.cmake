palvero_add_test(tst_reminder_popup_window_app SOURCES tst_reminder_popup_window_app.cpp
  ../../../services/messenger/messenger_test_engine.h ../../../services/messenger/fake_windows.h)
palvero_add_test(tst_timetracking_appointments_tab SOURCES tst_timetracking_appointments_tab.cpp)

# A month of 1,000 appointments turned into items and laid out; run by hand, not by CTest.
palvero_add_bench(bench_appointments_month SOURCES bench_appointments_month.cpp)
