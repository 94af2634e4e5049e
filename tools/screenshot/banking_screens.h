#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The bank reconciliation (narrow or wide header by the window width) with a closed
/// reconciliation selected, the payment batches with a selection, the four dialogs, and the
/// empty and failed states.
QList<Screen> bankingScreens();

} // namespace palvero::screenshot
