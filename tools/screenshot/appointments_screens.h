#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The appointment reminder pop-up: with title and time, title only, and neither.
QList<Screen> appointmentsScreens();

} // namespace palvero::screenshot
