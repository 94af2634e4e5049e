palvero_add_test(tst_desktop_company_settings SOURCES tst_desktop_company_settings.cpp)
palvero_add_test(tst_company_organization_ui SOURCES tst_company_organization_ui.cpp)
# The user picker's search over a large company, per keystroke; run by hand, not by CTest.
add_executable(bench_user_picker_search EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_user_picker_search.cpp)
target_link_libraries(bench_user_picker_search PRIVATE palvero_test_support app_widgets)
