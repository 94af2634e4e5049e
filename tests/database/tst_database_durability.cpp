/*
 * Checks that awaited cache writes survive a process that is killed while its database is open.
 * The binary plays both parts: given the stage argument and a folder it writes rows and waits,
 * otherwise it runs the test, which starts a second copy of itself. The two meet through the
 * child's standard output, where "ready" means that the last write has finished, and through the
 * database file, which the parent opens after the child has ended.
 */
#include "database_test_support.h"

#include <QtTest/QtTest>

#include <cstdio>

using namespace palvero;
using mervane_shared::Timestamp;

namespace {

constexpr int stagedRows = 300;
const char *const stageArgument = "--stage-rows";

Timestamp at(int minute)
{
    return Timestamp(QDateTime(QDate(2024, 3, 30), QTime(8, 0), Qt::UTC).addSecs(60 * minute));
}

// The child: stages the rows one awaited statement after another, says "ready" and waits to be
// killed without any chance to close the file.
int stageRowsThenWait(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto db = test::makeAppDatabase(QString::fromLocal8Bit(argv[2]), QStringLiteral("u.sqlite"));
    for (int i = 0; i < stagedRows; ++i)
        QCoro::waitFor(db->cacheStageTimetrackingCreate(
            QStringLiteral("L%1").arg(i), QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
            std::nullopt, QStringLiteral("entry %1").arg(i), i % 2 == 0, at(i), at(i + 1),
            QStringLiteral("local")));
    // The last write before the signal, so finding L0 rejected later shows that the newest change
    // survived as well.
    QCoro::waitFor(db->cacheReject(QStringLiteral("L0"), QStringLiteral("HTTP 500: down")));
    std::fputs("ready\n", stdout);
    // Output to a pipe is block buffered; unflushed, the word would stay in the child and the
    // parent would time out.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestDatabaseDurability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsOfAKilledProcessAreAllThere()
    {
        QTemporaryDir dir;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(stageArgument), dir.path()});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // The macro evaluates its expression repeatedly, so the output is gathered: a "ready"
        // split over two reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ready\n"), 60000);
        child.kill(); // SIGKILL: no destructor, no close, no checkpoint
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        auto db = test::makeAppDatabase(dir.path(), QStringLiteral("u.sqlite"));
        const SqlRows pending = QCoro::waitFor(db->cacheListPending(std::nullopt, std::nullopt));
        // The rejected L0 no longer counts as pending, which leaves 299 of 300.
        QCOMPARE(pending.size(), stagedRows - 1);
        const auto rejected = QCoro::waitFor(db->cacheRowByLocalId(QStringLiteral("L0")));
        QVERIFY(rejected);
        QCOMPARE(rejected->value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));
        const auto last = QCoro::waitFor(db->cacheRowByLocalId(QStringLiteral("L%1").arg(stagedRows - 1)));
        QVERIFY(last);
        QCOMPARE(last->value(QStringLiteral("description")).toString(),
                 QStringLiteral("entry %1").arg(stagedRows - 1));
        QCoro::waitFor(db->close());
    }
};

int main(int argc, char **argv)
{
    // Must come before QTest parses the arguments, as it would refuse this option.
    if (argc == 3 && qstrcmp(argv[1], stageArgument) == 0)
        return stageRowsThenWait(argc, argv);
    QCoreApplication app(argc, argv);
    TestDatabaseDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_durability.moc"
