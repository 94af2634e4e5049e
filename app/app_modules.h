#pragma once

#include <span>

namespace palvero {

class ModuleRegistry;

using ModuleRegistrar = void (*)(ModuleRegistry &registry);

/// Every module's registration function, as the module folders recorded them with
/// `palvero_register_module` (generated at configure time).
std::span<const ModuleRegistrar> appModuleRegistrars();

/// Registers every module of the application with the registry.
void registerAppModules(ModuleRegistry &registry);

} // namespace palvero
