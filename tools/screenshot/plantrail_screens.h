#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The project module: the task page, the attachment previews, the module dashboard (loaded and
/// loading), its customise dialog and the project resources (with files and empty).
QList<Screen> plantrailScreens();

} // namespace palvero::screenshot
