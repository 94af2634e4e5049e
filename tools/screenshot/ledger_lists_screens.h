#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The journals and the chart of accounts (filled, empty, failed) and the journal dialog.
QList<Screen> ledgerListsScreens();

} // namespace palvero::screenshot
