#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace palvero {

class SessionLog;
class TimetrackingSyncService;

/**
 * The time-tracking screen's background sending of the offline queue: a changed row is sent at
 * once, and waiting rows are retried periodically while the screen is open.
 *
 * The timer runs from the first background send (or from the first load when rows wait) until
 * a tick or a send finds no waiting row of the user and company; the first tick comes one
 * period after it starts, and a tick while the previous one runs is skipped. Without user or
 * company a tick does nothing and the timer runs on. It stops with its owner.
 */
class TimetrackingSyncRetry final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryPeriod{10'000};

    /// What the screen hands in; each is asked at the moment it is needed.
    struct Hooks {
        /// The viewed user, else the signed-in one; none when neither is known.
        std::function<std::optional<QString>()> userId;
        /// The selected company.
        std::function<std::optional<QString>()> companyId;
        /// Whether the screen is still shown.
        std::function<bool()> stillShown;
        /// Reloads the bookings from the local queue only, or with the server's.
        std::function<QCoro::Task<>()> reloadFromCache;
        std::function<QCoro::Task<>()> reloadFromServer;
        /// Shows a transient error message on the screen.
        std::function<void(const QString &)> showMessage;
    };

    /// Failures of the work it starts are logged to `log`; `sync` and `log` must outlive it.
    TimetrackingSyncRetry(TimetrackingSyncService &sync, SessionLog &log, Hooks hooks,
                          std::chrono::milliseconds period = kRetryPeriod, QObject *parent = nullptr);
    ~TimetrackingSyncRetry() override;

    /// After the screen's first load: starts the timer when rows of the user and company wait.
    void startRetryIfNeeded();
    void ensureRetryTimerRunning();
    void retrySyncTick();
    /// Sends a staged row now; a refused one is reported once, dropped, and the bookings reload
    /// from the server, else from the queue.
    void syncLocalInBackground(const QString &localId);
    /// Stops the timer when no row of the user and company waits.
    QCoro::Task<> stopRetryTimerIfIdle();
    void showSyncError(const QString &message);

    bool isTimerRunning() const { return _timer.isActive(); }
    bool isTickInProgress() const { return _tickInProgress; }

private:
    QCoro::Task<> startIfWaiting();
    QCoro::Task<> runTick(QString userId, QString companyId);
    QCoro::Task<> sendInBackground(QString localId);
    QCoro::Task<bool> hasWaitingRows(const QString &userId, const QString &companyId);

    TimetrackingSyncService &_sync;
    SessionLog &_log;
    Hooks _hooks;
    QTimer _timer;
    bool _tickInProgress = false;
};

} // namespace palvero
