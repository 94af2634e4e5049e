palvero_add_test(tst_ledger_books_pages SOURCES tst_ledger_books_pages.cpp)
# Built, not run by CTest: a filter change over 50,000 journal lines on the development backend.
palvero_add_bench(bench_journal_lines_page SOURCES bench_journal_lines_page.cpp
  LIBS palvero_devserver_process)
