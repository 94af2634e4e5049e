#include "global/module_registry.h"
#include "routes/app_router.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/settings/desktop_settings_screen.h"
#include "views/desktop/shell/app_shell.h"

namespace palvero {

void registerSettingsModule(ModuleRegistry &registry)
{
    registry.addRouterPage(QLatin1String(route_pages::kSettings), [](EngineContext &context, const PageRequest &request) {
        return AppShell::aroundRouterPage(context, new DesktopSettingsScope(new DesktopSettingsScreen(request.category)));
    });
}

} // namespace palvero
