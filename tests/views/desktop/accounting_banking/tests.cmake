palvero_add_test(tst_banking_pages SOURCES tst_banking_pages.cpp)
# Built, not run by CTest: 2,000 matches and 2,000 batch items applied and painted.
palvero_add_bench(bench_banking_pages SOURCES bench_banking_pages.cpp)
