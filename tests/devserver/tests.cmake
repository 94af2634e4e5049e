# The development backend, run as its own process on a free port.
palvero_add_devserver_test(tst_devserver LOGIC
  SOURCES tst_devserver.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
