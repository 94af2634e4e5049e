palvero_add_test(tst_price_lists LOGIC SOURCES tst_price_lists.cpp ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_recurring_invoices LOGIC SOURCES tst_recurring_invoices.cpp ../accounting/invoices/invoice_fixture.h)
