#pragma once

#include "database/database_error.h"
#include "database/migration_strategy.h"
#include "database/sql_row.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace palvero {

/// The SQLite side of one connection. Every member runs on the connection's worker thread,
/// one call at a time; nothing here is touched from the GUI thread.
class DatabaseWorker final : private SchemaMigrator {
public:
    explicit DatabaseWorker(QString fileName);
    ~DatabaseWorker() override;
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    /// Runs once, before any statement; a failure fails every later statement.
    void resolveFolder(const std::function<QString()> &resolve);
    void setMigration(MigrationStrategy migration) { _migration = std::move(migration); }

    void run(const QString &sql, const QVariantList &args);
    SqlRows query(const QString &sql, const QVariantList &args);
    void close();

private:
    void execute(const QString &sql) override;
    void ensureOpen();
    void openFile();
    void runSchemaProcedure();
    int userVersion();
    sqlite3_stmt *prepared(const QString &sql);
    void bind(sqlite3_stmt *statement, const QVariantList &args);
    [[noreturn]] void fail(int code);
    void finalizeAll();

    QString _fileName;
    std::optional<QString> _folder;
    std::optional<DatabaseError> _folderError;
    std::optional<DatabaseError> _schemaError;
    MigrationStrategy _migration;
    sqlite3 *_db = nullptr;
    QHash<QString, sqlite3_stmt *> _statements;
    bool _closed = false;
};

} // namespace palvero
