# The development backend's appointment paths, against its own process on a free port.
palvero_add_devserver_test(tst_devserver_appointments LOGIC
  SOURCES tst_devserver_appointments.cpp
  LIBS SQLite::SQLite3)
