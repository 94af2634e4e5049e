#pragma once

namespace palvero {

class ModuleRegistry;

/// The backend's id of the accounting module.
inline constexpr const char *kAccountingModuleId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

void registerAccountingModule(ModuleRegistry &registry);

} // namespace palvero
