#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The invoice PDF preview (a draft's PDF, and a failed load) and the finalize dialogs of the
/// invoice list: the question, the progress while the request runs, the notice afterwards.
QList<Screen> invoiceActionsScreens();

} // namespace palvero::screenshot
