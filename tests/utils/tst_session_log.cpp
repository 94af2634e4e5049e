/*
 * Checks how a session log names its file, formats and orders its lines, and behaves when the file
 * cannot be made or written, and how failures of tasks nobody awaits reach it. Where exact text
 * matters, the time comes from a fixed clock in the context or from a function given to the log,
 * so that names and lines can be compared as literals. The tests log into a temporary folder and
 * read the file back as bytes. The failing tasks throw only after a timer tick, so their outcome
 * shows once the event loop has run.
 */
#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace tst_session_log {

using namespace palvero;

namespace {

// Without a time zone argument QDateTime means local time, the time that the expected names and
// lines are written in.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a missing log shows up as a failed
    // comparison of its content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `failing`, when given, is set as the task throws.
QCoro::Task<> failAfterATick(bool standard, bool *failing = nullptr)
{
    // The wait moves the throw to a later turn of the event loop. The caller has its task back
    // before anything fails, and can first check that nothing is reported yet, or destroy the log.
    QTimer timer;
    timer.start(1);
    co_await timer;
    if (failing)
        *failing = true;
    if (standard)
        throw std::runtime_error("disk full");
    // An int is no std::exception and carries no text, hence the "unknown error" that the second
    // data row expects.
    throw 42;
}

} // namespace

class TestSessionLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileNameFollowsStartTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded fields") << local(2026, 3, 5, 9, 7, 3) << "palvero-hub_20260305_090703.log";
        QTest::newRow("new year midnight") << local(2027, 1, 1, 0, 0, 0) << "palvero-hub_20270101_000000.log";
        // The year takes as many digits as it has: 987 gives "9871231", seven digits, while the
        // ISO text in the next test pads it to "0987".
        QTest::newRow("year not padded") << local(987, 12, 31, 23, 59, 59) << "palvero-hub_9871231_235959.log";
    }
    void fileNameFollowsStartTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(SessionLog::fileNameFor(time), name);
    }

    void isoTimeShowsMicrosOnlyWhenPresent_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("millis") << local(2026, 3, 5, 9, 7, 3, 125) << 0 << "2026-03-05T09:07:03.125";
        // The micros are the three digits that follow the millis, not a total: 125 and 412 give
        // ".125412". Small values are padded, as the last row shows with 6 and 7 giving ".006007".
        QTest::newRow("micros") << local(2026, 3, 5, 9, 7, 3, 125) << 412 << "2026-03-05T09:07:03.125412";
        QTest::newRow("zero millis") << local(2026, 10, 25, 2, 30, 0) << 0 << "2026-10-25T02:30:00.000";
        QTest::newRow("four-digit year") << local(987, 1, 2, 3, 4, 5, 6) << 7 << "0987-01-02T03:04:05.006007";
    }
    void isoTimeShowsMicrosOnlyWhenPresent()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, micros);
        QFETCH(QString, text);
        QCOMPARE(SessionLog::formatLocalIsoTime(time, micros), text);
    }

    void writesFirstLineThenLevelledLinesInCallOrder()
    {
        QTemporaryDir dir;
        auto clock = std::make_unique<FixedClock>(local(2026, 3, 5, 9, 7, 3, 125));
        // Taken before the move, which leaves the unique_ptr null; the test needs it to advance
        // the time once the context holds the clock.
        FixedClock *fixed = clock.get();
        EngineContext context(nullptr);
        context.setClock(std::move(clock));

        // Neither "app" nor "logs" exists in the new temporary folder, so start() has to make both
        // levels.
        const QString logsDir = dir.filePath(QStringLiteral("app/logs"));
        QVERIFY(context.log().start(logsDir));
        QCOMPARE(context.log().filePath(),
                 QDir(logsDir).filePath(QStringLiteral("palvero-hub_20260305_090703.log")));

        // One millisecond tells the two times apart: the file name and first line keep the start
        // at 03.125, the later lines carry the time of their own call, 03.126.
        fixed->advanceMs(1);
        context.log().info(QStringLiteral("Entrypoint args: []"));
        context.log().warn(QStringLiteral("Umlaute: äöü"));
        context.log().error(QStringLiteral("boom\n#0 frame"));
        context.log().log(SessionLog::Level::Info, QStringLiteral("via log"));
        for (int i = 0; i < 10; ++i)
            context.log().info(QString::number(i));

        QByteArray expected = "--- Palvero Hub session start 2026-03-05T09:07:03.125 ---\n"
                              "[2026-03-05T09:07:03.126] [INFO] Entrypoint args: []\n"
                              "[2026-03-05T09:07:03.126] [WARN] Umlaute: \xc3\xa4\xc3\xb6\xc3\xbc\n"
                              "[2026-03-05T09:07:03.126] [ERROR] boom\n#0 frame\n"
                              "[2026-03-05T09:07:03.126] [INFO] via log\n";
        for (int i = 0; i < 10; ++i)
            expected += "[2026-03-05T09:07:03.126] [INFO] " + QByteArray::number(i) + "\n";
        // The log is still open here, so each line must have reached the file without waiting for
        // a close. The line break inside "boom" is kept as it is, and its second line gets no
        // prefix.
        QCOMPARE(readAll(context.log().filePath()), expected);
    }

    void unawaitedTaskFailuresAreLoggedAndReported_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("reason");
        QTest::newRow("standard exception") << true << "disk full";
        QTest::newRow("anything else") << false << "unknown error";
    }
    void unawaitedTaskFailuresAreLoggedAndReported()
    {
        QFETCH(bool, standard);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        SessionLog log;
        QVERIFY(log.start(dir.path()));
        QString reported;
        fireAndForget(failAfterATick(standard), log, QStringLiteral("Saving the layout failed"),
                      [&reported](const QString &text) { reported = text; });
        QVERIFY(reported.isEmpty());
        QTRY_COMPARE(reported, reason);
        // The log line joins the given text and the reason, "Saving the layout failed: disk full",
        // while the callback gets the reason alone.
        QVERIFY(readAll(log.filePath()).contains(("[ERROR] Saving the layout failed: " + reason).toUtf8()));
    }

    void aTaskFailingAfterItsLogIsGoneIsDropped()
    {
        QTemporaryDir dir;
        bool reported = false;
        bool failing = false;
        {
            SessionLog log([] { return QDateTime::currentDateTime(); });
            QVERIFY(log.start(dir.path()));
            fireAndForget(failAfterATick(true, &failing), log, QStringLiteral("Late"),
                          [&reported](const QString &) { reported = true; });
        }
        // The task fails on a later turn of the loop, with its log already destroyed; its failure
        // goes to the wrapper in the same turn.
        QTRY_VERIFY(failing);
        QVERIFY(!reported);
    }

    void linesAreDroppedWithoutAStartedLog()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        SessionLog log;
        log.warn(QStringLiteral("before start"));
        // A file where the folder should be: the folder cannot be made.
        QVERIFY(!log.start(blocker.fileName()));
        QVERIFY(!log.isStarted());
        log.error(QStringLiteral("after failed start"));
        // Neither dropped line may leave a trace: no new file beside the blocker, and nothing
        // written into it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("logs")});
        QCOMPARE(blocker.size(), 0);
    }

    void unwritableLinesAreSwallowed()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        QTemporaryDir dir;
        const QDateTime start = local(2027, 1, 1, 0, 0, 0);
        // Every write to the log file then fails with "no space left".
        QVERIFY(QFile::link(QStringLiteral("/dev/full"),
                            dir.filePath(SessionLog::fileNameFor(start))));
        // The fixed time makes start() arrive at the name of the link just made, so it opens the
        // device instead of a new file.
        SessionLog log([start] { return start; });
        QVERIFY(log.start(dir.path()));
        log.info(QStringLiteral("lost"));
        log.error(QStringLiteral("lost too"));
        QVERIFY(log.isStarted());
    }

    void twoLogsOfTheSameSecondShareOneFile()
    {
        QTemporaryDir dir;
        const QDateTime start = local(2026, 3, 5, 9, 7, 3);
        SessionLog first([start] { return start; });
        SessionLog second([start] { return start; });
        QVERIFY(first.start(dir.path()));
        first.info(QStringLiteral("a1"));
        QVERIFY(second.start(dir.path()));
        second.info(QStringLiteral("b1"));
        // Written after the second log's lines, "a2" must still land at the end. A log that went
        // on from its own last position would overwrite the second header.
        first.info(QStringLiteral("a2"));
        QCOMPARE(first.filePath(), second.filePath());
        QCOMPARE(readAll(first.filePath()),
                 QByteArray("--- Palvero Hub session start 2026-03-05T09:07:03.000 ---\n"
                            "[2026-03-05T09:07:03.000] [INFO] a1\n"
                            "--- Palvero Hub session start 2026-03-05T09:07:03.000 ---\n"
                            "[2026-03-05T09:07:03.000] [INFO] b1\n"
                            "[2026-03-05T09:07:03.000] [INFO] a2\n"));
    }
};

} // namespace tst_session_log

QTEST_MAIN(tst_session_log::TestSessionLog)
#include "tst_session_log.moc"
