#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include "api/backend_endpoints.h"
#include "global/session_token.h"
#include "toolkit/change_notifier.h"

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class Api;
class AppRouter;
class AppShutdown;
class AppDataDirs;
class AppLocalizations;
class AppTheme;
class LocalizationScope;
class AppSettings;
class Clock;
class DatabaseProvider;
class WindowsSharedPreferencesStore;
class EventDispatcher;
class MainAppProviders;
class ModuleRegistry;
class SessionLog;
class SessionState;
class WsHandler;

/// One engine's globals. Every window's engine owns one; services and view models take what
/// they need from it at construction. Nothing of the app lives in a C++ global.
class EngineContext final : public QObject {
    Q_OBJECT
public:
    explicit EngineContext(engine::PluginRegistrar *registrar, QObject *parent = nullptr);
    ~EngineContext() override;

    engine::PluginRegistrar *registrar() const { return _registrar; }

    const Clock &clock() const { return *_clock; }
    void setClock(std::unique_ptr<Clock> clock);

    /// The engine's session log; silent until started.
    SessionLog &log() const { return *_log; }
    EventDispatcher &events() const { return *_events; }
    SessionState &session() const { return *_session; }

    /// The engine's bearer token; kept in memory only, never logged or written anywhere.
    const std::optional<QString> &sessionToken() const { return _token.value(); }
    void setSessionToken(std::optional<QString> token) { _token.set(std::move(token)); }
    /// The same token as an object, for the few that write it.
    SessionToken &token() { return _token; }

    /// The backend's addresses per environment; tests point them at a fixture before first use.
    const BackendEndpoints &backendEndpoints() const { return _backendEndpoints; }
    void setBackendEndpoints(BackendEndpoints endpoints) { _backendEndpoints = std::move(endpoints); }
    /// The engine's backend client; made on first use.
    Api &api();
    /// The engine's event socket; made on first use.
    WsHandler &ws();

    /// Opens URLs for `openExternalUrl`; empty means the system's handler. Tests put a recorder here.
    using UrlOpener = std::function<bool(const QUrl &)>;
    const UrlOpener &urlOpener() const { return _urlOpener; }
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }

    /// The route to open once somebody is signed in; kept across the login.
    std::optional<QString> &pendingAppRoute() { return _pendingAppRoute; }
    const std::optional<QString> &pendingAppRoute() const { return _pendingAppRoute; }
    /// The main application's router; none until the root application has made it, and none
    /// in a secondary engine.
    AppRouter *router() const { return _routerAlive ? _router : nullptr; }
    /// `alive` is the router itself; the context forgets the router when it goes.
    void setRouter(AppRouter *router, QObject *alive)
    {
        _router = router;
        _routerAlive = alive;
    }

    /// What the modules registered with this engine; the composition root fills it.
    ModuleRegistry &moduleRegistry() const { return *_modules; }
    /// A module's text in the active language (see `ModuleRegistry::text`).
    QString moduleText(const QString &key);
    /// The engine's one way to end the application.
    AppShutdown &shutdown() const { return *_shutdown; }
    /// The main application's providers; none until the start-up has made them, and none in a
    /// secondary engine.
    MainAppProviders *mainAppProviders() const { return _mainAppProviders.get(); }
    void setMainAppProviders(std::unique_ptr<MainAppProviders> providers);

    /// The application folders.
    AppDataDirs &dataDirs() { return *_dataDirs; }
    /// The preferences file store of the current application folder; made on first use.
    WindowsSharedPreferencesStore &preferences();
    /// The engine's settings; made on first use, with their initial values until `init`.
    AppSettings &settings();

    /// The texts of the active language (follows the "locale" setting); ask again after each
    /// `localizationScope().changed()` rather than keeping it.
    const AppLocalizations &localizations();
    /// The active language and its change signal, to which screens connect their `sync()`.
    LocalizationScope &localizationScope();
    /// The light and dark themes; follows the "isDarkMode" setting.
    AppTheme &theme();
    /// The engine's local database provider; made on first use, on the default file.
    DatabaseProvider &databaseProvider();

    /// Raised by one after the customise dialog saved a changed dashboard selection, so that
    /// every open home dashboard of the engine reloads; starts at 0.
    ValueNotifier<int> &dashboardPrefsRevision() { return _dashboardPrefsRevision; }

    /// The engine's one object of type `T`, shared by everybody who asks (a cache that outlives
    /// the screens using it); made by `make()` on first use, dropped with the context before the
    /// services above.
    template <typename T, typename Make>
    T &engineObject(Make &&make)
    {
        const std::type_index type(typeid(T));
        for (const auto &[madeType, object] : _engineObjects)
            if (madeType == type)
                return *static_cast<T *>(object.get());
        std::shared_ptr<T> made(make());
        T &result = *made;
        _engineObjects.emplace_back(type, std::move(made));
        return result;
    }

private:
    engine::PluginRegistrar *_registrar;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<AppDataDirs> _dataDirs;
    std::unique_ptr<WindowsSharedPreferencesStore> _preferences;
    std::unique_ptr<AppSettings> _settings;
    std::unique_ptr<LocalizationScope> _localizationScope;
    std::unique_ptr<AppTheme> _theme;
    std::unique_ptr<SessionLog> _log;
    std::unique_ptr<EventDispatcher> _events;
    std::unique_ptr<SessionState> _session;
    BackendEndpoints _backendEndpoints = BackendEndpoints::defaults();
    std::unique_ptr<Api> _api;
    std::unique_ptr<WsHandler> _ws; ///< after the bus and settings it uses, so it goes first
    SessionToken _token;
    UrlOpener _urlOpener;
    std::optional<QString> _pendingAppRoute;
    AppRouter *_router = nullptr;
    QPointer<QObject> _routerAlive;
    ValueNotifier<int> _dashboardPrefsRevision{0};
    std::unique_ptr<DatabaseProvider> _databaseProvider; ///< its databases go before everything above
    std::unique_ptr<ModuleRegistry> _modules;
    std::unique_ptr<AppShutdown> _shutdown;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> _engineObjects;
    /// Last: the providers use everything above, so they go first.
    std::unique_ptr<MainAppProviders> _mainAppProviders;
};

} // namespace palvero
