#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// Fixed assets and depreciation schedules: with rows, empty and failed lists, the asset dialog
/// (new and edited) and the month picker.
QList<Screen> assetScreens();

} // namespace palvero::screenshot
