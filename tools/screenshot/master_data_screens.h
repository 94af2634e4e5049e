#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// Currencies, cost centers and units, number ranges, units and products: with rows, framed
/// pages narrower than their table, their dialogs, empty and failed lists, products in German
/// and English.
QList<Screen> masterDataScreens();

} // namespace palvero::screenshot
