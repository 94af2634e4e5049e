#pragma once

#include "global/module_registry.h"

namespace palvero {

/// The company settings' texts in German and English; keys begin with "companySettings.".
ModuleTexts companySettingsTexts();

} // namespace palvero
