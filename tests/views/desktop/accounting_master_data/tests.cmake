palvero_add_test(tst_master_data_pages SOURCES tst_master_data_pages.cpp
  ../../../viewmodels/accounting/invoices/invoice_fixture.h)
