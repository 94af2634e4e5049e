palvero_add_test(tst_banking_view_models LOGIC SOURCES tst_banking_view_models.cpp
  ../accounting/invoices/invoice_fixture.h)
