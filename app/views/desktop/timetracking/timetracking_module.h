#pragma once

namespace palvero {

class ModuleRegistry;

/// The backend's id of the time-tracking module.
inline constexpr const char *kTimetrackingModuleId = "0a3bb4b8-65ce-460c-b052-412330b50ae5";

void registerTimetrackingModule(ModuleRegistry &registry);

} // namespace palvero
