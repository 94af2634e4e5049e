palvero_add_test(tst_payment_pages SOURCES tst_payment_pages.cpp)
palvero_add_test(tst_payment_flow_pages SOURCES tst_payment_flow_pages.cpp)
# Built, not run by CTest: 20,000 bank transactions decoded, reset into the table and painted.
palvero_add_bench(bench_bank_transactions SOURCES bench_bank_transactions.cpp)
