palvero_add_test(tst_price_list_pages SOURCES tst_price_list_pages.cpp)
# Built, not run by CTest: how long a reply of 5,000 items takes to show.
palvero_add_bench(bench_price_list_items SOURCES bench_price_list_items.cpp)
