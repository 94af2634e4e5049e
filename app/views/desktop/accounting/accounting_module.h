#pragma once

#include "utils/permissions/accounting_permissions.h"

namespace palvero {

class ModuleRegistry;

/// The backend's id of the accounting module.
inline constexpr const char *kAccountingModuleId = kAccountingPluginId;

void registerAccountingModule(ModuleRegistry &registry);

} // namespace palvero
