#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The app settings: each section, the hotkey recording dialog, the close-to-tray hint.
QList<Screen> settingsScreens();

} // namespace palvero::screenshot
