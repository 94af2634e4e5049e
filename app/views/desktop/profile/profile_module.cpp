#include "global/module_registry.h"
#include "routes/app_router.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"

namespace palvero {

void registerProfileModule(ModuleRegistry &registry)
{
    registry.addRouterPage(QLatin1String(route_pages::kProfile), [](EngineContext &, const PageRequest &request) {
        return new ProfileScope(new DesktopProfileScreen(request.category));
    });
}

} // namespace palvero
