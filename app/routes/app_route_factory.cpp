/*
 * Looks up the page builder registered under the route's name and calls it with the route's
 * arguments; an unknown name yields no widget.
 */
#include "routes/app_route_factory.h"

#include "global/engine_context.h"
#include "global/module_registry.h"

namespace palvero {

QWidget *AppRouteFactory::onGenerateRoute(EngineContext &context, const RouteSettings &settings)
{
    const PageBuilder *builder = context.moduleRegistry().navigatorPage(settings.name);
    if (!builder)
        return nullptr;
    PageRequest request;
    request.arguments = settings.arguments;
    return (*builder)(context, request);
}

} // namespace palvero
