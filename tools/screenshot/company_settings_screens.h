#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The company settings in their states worth a look: every section, owner and admin, SMTP
/// with and without a stored password, the policy with lockout, the narrow drawer.
QList<Screen> companySettingsScreens();

} // namespace palvero::screenshot
