#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The invoice list (rows, empty, failed) and the invoice editor with three lines.
QList<Screen> invoicesScreens();

} // namespace palvero::screenshot
