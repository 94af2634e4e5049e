#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// Payments in and out (narrow or wide header by the window width), the payment dialog of both
/// directions, the supplier allocations with rows and empty, the bank transactions with their
/// dialog, and the empty and failed states.
QList<Screen> paymentFlowsScreens();

} // namespace palvero::screenshot
