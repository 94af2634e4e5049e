/*
 * Gives the main application one place to reach its shared objects. The constructor keeps
 * references to what the start-up made and builds the idle tracker, the push notifications and the
 * module providers, while the company and navigation services wait for their first call. The
 * module providers come last because those marked to start at once are made inside that
 * constructor.
 */
#include "global/main_app_providers.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "services/company/company_service.h"
#include "services/shell/navigation_service.h"
#include "utils/idle_and_push.h"

namespace palvero {

MainAppProviders::MainAppProviders(EngineContext &context, QuickPunchWindowManager &quickPunch,
                                   KeybindingsService &keybindings, TrayService &tray,
                                   StartupFlags startupFlags)
    : _context(context), _quickPunch(quickPunch), _keybindings(keybindings), _tray(tray),
      _startupFlags(startupFlags), _afk(AfkIdleTracker::forEngine(context)),
      _push(std::make_unique<PushNotifications>()), _modules(context.moduleRegistry(), context)
{
}

// Defined here because destroying the unique_ptr members needs the complete types, which the
// header only forward-declares.
MainAppProviders::~MainAppProviders() = default;

MainAppProviders *MainAppProviders::of(const EngineContext &context)
{
    return context.mainAppProviders();
}

SessionState &MainAppProviders::sessionState() const
{
    return _context.session();
}

CompanyService &MainAppProviders::companyService()
{
    if (!_companies)
        _companies = std::make_unique<CompanyService>(_context.api());
    return *_companies;
}

NavigationService &MainAppProviders::navigationService()
{
    if (!_navigation)
        _navigation = std::make_unique<NavigationService>();
    return *_navigation;
}

} // namespace palvero
