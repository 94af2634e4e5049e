/*
 * Tests how the provider picks, opens, switches and closes database files. Each test gets a fresh
 * temporary folder and a provider that learns of it through a callback. Since a file is opened by
 * the first statement and not by the provider, the tests run a harmless query to force the opening
 * and then look at the error text, the files on disk or the process's open file descriptors.
 */
#include "database_test_support.h"

#include "database/database_provider.h"
#include "global/engine_context.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"

#include <QtTest/QtTest>

using namespace palvero;

namespace {

// How often this process holds `path` open, read from its file descriptors.
int openHandlesTo(const QString &path)
{
    // The descriptor links hold resolved paths, so the path is resolved as well. It comes back
    // empty for a file that does not exist, which gives a count of 0.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && fd.symLinkTarget() == target)
            ++count;
    return count;
}

// Runs a small read so that the file gets opened, and returns the error text; an empty string
// means success.
QString touch(AppDatabase &db)
{
    return test::errorOf(db.cacheListPending(std::nullopt, std::nullopt));
}

} // namespace

class TestDatabaseProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        // The folder is named here but not created, so tests that expect a file in it also show
        // that it gets made on demand.
        const QString folder = _dir->filePath(QStringLiteral("databases"));
        _provider = std::make_unique<DatabaseProvider>([folder] { return folder; },
                                                       [] { return QDateTime::currentDateTimeUtc(); });
    }

    // Lets go of the database before the next init() replaces, and thereby deletes, the temporary
    // folder.
    void cleanup() { _provider.reset(); }

    void userIdBecomesAFileName_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("name");
        QTest::newRow("white space only") << " \t\n " << "unknown-user";
        QTest::newRow("empty") << "" << "unknown-user";
        QTest::newRow("uuid keeps its form")
            << "0a3bb4b8-65ce-460c-b052-412330b50ae5" << "0a3bb4b8-65ce-460c-b052-412330b50ae5";
        QTest::newRow("punctuation, one each") << "a.b@c d!e" << "a_b_c_d_e";
        QTest::newRow("ends trimmed, inside replaced") << "  john doe\t" << "john_doe";
        QTest::newRow("umlaut and accent") << QString::fromUtf8("Jürgen-Éa_1") << "J_rgen-_a_1";
        // Replacement goes by UTF-16 unit: the emoji is a surrogate pair and gives two
        // underscores, while the umlaut above is one unit and gives one.
        QTest::newRow("outside the BMP is two") << QString::fromUtf8("x😀y") << "x__y";
        // The six characters of "../../" become six underscores and the later slash a seventh, so
        // no path separator is left.
        QTest::newRow("no way out of the folder") << "../../etc/passwd" << "______etc_passwd";
    }

    void userIdBecomesAFileName()
    {
        QFETCH(QString, userId);
        QFETCH(QString, name);
        QCOMPARE(safeUserIdForFilename(userId), name);
        QCOMPARE(_provider->constructDbForUser(userId)->fileName(), name + QStringLiteral(".sqlite"));
    }

    void defaultFileIsOpenedOnlyByAStatement()
    {
        QCOMPARE(_provider->current()->connection().fileName(), QStringLiteral("mervane.sqlite"));
        // The switch happens before any statement has run on the default database, which is why
        // its file must not exist at the end.
        QCoro::waitFor(_provider->switchToUser(QStringLiteral("u1")));
        QCOMPARE(touch(*_provider->current()), QString());
        QVERIFY(QFile::exists(_dir->filePath(QStringLiteral("databases/u1.sqlite"))));
        QVERIFY(!QFile::exists(_dir->filePath(QStringLiteral("databases/mervane.sqlite"))));
    }

    void switchingClosesTheOldFile()
    {
        const QString defaultPath = _dir->filePath(QStringLiteral("databases/mervane.sqlite"));
        // Holding this pointer keeps the old object alive through the switch, so the handle count
        // can drop to 0 only by an explicit close, not by destruction.
        const std::shared_ptr<AppDatabase> old = _provider->current();
        QCOMPARE(touch(*old), QString());
        QCOMPARE(openHandlesTo(defaultPath), 1);
        QCoro::waitFor(_provider->switchToUser(QStringLiteral("u1")));
        QCOMPARE(openHandlesTo(defaultPath), 0);
        QVERIFY(_provider->current() != old);
        QCOMPARE(touch(*old), QStringLiteral("The database is closed"));
        QCOMPARE(touch(*_provider->current()), QString());
    }

    void switchingTwiceToOneUserLeavesOneOpenFile()
    {
        const QString path = _dir->filePath(QStringLiteral("databases/u1.sqlite"));
        QCoro::waitFor(_provider->switchToUser(QStringLiteral("u1")));
        QCoro::waitFor(_provider->current()->cacheStageTimetrackingDelete(
            QStringLiteral("L1"), QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"),
            QStringLiteral("local")));
        // The spaces are trimmed, so this names the same u1.sqlite. The row staged before the
        // second switch must still be readable, and the file must not stay open twice.
        QCoro::waitFor(_provider->switchToUser(QStringLiteral(" u1 ")));
        QVERIFY(QCoro::waitFor(_provider->current()->cacheRowByLocalId(QStringLiteral("L1"))));
        QCOMPARE(openHandlesTo(path), 1);
    }

    void unusableFolderFailsEveryStatement()
    {
        // The return type is spelled out because a body that only throws would be deduced as void.
        // The exception has to surface as the error of each statement, not when the provider is
        // built.
        DatabaseProvider provider([]() -> QString { throw std::runtime_error("Access is denied"); },
                                  [] { return QDateTime::currentDateTimeUtc(); });
        QCOMPARE(touch(*provider.current()), QStringLiteral("Access is denied"));
        QCOMPARE(touch(*provider.current()), QStringLiteral("Access is denied"));
    }

    void fileThatCannotBeOpenedIsTriedAgain()
    {
        const QString path = _dir->filePath(QStringLiteral("databases/mervane.sqlite"));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        QVERIFY(!touch(*_provider->current()).isEmpty());
        // Removing the obstacle must be enough: the same database object opens the file on its
        // next statement, so a failed opening is not remembered.
        QVERIFY(QDir().rmdir(path));
        QCOMPARE(touch(*_provider->current()), QString());
        QCOMPARE(test::RawSqlite(path).userVersion(), 6);
    }

    void engineProviderIsMadeOnceAndUsesTheDatabasesFolder()
    {
        test::TestAppFolder appFolder;
        EngineContext context(nullptr);
        DatabaseProvider &provider = context.databaseProvider();
        // Compares addresses, so a second provider with equal settings would fail here.
        QCOMPARE(&context.databaseProvider(), &provider);
        QCOMPARE(touch(*provider.current()), QString());
        const AppDataDirs dirs;
        QVERIFY(QFile::exists(dirs.databasesDir().filePath(QStringLiteral("mervane.sqlite"))));
        QVERIFY(dirs.configDir().exists());
        QVERIFY(dirs.logsDir().exists());
    }

    void statementsRunOffTheGuiThread()
    {
        // A slow query: the call returns at once and the GUI loop turns while it runs.
        auto db = _provider->current();
        auto task = db->connection().select(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "SELECT count(*) AS c FROM n"),
            {3000000});
        QVERIFY(!task.isReady());
        bool tickedWhileRunning = false;
        // The timer can fire only once waitFor() turns the event loop, so the flag becomes true
        // only if the loop ran before the query ended.
        QTimer::singleShot(0, this, [&] { tickedWhileRunning = !task.isReady(); });
        const SqlRows rows = QCoro::waitFor(std::move(task));
        QVERIFY(tickedWhileRunning);
        // The recursion stops once i reaches the bound, so it yields the numbers 1 to 3000000.
        QCOMPARE(rows.value(0).value(QStringLiteral("c")), QVariant::fromValue<qint64>(3000000));
    }

private:
    // Declared before the provider and so destroyed after it.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<DatabaseProvider> _provider;
};

QTEST_MAIN(TestDatabaseProvider)
#include "tst_database_provider.moc"
