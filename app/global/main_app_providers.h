#pragma once

#include "global/module_providers.h"
#include "global/startup_flags.h"

#include <memory>

namespace palvero {

class CompanyService;
class EngineContext;
class KeybindingsService;
class NavigationService;
class PushNotifications;
class AfkIdleTracker;
class QuickPunchWindowManager;
class SessionState;
class TrayService;

/// What the main application provides to its whole tree: the objects made by the start-up, the
/// services made on first use, and the modules' providers from the engine's module registry.
/// The engine context holds it; secondary engines have none.
class MainAppProviders final {
public:
    MainAppProviders(EngineContext &context, QuickPunchWindowManager &quickPunch,
                     KeybindingsService &keybindings, TrayService &tray, StartupFlags startupFlags);
    ~MainAppProviders();
    MainAppProviders(const MainAppProviders &) = delete;
    MainAppProviders &operator=(const MainAppProviders &) = delete;

    /// The main engine's providers; none in a secondary engine or before the start-up made them.
    static MainAppProviders *of(const EngineContext &context);

    SessionState &sessionState() const;
    CompanyService &companyService();
    NavigationService &navigationService();
    QuickPunchWindowManager &quickPunchWindows() const { return _quickPunch; }
    KeybindingsService &keybindings() const { return _keybindings; }
    TrayService &tray() const { return _tray; }
    StartupFlags startupFlags() const { return _startupFlags; }
    AfkIdleTracker &afkIdleTracker() const { return *_afk; }
    PushNotifications &pushNotifications() const { return *_push; }

    /// The services the modules provide (see `ModuleRegistry::addProvider`).
    ModuleProviders &modules() { return _modules; }
    template <typename T>
    T &provider()
    {
        return _modules.get<T>();
    }

private:
    EngineContext &_context;
    QuickPunchWindowManager &_quickPunch;
    KeybindingsService &_keybindings;
    TrayService &_tray;
    StartupFlags _startupFlags;
    std::unique_ptr<CompanyService> _companies;
    std::unique_ptr<NavigationService> _navigation;
    std::unique_ptr<AfkIdleTracker> _afk;
    std::unique_ptr<PushNotifications> _push;
    ModuleProviders _modules; ///< last: its providers may use everything above, so they go first
};

} // namespace palvero
