#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The eight report pages with rows (render them 1000 px wide to see the chips wrap), and the
/// trial balance and balance sheet while loading, failed and empty.
QList<Screen> reportScreens();

} // namespace palvero::screenshot
