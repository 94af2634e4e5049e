palvero_add_test(tst_accounting_dashboard_values LOGIC SOURCES tst_accounting_dashboard_values.cpp
  ../invoices/invoice_fixture.h)
palvero_add_test(tst_accounting_dashboard_view_model LOGIC SOURCES tst_accounting_dashboard_view_model.cpp
  ../invoices/invoice_fixture.h)
