palvero_add_test(tst_ledger_books_pages SOURCES tst_ledger_books_pages.cpp)
# Built, not run by CTest: a filter change over 50,000 journal lines on the development backend.
palvero_add_bench(bench_journal_lines_page SOURCES bench_journal_lines_page.cpp ../../../devserver/devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(bench_journal_lines_page palvero-devserver)
target_compile_definitions(bench_journal_lines_page PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
