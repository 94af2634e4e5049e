palvero_add_test(tst_purchase_lines LOGIC SOURCES tst_purchase_lines.cpp)
palvero_add_test(tst_suppliers LOGIC SOURCES tst_suppliers.cpp ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_purchase_document_list LOGIC SOURCES tst_purchase_document_list.cpp
  ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_purchase_document_editor LOGIC SOURCES tst_purchase_document_editor.cpp
  ../accounting/invoices/invoice_fixture.h)
# Built, not run by CTest: exact totals of 2,000 lines and a keystroke over 20,000 purchase rows.
palvero_add_bench(bench_purchase_documents LOGIC SOURCES bench_purchase_documents.cpp)
