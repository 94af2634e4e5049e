#include "global/module_registry.h"
#include "routes/app_router.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/settings/desktop_settings_screen.h"

namespace palvero {

void registerSettingsModule(ModuleRegistry &registry)
{
    registry.addRouterPage(QLatin1String(route_pages::kSettings), [](EngineContext &, const PageRequest &request) {
        return new DesktopSettingsScope(new DesktopSettingsScreen(request.category));
    });
}

} // namespace palvero
