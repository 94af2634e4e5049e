#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The accounting dashboard with figures (take it at 1104 and 1103 wide), with a failed report,
/// while it loads, and its customise dialog.
QList<Screen> accountingDashboardScreens();

} // namespace palvero::screenshot
