#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The invoice list (rows, empty, failed), the invoice editor with three lines, the sales document
/// editor (new offer and delivery note, a locked storno, a credit note) and the storno list.
QList<Screen> invoicesScreens();

} // namespace palvero::screenshot
