# Organisation, time-tracking and vacation records.
palvero_add_sources(mervane_shared
  models/record_support.h models/record_support.cpp
  models/company_role.h models/company_role.cpp
  models/plugin.h models/plugin.cpp
  models/user_preferences.h models/user_preferences.cpp
  models/user_plugin_config.h models/user_plugin_config.cpp
  models/user.h models/user.cpp
  models/company.h models/company.cpp
  models/company_department.h models/company_department.cpp
  models/company_location.h models/company_location.cpp
  models/time_tracking_appointment.h models/time_tracking_appointment.cpp
  models/time_tracking_appointment_series.h models/time_tracking_appointment_series.cpp
  models/timetracking_department.h models/timetracking_department.cpp
  models/time_tracking_gps_location.h models/time_tracking_gps_location.cpp
  models/plantrail_task_subtask.h models/plantrail_task_subtask.cpp
  models/vacation_request.h models/vacation_request.cpp
  models/vacation_cancellation_request.h models/vacation_cancellation_request.cpp
  models/vacation_allowance.h models/vacation_allowance.cpp
  models/vacation_member.h models/vacation_member.cpp
)
