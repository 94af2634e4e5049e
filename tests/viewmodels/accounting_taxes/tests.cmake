palvero_add_test(tst_vat_taxes LOGIC SOURCES tst_vat_taxes.cpp ../accounting/invoices/invoice_fixture.h)
