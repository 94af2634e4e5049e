palvero_add_test(tst_payment_rules LOGIC SOURCES tst_payment_rules.cpp)
# Built, not run by CTest: how long 200 transfers take to format against 2,000 accounts.
palvero_add_bench(bench_transfer_cells LOGIC SOURCES bench_transfer_cells.cpp)
palvero_add_test(tst_payment_flows LOGIC SOURCES tst_payment_flows.cpp ../accounting/invoices/invoice_fixture.h)
