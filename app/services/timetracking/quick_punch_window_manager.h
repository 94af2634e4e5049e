#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace palvero {

class EngineContext;

/// The main engine's one quick-punch window: made on the first request, handed the new session
/// context afterwards, and forgotten when the window facility no longer lists it. Log lines name
/// user, company and window ids only, never the token.
class QuickPunchWindowManager final : public QObject {
    Q_OBJECT
public:
    /// Between getting the window and showing it, so that a new engine has set itself up.
    static constexpr std::chrono::milliseconds kShowDelay{30};

    explicit QuickPunchWindowManager(EngineContext &context, QObject *parent = nullptr,
                                     std::chrono::milliseconds showDelay = kShowDelay);

    /// Hands the session to the window (a new one, or the cached one through "updateContext"),
    /// shows it and brings it to the front. A call while another runs returns at once; a failure
    /// of the last show attempt reaches the caller.
    QCoro::Task<> showOrCreate(QString companyId, QString token, QString userId);
    /// Closes the window and forgets it, so that the next request makes a new one; after a
    /// logout, as the window holds the session's token.
    void closeWindow();
    /// Stops following the window list. The window itself ends with the process.
    QCoro::Task<> dispose();

    std::optional<qint64> windowId() const { return _windowId; }
    bool isBusy() const { return _busy; }

    /// The window's argument text; the same for creating it and for "updateContext".
    static QString argumentText(const QString &token, const QString &userId, const QString &companyId,
                                bool isDarkMode, bool isProd);

private:
    void _syncWindowExistence();
    QCoro::Task<qint64> _getOrCreateController(QString arguments);
    qint64 createWindow(const QString &arguments);
    QCoro::Task<> pause();
    void show(qint64 windowId);

    EngineContext &_context;
    std::chrono::milliseconds _showDelay;
    std::optional<qint64> _windowId;
    bool _busy = false;
    bool _subscribed = false;
};

} // namespace palvero
