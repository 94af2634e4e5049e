#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The bookings tab: its toolbar idle and with a running entry, the entry dialog, the
/// clock-in dialog, and the export dialog (owner and member) with its user selection.
QList<Screen> timetrackingBookingsScreens();

} // namespace palvero::screenshot
