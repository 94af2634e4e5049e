#pragma once

#include "database/app_schema.h"
#include "database/sql_row.h"

#include "mervane_shared/models/timestamp.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class DatabaseConnection;

/// The queue's text form of a point in time: UTC, "YYYY-MM-DDTHH:MM:SS.mmm", three more digits
/// when the microseconds of the millisecond are not zero, then "Z". The queue orders and
/// compares these texts character by character.
QString cacheTimestampText(const mervane_shared::Timestamp &time);
QString cacheTimestampText(const QDateTime &time);

/// One user's local database: the schema (version 6) and the offline queue of time entries in
/// `t_timetracking_cache`.
///
/// Every operation is one statement with bound values on the connection's worker; it completes
/// when the statement has run and throws `DatabaseError` when it failed. Nothing is retried and
/// no operation uses a transaction. Keep the database alive (hold the shared pointer the
/// provider hands out) while an operation is awaited.
class AppDatabase final {
public:
    /// Keeps the connection; the file opens at the first statement. `now` is read once per
    /// operation (three times for a delete) for the written times.
    AppDatabase(std::unique_ptr<DatabaseConnection> connection, std::function<QDateTime()> now);
    ~AppDatabase();

    static constexpr int schemaVersion = appSchemaVersion;

    const TableDefinition &cachedEntities() const { return CachedEntities::definition(); }
    const TableDefinition &tUsers() const { return TUsers::definition(); }
    const TableDefinition &tCompanies() const { return TCompanies::definition(); }
    const TableDefinition &tCountries() const { return TCountries::definition(); }
    const TableDefinition &tCompanyInvites() const { return TCompanyInvites::definition(); }
    const TableDefinition &tNotifications() const { return TNotifications::definition(); }
    const TableDefinition &tCompaniesProjectsLocal() const { return TCompaniesProjectsLocal::definition(); }
    const TableDefinition &tCompaniesTasksLocal() const { return TCompaniesTasksLocal::definition(); }
    const TableDefinition &tUserNotificationPreferences() const { return TUserNotificationPreferences::definition(); }
    const TableDefinition &tUsersCompanies() const { return TUsersCompanies::definition(); }
    const TableDefinition &tCompaniesHistory() const { return TCompaniesHistory::definition(); }
    const TableDefinition &tUsersHistory() const { return TUsersHistory::definition(); }
    const TableDefinition &tUsersCompaniesHistory() const { return TUsersCompaniesHistory::definition(); }
    QList<const TableDefinition *> allSchemaEntities() const { return appSchemaEntities(); }

    MigrationStrategy migration() const { return appMigration(); }

    DatabaseConnection &connection() const { return *_connection; }
    /// Finishes the queued statements, then closes the file for good.
    QCoro::Task<void> close();

    // --- offline queue of time entries ------------------------------------------------------

    QCoro::Task<QString> cacheStageTimetrackingCreate(QString localId, QString userId,
                                                      QString companyId,
                                                      std::optional<QString> projectId,
                                                      std::optional<QString> taskId,
                                                      std::optional<QString> description,
                                                      bool billable, mervane_shared::Timestamp start,
                                                      mervane_shared::Timestamp end, QString status);
    QCoro::Task<QString> cacheStageTimetrackingUpdate(QString localId, QString serverId,
                                                      QString userId, QString companyId,
                                                      std::optional<QString> projectId,
                                                      std::optional<QString> taskId,
                                                      std::optional<QString> description,
                                                      bool billable, mervane_shared::Timestamp start,
                                                      mervane_shared::Timestamp end);
    QCoro::Task<QString> cacheStageTimetrackingDelete(QString localId, QString serverId,
                                                      QString userId, QString companyId,
                                                      QString status);

    QCoro::Task<void> cacheMarkPending(QString localId);
    QCoro::Task<void> cacheMarkLocal(QString localId, QString error);
    QCoro::Task<void> cacheReject(QString localId, QString error);
    QCoro::Task<void> cacheConfirm(QString localId, QString serverId);
    QCoro::Task<void> cacheRemove(QString localId);
    QCoro::Task<void> cachePurgeRejected(QString userId, QString companyId);
    /// Drops the confirmed rows of the user and company lying wholly inside [from, to] that were
    /// last written before `writtenBefore`: a server list asked for after that holds them.
    QCoro::Task<void> cachePurgeConfirmedInRange(QString userId, QString companyId,
                                                 mervane_shared::Timestamp from,
                                                 mervane_shared::Timestamp to,
                                                 mervane_shared::Timestamp writtenBefore);

    /// Local and pending rows, least recently written first; each filter given narrows the list.
    QCoro::Task<SqlRows> cacheListPending(std::optional<QString> userId,
                                          std::optional<QString> companyId);
    /// Local, pending and confirmed rows of the user and company that lie wholly inside
    /// [from, to], by start.
    QCoro::Task<SqlRows> cacheListByRange(QString userId, QString companyId,
                                          mervane_shared::Timestamp from,
                                          mervane_shared::Timestamp to);

    /// The whole row of a local id, or none.
    QCoro::Task<std::optional<SqlRow>> cacheRowByLocalId(QString localId);
    /// The kind of change of a local id's row: none without a row, a null text when the row has
    /// no kind.
    QCoro::Task<std::optional<QString>> cacheOpByLocalId(QString localId);

private:
    QString nowText() const;

    std::unique_ptr<DatabaseConnection> _connection;
    std::function<QDateTime()> _now;
};

} // namespace palvero
