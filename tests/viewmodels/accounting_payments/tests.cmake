palvero_add_test(tst_payment_rules LOGIC SOURCES tst_payment_rules.cpp)
# Built, not run by CTest: how long 200 transfers take to format against 2,000 accounts.
add_executable(bench_transfer_cells ${CMAKE_CURRENT_LIST_DIR}/bench_transfer_cells.cpp)
target_link_libraries(bench_transfer_cells PRIVATE palvero_test_support app_logic)
palvero_add_test(tst_payment_flows LOGIC SOURCES tst_payment_flows.cpp ../accounting/invoices/invoice_fixture.h)
