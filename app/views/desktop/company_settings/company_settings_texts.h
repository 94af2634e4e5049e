#pragma once

#include "global/module_registry.h"

namespace palvero {

/// The company settings' texts in German and English; keys begin with "companySettings.".
ModuleTexts companySettingsTexts();
/// The organisation card's and its dialogs' texts, one language for both.
ModuleTexts companyOrganizationTexts();
/// The users section's texts.
ModuleTexts companyUsersTexts();

} // namespace palvero
