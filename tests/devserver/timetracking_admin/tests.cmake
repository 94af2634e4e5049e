# The development backend's GPS locations, month closing and place search.
palvero_add_devserver_test(tst_devserver_timetracking_admin LOGIC
  SOURCES tst_devserver_timetracking_admin.cpp
  LIBS SQLite::SQLite3)
