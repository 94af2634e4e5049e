palvero_add_test(tst_purchase_lines LOGIC SOURCES tst_purchase_lines.cpp)
palvero_add_test(tst_suppliers LOGIC SOURCES tst_suppliers.cpp ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_purchase_document_list LOGIC SOURCES tst_purchase_document_list.cpp
  ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_purchase_document_editor LOGIC SOURCES tst_purchase_document_editor.cpp
  ../accounting/invoices/invoice_fixture.h)
# Built, not run by CTest: exact totals of 2,000 lines and a keystroke over 20,000 purchase rows.
add_executable(bench_purchase_documents ${CMAKE_CURRENT_LIST_DIR}/bench_purchase_documents.cpp)
target_link_libraries(bench_purchase_documents PRIVATE palvero_test_support app_logic)
