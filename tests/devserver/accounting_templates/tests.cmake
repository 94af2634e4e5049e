palvero_add_devserver_test(tst_devserver_document_templates LOGIC
  SOURCES tst_devserver_document_templates.cpp
  LIBS SQLite::SQLite3)
palvero_add_devserver_test(tst_devserver_invoice_pdf LOGIC
  SOURCES tst_devserver_invoice_pdf.cpp
  LIBS SQLite::SQLite3 Qt6::Pdf Qt6::Gui)
