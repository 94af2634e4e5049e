#pragma once

// The screen's appointments come from the appointments module.
#include "viewmodels/appointments/timetracking_appointments_view_model.h"
