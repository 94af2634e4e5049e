palvero_add_test(tst_accounting_permissions LOGIC SOURCES tst_accounting_permissions.cpp accounting_fixtures.h)
palvero_add_test(tst_accounting_effective_permissions LOGIC SOURCES tst_accounting_effective_permissions.cpp
  accounting_fixtures.h)
palvero_add_test(tst_accounting_permissions_view_model LOGIC SOURCES tst_accounting_permissions_view_model.cpp
  accounting_fixtures.h)
palvero_add_test(tst_accounting_sidebar_model LOGIC SOURCES tst_accounting_sidebar_model.cpp accounting_fixtures.h)
palvero_add_test(tst_accounting_onboarding LOGIC SOURCES tst_accounting_onboarding.cpp accounting_fixtures.h)
palvero_add_test(tst_invoice_list_view_model LOGIC SOURCES invoices/tst_invoice_list_view_model.cpp
  invoices/invoice_fixture.h)
palvero_add_test(tst_invoice_editor_view_model LOGIC SOURCES invoices/tst_invoice_editor_view_model.cpp
  invoices/invoice_fixture.h)
palvero_add_test(tst_record_page_controller LOGIC SOURCES records/tst_record_page_controller.cpp
  invoices/invoice_fixture.h)
palvero_add_test(tst_customers LOGIC SOURCES records/tst_customers.cpp
  invoices/invoice_fixture.h)
palvero_add_test(tst_document_list_view_model LOGIC SOURCES documents/tst_document_list_view_model.cpp
  invoices/invoice_fixture.h)
palvero_add_test(tst_document_editor_view_model LOGIC SOURCES documents/tst_document_editor_view_model.cpp
  invoices/invoice_fixture.h)
# Built, not run by CTest: how long 20,000 customers take to decode and to filter per keystroke.
palvero_add_bench(bench_customer_search LOGIC SOURCES records/bench_customer_search.cpp)
palvero_add_test(tst_invoice_storno LOGIC SOURCES invoices/tst_invoice_storno.cpp)
palvero_add_test(tst_invoice_pdf_source LOGIC SOURCES invoices/tst_invoice_pdf_source.cpp invoices/invoice_fixture.h)
palvero_add_test(tst_invoice_action_flows LOGIC SOURCES invoices/tst_invoice_action_flows.cpp invoices/invoice_fixture.h)
include(${CMAKE_CURRENT_LIST_DIR}/dashboard/tests.cmake)
palvero_add_test(tst_ledger_money LOGIC SOURCES ledger/tst_ledger_money.cpp)
# Built, not run by CTest: how long the save checks and totals of a 500-line entry take.
palvero_add_bench(bench_journal_entry_checks LOGIC SOURCES ledger/bench_journal_entry_checks.cpp)
palvero_add_test(tst_ledger_list_state LOGIC SOURCES ledger/tst_ledger_list_state.cpp invoices/invoice_fixture.h)
palvero_add_test(tst_journal_entries_state LOGIC SOURCES ledger/tst_journal_entries_state.cpp invoices/invoice_fixture.h)
palvero_add_test(tst_fixed_assets LOGIC SOURCES assets/tst_fixed_assets.cpp invoices/invoice_fixture.h)
