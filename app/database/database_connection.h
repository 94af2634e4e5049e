#pragma once

#include "database/migration_strategy.h"
#include "database/sql_row.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

class QThread;

namespace palvero {

class DatabaseWorker;

/// Gives the folder of a database file. Runs on the database's worker thread; throws (any
/// std::exception) when the folder cannot be made.
using DatabaseFolderResolver = std::function<QString()>;

/// A lazily opened SQLite connection with a worker thread of its own.
///
/// Statements run on the worker one at a time, in the order issued; the caller awaits each on
/// the GUI thread. The file is opened (and created, with its folder) at the first statement,
/// which first runs the schema procedure; a failure of that procedure fails this and every
/// later statement. A failure to open the file fails only the statement that tried.
/// Values are always bound to "?" placeholders; the SQL text never carries a value.
class DatabaseConnection final {
public:
    /// Starts the worker, which resolves the folder at once; the file is not touched yet.
    DatabaseConnection(DatabaseFolderResolver resolveFolder, QString fileName);
    /// Lets the worker finish what is queued, then stops it (the file is closed, not deleted).
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    /// The schema procedure run when the file opens; set before the first statement.
    void setMigration(MigrationStrategy migration);

    /// A plain statement; rows it might yield are dropped.
    QCoro::Task<void> execute(QString sql, QVariantList args = {});
    /// A plain query; the rows in the order the statement gives them.
    QCoro::Task<SqlRows> select(QString sql, QVariantList args = {});

    /// Refuses every statement from now on, lets the queued ones finish, closes the file and
    /// stops the worker. On failure the connection takes statements again.
    QCoro::Task<void> close();
    bool isClosed() const { return _closing; }

    const QString &fileName() const { return _fileName; }

private:
    template <typename T, typename Work>
    auto post(Work work);

    QString _fileName;
    std::unique_ptr<DatabaseWorker> _worker;
    std::unique_ptr<QThread> _thread;
    std::unique_ptr<QObject> _context; ///< lives on `_thread`; receives the jobs
    bool _closing = false;
};

} // namespace palvero
