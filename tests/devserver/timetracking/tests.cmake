# The development backend's time-tracking paths, against its own process on a free port.
palvero_add_devserver_test(tst_devserver_timetracking LOGIC
  SOURCES tst_devserver_timetracking.cpp
  LIBS SQLite::SQLite3)
