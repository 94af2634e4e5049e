/*
 * Works out the per-user folder tree from the environment and creates it with owner-only
 * permissions. The other folders and both preferences paths derive from appRootDir(), so a changed
 * root moves them together. ensureCreated() runs createNow() on a pool thread and turns the path
 * it returns into an exception; an empty string means success.
 */
#include "utils/app_data_dirs.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

namespace palvero {

namespace {

constexpr auto kCompanyFolder = "Palvero Works";
constexpr auto kAppFolder = "Palvero Hub";
constexpr auto kPreferencesFileName = "shared_preferences.json";

} // namespace

QDir AppDataDirs::appRootDir() const
{
    const QString appData = qEnvironmentVariable("APPDATA");
    // An unset and an empty variable both read as an empty string, so both take the fallback
    // below.
    if (!appData.isEmpty())
        return QDir(QDir(appData).filePath(QLatin1String(kCompanyFolder)))
            .filePath(QLatin1String(kAppFolder));
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(QDir(support).filePath(QLatin1String(kAppFolder)));
}

QDir AppDataDirs::configDir() const
{
    return QDir(appRootDir().filePath(QStringLiteral("config")));
}

QDir AppDataDirs::logsDir() const
{
    return QDir(appRootDir().filePath(QStringLiteral("logs")));
}

QDir AppDataDirs::databasesDir() const
{
    return QDir(appRootDir().filePath(QStringLiteral("databases")));
}

QString AppDataDirs::sharedPreferencesFile() const
{
    return configDir().filePath(QLatin1String(kPreferencesFileName));
}

QString AppDataDirs::legacySharedPreferencesFile() const
{
    return appRootDir().filePath(QLatin1String(kPreferencesFileName));
}

bool makeOwnerOnlyFolder(const QString &path)
{
    // A folder needs the execute bit to be entered; without it the owner could not open the files
    // inside.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makeOwnerOnlyFile(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString AppDataDirs::createNow() const
{
    for (const QDir &dir : {appRootDir(), configDir(), logsDir(), databasesDir()}) {
        const QString path = dir.absolutePath();
        // mkpath() also succeeds for an existing folder, so a repeated call passes and sets the
        // permissions again. The first failure ends the loop and leaves the folders made before it
        // in place.
        if (!QDir().mkpath(path) || !makeOwnerOnlyFolder(path))
            return path;
    }
    return {};
}

QCoro::Task<> AppDataDirs::ensureCreated() const
{
    // AppDataDirs holds nothing, so the job can work on its own copy; errors cross the thread
    // as a value, since an exception thrown inside a QtConcurrent job arrives wrapped and untyped.
    // A named future: GCC 12 mishandles temporaries inside co_await.
    QFuture<QString> creating = QtConcurrent::run([] { return AppDataDirs().createNow(); });
    const QString failed = co_await creating;
    if (!failed.isEmpty())
        throw AppDataDirsError("Cannot create folder " + failed.toStdString());
}

} // namespace palvero
