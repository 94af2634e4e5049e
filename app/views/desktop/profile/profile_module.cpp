/*
 * Registers the profile's texts and its router page. The page function gets the widget shown so
 * far: if that is a shell around a profile scope, only the category is passed on and the same
 * widget returned.
 */
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "routes/app_router.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"
#include "views/desktop/shell/app_shell.h"

namespace palvero {

ModuleTexts profileTexts();

namespace {

/// A change of category keeps the page, its scope and the loaded preferences.
QWidget *profilePage(EngineContext &context, const PageRequest &request)
{
    auto *shell = qobject_cast<AppShell *>(request.reuse);
    // Both casts give null for a null or foreign widget, and then a new page is built.
    if (auto *scope = shell ? qobject_cast<ProfileScope *>(shell->child()) : nullptr) {
        scope->screen()->setCategory(request.category);
        return shell;
    }
    return AppShell::aroundRouterPage(context, new ProfileScope(context, request.category));
}

} // namespace

void registerProfileModule(ModuleRegistry &registry)
{
    registry.addTexts(profileTexts());
    registry.addRouterPage(QLatin1String(route_pages::kProfile), &profilePage);
}

} // namespace palvero
