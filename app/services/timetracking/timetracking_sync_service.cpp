/*
 * Queues time-entry changes as rows of the local database and carries them to the server. The
 * stage functions write a row; syncOne reads it by its local id, sends it according to its op and
 * records the answer on it. The row's lock is held while it is read or written but not while the
 * request runs, so an edit can land in between. The senders therefore compare the row with what
 * they sent and ask for another round when it differs. Coroutines share the State and may outlast
 * the service, but the provider, Api and log it refers to must outlive them.
 */
#include "services/timetracking/timetracking_sync_service.h"

#include "api/timetracking/timetracking_api.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "mervane_shared/models/json_readers.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <coroutine>
#include <deque>

namespace palvero {

namespace {

using mervane_shared::Timestamp;

// Both count as waiting. Staging a create or delete writes "pending" when a send starts right away
// and "local" when it does not.
const QString kLocal = QStringLiteral("local");
const QString kPending = QStringLiteral("pending");
const QString kNoIdError = QStringLiteral("Exception: Server did not return id");

/// One holder per local id at a time, handed on to the waiters in the order they asked. Keeps a
/// row's read-then-write steps (a sender's check of its answer, the staging of an edit) apart.
class RowLocks final {
public:
    class Guard final {
    public:
        // Takes over a lock that is already held; Acquire does the locking.
        Guard(RowLocks *locks, QString id) : _locks(locks), _id(std::move(id)) {}
        // The moved-from guard is left without locks, so its destructor releases nothing.
        Guard(Guard &&other) noexcept : _locks(std::exchange(other._locks, nullptr)), _id(std::move(other._id)) {}
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        Guard &operator=(Guard &&) = delete;
        ~Guard() { unlock(); }
        void unlock()
        {
            // Emptying the pointer first makes a second unlock do nothing, so an early unlock
            // followed by the destructor releases once.
            if (auto *locks = std::exchange(_locks, nullptr))
                locks->release(_id);
        }

    private:
        RowLocks *_locks;
        QString _id;
    };

    // Awaiting this gives the Guard. There is no mutex: the test and the insert in await_ready
    // belong together only because nothing suspends between them, so the callers must share one
    // thread.
    struct Acquire {
        RowLocks &locks;
        QString id;
        bool await_ready()
        {
            if (locks._held.contains(id))
                return false;
            locks._held.insert(id);
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { locks._waiters[id].push_back(waiter); }
        // Runs for a free lock and for one handed over by release; in both cases the id is already
        // in _held.
        Guard await_resume() { return Guard(&locks, id); }
    };

    Acquire acquire(const QString &id) { return Acquire{*this, id}; }

private:
    // With A holding and B and C waiting, A's release resumes B and leaves C queued. B's release
    // resumes C and erases the queue. C's release finds no queue and frees the id.
    void release(const QString &id)
    {
        auto waiting = _waiters.find(id);
        if (waiting == _waiters.end()) {
            _held.remove(id);
            return;
        }
        const std::coroutine_handle<> next = waiting->front();
        waiting->pop_front();
        // An empty queue has to go before the waiter runs: release takes a present entry as proof
        // of a waiter and reads its front, and the resumed coroutine may itself change _waiters.
        if (waiting->empty())
            _waiters.erase(waiting);
        // The lock stays held: it passes to the waiter.
        next.resume();
    }

    // An id stays in here while its lock passes from one holder to the next.
    QSet<QString> _held;
    // Has an entry for an id just as long as someone waits for it.
    QHash<QString, std::deque<std::coroutine_handle<>>> _waiters;
};

// None for a missing column as well as for an SQL null; a text that is empty but not null stays a
// value.
std::optional<QString> optionalText(const SqlRow &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isValid() && !value.isNull() ? std::optional(value.toString()) : std::nullopt;
}

QString text(const SqlRow &row, const char *column)
{
    return optionalText(row, column).value_or(QString());
}

QString opOf(const SqlRow &row)
{
    return optionalText(row, "op").value_or(QStringLiteral("create"));
}

bool isWaiting(const SqlRow &row)
{
    const QString status = text(row, "status");
    return status == kLocal || status == kPending;
}

// Whether nobody staged anything on the row since it was read: every column but the ones the
// send itself writes.
bool sameRow(const std::optional<SqlRow> &now, const SqlRow &sent)
{
    // A row that is gone counts as changed. The status and error columns are left out below
    // because cacheMarkPending and the recording of an outcome belong to the send, not to an edit.
    if (!now || now->size() != sent.size())
        return false;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        if (it.key() != u"status" && it.key() != u"error" && now->value(it.key()) != it.value())
            return false;
    return true;
}

// A text that does not parse gives a default Timestamp instead of a failure.
Timestamp storedTime(const SqlRow &row, const char *column)
{
    return mervane_shared::parseTimestamp(text(row, column)).value_or(Timestamp());
}

// A null column leaves its key out of the body; no JSON null is sent.
void putIfNotNull(Json &body, const char *key, const SqlRow &row, const char *column)
{
    if (const auto value = optionalText(row, column))
        body[key] = value->toStdString();
}

// A null column reads as 0 and so as not billable, unlike a missing "billable" in the server's
// list.
bool billableOf(const SqlRow &row)
{
    return row.value(QStringLiteral("billable")).toLongLong() == 1;
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Only the backend's refusal of the change itself ends a row. A failing server (5xx), a request
// that took too long (408) or came too often (429) has refused nothing: the row goes again.
bool isRefusal(int status)
{
    // A 409 is a refusal; 429 and 503 are not. A 302 is neither a refusal nor a success, so
    // applyFailure keeps its row waiting too.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

QString httpError(const ApiReply &reply)
{
    return QStringLiteral("HTTP %1: %2").arg(reply.statusCode).arg(reply.body);
}

/// What a send brought back.
struct Outcome {
    // None together with an empty failure means that the request ended without an answer.
    std::optional<ApiReply> reply;
    /// The text form of a failure on the way (transport, time-out); empty when there was none.
    QString failure;
};

// Turns an exception into a value, because co_await is not allowed inside a handler: the row could
// not be updated from there. The senders go on in one line and take the lock again whatever
// happened to the request.
QCoro::Task<Outcome> send(QCoro::Task<std::optional<ApiReply>> request)
{
    Outcome outcome;
    try {
        outcome.reply = co_await request;
    } catch (...) { // kept as the row's error, and the row is sent again later
        outcome.failure = exceptionReason(std::current_exception());
    }
    co_return outcome;
}

// The unchanged row takes a failed outcome: a refusal rejects it, anything else short of a 2xx
// keeps it waiting for the next attempt. False for a 2xx, which the caller applies.
QCoro::Task<bool> applyFailure(AppDatabase &db, const QString &localId, const Outcome &outcome)
{
    // Tested first, because a failed request has no reply either and would otherwise be stored as
    // "No response". The callers hold the row's lock and have found the row unchanged, so a newer
    // edit is not marked with an old result.
    if (!outcome.failure.isEmpty())
        co_await db.cacheMarkLocal(localId, outcome.failure);
    else if (!outcome.reply)
        co_await db.cacheMarkLocal(localId, QStringLiteral("No response"));
    else if (isRefusal(outcome.reply->statusCode))
        co_await db.cacheReject(localId, httpError(*outcome.reply));
    else if (!isSuccess(outcome.reply->statusCode))
        co_await db.cacheMarkLocal(localId, httpError(*outcome.reply));
    else
        co_return false;
    co_return true;
}

} // namespace

// Owned jointly by the service and its running coroutines, so the bookkeeping of a send stays
// valid after the service is destroyed.
struct TimetrackingSyncService::State {
    State(DatabaseProvider &provider, Api &api, SessionLog &log) : provider(provider), api(api), log(log) {}

    DatabaseProvider &provider;
    Api &api;
    SessionLog &log;
    // Ids whose syncOne loop is running; a second loop for the same id is not started.
    QSet<QString> inProgress;
    /// Ids asked for again while their send ran.
    QSet<QString> again;
    RowLocks locks;
};

namespace {

using State = TimetrackingSyncService::State;

// Each returns whether the row changed while it was sent, so that it goes once more.

QCoro::Task<bool> trySendCreate(std::shared_ptr<State> state, std::shared_ptr<AppDatabase> db, QString localId)
{
    std::optional<SqlRow> sent;
    {
        // Marking and reading back happen under one lock, so the copy in sent is what the row held
        // when the send began. The block ends before the request, so an edit does not have to wait
        // for the network.
        auto lock = co_await state->locks.acquire(localId);
        co_await db->cacheMarkPending(localId);
        sent = co_await db->cacheRowByLocalId(localId);
    }
    if (!sent)
        co_return false;
    Json body = Json::object();
    body["user_id"] = text(*sent, "user_id").toStdString();
    body["company_id"] = text(*sent, "company_id").toStdString();
    putIfNotNull(body, "project_id", *sent, "project_id");
    putIfNotNull(body, "task_id", *sent, "task_id");
    putIfNotNull(body, "description", *sent, "description");
    body["billable"] = billableOf(*sent);
    body["start"] = text(*sent, "start").toStdString();
    body["end"] = text(*sent, "end").toStdString();
    // The local id is the key: a create sent again after a lost answer gets the entry the first
    // one made, not a second one.
    const Outcome outcome = co_await send(TimetrackingApi(state->api).createEntry(std::move(body), localId));

    auto lock = co_await state->locks.acquire(localId);
    const std::optional<SqlRow> now = co_await db->cacheRowByLocalId(localId);
    // Decides below whether the answer still fits the row.
    const bool unchanged = sameRow(now, *sent);
    if (outcome.failure.isEmpty() && outcome.reply && isSuccess(outcome.reply->statusCode)) {
        const Json answer = outcome.reply->json();
        const Json &id = mervane_shared::field(answer, "id");
        if (!id.is_string()) {
            // Sent again under the same key, a create the server did make is answered with that
            // entry rather than made twice.
            if (!unchanged)
                co_return true;
            // Without an id the row cannot be tied to its entry, so it stays a create and waits
            // for a later sync.
            co_await db->cacheMarkLocal(localId, kNoIdError);
            co_return false;
        }
        const QString serverId = QString::fromStdString(id.get<std::string>());
        // A repeated answer holds what an earlier attempt sent, and the row may have been edited
        // since: its values follow as an update of the entry.
        const bool repeated = TimetrackingApi::isRepeatedAnswer(*outcome.reply);
        // A first answer to an unchanged row confirms it. In the other cases the server has an
        // entry that may differ from the row, and the steps below stage what is still owed.
        if (unchanged && !repeated) {
            co_await db->cacheConfirm(localId, serverId);
            co_return false;
        }
        // The row was removed while its create was on the way, yet the server now has the entry. A
        // delete is staged from the values that were sent, since the row itself is gone.
        if (!now) {
            co_await db->cacheStageTimetrackingDelete(localId, serverId, text(*sent, "user_id"),
                                                      text(*sent, "company_id"), kPending);
        } else if (!optionalText(*now, "id_server") && opOf(*now) == u"create") {
            // Still a create without a server id: it becomes an update of the new entry with the
            // row's present values. A row that has meanwhile got a server id or another op is left
            // as it stands.
            co_await db->cacheStageTimetrackingUpdate(
                localId, serverId, text(*now, "user_id"), text(*now, "company_id"), optionalText(*now, "project_id"),
                optionalText(*now, "task_id"), optionalText(*now, "description"), billableOf(*now),
                storedTime(*now, "start"), storedTime(*now, "end"));
        }
        co_return true;
    }
    // The failure belongs to older values, so it is not recorded and the row goes again. If the
    // row was removed, syncOne finds nothing in its next round and stops.
    if (!unchanged)
        co_return true;
    // A 2xx has been dealt with above, so the result needs no look here.
    co_await applyFailure(*db, localId, outcome);
    co_return false;
}

QCoro::Task<bool> trySendUpdate(std::shared_ptr<State> state, std::shared_ptr<AppDatabase> db, QString localId)
{
    std::optional<SqlRow> sent;
    {
        auto lock = co_await state->locks.acquire(localId);
        co_await db->cacheMarkPending(localId);
        sent = co_await db->cacheRowByLocalId(localId);
    }
    if (!sent)
        co_return false;
    const std::optional<QString> serverId = optionalText(*sent, "id_server");
    if (!serverId)
        co_return false;
    Json body = Json::object();
    body["user_id"] = text(*sent, "user_id").toStdString();
    body["entry_id"] = serverId->toStdString();
    putIfNotNull(body, "company_id", *sent, "company_id");
    putIfNotNull(body, "project_id", *sent, "project_id");
    putIfNotNull(body, "task_id", *sent, "task_id");
    putIfNotNull(body, "description", *sent, "description");
    body["billable"] = billableOf(*sent);
    body["start"] = text(*sent, "start").toStdString();
    body["end"] = text(*sent, "end").toStdString();
    const Outcome outcome = co_await send(TimetrackingApi(state->api).updateEntry(std::move(body)));

    auto lock = co_await state->locks.acquire(localId);
    // Even a refusal is ignored when the row was edited meanwhile, because it answered the old
    // values. The next round sends the new ones.
    if (!sameRow(co_await db->cacheRowByLocalId(localId), *sent))
        co_return true;
    // False stands for a 2xx, which confirms the row.
    if (!co_await applyFailure(*db, localId, outcome))
        co_await db->cacheConfirm(localId, *serverId);
    co_return false;
}

QCoro::Task<bool> trySendDelete(std::shared_ptr<State> state, std::shared_ptr<AppDatabase> db, QString localId)
{
    std::optional<SqlRow> sent;
    std::optional<QString> serverId;
    {
        auto lock = co_await state->locks.acquire(localId);
        co_await db->cacheMarkPending(localId);
        sent = co_await db->cacheRowByLocalId(localId);
        if (!sent)
            co_return false;
        serverId = optionalText(*sent, "id_server");
        // No entry can be named in a request, so the row is dropped locally, still under the lock.
        if (!serverId) {
            co_await db->cacheRemove(localId);
            co_return false;
        }
    }
    Json body = Json::object();
    body["user_id"] = text(*sent, "user_id").toStdString();
    body["entry_id"] = serverId->toStdString();
    const Outcome outcome = co_await send(TimetrackingApi(state->api).deleteEntry(std::move(body)));

    auto lock = co_await state->locks.acquire(localId);
    if (!sameRow(co_await db->cacheRowByLocalId(localId), *sent))
        co_return true;
    // After a 2xx the row has done its work and goes, where an update would keep it as confirmed.
    if (!co_await applyFailure(*db, localId, outcome))
        co_await db->cacheRemove(localId);
    co_return false;
}

QCoro::Task<> syncOne(std::shared_ptr<State> state, QString localId)
{
    // The second caller leaves a note and returns at once, so its await can end before the row has
    // been sent. The running loop takes another round for it.
    if (state->inProgress.contains(localId)) {
        state->again.insert(localId);
        co_return;
    }
    state->inProgress.insert(localId);
    try {
        do {
            // Cleared before the row is read: a request that comes in later sets it again and gets
            // its own round. Clearing it after the read could lose an edit made in between.
            state->again.remove(localId);
            // Asked for anew in each round; the shared pointer keeps that database alive until the
            // round ends.
            const std::shared_ptr<AppDatabase> db = state->provider.current();
            const std::optional<SqlRow> row = co_await db->cacheRowByLocalId(localId);
            // A row confirmed or rejected meanwhile is not sent again.
            if (!row || !isWaiting(*row))
                break;
            const QString op = opOf(*row);
            bool changed = false;
            if (op == u"create")
                changed = co_await trySendCreate(state, db, localId);
            else if (op == u"update")
                changed = co_await trySendUpdate(state, db, localId);
            else if (op == u"delete")
                changed = co_await trySendDelete(state, db, localId);
            // A row edited during its create shows the path: round one sends the create, stages
            // the update and returns true; round two reads op "update", sends it and returns
            // false, which ends the loop unless someone asked again.
            if (changed)
                state->again.insert(localId);
        } while (state->again.contains(localId));
    } catch (...) { // the id is free again on every way out; the failure goes on unchanged
        state->inProgress.remove(localId);
        state->again.remove(localId);
        throw;
    }
    state->inProgress.remove(localId);
    state->again.remove(localId);
}

void startSend(const std::shared_ptr<State> &state, const QString &localId)
{
    fireAndForget(syncOne(state, localId), state->log, QStringLiteral("Uncaught zone error"));
}

QCoro::Task<QString> stageCreate(std::shared_ptr<State> state, QString userId, QString companyId,
                                 std::optional<QString> projectId, std::optional<QString> taskId,
                                 std::optional<QString> description, bool billable, Timestamp start, Timestamp end,
                                 bool sendNow)
{
    // The id is new and known to nobody else yet, so this needs no lock. The row must be written
    // before the send starts, because syncOne looks it up and stops when it finds none.
    const QString localId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::shared_ptr<AppDatabase> db = state->provider.current();
    co_await db->cacheStageTimetrackingCreate(localId, userId, companyId, projectId, taskId, description, billable,
                                              start, end, sendNow ? kPending : kLocal);
    if (sendNow)
        startSend(state, localId);
    co_return localId;
}

QCoro::Task<QString> stageUpdate(std::shared_ptr<State> state, QString localId, std::optional<QString> serverId,
                                 QString userId, QString companyId, std::optional<QString> projectId,
                                 std::optional<QString> taskId, std::optional<QString> description, bool billable,
                                 Timestamp start, Timestamp end)
{
    const std::shared_ptr<AppDatabase> db = state->provider.current();
    // Keeps the look at the old row and the write together, so a sender cannot record its answer
    // between them.
    auto lock = co_await state->locks.acquire(localId);
    QString status = kLocal;
    if (!serverId) {
        const std::optional<SqlRow> old = co_await db->cacheRowByLocalId(localId);
        if (old) {
            // A create confirmed since the caller read the row: the change goes to its entry.
            serverId = optionalText(*old, "id_server");
            if (text(*old, "status") == kPending)
                status = kPending;
        }
    }
    // While a create is still on its way there is no server id, and the new values are staged as a
    // create again. The sender then sees that the row differs and turns it into an update once the
    // id arrives.
    if (serverId)
        co_await db->cacheStageTimetrackingUpdate(localId, *serverId, userId, companyId, projectId, taskId, description,
                                                  billable, start, end);
    else
        co_await db->cacheStageTimetrackingCreate(localId, userId, companyId, projectId, taskId, description, billable,
                                                  start, end, status);
    // No send is started here; the caller has to ask for one, for example through syncLocalId.
    co_return localId;
}

QCoro::Task<QString> stageDelete(std::shared_ptr<State> state, QString localId, std::optional<QString> serverId,
                                 QString userId, QString companyId, bool sendNow)
{
    const std::shared_ptr<AppDatabase> db = state->provider.current();
    auto lock = co_await state->locks.acquire(localId);
    // The caller may have read the row before its create was confirmed, so the stored id is looked
    // up before the entry is taken as unknown to the server.
    if (!serverId) {
        const std::optional<SqlRow> old = co_await db->cacheRowByLocalId(localId);
        if (old)
            serverId = optionalText(*old, "id_server");
    }
    // Nothing to delete on the server as far as the row knows. If its create is on the way,
    // trySendCreate finds the row gone and stages the delete itself.
    if (!serverId) {
        co_await db->cacheRemove(localId);
        co_return localId;
    }
    co_await db->cacheStageTimetrackingDelete(localId, *serverId, userId, companyId, sendNow ? kPending : kLocal);
    // Released early, so the send started below need not queue behind this coroutine; the guard's
    // destructor then does nothing.
    lock.unlock();
    if (sendNow)
        startSend(state, localId);
    co_return localId;
}

QCoro::Task<> syncEvery(std::shared_ptr<State> state, QString companyId, std::optional<QString> userId)
{
    const SqlRows rows = co_await state->provider.current()->cacheListPending(userId, companyId);
    // Rows go one after another from a list read beforehand. syncOne reads the row again, so one
    // settled since then is not sent. An exception ends the loop and leaves the remaining rows for
    // a later sync.
    for (const SqlRow &row : rows)
        co_await syncOne(state, text(row, "id_local"));
}

// Holds the database while its statement runs.
template <typename T>
QCoro::Task<T> onCurrent([[maybe_unused]] std::shared_ptr<AppDatabase> db, QCoro::Task<T> task)
{
    // The db parameter lives in this coroutine's frame until the task is done. Returning the task
    // directly would drop the caller's pointer as soon as the caller returned.
    if constexpr (std::is_void_v<T>)
        co_await task;
    else
        co_return co_await task;
}

} // namespace

TimetrackingSyncService::TimetrackingSyncService(DatabaseProvider &provider, Api &api, SessionLog &log)
    : _state(std::make_shared<State>(provider, api, log))
{
}

TimetrackingSyncService::~TimetrackingSyncService() = default;

QCoro::Task<QString> TimetrackingSyncService::createEntry(QString userId, QString companyId,
                                                          std::optional<QString> projectId,
                                                          std::optional<QString> taskId,
                                                          std::optional<QString> description, bool billable,
                                                          Timestamp start, Timestamp end, bool sendNow)
{
    // A plain function that hands the shared State to a free coroutine, so the running work does
    // not depend on this object.
    return stageCreate(_state, std::move(userId), std::move(companyId), std::move(projectId), std::move(taskId),
                       std::move(description), billable, start, end, sendNow);
}

QCoro::Task<QString> TimetrackingSyncService::updateEntry(QString localId, std::optional<QString> serverId,
                                                          QString userId, QString companyId,
                                                          std::optional<QString> projectId,
                                                          std::optional<QString> taskId,
                                                          std::optional<QString> description, bool billable,
                                                          Timestamp start, Timestamp end)
{
    return stageUpdate(_state, std::move(localId), std::move(serverId), std::move(userId), std::move(companyId),
                       std::move(projectId), std::move(taskId), std::move(description), billable, start, end);
}

QCoro::Task<QString> TimetrackingSyncService::deleteEntry(QString localId, std::optional<QString> serverId,
                                                          QString userId, QString companyId, bool sendNow)
{
    return stageDelete(_state, std::move(localId), std::move(serverId), std::move(userId), std::move(companyId),
                       sendNow);
}

QCoro::Task<std::optional<SqlRow>> TimetrackingSyncService::getCacheRow(QString localId)
{
    auto db = _state->provider.current();
    // The pointer is copied, not moved: the arguments are evaluated in no fixed order, and a move
    // could empty it before the call through it.
    return onCurrent(db, db->cacheRowByLocalId(std::move(localId)));
}

QCoro::Task<SqlRows> TimetrackingSyncService::waitingRows(std::optional<QString> userId, QString companyId)
{
    auto db = _state->provider.current();
    return onCurrent(db, db->cacheListPending(std::move(userId), std::move(companyId)));
}

QCoro::Task<> TimetrackingSyncService::removeRow(QString localId)
{
    auto db = _state->provider.current();
    return onCurrent(db, db->cacheRemove(std::move(localId)));
}

QCoro::Task<> TimetrackingSyncService::syncAll(QString companyId, std::optional<QString> userId)
{
    return syncEvery(_state, std::move(companyId), std::move(userId));
}

QCoro::Task<> TimetrackingSyncService::syncLocalId(QString localId)
{
    return syncOne(_state, std::move(localId));
}

} // namespace palvero
