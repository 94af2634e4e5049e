#include "global/module_registry.h"
#include "routes/app_router.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"
#include "views/desktop/shell/app_shell.h"

namespace palvero {

void registerProfileModule(ModuleRegistry &registry)
{
    registry.addRouterPage(QLatin1String(route_pages::kProfile), [](EngineContext &context, const PageRequest &request) {
        return AppShell::aroundRouterPage(context, new ProfileScope(new DesktopProfileScreen(request.category)));
    });
}

} // namespace palvero
