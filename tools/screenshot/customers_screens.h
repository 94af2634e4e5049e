#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The customer list (rows, empty, failed), the customer dialog of both types with its
/// sections, and the price-list assign dialog.
QList<Screen> customersScreens();

} // namespace palvero::screenshot
