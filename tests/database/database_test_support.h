/*
 * Gives database tests two ways to one file: the app's own layer, built by makeAppDatabase(), and
 * plain SQLite through RawSqlite. A test usually runs a statement through the layer, has errorOf()
 * turn the outcome into comparable text, closes the layer and then reads the file raw.
 */
#pragma once

#include "database/app_database.h"
#include "database/database_connection.h"
#include "database/database_error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace palvero::test {

/// Direct, synchronous access to a database file, for setting up and inspecting files beside
/// the layer under test.
class RawSqlite final {
public:
    explicit RawSqlite(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &_db) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(_db));
    }
    ~RawSqlite() { sqlite3_close(_db); }
    // A copy would close the same handle a second time.
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    void exec(const QString &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied first, because the message belongs to SQLite and is gone after
            // sqlite3_free().
            const std::string text = message ? message : "error";
            sqlite3_free(message);
            throw std::runtime_error(text);
        }
    }

    /// Every value as text; NULL as "NULL".
    QList<QStringList> rows(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        // Only the first statement in `sql` is compiled; text after it is ignored. Use exec() for
        // several.
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(_db));
        QList<QStringList> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                row << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            result << row;
        }
        sqlite3_finalize(statement);
        return result;
    }

    QStringList column(const QString &sql)
    {
        QStringList values;
        for (const QStringList &row : rows(sql))
            values << row.value(0);
        return values;
    }

    int userVersion() { return column(QStringLiteral("PRAGMA user_version")).value(0).toInt(); }

    // Leaves out SQLite's internal tables, whose names begin with the reserved prefix. Sorted by
    // name, so expected lists must be sorted too.
    QStringList tables()
    {
        return column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                     "name NOT LIKE 'sqlite_%' ORDER BY name"));
    }

private:
    sqlite3 *_db = nullptr;
};

// The folder is copied into the callback, so it can still be asked for it after this function has
// returned.
inline std::unique_ptr<AppDatabase> makeAppDatabase(const QString &folder, const QString &fileName,
                                                    std::function<QDateTime()> now = {})
{
    return std::make_unique<AppDatabase>(
        std::make_unique<DatabaseConnection>([folder] { return folder; }, fileName), std::move(now));
}

// An error without a message becomes "?", since an empty text means success. Other exception types
// are not caught here.
template <typename T>
QCoro::Task<QString> errorText(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const DatabaseError &e) {
        co_return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    co_return QString();
}

/// Runs a task to its end; an error comes back as its message (empty on success).
/// QCoro 0.8's waitFor never returns when the task throws, so the error is caught inside.
template <typename T>
QString errorOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(errorText(std::move(task)));
}

} // namespace palvero::test
