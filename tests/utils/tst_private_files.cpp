// The application folder and the files that hold personal data are the user's alone.

#include "database/app_database.h"
#include "database/database_provider.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace tst_private_files {

using namespace palvero;

namespace {

int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderAndPersonalFilesAreOwnerOnly()
    {
        const mode_t previous = ::umask(022);
        test::TestAppFolder folder;
        {
            engine::PluginRegistrar registrar;
            EngineContext context(&registrar);
            const AppDataDirs &dirs = context.dataDirs();
            QVERIFY(QCoro::waitFor(context.preferences().setString(QStringLiteral("email"), QStringLiteral("a@b.example"))));
            QVERIFY(context.log().start(dirs.logsDir().path()));
            context.log().info(QStringLiteral("hello"));
            QCoro::waitFor(context.databaseProvider().switchToUser(QStringLiteral("u1")));
            QVERIFY(QCoro::waitFor(context.databaseProvider().current()->cacheRowByLocalId(QStringLiteral("none"))) == std::nullopt);

            for (const QDir &dir : {dirs.appRootDir(), dirs.configDir(), dirs.logsDir(), dirs.databasesDir()})
                QCOMPARE(modeOf(dir.absolutePath()), 0700);
            QCOMPARE(modeOf(dirs.sharedPreferencesFile()), 0600);
            QCOMPARE(modeOf(context.log().filePath()), 0600);
            QDirIterator databases(dirs.databasesDir().path(), QDir::Files);
            int seen = 0;
            while (databases.hasNext()) {
                const QString path = databases.next();
                QVERIFY2(modeOf(path) == 0600, qPrintable(path));
                ++seen;
            }
            QVERIFY(seen >= 1);
        }
        ::umask(previous);
    }

    void staleTemporaryPreferenceFilesGoAtStart()
    {
        test::TestAppFolder folder;
        const AppDataDirs dirs;
        QCOMPARE(dirs.createNow(), QString());
        const QString file = dirs.sharedPreferencesFile();
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        writeFile(file + QStringLiteral(".aB3xY9"), "{\"half", old);
        writeFile(file + QStringLiteral(".Qw12er"), "{\"in flight", QDateTime::currentDateTime());
        writeFile(file + QLatin1String(WindowsSharedPreferencesStore::kUnreadableSuffix), "kept", old);

        WindowsSharedPreferencesStore store{dirs};
        QCoro::waitFor(store.installIfNeeded());

        QVERIFY(!QFile::exists(file + QStringLiteral(".aB3xY9")));
        QVERIFY(QFile::exists(file + QStringLiteral(".Qw12er")));
        QVERIFY(QFile::exists(file + QLatin1String(WindowsSharedPreferencesStore::kUnreadableSuffix)));
    }
};

} // namespace tst_private_files

QTEST_GUILESS_MAIN(tst_private_files::TestPrivateFiles)
#include "tst_private_files.moc"
