#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The messenger's message pop-up, for a direct message and for a group post.
QList<Screen> messengerScreens();

} // namespace palvero::screenshot
