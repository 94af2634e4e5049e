#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The price lists (without and with a selection, empty, failed) with the item dialog and its
/// unit suggestions, and the recurring invoices with their dialog and runs.
QList<Screen> priceListsScreens();

} // namespace palvero::screenshot
