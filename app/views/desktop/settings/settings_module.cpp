#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/module_registry.h"
#include "routes/app_router.h"
#include "services/desktop/keybindings_service.h"
#include "views/desktop/settings/close_to_tray_hint.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/settings/desktop_settings_screen.h"
#include "views/desktop/settings/settings_texts.h"
#include "views/desktop/shell/app_shell.h"

namespace palvero {

namespace {

/// The router's page; a change of section keeps the page, its scope and its view models.
QWidget *settingsPage(EngineContext &context, const PageRequest &request)
{
    auto *shell = qobject_cast<AppShell *>(request.reuse);
    if (auto *scope = shell ? qobject_cast<DesktopSettingsScope *>(shell->child()) : nullptr) {
        scope->screen()->setCategory(request.category);
        return shell;
    }
    // The main application's hotkeys; an engine without them (a bare root) shows bindings that
    // nothing registers.
    MainAppProviders *providers = context.mainAppProviders();
    KeybindingsService &keybindings =
        providers ? providers->keybindings()
                  : context.engineObject<KeybindingsService>([&context] { return new KeybindingsService(context); });
    return AppShell::aroundRouterPage(context, new DesktopSettingsScope(context, keybindings, request.category));
}

} // namespace

void registerSettingsModule(ModuleRegistry &registry)
{
    registry.addTexts(settingsTexts());
    registry.addRouterPage(QLatin1String(route_pages::kSettings), &settingsPage);
    registry.addRootOverlay({100, [](EngineContext &context, QWidget *parent) -> QWidget * {
                                 return new CloseToTrayHintAnchor(context, parent);
                             }});
}

} // namespace palvero
