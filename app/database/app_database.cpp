/*
 * Builds and runs the SQL of the offline queue in t_timetracking_cache. The staging methods write
 * a whole row under a local id. The mark, reject and confirm methods then move that row between
 * the statuses local, pending, rejected and confirmed, and the remove and purge methods delete it.
 * Times go in as UTC text from cacheTimestampText, because the range and purge queries compare
 * them as text in SQL. A fresh updated_at goes with each staging and status change, and both
 * cacheListPending and the confirmed purge depend on it.
 */
#include "database/app_database.h"

#include "database/database_connection.h"

namespace palvero {

namespace {

// Thirteen values are bound and error is reset to NULL. Since id_local is the primary key, staging
// an id again replaces its row completely, including op, status and any earlier error.
const QString stageStatement = QStringLiteral(
    "INSERT OR REPLACE INTO t_timetracking_cache (id_local, id_server, user_id, company_id, "
    "project_id, task_id, description, billable, start, end, status, op, updated_at, error) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
// Takes nine values: the entry's own details are fixed to NULL or 0, so only the ids, times,
// status and op are bound.
const QString stageDeleteStatement = QStringLiteral(
    "INSERT OR REPLACE INTO t_timetracking_cache (id_local, id_server, user_id, company_id, "
    "project_id, task_id, description, billable, start, end, status, op, updated_at, error) "
    "VALUES (?, ?, ?, ?, NULL, NULL, NULL, 0, ?, ?, ?, ?, ?, NULL)");
const QString setStatusStatement = QStringLiteral(
    "UPDATE t_timetracking_cache SET status = ?, updated_at = ?, error = ? WHERE id_local = ?");

// An empty optional becomes an invalid QVariant, Qt's form of SQL NULL, while a present but empty
// text stays an empty text.
QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// An invalid time turns into NULL. In a staging statement that breaks the NOT NULL rule on start
// and end, so the statement fails; in a range query the comparison matches no row.
QVariant timeText(const mervane_shared::Timestamp &time)
{
    return time.isValid() ? QVariant(cacheTimestampText(time)) : QVariant();
}

// Awaits a staging statement, then hands back the local id it was given.
QCoro::Task<QString> returnAfter(QCoro::Task<void> statement, QString localId)
{
    // Both parameters are taken by value so that they live in the coroutine frame after the
    // staging method has returned. If the statement throws, the exception passes through here and
    // no id is handed back.
    co_await std::move(statement);
    co_return localId;
}

} // namespace

QString cacheTimestampText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString cacheTimestampText(const mervane_shared::Timestamp &time)
{
    QString text = time.dateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The extra microseconds are padded to three digits so they continue the milliseconds: .250
    // with 7 more gives ".250007Z", where unpadded it would read ".2507Z".
    if (time.extraMicros() != 0)
        text += QStringLiteral("%1").arg(time.extraMicros(), 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// The connection must not be null, as it is used at once. The migration has to be set here, before
// a first statement opens the file.
AppDatabase::AppDatabase(std::unique_ptr<DatabaseConnection> connection,
                         std::function<QDateTime()> now)
    : _connection(std::move(connection)), _now(std::move(now))
{
    _connection->setMigration(migration());
}

// Defined here because the header only forward-declares DatabaseConnection, and unique_ptr needs
// the complete type to delete it.
AppDatabase::~AppDatabase() = default;

QCoro::Task<void> AppDatabase::close()
{
    return _connection->close();
}

// Falls back to the system clock in UTC when no clock function was given.
QString AppDatabase::nowText() const
{
    return cacheTimestampText(_now ? _now() : QDateTime::currentDateTimeUtc());
}

QCoro::Task<QString> AppDatabase::cacheStageTimetrackingCreate(
    QString localId, QString userId, QString companyId, std::optional<QString> projectId,
    std::optional<QString> taskId, std::optional<QString> description, bool billable,
    mervane_shared::Timestamp start, mervane_shared::Timestamp end, QString status)
{
    // The order must match the column list of stageStatement, since values are bound by position.
    // id_server stays empty until cacheConfirm fills it in.
    QVariantList args{localId, QVariant(), userId, companyId, optionalText(projectId),
                      optionalText(taskId), optionalText(description), billable ? 1 : 0,
                      timeText(start), timeText(end), status, QStringLiteral("create"), nowText()};
    return returnAfter(_connection->execute(stageStatement, std::move(args)), localId);
}

// Replaces the whole row, so the caller passes the complete entry and not just the changed fields.
// The status starts as "local", unlike a create or delete, where the caller chooses it.
QCoro::Task<QString> AppDatabase::cacheStageTimetrackingUpdate(
    QString localId, QString serverId, QString userId, QString companyId,
    std::optional<QString> projectId, std::optional<QString> taskId,
    std::optional<QString> description, bool billable, mervane_shared::Timestamp start,
    mervane_shared::Timestamp end)
{
    QVariantList args{localId, serverId, userId, companyId, optionalText(projectId),
                      optionalText(taskId), optionalText(description), billable ? 1 : 0,
                      timeText(start), timeText(end), QStringLiteral("local"),
                      QStringLiteral("update"), nowText()};
    return returnAfter(_connection->execute(stageStatement, std::move(args)), localId);
}

QCoro::Task<QString> AppDatabase::cacheStageTimetrackingDelete(QString localId, QString serverId,
                                                               QString userId, QString companyId,
                                                               QString status)
{
    // start and end are NOT NULL but a delete is given no entry times, so the current time fills
    // them. Range queries therefore place this row at the moment of staging.
    const QString updatedAt = nowText();
    const QString start = nowText();
    const QString end = nowText();
    QVariantList args{localId, serverId, userId, companyId, start, end, status,
                      QStringLiteral("delete"), updatedAt};
    return returnAfter(_connection->execute(stageDeleteStatement, std::move(args)), localId);
}

// The new updated_at also moves the row to the back of cacheListPending. An id without a row
// changes nothing and raises no error; the same holds for the other updates by local id.
QCoro::Task<void> AppDatabase::cacheMarkPending(QString localId)
{
    return _connection->execute(
        QStringLiteral("UPDATE t_timetracking_cache SET status = ?, updated_at = ?, error = NULL "
                       "WHERE id_local = ?"),
        {QStringLiteral("pending"), nowText(), localId});
}

// Puts the row back to "local" together with the error text. It remains in cacheListPending, so it
// can be picked up again.
QCoro::Task<void> AppDatabase::cacheMarkLocal(QString localId, QString error)
{
    return _connection->execute(setStatusStatement,
                                  {QStringLiteral("local"), nowText(), error, localId});
}

// A rejected row leaves both list queries but can still be read by its local id, until
// cachePurgeRejected, cacheRemove or a new staging takes it away.
QCoro::Task<void> AppDatabase::cacheReject(QString localId, QString error)
{
    return _connection->execute(setStatusStatement,
                                  {QStringLiteral("rejected"), nowText(), error, localId});
}

// The updated_at written here is the time cachePurgeConfirmedInRange later compares with
// writtenBefore.
QCoro::Task<void> AppDatabase::cacheConfirm(QString localId, QString serverId)
{
    return _connection->execute(
        QStringLiteral("UPDATE t_timetracking_cache SET status = ?, id_server = ?, updated_at = ?, "
                       "error = NULL WHERE id_local = ?"),
        {QStringLiteral("confirmed"), serverId, nowText(), localId});
}

QCoro::Task<void> AppDatabase::cacheRemove(QString localId)
{
    return _connection->execute(QStringLiteral("DELETE FROM t_timetracking_cache WHERE id_local = ?"),
                                  {localId});
}

QCoro::Task<void> AppDatabase::cachePurgeRejected(QString userId, QString companyId)
{
    return _connection->execute(
        QStringLiteral("DELETE FROM t_timetracking_cache WHERE status = 'rejected' "
                       "AND user_id = ? AND company_id = ?"),
        {userId, companyId});
}

QCoro::Task<void> AppDatabase::cachePurgeConfirmedInRange(QString userId, QString companyId,
                                                          mervane_shared::Timestamp from,
                                                          mervane_shared::Timestamp to,
                                                          mervane_shared::Timestamp writtenBefore)
{
    // The last comparison is strict: with writtenBefore at 10:00:03, a row confirmed at 10:00:02
    // goes, while one written at 10:00:03 or 10:00:05 stays.
    return _connection->execute(
        QStringLiteral("DELETE FROM t_timetracking_cache WHERE status = 'confirmed' AND user_id = ? "
                       "AND company_id = ? AND start >= ? AND end <= ? AND updated_at < ?"),
        {userId, companyId, timeText(from), timeText(to), timeText(writtenBefore)});
}

QCoro::Task<SqlRows> AppDatabase::cacheListPending(std::optional<QString> userId,
                                                   std::optional<QString> companyId)
{
    QString sql = QStringLiteral("SELECT * FROM t_timetracking_cache WHERE status IN ('local', 'pending') ");
    QStringList filters;
    QVariantList args;
    // Each filter adds its condition and its value together, which keeps placeholders and
    // arguments in step. With only a company the query gains "AND company_id = ?"; with neither
    // filter it covers the rows of all users.
    if (userId) {
        filters << QStringLiteral("user_id = ?");
        args << *userId;
    }
    if (companyId) {
        filters << QStringLiteral("company_id = ?");
        args << *companyId;
    }
    if (!filters.isEmpty())
        sql += QStringLiteral("AND ") + filters.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY updated_at ASC");
    return _connection->select(std::move(sql), std::move(args));
}

QCoro::Task<SqlRows> AppDatabase::cacheListByRange(QString userId, QString companyId,
                                                   mervane_shared::Timestamp from,
                                                   mervane_shared::Timestamp to)
{
    // Both ends must fit: for a range from 10:00 to 12:00, an entry from 09:00 to 11:00 is left
    // out.
    return _connection->select(
        QStringLiteral("SELECT * FROM t_timetracking_cache WHERE user_id = ? AND company_id = ? "
                       "AND start >= ? AND end <= ? AND status IN (?,?,?) ORDER BY start ASC"),
        {userId, companyId, timeText(from), timeText(to), QStringLiteral("local"),
         QStringLiteral("pending"), QStringLiteral("confirmed")});
}

QCoro::Task<std::optional<SqlRow>> AppDatabase::cacheRowByLocalId(QString localId)
{
    auto query = _connection->select(
        QStringLiteral("SELECT * FROM t_timetracking_cache WHERE id_local = ? LIMIT 1"), QVariantList{localId});
    const SqlRows rows = co_await std::move(query);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<std::optional<QString>> AppDatabase::cacheOpByLocalId(QString localId)
{
    auto query = _connection->select(
        QStringLiteral("SELECT op FROM t_timetracking_cache WHERE id_local = ? LIMIT 1"), QVariantList{localId});
    const SqlRows rows = co_await std::move(query);
    if (rows.isEmpty())
        co_return std::nullopt;
    // The table declares op as NOT NULL, so the null text is only a fallback.
    const QVariant op = rows.first().value(QStringLiteral("op"));
    co_return op.isValid() ? op.toString() : QString();
}

} // namespace palvero
