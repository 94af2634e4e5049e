#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The journal lines browser with its read-only entry dialog, and the opening balances with
/// their dialog balanced and not.
QList<Screen> ledgerBooksScreens();

} // namespace palvero::screenshot
