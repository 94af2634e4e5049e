palvero_add_test(tst_journal_lines_state LOGIC SOURCES tst_journal_lines_state.cpp
  ../accounting/invoices/invoice_fixture.h)
palvero_add_test(tst_opening_balances_state LOGIC SOURCES tst_opening_balances_state.cpp
  ../accounting/invoices/invoice_fixture.h)
