#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The time-tracking screen in its shell: a manager with members, a plain member, the busy
/// layer over the tab pages.
QList<Screen> timetrackingScreens();

} // namespace palvero::screenshot
