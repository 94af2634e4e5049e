palvero_add_test(tst_reminder_popup_window_app SOURCES tst_reminder_popup_window_app.cpp
  ../../../services/messenger/messenger_test_engine.h ../../../services/messenger/fake_windows.h)
palvero_add_test(tst_timetracking_appointments_tab SOURCES tst_timetracking_appointments_tab.cpp)

# A month of 1,000 appointments turned into items and laid out; run by hand, not by CTest.
add_executable(bench_appointments_month EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_appointments_month.cpp)
target_link_libraries(bench_appointments_month PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_appointments_month REUSE_FROM palvero_test_pch)
