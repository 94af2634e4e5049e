palvero_add_test(tst_devserver_document_templates LOGIC
  SOURCES tst_devserver_document_templates.cpp ../devserver_process.cpp
  LIBS SQLite::SQLite3)
add_dependencies(tst_devserver_document_templates palvero-devserver)
target_compile_definitions(tst_devserver_document_templates PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
