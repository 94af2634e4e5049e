#pragma once

// The screen's vacation data come from the vacation module.
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
