palvero_add_test(tst_vat_taxes_page SOURCES tst_vat_taxes_page.cpp ../../../viewmodels/accounting/invoices/invoice_fixture.h)
