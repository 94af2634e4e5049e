#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>

namespace palvero {

class EngineContext;

/// The tray menu of a quick-punch window's engine: "Öffnen" and "Beenden", both handed to the
/// main instance through the single-instance commands. Menu only: no icon, no tooltip.
class TraySubwindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kMenuShow = "show";
    static constexpr const char *kMenuQuit = "quit";
    /// The tray plug-in may not be registered yet right after a new engine starts.
    static constexpr int kAttempts = 20;
    static constexpr std::chrono::milliseconds kRetryDelay{50};

    TraySubwindowService(EngineContext &context, quint16 singleInstancePort,
                         std::chrono::milliseconds retryDelay = kRetryDelay);

    /// Makes the engine's one instance when needed and sets it up once.
    static QCoro::Task<> ensureInitialized(EngineContext &context, quint16 singleInstancePort,
                                           std::chrono::milliseconds retryDelay = kRetryDelay);

    bool isInitialized() const { return _initialized; }
    void onTrayIconRightMouseUp();
    /// "show" asks the main instance to come forward; "quit" asks it for its orderly exit.
    void onTrayMenuItemClick(const QString &key);

private:
    QCoro::Task<> _init();

    EngineContext &_context;
    quint16 _port;
    std::chrono::milliseconds _retryDelay;
    bool _initialized = false;
    bool _initializing = false;
};

} // namespace palvero
