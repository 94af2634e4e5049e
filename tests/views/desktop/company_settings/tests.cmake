palvero_add_test(tst_desktop_company_settings SOURCES tst_desktop_company_settings.cpp)
palvero_add_test(tst_company_organization_ui SOURCES tst_company_organization_ui.cpp)
# The user picker's search over a large company, per keystroke; run by hand, not by CTest.
palvero_add_bench(bench_user_picker_search SOURCES bench_user_picker_search.cpp)
