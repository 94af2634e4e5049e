/*
 * Registers each module by calling its recorded function, in recorded order.
 */
#include "app_modules.h"

namespace palvero {

void registerAppModules(ModuleRegistry &registry)
{
    for (const ModuleRegistrar registrar : appModuleRegistrars())
        registrar(registry);
}

} // namespace palvero
