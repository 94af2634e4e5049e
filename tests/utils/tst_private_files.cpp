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
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace tst_private_files {

using namespace palvero;

namespace {

// Checks the permission bits of what the application creates, and which leftovers beside the
// preferences file are cleared at start. The first test lets the real preferences, log and
// database code create their files and reads the modes with modeOf, which returns -1 for a path it
// cannot stat, a value no expected mode equals. The second plants one file per data row with
// writeFile, runs installIfNeeded and looks whether the file is still there.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// QVERIFY returns from this helper only: a failure is recorded, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Reopened after the close so that no buffered write can move the time again. ReadWrite keeps
    // the content, where WriteOnly would truncate it.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderAndPersonalFilesAreOwnerOnly()
    {
        // With this mask, plain creation gives 0755 for folders and 0644 for files, so 0700 and
        // 0600 can only come from the application's own code. The mask belongs to the whole
        // process and is put back at the end.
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
            // Makes a query run before the files are inspected; the id was never stored, so the
            // result is empty.
            QVERIFY(QCoro::waitFor(context.databaseProvider().current()->cacheRowByLocalId(QStringLiteral("none"))) == std::nullopt);

            for (const QDir &dir : {dirs.appRootDir(), dirs.configDir(), dirs.logsDir(), dirs.databasesDir()})
                QCOMPARE(modeOf(dir.absolutePath()), 0700);
            QCOMPARE(modeOf(dirs.sharedPreferencesFile()), 0600);
            QCOMPARE(modeOf(context.log().filePath()), 0600);
            // Takes in whatever files lie in the folder, not just the main database; the count
            // keeps an empty folder from passing.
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

    // What a write cut short by a crash left beside the preferences file goes at the next start;
    // what may still be written by a process that runs stays until it is old.
    void staleTemporaryPreferenceFilesGoAtStart_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("kept");
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted());
        // Read while the process is still known to QProcess, which reports 0 once it has finished.
        // Waiting for the end then makes this the id of a process that is gone.
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString ownPid = QString::number(QCoreApplication::applicationPid());
        const QString parentPid = QString::number(::getppid());
        const QString fromEnded = QStringLiteral(".tmp-%1-").arg(endedPid);
        QTest::newRow("of a process that ended") << fromEnded + "aB3xY9" << false << false;
        QTest::newRow("unreadable copy of a process that ended")
            << QLatin1String(WindowsSharedPreferencesStore::kUnreadableSuffix) + fromEnded + "Qw12er" << false << false;
        // The process id decides first, then the age: this fresh file of a running process stays,
        // while the next row, an hour old, goes although its process still runs.
        QTest::newRow("in flight in this process") << ".tmp-" + ownPid + "-Qw12er" << false << true;
        QTest::newRow("of this process, long ago") << ".tmp-" + ownPid + "-Qw12er" << true << false;
        QTest::newRow("in flight in another running process") << ".tmp-" + parentPid + "-Qw12er" << false << true;
        QTest::newRow("of an earlier build") << ".Qw12er" << false << false;
        QTest::newRow("of an earlier build, long ago") << ".aB3xY9" << true << false;
        QTest::newRow("the unreadable copy") << QString::fromLatin1(WindowsSharedPreferencesStore::kUnreadableSuffix)
                                             << true << true;
        // Has the id of an ended process but ".bak" in front of ".tmp-", so it is not a temporary
        // of the preferences file and must stay.
        QTest::newRow("another file's temporary") << ".bak" + fromEnded + "aB3xY9" << false << true;
    }
    void staleTemporaryPreferenceFilesGoAtStart()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, old);
        QFETCH(bool, kept);
        test::TestAppFolder folder;
        const AppDataDirs dirs;
        // An empty string means success. The folder has to exist before the leftover can be
        // planted in it.
        QCOMPARE(dirs.createNow(), QString());
        const QString file = dirs.sharedPreferencesFile() + suffix;
        writeFile(file, "{\"half", old ? QDateTime::currentDateTime().addSecs(-3600) : QDateTime::currentDateTime());

        WindowsSharedPreferencesStore store{dirs};
        QCoro::waitFor(store.installIfNeeded());

        QCOMPARE(QFile::exists(file), kept);
    }
};

} // namespace tst_private_files

QTEST_GUILESS_MAIN(tst_private_files::TestPrivateFiles)
#include "tst_private_files.moc"
