#include "utils/app_data_dirs.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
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

namespace {

// Empty on success, else the folder that could not be made. Errors cross the thread as a
// value: an exception thrown inside a QtConcurrent job would arrive wrapped and untyped.
QString createFolders(const QList<QDir> &dirs)
{
    for (const QDir &dir : dirs) {
        if (!QDir().mkpath(dir.absolutePath()))
            return dir.absolutePath();
    }
    return {};
}

} // namespace

QCoro::Task<> AppDataDirs::ensureCreated() const
{
    // Paths are taken before the first suspension; nothing of `this` is used after it.
    const QList<QDir> dirs{appRootDir(), configDir(), logsDir(), databasesDir()};
    // A named future: GCC 12 mishandles temporaries inside co_await.
    QFuture<QString> creating = QtConcurrent::run(createFolders, dirs);
    const QString failed = co_await creating;
    if (!failed.isEmpty())
        throw AppDataDirsError("Cannot create folder " + failed.toStdString());
}

} // namespace palvero
