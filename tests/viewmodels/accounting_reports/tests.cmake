palvero_add_test(tst_report_pages_state LOGIC SOURCES tst_report_pages_state.cpp
  ../accounting/invoices/invoice_fixture.h)
