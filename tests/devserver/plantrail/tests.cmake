# The project module's view model against the development backend.
palvero_add_devserver_test(tst_plantrail_devserver LOGIC
  SOURCES tst_plantrail_devserver.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
