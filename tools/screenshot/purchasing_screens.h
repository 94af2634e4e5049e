#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The supplier list and dialog, the purchase document list (rows, empty, failed), the editor
/// (new, and locked with three lines) and its line dialog.
QList<Screen> purchasingScreens();

} // namespace palvero::screenshot
