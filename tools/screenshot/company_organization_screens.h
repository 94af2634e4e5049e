#pragma once

#include "tools/screenshot/screenshot_screens.h"

namespace palvero::screenshot {

/// The organisation card with its dialogs, the users section and the profile's sections.
QList<Screen> companyOrganizationScreens();

} // namespace palvero::screenshot
