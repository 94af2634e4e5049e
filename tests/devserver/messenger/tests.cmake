# The messenger's paths of the development backend, on a server process of their own.
palvero_add_devserver_test(tst_devserver_messenger LOGIC
  SOURCES tst_devserver_messenger.cpp
  LIBS Qt6::WebSockets SQLite::SQLite3)
