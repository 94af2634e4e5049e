#pragma once

namespace palvero {

class ModuleRegistry;

/// The backend's id of the project module.
inline constexpr const char *kPlantrailModuleId = "fd103201-2f3c-45e9-8767-28dbf816b47f";

void registerPlantrailModule(ModuleRegistry &registry);

} // namespace palvero
