palvero_add_test(tst_invoice_pdf LOGIC SOURCES tst_invoice_pdf.cpp LIBS Qt6::Pdf)

# Sample PDFs to look at, and the build times of a short and a long invoice; built on request,
# never part of the test run.
add_executable(sample_invoice_pdf EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/sample_invoice_pdf.cpp)
target_link_libraries(sample_invoice_pdf PRIVATE palvero_test_support)
target_precompile_headers(sample_invoice_pdf REUSE_FROM palvero_test_logic_pch)
add_executable(bench_invoice_pdf EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_invoice_pdf.cpp)
target_link_libraries(bench_invoice_pdf PRIVATE palvero_test_support)
target_precompile_headers(bench_invoice_pdf REUSE_FROM palvero_test_logic_pch)
