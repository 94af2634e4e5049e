palvero_add_test(tst_report_pages SOURCES tst_report_pages.cpp ../../../viewmodels/accounting/invoices/invoice_fixture.h)
# Built, not run by CTest: a report of 2,000 rows laid out and painted.
palvero_add_bench(bench_report_page SOURCES bench_report_page.cpp)
