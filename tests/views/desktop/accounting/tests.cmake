palvero_add_test(tst_accounting_screen SOURCES tst_accounting_screen.cpp accounting_screen_fixture.h)
palvero_add_test(tst_accounting_permissions_dialog SOURCES tst_accounting_permissions_dialog.cpp
  accounting_screen_fixture.h)

# Built, not run by CTest: run them by hand and look at the figures and pictures.
add_executable(bench_accounting_selection ${CMAKE_CURRENT_LIST_DIR}/bench_accounting_selection.cpp)
target_link_libraries(bench_accounting_selection PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_accounting_selection REUSE_FROM palvero_test_pch)
add_executable(shot_accounting_screens ${CMAKE_CURRENT_LIST_DIR}/shot_accounting_screens.cpp)
target_link_libraries(shot_accounting_screens PRIVATE palvero_test_support app_widgets)
target_precompile_headers(shot_accounting_screens REUSE_FROM palvero_test_pch)
palvero_add_test(tst_invoice_pages SOURCES tst_invoice_pages.cpp)
palvero_add_test(tst_document_pages SOURCES tst_document_pages.cpp)

# Built, not run by CTest: the figures of the invoice list and the editor's totals.
add_executable(bench_invoice_pages ${CMAKE_CURRENT_LIST_DIR}/bench_invoice_pages.cpp)
target_link_libraries(bench_invoice_pages PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_invoice_pages REUSE_FROM palvero_test_pch)
palvero_add_test(tst_customers_page SOURCES tst_customers_page.cpp)
add_executable(bench_document_editor ${CMAKE_CURRENT_LIST_DIR}/bench_document_editor.cpp)
target_link_libraries(bench_document_editor PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_document_editor REUSE_FROM palvero_test_pch)
palvero_add_test(tst_invoice_actions_views SOURCES tst_invoice_actions_views.cpp invoice_pdf_fixture.h)
# Built, not run by CTest: the first page of a stored PDF and the storno of a long invoice.
add_executable(bench_invoice_actions ${CMAKE_CURRENT_LIST_DIR}/bench_invoice_actions.cpp)
target_link_libraries(bench_invoice_actions PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_invoice_actions REUSE_FROM palvero_test_pch)
palvero_add_test(tst_accounting_dashboard SOURCES tst_accounting_dashboard.cpp)
# Built, not run by CTest: the sparkline's paint and the page's layout on a width change.
add_executable(bench_accounting_dashboard ${CMAKE_CURRENT_LIST_DIR}/bench_accounting_dashboard.cpp)
target_link_libraries(bench_accounting_dashboard PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_accounting_dashboard REUSE_FROM palvero_test_pch)
palvero_add_test(tst_journal_entries_page SOURCES tst_journal_entries_page.cpp)
# Built, not run by CTest: laying out 5,000 journal entries.
add_executable(bench_journal_entries_page ${CMAKE_CURRENT_LIST_DIR}/bench_journal_entries_page.cpp)
target_link_libraries(bench_journal_entries_page PRIVATE palvero_test_support app_widgets)
target_precompile_headers(bench_journal_entries_page REUSE_FROM palvero_test_pch)
