#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The administration tab's sub-tabs and dialogs, the GPS list and its dialogs, and the map picker.
QList<Screen> timetrackingAdminScreens();

} // namespace palvero::screenshot
