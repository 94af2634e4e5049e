// Stages and lists 10,000 queue rows on a temporary file and prints the times, together with
// the longest pause of the GUI event loop meanwhile. Usage: bench_timetracking_cache [folder]
#include "database_test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <cstdio>
#include <vector>

using namespace palvero;
using mervane_shared::Timestamp;

namespace {

constexpr int rowCount = 10000;

// Minutes counted from 08:00 UTC on the first day: at(1440) is 08:00 on the second.
Timestamp at(int minute)
{
    return Timestamp(QDateTime(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC).addSecs(60 * minute));
}

// Entry i lasts one minute from minute i, so 10,000 entries cover just under seven days. The
// prefix keeps the ids of the two batches apart.
QCoro::Task<QString> stage(AppDatabase &db, int i, const QString &prefix)
{
    return db.cacheStageTimetrackingCreate(prefix + QString::number(i), QStringLiteral("u1"),
                                           QStringLiteral("c1"), QStringLiteral("p1"), std::nullopt,
                                           QStringLiteral("entry"), true, at(i), at(i + 1),
                                           QStringLiteral("local"));
}

// The longest gap between ticks of a 1 ms timer on the calling thread's loop.
class LoopWatch final {
public:
    LoopWatch()
    {
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            // restart() returns the time since the last tick and begins the next measurement in
            // one step. A gap therefore counts once the tick that ends it has come.
            _longest = std::max(_longest, _sinceTick.restart());
        });
        _timer.start(1);
        _sinceTick.start();
    }
    qint64 longestMs() const { return _longest; }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longest = 0;
};

void report(const char *what, qint64 ms, const LoopWatch &watch, qsizetype rows = rowCount)
{
    std::printf("%-44s %7lld ms  (%.1f µs/row, longest GUI loop pause %lld ms)\n", what,
                static_cast<long long>(ms), 1000.0 * double(ms) / double(std::max<qsizetype>(rows, 1)),
                static_cast<long long>(watch.longestMs()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // A folder given as argument keeps bench.sqlite after the run; the temporary one is deleted
    // when `temp` goes out of scope.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    auto db = test::makeAppDatabase(folder, QStringLiteral("bench.sqlite"));
    QCoro::waitFor(db->cacheRemove(QStringLiteral("open"))); // opening and schema, not timed
    QElapsedTimer timer;

    {
        LoopWatch watch;
        timer.start();
        // The next row is issued only after the last one is finished, so this measures the full
        // round trip of each statement.
        for (int i = 0; i < rowCount; ++i)
            QCoro::waitFor(stage(*db, i, QStringLiteral("a")));
        report("stage 10000, each awaited", timer.elapsed(), watch);
    }
    {
        LoopWatch watch;
        timer.start();
        std::vector<QCoro::Task<QString>> tasks;
        tasks.reserve(rowCount);
        // QCoro tasks start running when they are created, so this loop already issues all the
        // statements and does not return to the event loop in between.
        for (int i = 0; i < rowCount; ++i)
            tasks.push_back(stage(*db, i, QStringLiteral("b")));
        for (auto &task : tasks)
            QCoro::waitFor(std::move(task));
        report("stage 10000 more, all issued at once (*)", timer.elapsed(), watch);
    }
    const auto list = [&timer](const char *what, QCoro::Task<SqlRows> task) {
        LoopWatch watch;
        timer.start();
        const SqlRows rows = QCoro::waitFor(std::move(task));
        report(qPrintable(QStringLiteral("%1 (%2 rows)").arg(QLatin1String(what)).arg(rows.size())),
               timer.elapsed(), watch, rows.size());
    };
    list("list pending", db->cacheListPending(QStringLiteral("u1"), QStringLiteral("c1")));
    list("list pending again", db->cacheListPending(QStringLiteral("u1"), QStringLiteral("c1")));
    // Both batches use the same times, so on a new file each minute has two rows. The day below,
    // minutes 1440 to 2880, should find roughly 2,880 of 20,000.
    list("list by range, first half", db->cacheListByRange(QStringLiteral("u1"), QStringLiteral("c1"),
                                                           at(0), at(rowCount / 2)));
    list("list by range, one day", db->cacheListByRange(QStringLiteral("u1"), QStringLiteral("c1"),
                                                        at(24 * 60), at(2 * 24 * 60)));
    std::printf("(*) the pause is the loop issuing 10000 statements on the GUI thread, not a statement\n");
    // Closed while the folder still exists, before the locals are destroyed.
    QCoro::waitFor(db->close());
    return 0;
}
