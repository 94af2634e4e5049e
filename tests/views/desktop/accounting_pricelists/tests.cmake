palvero_add_test(tst_price_list_pages SOURCES tst_price_list_pages.cpp)
# Built, not run by CTest: how long a reply of 5,000 items takes to show.
add_executable(bench_price_list_items ${CMAKE_CURRENT_LIST_DIR}/bench_price_list_items.cpp)
target_link_libraries(bench_price_list_items PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_price_list_items REUSE_FROM palvero_test_pch)
