#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The bookings tab: its toolbar idle and with a running entry, the entry dialog and the
/// clock-in dialog.
QList<Screen> timetrackingBookingsScreens();

} // namespace palvero::screenshot
