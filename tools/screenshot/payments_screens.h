#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The payment accounts (shaded inactive rows, the wide card scrolled), the account dialog for
/// a bank and a provider method, the payment terms with their dialog, and the transfers with
/// their empty and failed states.
QList<Screen> paymentsScreens();

} // namespace palvero::screenshot
