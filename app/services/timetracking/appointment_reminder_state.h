#pragma once

// The scheduler lives with the appointments; this name stays for the time-tracking module.
#include "services/appointments/timetracking_appointment_reminder_state.h"
