#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The five sections of the VAT and taxes page with rows, empty and failed, the VAT return
/// details with their OSS part and the OSS report after a run.
QList<Screen> vatTaxesScreens();

} // namespace palvero::screenshot
