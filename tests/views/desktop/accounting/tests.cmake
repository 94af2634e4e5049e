palvero_add_test(tst_accounting_screen SOURCES tst_accounting_screen.cpp accounting_screen_fixture.h)
palvero_add_test(tst_accounting_permissions_dialog SOURCES tst_accounting_permissions_dialog.cpp
  accounting_screen_fixture.h)

# Built, not run by CTest: run them by hand and look at the figures and pictures.
palvero_add_bench(bench_accounting_selection SOURCES bench_accounting_selection.cpp)
palvero_add_bench(shot_accounting_screens SOURCES shot_accounting_screens.cpp)
palvero_add_test(tst_invoice_pages SOURCES tst_invoice_pages.cpp)
palvero_add_test(tst_document_pages SOURCES tst_document_pages.cpp)

# Built, not run by CTest: the figures of the invoice list and the editor's totals.
palvero_add_bench(bench_invoice_pages SOURCES bench_invoice_pages.cpp)
palvero_add_test(tst_customers_page SOURCES tst_customers_page.cpp)
palvero_add_bench(bench_document_editor SOURCES bench_document_editor.cpp)
palvero_add_test(tst_invoice_actions_views SOURCES tst_invoice_actions_views.cpp invoice_pdf_fixture.h)
# Built, not run by CTest: the first page of a stored PDF and the storno of a long invoice.
palvero_add_bench(bench_invoice_actions SOURCES bench_invoice_actions.cpp)
palvero_add_test(tst_accounting_dashboard SOURCES tst_accounting_dashboard.cpp)
# Built, not run by CTest: the sparkline's paint and the page's layout on a width change.
palvero_add_bench(bench_accounting_dashboard SOURCES bench_accounting_dashboard.cpp)
palvero_add_test(tst_ledger_list_layout SOURCES ledger/tst_ledger_list_layout.cpp)
palvero_add_test(tst_ledger_pages SOURCES ledger/tst_ledger_pages.cpp)
palvero_add_test(tst_journal_entries_page SOURCES tst_journal_entries_page.cpp)
# Built, not run by CTest: laying out 5,000 journal entries.
palvero_add_bench(bench_journal_entries_page SOURCES bench_journal_entries_page.cpp)
palvero_add_test(tst_depreciation_schedules_page SOURCES assets/tst_depreciation_schedules_page.cpp)
palvero_add_test(tst_fixed_assets_page SOURCES assets/tst_fixed_assets_page.cpp)
# Built, not run by CTest: laying out 500 fixed assets.
palvero_add_bench(bench_fixed_assets_page SOURCES bench_fixed_assets_page.cpp)
