#pragma once

#include "database/sql_row.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <chrono>
#include <optional>

namespace palvero {

class SessionLog;
class SessionState;
class TimetrackingSyncService;

/**
 * The background sending of the offline time-entry queue: a staged row is sent at once, and
 * waiting rows are retried periodically.
 *
 * One per engine, so it outlives the time-tracking screens: what a screen staged still goes out
 * after the user went to another tab, another viewed user or another module, and every screen
 * shares its one sync service, so a row never has two sends at a time.
 *
 * It sends the waiting rows of the selected company, whoever they were booked for (a manager
 * books for his members). The timer runs from the first background send (or from a screen's
 * first load when rows wait) until a tick or a send finds no waiting row; the first tick comes
 * one period after it starts, and a tick while the previous one runs is skipped. Without a
 * signed-in user or a selected company a tick does nothing and the timer runs on.
 *
 * The screens learn of the outcome through its signals and reload their bookings.
 */
class TimetrackingSyncRetry final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryPeriod{10'000};

    /// Failures of the work it starts are logged to `log`; all three must outlive it.
    TimetrackingSyncRetry(TimetrackingSyncService &sync, SessionState &session, SessionLog &log,
                          std::chrono::milliseconds period = kRetryPeriod, QObject *parent = nullptr);
    ~TimetrackingSyncRetry() override;

    /// After a screen's first load: starts the timer when rows of the company wait.
    void startRetryIfNeeded();
    void ensureRetryTimerRunning();
    void retrySyncTick();
    /// Sends a staged row now; a refused one is dropped and reported through `rejected`.
    void syncLocalInBackground(const QString &localId);
    /// Stops the timer when no row of the company waits.
    QCoro::Task<> stopRetryTimerIfIdle();

    bool isTimerRunning() const { return _timer.isActive(); }
    bool isTickInProgress() const { return _tickInProgress; }

Q_SIGNALS:
    /// A tick or a background send is over. `reachedServer`: at least one row got the server's
    /// answer, so the server is reachable again.
    void synced(bool reachedServer);
    /// The server refused a change sent in the background; its row is gone. `message` is the
    /// row's error text.
    void rejected(const QString &message);

private:
    std::optional<QString> companyId() const;
    QCoro::Task<> startIfWaiting();
    QCoro::Task<> runTick(QString companyId);
    QCoro::Task<> sendInBackground(QString localId);

    TimetrackingSyncService &_sync;
    SessionState &_session;
    SessionLog &_log;
    QTimer _timer;
    bool _tickInProgress = false;
};

} // namespace palvero
