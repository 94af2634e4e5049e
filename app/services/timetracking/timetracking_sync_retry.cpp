#include "services/timetracking/timetracking_sync_retry.h"

#include "services/timetracking/timetracking_sync_service.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

namespace palvero {

namespace {

const QString kUncaught = QStringLiteral("Uncaught zone error");

} // namespace

TimetrackingSyncRetry::TimetrackingSyncRetry(TimetrackingSyncService &sync, SessionLog &log, Hooks hooks,
                                             std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), _sync(sync), _log(log), _hooks(std::move(hooks))
{
    _timer.setInterval(period);
    connect(&_timer, &QTimer::timeout, this, &TimetrackingSyncRetry::retrySyncTick);
}

TimetrackingSyncRetry::~TimetrackingSyncRetry() = default;

void TimetrackingSyncRetry::startRetryIfNeeded()
{
    fireAndForget(startIfWaiting(), _log, kUncaught);
}

void TimetrackingSyncRetry::ensureRetryTimerRunning()
{
    if (!_timer.isActive())
        _timer.start();
}

void TimetrackingSyncRetry::retrySyncTick()
{
    if (_tickInProgress)
        return;
    const auto userId = _hooks.userId();
    const auto companyId = _hooks.companyId();
    if (!userId || !companyId)
        return;
    fireAndForget(runTick(*userId, *companyId), _log, kUncaught);
}

void TimetrackingSyncRetry::syncLocalInBackground(const QString &localId)
{
    fireAndForget(sendInBackground(localId), _log, kUncaught);
}

QCoro::Task<> TimetrackingSyncRetry::stopRetryTimerIfIdle()
{
    Mounted self(this);
    const auto userId = _hooks.userId();
    const auto companyId = _hooks.companyId();
    if (!userId || !companyId)
        co_return;
    const bool waiting = co_await hasWaitingRows(*userId, *companyId);
    if (self && !waiting)
        _timer.stop();
}

void TimetrackingSyncRetry::showSyncError(const QString &message)
{
    if (_hooks.stillShown())
        _hooks.showMessage(message);
}

QCoro::Task<bool> TimetrackingSyncRetry::hasWaitingRows(const QString &userId, const QString &companyId)
{
    const SqlRows rows = co_await _sync.waitingRows(userId, companyId);
    co_return !rows.isEmpty();
}

QCoro::Task<> TimetrackingSyncRetry::startIfWaiting()
{
    Mounted self(this);
    const auto userId = _hooks.userId();
    const auto companyId = _hooks.companyId();
    if (!_hooks.stillShown() || !userId || !companyId)
        co_return;
    const bool waiting = co_await hasWaitingRows(*userId, *companyId);
    if (self && waiting)
        ensureRetryTimerRunning();
}

QCoro::Task<> TimetrackingSyncRetry::runTick(QString userId, QString companyId)
{
    Mounted self(this);
    _tickInProgress = true;
    try {
        const bool waiting = co_await hasWaitingRows(userId, companyId);
        if (!self)
            co_return;
        if (!waiting) {
            _timer.stop();
            _tickInProgress = false;
            co_return;
        }
        co_await _sync.syncAll(companyId, userId);
        if (!self)
            co_return;
        if (!_hooks.stillShown()) {
            _tickInProgress = false;
            co_return;
        }
        co_await _hooks.reloadFromCache();
        if (self)
            _tickInProgress = false;
    } catch (...) { // the next tick may run; the failure goes on to the log
        if (self)
            _tickInProgress = false;
        throw;
    }
}

QCoro::Task<> TimetrackingSyncRetry::sendInBackground(QString localId)
{
    Mounted self(this);
    ensureRetryTimerRunning();
    co_await _sync.syncLocalId(localId);
    if (!self || !_hooks.stillShown())
        co_return;
    const std::optional<SqlRow> row = co_await _sync.getCacheRow(localId);
    if (!self)
        co_return;
    if (row && row->value(QStringLiteral("status")).toString() == u"rejected") {
        const QString error = row->value(QStringLiteral("error")).toString();
        showSyncError(error.isEmpty() ? QStringLiteral("Server rejected timetracking change") : error);
        co_await _sync.removeRow(localId);
        if (!self || !_hooks.stillShown())
            co_return;
        co_await _hooks.reloadFromServer();
    } else {
        co_await _hooks.reloadFromCache();
    }
    if (self)
        co_await stopRetryTimerIfIdle();
}

} // namespace palvero
