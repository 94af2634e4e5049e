#pragma once

#include "global/module_registry.h"

namespace palvero {

/// The app settings screen's texts: the screen has one text per label whatever the language.
ModuleTexts settingsTexts();

} // namespace palvero
