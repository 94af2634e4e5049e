palvero_add_test(tst_invoice_pdf LOGIC SOURCES tst_invoice_pdf.cpp LIBS Qt6::Pdf)

# Sample PDFs to look at, and the build times of a short and a long invoice; built on request,
# never part of the test run.
palvero_add_bench(sample_invoice_pdf LOGIC SOURCES sample_invoice_pdf.cpp)
palvero_add_bench(bench_invoice_pdf LOGIC SOURCES bench_invoice_pdf.cpp)
