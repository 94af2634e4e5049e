palvero_add_test(tst_payment_pages SOURCES tst_payment_pages.cpp)
palvero_add_test(tst_payment_flow_pages SOURCES tst_payment_flow_pages.cpp)
# Built, not run by CTest: 20,000 bank transactions decoded, reset into the table and painted.
add_executable(bench_bank_transactions ${CMAKE_CURRENT_LIST_DIR}/bench_bank_transactions.cpp)
target_link_libraries(bench_bank_transactions PRIVATE palvero_test_support app_widgets)
