# The company settings' paths of the development backend, on a server process of their own.
palvero_add_devserver_test(tst_devserver_company_settings LOGIC
  SOURCES tst_devserver_company_settings.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
