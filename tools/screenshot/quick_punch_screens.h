#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The quick-punch window at its own size: not ready, and with a running entry filled in.
QList<Screen> quickPunchScreens();

} // namespace palvero::screenshot
