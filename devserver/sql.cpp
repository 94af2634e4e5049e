/*
 * Wraps SQLite connections and statements, turning failures to open, prepare, bind, step or
 * execute into SqlError. A Statement gets its values through bind calls, then step() moves from
 * row to row while the column getters read the current one. Database counts written rows and
 * undone work through hooks, which changeMark() combines, and finish() ends a savepoint or the
 * outer transaction. Statements have to be gone before their Database, because sqlite3_close()
 * refuses to close a connection that still has some.
 */
#include "devserver/sql.h"

#include <sqlite3.h>

#include <string_view>

namespace devserver {

namespace {

// Has to run straight after the failing call, since a later call on the connection can replace its
// message and code.
[[noreturn]] void fail(sqlite3 *db, const char *what)
{
    throw SqlError(std::string(what) + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

} // namespace

bool SqlError::diskFull() const
{
    // The low byte of an extended code is its primary code: 266 & 0xff is 10, an I/O error, not a
    // full disk.
    return (code & 0xff) == SQLITE_FULL;
}

Statement::Statement(sqlite3 *db, const char *sql) : _db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement()
{
    sqlite3_finalize(_stmt);
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 dies on return.
    // Parameters count from 1, result columns from 0.
    if (sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bind(int index, const std::optional<QString> &value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement &Statement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (sqlite3_bind_null(_stmt, index) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bindReal(int index, double value)
{
    if (sqlite3_bind_double(_stmt, index, value) != SQLITE_OK)
        fail(_db, "bind");
    return *this;
}

Statement &Statement::bindReal(int index, const std::optional<double> &value)
{
    return value ? bindReal(index, *value) : bindNull(index);
}

bool Statement::step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(_db, "step");
}

void Statement::run()
{
    // Rows are discarded, but stepping on to the end is what completes a statement that returns
    // some.
    while (step()) {
    }
}

void Statement::runAgainLater()
{
    run();
    sqlite3_reset(_stmt);
    // A reset keeps the bound values; clearing them makes a parameter left unset next time NULL
    // instead of the old value.
    sqlite3_clear_bindings(_stmt);
}

QString Statement::text(int column) const
{
    // The text is fetched before its length, because fetching may convert the value and so change
    // its byte count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column)) : QString();
}

std::optional<QString> Statement::optionalText(int column) const
{
    // Asked before the value is read, since text() turns NULL into an empty string.
    if (sqlite3_column_type(_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

std::string Statement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(_stmt, column))) : std::string();
}

std::optional<std::string> Statement::optionalUtf8(int column) const
{
    if (sqlite3_column_type(_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return utf8(column);
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(_stmt, column);
}

std::optional<double> Statement::optionalReal(int column) const
{
    // sqlite3_column_double() gives 0.0 for NULL, so the type has to tell the two apart.
    if (sqlite3_column_type(_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return real(column);
}

Database::Database(const QString &path)
{
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed
        // here, as no destructor runs after a throwing constructor.
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw SqlError("open " + path.toStdString() + ": " + message);
    }
    sqlite3_busy_timeout(_db, 2000);
    // Both hooks keep this pointer, so the object must stay at its address while the connection is
    // open.
    sqlite3_update_hook(_db, &Database::noteWrite, this);
    sqlite3_rollback_hook(_db, &Database::noteRollback, this);
    // SQLite keeps this setting per connection, so it is made on each open.
    exec("PRAGMA foreign_keys = ON");
}

// Called by SQLite for a row inserted, updated or deleted; three inserted rows raise the table's
// count by 3.
void Database::noteWrite(void *self, int, const char *, const char *table, qint64)
{
    auto &writes = static_cast<Database *>(self)->_writes;
    const std::string_view name(table);
    if (auto it = writes.find(name); it != writes.end())
        ++it->second;
    else
        writes.emplace(std::string(name), 1);
}

void Database::noteRollback(void *self)
{
    ++static_cast<Database *>(self)->_undos;
}

// Own writes show in the table's count, undone ones in _undos, as the counts never go back, and
// commits by other connections in data_version.
Database::ChangeMark Database::changeMark(const std::string &table)
{
    Statement version(_db, "PRAGMA data_version");
    version.step();
    const auto it = _writes.find(table);
    return {_undos, it == _writes.end() ? 0 : it->second, version.integer(0)};
}

Database::~Database()
{
    sqlite3_close(_db);
}

void Database::exec(const char *sql)
{
    char *error = nullptr;
    if (const int code = sqlite3_exec(_db, sql, nullptr, nullptr, &error); code != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied and freed before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw SqlError(message, code);
    }
}

void Database::finish(bool nested, bool keep)
{
    // Lowered first, as the savepoint's name uses the lower number: a _depth of 2 ends "s1".
    --_depth;
    const std::string savepoint = "s" + std::to_string(_depth);
    if (nested) {
        if (!keep) {
            // Undoing a savepoint calls no rollback hook.
            ++_undos;
            exec(("ROLLBACK TO " + savepoint).c_str());
        }
        // Needed after an undo too, because ROLLBACK TO leaves the savepoint itself open.
        exec(("RELEASE " + savepoint).c_str());
        return;
    }
    if (!keep) {
        exec("ROLLBACK");
        return;
    }
    try {
        exec("COMMIT");
    } catch (...) {
        // A failed COMMIT may leave the transaction open or already rolled back; in the second
        // case another ROLLBACK would fail and hide the first error.
        if (!sqlite3_get_autocommit(_db))
            exec("ROLLBACK");
        throw;
    }
}

} // namespace devserver
