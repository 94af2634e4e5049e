/*
 * Keeps one current database and replaces it when the user changes. Every connection made here
 * comes from connectTo(), which first settles SQLite's temporary folder and then adds the suffix
 * to the default name or to the name derived from a user id.
 */
#include "database/database_provider.h"

#include "database/app_database.h"

#include <QtCore/QDir>

#include <sqlite3.h>

namespace palvero {

namespace {

constexpr auto defaultDatabaseName = "mervane";
constexpr auto databaseSuffix = ".sqlite";

bool allowedInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'-';
}

// SQLite's folder for temporary files is one setting of the process. Every engine would set it to
// the same system folder, so only the first one writes it, before any worker runs.
void useSystemTempFolderForSqlite()
{
    if (sqlite3_temp_directory)
        return;
    const QByteArray folder = QFile::encodeName(QDir::toNativeSeparators(QDir::tempPath()));
    // SQLite requires this string to come from its own allocator, hence sqlite3_mprintf.
    sqlite3_temp_directory = sqlite3_mprintf("%s", folder.constData());
}

} // namespace

// Works on single code units: " a.b@c " becomes "a_b_c", and a character outside the BMP becomes
// two underscores.
QString safeUserIdForFilename(const QString &userId)
{
    const QString trimmed = userId.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("unknown-user");
    QString name;
    name.reserve(trimmed.size());
    for (QChar c : trimmed)
        name += allowedInFileName(c) ? c : QLatin1Char('_');
    return name;
}

DatabaseProvider::DatabaseProvider(DatabaseFolderResolver databasesFolder,
                                   std::function<QDateTime()> now)
    : _databasesFolder(std::move(databasesFolder)), _now(std::move(now))
{
    _current = std::make_shared<AppDatabase>(constructDb(), _now);
}

DatabaseProvider::~DatabaseProvider() = default;

std::unique_ptr<DatabaseConnection> DatabaseProvider::connectTo(const QString &name)
{
    // Has to come before the connection is built, as its constructor already starts a thread.
    if (!_tempFolderSet) {
        useSystemTempFolderForSqlite();
        _tempFolderSet = true;
    }
    return std::make_unique<DatabaseConnection>(_databasesFolder, name + QLatin1String(databaseSuffix));
}

std::unique_ptr<DatabaseConnection> DatabaseProvider::constructDb()
{
    return connectTo(QLatin1String(defaultDatabaseName));
}

std::unique_ptr<DatabaseConnection> DatabaseProvider::constructDbForUser(const QString &userId)
{
    return connectTo(safeUserIdForFilename(userId));
}

QCoro::Task<void> DatabaseProvider::switchToUser(QString userId)
{
    // A reference of its own keeps the old database alive while the coroutine is suspended. The
    // new one is made only after the close, so switching to the same user never has two
    // connections on one file.
    const std::shared_ptr<AppDatabase> old = _current;
    auto closing = old->close();
    co_await closing;
    _current = std::make_shared<AppDatabase>(constructDbForUser(userId), _now);
}

} // namespace palvero
