# The departments and locations paths of the development backend, on a server process of their own.
palvero_add_devserver_test(tst_devserver_company_organization LOGIC
  SOURCES tst_devserver_company_organization.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
