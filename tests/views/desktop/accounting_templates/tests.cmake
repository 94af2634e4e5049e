palvero_add_test(tst_document_templates_page SOURCES tst_document_templates_page.cpp)

# Built, not run by CTest: from the preview's wait to the first page shown.
palvero_add_bench(bench_template_preview SOURCES bench_template_preview.cpp)
palvero_add_bench(shot_document_templates SOURCES shot_document_templates.cpp)
