palvero_add_test(tst_timetracking_vacation_tab SOURCES tst_timetracking_vacation_tab.cpp
  ../../../services/messenger/messenger_test_engine.h)
palvero_add_test(tst_vacation_request_lists SOURCES tst_vacation_request_lists.cpp
  ../../../services/messenger/messenger_test_engine.h)
# Not a test: run it by hand for the figures.
add_executable(bench_vacation_manage EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_vacation_manage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../../services/messenger/messenger_test_engine.h)
target_link_libraries(bench_vacation_manage PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_vacation_manage REUSE_FROM palvero_test_pch)
