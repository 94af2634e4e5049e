/*
 * Sends queued rows in the background and repeats the attempt on a timer. The plain methods start
 * coroutines through fireAndForget and return without waiting for them. A tick compares the
 * waiting rows before and after a full sync, while a single send reads its row back to learn the
 * outcome; both report by signal. This object may be destroyed during an await, so the coroutines
 * test their Mounted guard before they touch a member again.
 */
#include "services/timetracking/timetracking_sync_retry.h"

#include "global/session_state.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QSet>

namespace palvero {

namespace {

const QString kUncaught = QStringLiteral("Uncaught zone error");

QSet<QString> localIds(const SqlRows &rows)
{
    QSet<QString> ids;
    for (const SqlRow &row : rows)
        ids.insert(row.value(QStringLiteral("id_local")).toString());
    return ids;
}

} // namespace

TimetrackingSyncRetry::TimetrackingSyncRetry(TimetrackingSyncService &sync, SessionState &session, SessionLog &log,
                                             std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), _sync(sync), _session(session), _log(log)
{
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, &TimetrackingSyncRetry::retrySyncTick);
}

TimetrackingSyncRetry::~TimetrackingSyncRetry() = default;

std::optional<QString> TimetrackingSyncRetry::companyId() const
{
    // Sending needs the signed-in user's session: without it the backend refuses every row.
    const auto &user = _session.user();
    if (!user || !user->id || user->id->isEmpty())
        return std::nullopt;
    const auto company = _session.selectedCompany();
    if (!company || !company->companyId || company->companyId->isEmpty())
        return std::nullopt;
    return company->companyId;
}

void TimetrackingSyncRetry::startRetryIfNeeded()
{
    fireAndForget(startIfWaiting(), _log, kUncaught);
}

void TimetrackingSyncRetry::ensureRetryTimerRunning()
{
    // Starting a running QTimer begins its interval anew, so frequent background sends would keep
    // pushing the next tick away.
    if (!_timer.isActive())
        _timer.start();
}

void TimetrackingSyncRetry::retrySyncTick()
{
    // A QCoro task runs at once up to its first suspension, so runTick has set the flag before the
    // earlier slot call returned.
    if (_tickInProgress)
        return;
    const std::optional<QString> company = companyId();
    if (!company)
        return;
    fireAndForget(runTick(*company), _log, kUncaught);
}

void TimetrackingSyncRetry::syncLocalInBackground(const QString &localId)
{
    fireAndForget(sendInBackground(localId), _log, kUncaught);
}

QCoro::Task<> TimetrackingSyncRetry::stopRetryTimerIfIdle()
{
    Mounted self(this);
    // Without a company there is nothing to ask for, and the timer is left as it is.
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    const SqlRows waiting = co_await _sync.waitingRows(std::nullopt, *company);
    if (self && waiting.isEmpty())
        _timer.stop();
}

QCoro::Task<> TimetrackingSyncRetry::startIfWaiting()
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    const SqlRows waiting = co_await _sync.waitingRows(std::nullopt, *company);
    if (self && !waiting.isEmpty())
        ensureRetryTimerRunning();
}

QCoro::Task<> TimetrackingSyncRetry::runTick(QString companyId)
{
    Mounted self(this);
    _tickInProgress = true;
    try {
        const SqlRows waiting = co_await _sync.waitingRows(std::nullopt, companyId);
        if (!self)
            co_return;
        // Nothing was sent, so the tick ends without a synced signal.
        if (waiting.isEmpty()) {
            _timer.stop();
            _tickInProgress = false;
            co_return;
        }
        co_await _sync.syncAll(companyId, std::nullopt);
        if (!self)
            co_return;
        // With {a, b} waiting before and {b, c} now, {a} remains and the server was reached. With
        // {a, b, c} now, nothing remains: the newly staged c does not count.
        const SqlRows left = co_await _sync.waitingRows(std::nullopt, companyId);
        if (!self)
            co_return;
        // A row that no longer waits got its answer (or was dropped by a change meanwhile).
        const bool reachedServer = !localIds(waiting).subtract(localIds(left)).isEmpty();
        // Cleared before the signal, so that a slot already finds this tick over.
        _tickInProgress = false;
        Q_EMIT synced(reachedServer);
    } catch (...) { // the next tick may run; the failure goes on to the log
        if (self)
            _tickInProgress = false;
        throw;
    }
}

QCoro::Task<> TimetrackingSyncRetry::sendInBackground(QString localId)
{
    Mounted self(this);
    // Started ahead of the send, so a row whose send fails already has its retry.
    ensureRetryTimerRunning();
    co_await _sync.syncLocalId(localId);
    if (!self)
        co_return;
    const std::optional<SqlRow> row = co_await _sync.getCacheRow(localId);
    if (!self)
        co_return;
    const QString status = row ? row->value(QStringLiteral("status")).toString() : QString();
    if (status == u"rejected") {
        const QString error = row->value(QStringLiteral("error")).toString();
        // The row goes before the signal, so a screen that reloads in response no longer finds it.
        co_await _sync.removeRow(localId);
        if (!self)
            co_return;
        Q_EMIT rejected(error.isEmpty() ? QStringLiteral("Server rejected timetracking change") : error);
    } else {
        // No row means that the change is through, as after a delete. A row that still waits gives
        // false.
        Q_EMIT synced(!row || status == u"confirmed");
    }
    // Directly connected slots run inside the emit and may have destroyed this object.
    if (self)
        co_await stopRetryTimerIfIdle();
}

} // namespace palvero
