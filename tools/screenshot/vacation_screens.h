#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The vacation tab's two forms: figures with a selection and its hint and error lines, the
/// allowance still loading, and the sick-note form with its lines.
QList<Screen> vacationScreens();

} // namespace palvero::screenshot
