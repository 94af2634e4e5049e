# The development backend's vacation and department paths, against its own process on a free port.
palvero_add_devserver_test(tst_devserver_vacation LOGIC
  SOURCES tst_devserver_vacation.cpp
  LIBS SQLite::SQLite3)
