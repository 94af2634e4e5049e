// Sends 1,000 staged rows with syncAll and watches the event loop meanwhile: every row goes out
// exactly once, and a 5 ms timer on the GUI thread must never wait much longer than a frame.
#include "database/app_database.h"
#include "database/database_provider.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "timetracking_test_engine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>

#include <cstdio>

using namespace palvero;

namespace {

constexpr int kRows = 1'000;

// Each createEntry is awaited before the next begins, so rows are staged one after another. Their
// descriptions run from "row 0" to "row 999", and being unique they let main tell the sent rows
// apart.
QCoro::Task<> stage(TimetrackingSyncService &sync)
{
    const auto start = mervane_shared::Timestamp::fromUtc(QDate(2024, 3, 4), QTime(8, 0));
    for (int i = 0; i < kRows; ++i)
        co_await sync.createEntry(QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt, std::nullopt,
                                  QStringLiteral("row %1").arg(i), true, start, start, false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::FakeBackend backend;
    test::TimetrackingEngine engine(backend);
    QTemporaryDir dir;
    DatabaseProvider provider([folder = dir.path()] { return folder; }, [] { return QDateTime::currentDateTimeUtc(); });
    QCoro::waitFor(provider.switchToUser(QStringLiteral("u1")));
    TimetrackingSyncService sync(provider, engine.api(), engine.context->log());
    // One canned answer serves every create, with the same id "S" each time, so rows can't be told
    // apart by their returned ids.
    backend.on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S"}}).repeated());
    QCoro::waitFor(stage(sync));

    QElapsedTimer total;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int gapsOver16 = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // restart() returns the milliseconds since the previous tick and starts counting again. A
        // gap therefore includes the timer's own 5 ms: about 5 on a free loop, more when something
        // held the thread.
        const qint64 gap = sinceTick.restart();
        longestGap = std::max(longestGap, gap);
        if (gap > 16) {
            ++gapsOver16;
            std::printf("gap of %lld ms at %lld ms, after %lld requests\n", gap, total.elapsed(), qint64(backend.requests().size()));
        }
    });
    total.start();
    sinceTick.start();
    probe.start();
    // waitFor keeps the event loop turning while syncAll is suspended, so the probe can fire
    // between its steps.
    QCoro::waitFor(sync.syncAll(QStringLiteral("c1"), QStringLiteral("u1")));
    probe.stop();
    const qint64 elapsed = total.elapsed();
    // The probe's lambda writes to these variables by reference, so the figures must be copied
    // before the idle run resets them.
    const qint64 busyGap = longestGap;
    const int busyGaps = gapsOver16;

    // The same probe on an idle loop, for comparison: what the machine's load alone costs.
    longestGap = 0;
    gapsOver16 = 0;
    std::printf("idle loop for comparison:\n");
    sinceTick.start();
    probe.start();
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(elapsed)));
    probe.stop();
    std::printf("idle loop: longest probe gap %lld ms (%d over 16 ms)\n", longestGap, gapsOver16);

    // Comparing the two sizes separates the failures: a row sent twice gives 1,001 requests but
    // 1,000 distinct descriptions, a lost one 999 of both.
    QSet<QString> descriptions;
    const auto requests = backend.requests();
    for (const auto &request : requests)
        descriptions.insert(mervane_shared::qtext(request.json()["description"]));
    const int waiting = int(QCoro::waitFor(sync.waitingRows(QStringLiteral("u1"), QStringLiteral("c1"))).size());
    std::printf("syncAll of %d rows: %lld requests, %lld distinct, %d left waiting, %lld ms, longest probe gap %lld ms (%d over 16 ms)\n",
                kRows, qint64(requests.size()), qint64(descriptions.size()), waiting, elapsed, busyGap, busyGaps);
    QCoro::waitFor(provider.current()->close());
    // The idle figures are only printed. The verdict counts all requests the backend saw, so
    // staging must not have sent any.
    const bool ok = requests.size() == kRows && descriptions.size() == kRows && waiting == 0 && busyGap <= 16;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
