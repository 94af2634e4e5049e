/*
 * Executes the SQL of one connection and owns its SQLite handle and prepared statements. run() and
 * query() both call ensureOpen(), which opens the file and applies the schema when needed, then
 * take a statement from the cache, bind the values and step it to its end. Errors from binding or
 * stepping go through fail(), which leaves the cached statements ready for reuse. close() and the
 * destructor finalize the statements before they close the handle.
 */
#include "database/database_worker.h"

#include "utils/app_data_dirs.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <sqlite3.h>

namespace palvero {

namespace {

QString closedMessage()
{
    return QStringLiteral("The database is closed");
}

QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        // The text is fetched before its length: sqlite3_column_text may convert the value to
        // UTF-8, and sqlite3_column_bytes then counts the converted bytes.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    default:
        return {};
    }
}

} // namespace

DatabaseWorker::DatabaseWorker(QString fileName) : _fileName(std::move(fileName)) {}

DatabaseWorker::~DatabaseWorker()
{
    finalizeAll();
    if (_db)
        sqlite3_close(_db);
}

void DatabaseWorker::resolveFolder(const std::function<QString()> &resolve)
{
    // No caller awaits this job, so the error is kept for ensureOpen() to throw at each statement.
    // Its code is 0, as it does not come from SQLite.
    try {
        _folder = resolve();
    } catch (const std::exception &e) {
        _folderError = DatabaseError(QString::fromUtf8(e.what()));
    }
}

void DatabaseWorker::run(const QString &sql, const QVariantList &args)
{
    ensureOpen();
    sqlite3_stmt *statement = prepared(sql);
    bind(statement, args);
    int rc;
    // Stepping to the end completes the statement even when it yields rows.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    // Without the reset the cached statement could keep its lock on the database; clearing the
    // bindings drops the copied values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

SqlRows DatabaseWorker::query(const QString &sql, const QVariantList &args)
{
    ensureOpen();
    sqlite3_stmt *statement = prepared(sql);
    bind(statement, args);
    SqlRows rows;
    const int columns = sqlite3_column_count(statement);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement, c));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        SqlRow row;
        // Rows are keyed by column name, so of two columns with the same name the later one wins:
        // selecting a.id and b.id, both named "id", leaves only b.id. Aliases keep both.
        for (int c = 0; c < columns; ++c)
            row.insert(names.at(c), columnValue(statement, c));
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rows;
}

void DatabaseWorker::close()
{
    if (_closed)
        return;
    // sqlite3_close refuses with SQLITE_BUSY while a prepared statement exists. If closing fails,
    // _db stays set and _closed stays false, so later statements work again and are prepared anew.
    finalizeAll();
    if (_db) {
        const int rc = sqlite3_close(_db);
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_db)), rc);
        _db = nullptr;
    }
    _closed = true;
}

void DatabaseWorker::execute(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    char *message = nullptr;
    const int rc = sqlite3_exec(_db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free releases SQLite's buffer.
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw DatabaseError(text, sqlite3_extended_errcode(_db));
    }
}

void DatabaseWorker::ensureOpen()
{
    if (_closed)
        throw DatabaseError(closedMessage());
    if (_folderError)
        throw *_folderError;
    // Must precede the check of _db: after a failed schema procedure the handle is still open, and
    // statements would otherwise run on a half-built schema.
    if (_schemaError)
        throw *_schemaError;
    if (_db)
        return;
    // When this throws, _db is still null and nothing is remembered, so the next statement tries
    // to open the file again.
    openFile();
    try {
        runSchemaProcedure();
    } catch (const DatabaseError &e) {
        // The connection keeps the error; the stored version was not advanced, so the next
        // connection on this file runs the same steps again.
        _schemaError = e;
        throw;
    }
}

void DatabaseWorker::openFile()
{
    const QString folder = _folder.value_or(QString());
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Cannot create the folder %1").arg(folder));
    const QString path = QDir(folder).filePath(_fileName);
    // SQLite gives its journal files the database file's mode, so owner-only here covers them.
    {
        // The block ends the life of the QFile, and so closes it, before SQLite opens the path. An
        // empty file counts as a new database with user version 0.
        QFile file(path);
        if (!file.exists() && !file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DatabaseError(QStringLiteral("Cannot create the file %1").arg(path));
    }
    makeOwnerOnlyFile(path);
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message and has to be
        // closed. Without one the text comes from the code, and sqlite3_close accepts null.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(message, path), rc);
    }
    sqlite3_extended_result_codes(db, 1);
    _db = db;
    try {
        // WAL with synchronous FULL: a commit is on disk (one sync of the log) before the
        // statement reports success, so a staged row survives a crash of the process and of
        // the machine; WAL also keeps the many small single-row commits cheap.
        execute(QStringLiteral("PRAGMA journal_mode = WAL;"));
        execute(QStringLiteral("PRAGMA synchronous = FULL;"));
    } catch (const DatabaseError &) {
        // Resetting _db makes the next statement start over instead of using a connection without
        // these settings.
        sqlite3_close(_db);
        _db = nullptr;
        throw;
    }
}

// With a stored version of 4 and a target of 6, onUpgrade receives 4 and 6, and then 6 is written.
// A missing action is skipped, but the version is still written.
void DatabaseWorker::runSchemaProcedure()
{
    const int stored = userVersion();
    const int target = _migration.schemaVersion;
    if (stored == target)
        return;
    if (stored == 0) {
        if (_migration.onCreate)
            _migration.onCreate(*this);
    } else if (_migration.onUpgrade) {
        _migration.onUpgrade(*this, stored, target);
    }
    execute(QStringLiteral("PRAGMA user_version = %1;").arg(target));
}

int DatabaseWorker::userVersion()
{
    sqlite3_stmt *statement = prepared(QStringLiteral("PRAGMA user_version;"));
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW)
        fail(rc);
    const int version = sqlite3_column_int(statement, 0);
    sqlite3_reset(statement);
    return version;
}

// The exact SQL text is the key and the cache is emptied only by finalizeAll(), so values belong
// in placeholders: each new text adds a statement.
sqlite3_stmt *DatabaseWorker::prepared(const QString &sql)
{
    if (sqlite3_stmt *cached = _statements.value(sql))
        return cached;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v3(_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_db)), sqlite3_extended_errcode(_db));
    }
    _statements.insert(sql, statement);
    return statement;
}

void DatabaseWorker::bind(sqlite3_stmt *statement, const QVariantList &args)
{
    // Checked before anything is bound, so a wrong count leaves the statement untouched.
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != args.size())
        throw DatabaseError(QStringLiteral("Statement takes %1 values, %2 given").arg(expected).arg(args.size()),
                            SQLITE_RANGE);
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &value = args.at(i);
        // SQLite numbers its parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        // An invalid or null variant is sent to the NULL case whatever its type.
        switch (value.isValid() && !value.isNull() ? value.metaType().id() : QMetaType::UnknownType) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
            rc = sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
            // gone before the statement is stepped.
            rc = sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        // Takes every type not listed above in the form QVariant::toString() gives it.
        default: {
            // A null QString is "none" in Qt, so it binds as NULL and meets NOT NULL constraints.
            const QString text = value.toString();
            if (text.isNull()) {
                rc = sqlite3_bind_null(statement, index);
                break;
            }
            const QByteArray utf8 = text.toUtf8();
            rc = sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

void DatabaseWorker::fail(int code)
{
    // Read first, because the resets below can change the connection's last error.
    const QString message = QString::fromUtf8(sqlite3_errmsg(_db));
    const int extended = sqlite3_extended_errcode(_db);
    for (sqlite3_stmt *statement : std::as_const(_statements)) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    throw DatabaseError(message, extended ? extended : code);
}

void DatabaseWorker::finalizeAll()
{
    for (sqlite3_stmt *statement : std::as_const(_statements))
        sqlite3_finalize(statement);
    // The pointers are dangling now; clearing the map keeps prepared() from returning one.
    _statements.clear();
}

} // namespace palvero
