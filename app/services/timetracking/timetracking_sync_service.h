#pragma once

#include "database/sql_row.h"
#include "mervane_shared/models/timestamp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace palvero {

class Api;
class DatabaseProvider;
class SessionLog;

/**
 * The offline queue of time entries: stages each booking change in the signed-in user's local
 * database, then sends it to the backend.
 *
 * It takes the provider's current database at every call, so it follows a switch of the user.
 * One row is sent at a time: a send asked for while the row's send runs is made once more after
 * it. A sender applies its answer only when the row is still the one it read before sending;
 * otherwise the newer row goes next, and a create's new server id is handed on to it (an edit
 * becomes an update of that id, a deletion a delete of it), so nothing is left behind on the
 * server. Only waiting rows ("local", "pending") are ever sent.
 *
 * A create carries the row's local id as its idempotency key, so one sent again after a lost
 * answer, also after a restart, makes no second entry. The backend's repeated answer may hold
 * values of an earlier attempt: the row's own follow as an update of the entry.
 *
 * Only a refusal of the change (a 4xx other than 408 and 429) rejects a row. Everything else that
 * is no success keeps it waiting with the reason as its error: no answer, a cut or failed
 * transfer, a failing server (5xx), and a create answered without the new entry's id.
 *
 * Sends that run on when the service goes keep what they need, and finish.
 */
class TimetrackingSyncService final {
public:
    /// Failures of sends started without waiting are logged to `log`, which must outlive them.
    TimetrackingSyncService(DatabaseProvider &provider, Api &api, SessionLog &log);
    ~TimetrackingSyncService();
    TimetrackingSyncService(const TimetrackingSyncService &) = delete;
    TimetrackingSyncService &operator=(const TimetrackingSyncService &) = delete;

    /// Stages a new booking ("pending" with `sendNow`, which also starts its send, else "local").
    QCoro::Task<QString> createEntry(QString userId, QString companyId, std::optional<QString> projectId,
                                     std::optional<QString> taskId, std::optional<QString> description, bool billable,
                                     mervane_shared::Timestamp start, mervane_shared::Timestamp end, bool sendNow);
    /// Stages a change; sends nothing. Without a server id the row stays a create (or becomes an
    /// update when its create has been confirmed meanwhile).
    QCoro::Task<QString> updateEntry(QString localId, std::optional<QString> serverId, QString userId,
                                     QString companyId, std::optional<QString> projectId,
                                     std::optional<QString> taskId, std::optional<QString> description, bool billable,
                                     mervane_shared::Timestamp start, mervane_shared::Timestamp end);
    /// Stages a deletion. A row the server never confirmed is removed and nothing is sent.
    QCoro::Task<QString> deleteEntry(QString localId, std::optional<QString> serverId, QString userId,
                                     QString companyId, bool sendNow);

    QCoro::Task<std::optional<SqlRow>> getCacheRow(QString localId);
    /// The rows of the company waiting to be sent, of the one user or of everybody, least
    /// recently changed first.
    QCoro::Task<SqlRows> waitingRows(std::optional<QString> userId, QString companyId);
    /// Drops a row (a rejected one, once reported).
    QCoro::Task<> removeRow(QString localId);

    /// Sends every waiting row of the company (of the one user or of everybody) in turn, least
    /// recently changed first.
    QCoro::Task<> syncAll(QString companyId, std::optional<QString> userId);
    /// Sends one row; returns at once when that row's send runs (which then goes once more).
    QCoro::Task<> syncLocalId(QString localId);

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace palvero
