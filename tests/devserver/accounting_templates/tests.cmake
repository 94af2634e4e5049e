palvero_add_devserver_test(tst_devserver_document_templates LOGIC
  SOURCES tst_devserver_document_templates.cpp
  LIBS SQLite::SQLite3)
