#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <chrono>
#include <functional>

namespace palvero {

class EngineContext;

/// The one way to end the main application, for code that must not know the tray service:
/// start-up sets the handler (the tray's orderly exit); a request without one does nothing.
/// The engine context holds one (`EngineContext::shutdown`).
class AppShutdown final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>()>;
    using ProcessExit = std::function<void(int code)>;

    explicit AppShutdown(QObject *parent = nullptr);

    /// The engine's instance.
    static AppShutdown &of(const EngineContext &context);

    void setHandler(Handler handler) { _handler = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(_handler); }

    /// Runs the handler and completes when it completes; at once without one.
    QCoro::Task<> request();

    /// Ends the process at once, with exit code 0 unless told otherwise (tests replace the way
    /// the process ends).
    void exit(int code = 0);
    void setProcessExit(ProcessExit processExit) { _processExit = std::move(processExit); }

private:
    Handler _handler;
    ProcessExit _processExit;
};

/// The engine's own resources released before the exit; every step's error is swallowed.
struct PreExitHook final {
    /// Closes the WebSocket connection.
    std::function<void()> closeWebSocket;
    /// Disposes the quick-punch window manager.
    std::function<QCoro::Task<>()> disposeQuickPunchWindows;

    /// The steps in order, then the engine's current single-instance guard is disposed, which
    /// frees the port.
    static QCoro::Task<> run(PreExitHook hook, EngineContext &context);
};

/// The order of the orderly exit with its time limits and its re-entry guard. A step that fails
/// or runs out of time is skipped; the process always ends with exit code 0.
class OrderlyExit final : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void()> hideMainWindow;
        std::function<QCoro::Task<>()> preExitHook;
        std::function<QCoro::Task<>()> unregisterAllHotkeys;
        std::function<QCoro::Task<>()> allowMainWindowClose;
        std::function<void()> disposeTrayService;
        std::function<QCoro::Task<>()> destroyTrayIcon;
        std::function<QCoro::Task<>()> destroyMainWindow;
        /// The process exit; `AppShutdown::exit` in the application.
        std::function<void()> exitProcess;
    };
    struct Limits {
        std::chrono::milliseconds unregisterHotkeys{2000};
        std::chrono::milliseconds allowClose{2000};
        std::chrono::milliseconds destroyTrayIcon{2000};
        std::chrono::milliseconds destroyMainWindow{3000};
    };

    explicit OrderlyExit(Steps steps, QObject *parent = nullptr);
    OrderlyExit(Steps steps, Limits limits, QObject *parent = nullptr);

    /// Runs the exit once; a call while it runs (or after it ran) returns at once.
    QCoro::Task<> run();
    bool isExiting() const { return _exiting; }

private:
    Steps _steps;
    Limits _limits;
    bool _exiting = false;
};

} // namespace palvero
