#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The shift-planning tab: a week with a series and date cards, an empty week, the error line,
/// the department filter in both modes, the edit and create dialogs and the user picker.
QList<Screen> shiftPlanningScreens();

} // namespace palvero::screenshot
