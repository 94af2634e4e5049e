// The autostart entry: its text for awkward program paths, written and removed (twice over),
// and the failures of a folder that cannot take it.

#include "services/desktop/autostart_service.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "utils/session_log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

// An unreadable file and an empty one both give an empty string, so a comparison with the entry's
// text also fails when the file was never written.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Turns the outcome of a task into a value that QCOMPARE can check outside the coroutine: an empty
// string for success, the exception's text otherwise. The task is taken by value, so it lives in
// this coroutine's frame while it is awaited.
QCoro::Task<QString> failureOf(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

} // namespace

class TestAutostartService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execQuotesThePathByTheDesktopEntryRules_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/palvero/palvero-hub" << "Exec=\"/opt/palvero/palvero-hub\" --autostart";
        // '"' and '$' take a backslash inside the quotes, which the file's string rule doubles.
        QTest::newRow("blanks, a quote and a dollar")
            << "/home/a b/pal\"vero $HOME/palvero-hub"
            << "Exec=\"/home/a b/pal\\\\\"vero \\\\$HOME/palvero-hub\" --autostart";
        // One backslash in the path turns into two by quoting and into four by the string rule.
        // The backtick ends with two in front of it, and '%' is written as "%%" because a single
        // one would start a field code.
        QTest::newRow("backslash, backtick, percent")
            << "/x\\y/`z`/100%/hub" << "Exec=\"/x\\\\\\\\y/\\\\`z\\\\`/100%%/hub\" --autostart";
    }

    void execQuotesThePathByTheDesktopEntryRules()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        // Skipping empty parts drops the piece after a final line break. The order of the four
        // lines is compared as well as their text.
        const QStringList lines = AutostartService::entryText(program).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{"[Desktop Entry]", "Type=Application", "Name=Palvero Hub", exec}));
    }

    void enableAndDisableTwice()
    {
        TestAppFolder folder;
        SessionLog log;
        QTemporaryDir config;
        // The test does not create this folder, so the first enable() has to make it before it can
        // write the entry.
        const QString dir = config.filePath(QStringLiteral("autostart"));
        AutostartService service(log, dir, QStringLiteral("/opt/a b/palvero-hub"));
        QCOMPARE(service.entryPath(), dir + QStringLiteral("/palvero-hub.desktop"));
        // The second round writes over an entry that is already there and must leave the same
        // text.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(QCoro::waitFor(failureOf(service.enable())), QString());
            QCOMPARE(readAll(service.entryPath()), AutostartService::entryText(QStringLiteral("/opt/a b/palvero-hub")));
        }
        // The second round finds no entry, which has to count as success and not as a failed
        // removal.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(QCoro::waitFor(failureOf(service.disable())), QString());
            QVERIFY(!QFile::exists(service.entryPath()));
        }
    }

    void aFolderThatCannotTakeTheEntryFails()
    {
        TestAppFolder folder;
        SessionLog log;
        QTemporaryDir config;
        // A file where the folder should be: nothing can be created below it.
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartService blocked(log, blocker.fileName(), QStringLiteral("/opt/hub"));
        QVERIFY(QCoro::waitFor(failureOf(blocked.enable())).startsWith(QLatin1String("Failed to enable autostart: ")));

        // An entry that is a folder with content cannot be removed.
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("other/palvero-hub.desktop/inner")));
        AutostartService stuck(log, config.filePath(QStringLiteral("other")), QStringLiteral("/opt/hub"));
        QVERIFY(QCoro::waitFor(failureOf(stuck.disable())).startsWith(QLatin1String("Failed to disable autostart: ")));

        // Start-up only logs the failure.
        QVERIFY(log.start(folder.path()));
        QVERIFY(QCoro::waitFor(finished(blocked.ensureMatchesSetting(true))));
        QVERIFY(readAll(log.filePath()).contains(
            QLatin1String("[WARN] AutostartService ensureMatchesSetting failed: Failed to enable autostart: ")));
    }
};

QTEST_GUILESS_MAIN(TestAutostartService)
#include "tst_autostart_service.moc"
