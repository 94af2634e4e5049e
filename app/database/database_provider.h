#pragma once

#include "database/database_connection.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>

#include <functional>
#include <memory>

namespace palvero {

class AppDatabase;

/// The file name (without ".sqlite") of a user's database: the id trimmed, every UTF-16 code
/// unit other than an ASCII letter, digit, "_" or "-" replaced by "_"; "unknown-user" when
/// nothing is left.
QString safeUserIdForFilename(const QString &userId);

/// The engine's current local database. One per engine (the engine context makes it at first
/// access); it starts on the default file "mervane.sqlite", which is opened only if a statement
/// runs on it, and is switched to the user's file at every sign-in and session restore.
///
/// Callers keep the provider, never the database: take `current()` at every operation, so that
/// a switch reaches them at their next one. Used on the GUI thread only.
class DatabaseProvider final {
public:
    /// `databasesFolder` runs on each database's worker thread: it makes the application folders
    /// and gives the "databases" folder. `now` gives the time the queue writes.
    DatabaseProvider(DatabaseFolderResolver databasesFolder, std::function<QDateTime()> now);
    ~DatabaseProvider();
    DatabaseProvider(const DatabaseProvider &) = delete;
    DatabaseProvider &operator=(const DatabaseProvider &) = delete;

    std::shared_ptr<AppDatabase> current() const { return _current; }

    /// Closes the current database and waits for it, then makes the user's database current.
    /// When closing fails the old database stays current and the error is passed on.
    QCoro::Task<void> switchToUser(QString userId);

    /// A lazily opened connection to the default file and to a user's file.
    std::unique_ptr<DatabaseConnection> constructDb();
    std::unique_ptr<DatabaseConnection> constructDbForUser(const QString &userId);

private:
    std::unique_ptr<DatabaseConnection> connectTo(const QString &name);

    DatabaseFolderResolver _databasesFolder;
    std::function<QDateTime()> _now;
    bool _tempFolderSet = false;
    std::shared_ptr<AppDatabase> _current;
};

} // namespace palvero
