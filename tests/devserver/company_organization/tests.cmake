# The departments and locations paths of the development backend, on a server process of their own.
palvero_add_test(tst_devserver_company_organization LOGIC
  SOURCES tst_devserver_company_organization.cpp ../devserver_process.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
add_dependencies(tst_devserver_company_organization palvero-devserver)
target_compile_definitions(tst_devserver_company_organization PRIVATE PALVERO_DEVSERVER="$<TARGET_FILE:palvero-devserver>")
