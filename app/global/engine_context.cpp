/*
 * Builds one engine's services and hands them out. The constructor makes those that need nothing
 * else; the others are made on first request, and asking for one also makes what it depends on, as
 * the texts need the localization scope and that needs the settings. The getters take no lock, so
 * first calls must not race between threads.
 */
#include "global/engine_context.h"

#include "database/database_provider.h"
#include "api/api.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "global/event_dispatcher.h"
#include "global/main_app_providers.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/app_shutdown.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"
#include "websockets/ws_handler.h"

namespace palvero {

EngineContext::EngineContext(engine::PluginRegistrar *registrar, QObject *parent)
    : QObject(parent), _registrar(registrar), _clock(std::make_unique<Clock>()),
      _dataDirs(std::make_unique<AppDataDirs>()), _modules(std::make_unique<ModuleRegistry>()),
      _shutdown(std::make_unique<AppShutdown>())
{
    // Reads `_clock` at each call, so a clock set later takes effect here too.
    _log = std::make_unique<SessionLog>([this] { return _clock->now(); });
    _events = std::make_unique<EventDispatcher>();
    _session = std::make_unique<SessionState>();
}

// Defined here because the header only forward-declares the owned types, and `unique_ptr` needs
// them complete to delete them.
EngineContext::~EngineContext() = default;

// Destroys the providers held before, if any; null just drops them.
void EngineContext::setMainAppProviders(std::unique_ptr<MainAppProviders> providers)
{
    _mainAppProviders = std::move(providers);
}

WindowsSharedPreferencesStore &EngineContext::preferences()
{
    if (!_preferences)
        _preferences = std::make_unique<WindowsSharedPreferencesStore>(*_dataDirs);
    return *_preferences;
}

AppSettings &EngineContext::settings()
{
    // `_settings` stays null until the constructor returns, so `AppSettings` must not call
    // `settings()` while it is being built. The same holds for `Api` and `WsHandler`.
    if (!_settings)
        _settings = std::make_unique<AppSettings>(*this);
    return *_settings;
}

DatabaseProvider &EngineContext::databaseProvider()
{
    if (!_databaseProvider) {
        // Runs on each database's worker thread, which cannot await `ensureCreated`.
        // AppDataDirs holds nothing, so its own copy is safe.
        auto databasesFolder = [] {
            const AppDataDirs dirs;
            // `createNow` returns the folder that failed, or an empty string on success; no path
            // is returned unless the folders exist.
            if (const QString failed = dirs.createNow(); !failed.isEmpty())
                throw AppDataDirsError("Cannot create folder " + failed.toStdString());
            return dirs.databasesDir().absolutePath();
        };
        _databaseProvider = std::make_unique<DatabaseProvider>(databasesFolder,
                                                               [this] { return _clock->now(); });
    }
    return *_databaseProvider;
}

LocalizationScope &EngineContext::localizationScope()
{
    // The settings are declared before the scope and the theme, so their notifiers outlive both.
    if (!_localizationScope)
        _localizationScope = std::make_unique<LocalizationScope>(settings().localeNotifier);
    return *_localizationScope;
}

const AppLocalizations &EngineContext::localizations()
{
    return localizationScope().localizations();
}

QString EngineContext::moduleText(const QString &key)
{
    return _modules->text(localizations(), key);
}

AppTheme &EngineContext::theme()
{
    if (!_theme)
        _theme = std::make_unique<AppTheme>(settings().isDarkModeNotifier);
    return *_theme;
}

Api &EngineContext::api()
{
    if (!_api)
        _api = std::make_unique<Api>(*this);
    return *_api;
}

WsHandler &EngineContext::ws()
{
    if (!_ws)
        _ws = std::make_unique<WsHandler>(*this);
    return *_ws;
}

// Null brings back the standard clock, so `_clock` is never empty and `clock()` can dereference it
// unchecked. The old clock is destroyed, so references taken from `clock()` earlier become
// invalid.
void EngineContext::setClock(std::unique_ptr<Clock> clock)
{
    _clock = clock ? std::move(clock) : std::make_unique<Clock>();
}

} // namespace palvero
