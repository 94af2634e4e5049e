#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class AppDataDirs;
class AppSettings;
class Clock;
class WindowsSharedPreferencesStore;
class EventDispatcher;
class SessionLog;
class SessionState;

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
    const std::optional<QString> &sessionToken() const { return _sessionToken; }
    void setSessionToken(std::optional<QString> token) { _sessionToken = std::move(token); }

    /// Opens URLs for `openExternalUrl`; empty means the system's handler. Tests put a recorder here.
    using UrlOpener = std::function<bool(const QUrl &)>;
    const UrlOpener &urlOpener() const { return _urlOpener; }
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }

    /// The application folders.
    AppDataDirs &dataDirs() { return *_dataDirs; }
    /// The preferences file store of the current application folder; made on first use.
    WindowsSharedPreferencesStore &preferences();
    /// The engine's settings; made on first use, with their initial values until `init`.
    AppSettings &settings();

private:
    engine::PluginRegistrar *_registrar;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<AppDataDirs> _dataDirs;
    std::unique_ptr<WindowsSharedPreferencesStore> _preferences;
    std::unique_ptr<AppSettings> _settings;
    std::unique_ptr<SessionLog> _log;
    std::unique_ptr<EventDispatcher> _events;
    std::unique_ptr<SessionState> _session;
    std::optional<QString> _sessionToken;
    UrlOpener _urlOpener;
};

} // namespace palvero
