// The away detector: input within half a second of the last counted one is ignored, one away
// report after the idle limit, one back report at the next counted input.

#include "tests/services/messenger/messenger_test_engine.h"
#include "global/app_settings.h"
#include "utils/afk_idle_tracker.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QtTest>

namespace tst_afk_idle_tracker {

using namespace palvero;
using namespace palvero::test;

namespace {

struct Fixture {
    Fixture()
    {
        engine.backend.on("POST", "/api/presence/afk", reply(200, Json{{"ok", true}}).repeated());
        start = engine.clock->now();
        tracker = AfkIdleTracker::forEngine(
            *engine.context, [this] { return start.msecsTo(engine.clock->now()) * 1000; },
            std::chrono::milliseconds(2000));
        tracker->ensureInitialized();
    }

    void input()
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        tracker->eventFilter(&window, &move);
    }
    QList<Json> reports()
    {
        QList<Json> bodies;
        for (const RecordedRequest &request : engine.backend.requests())
            bodies << request.json();
        return bodies;
    }

    MessengerTestEngine engine;
    QWindow window;
    QDateTime start;
    std::unique_ptr<AfkIdleTracker> tracker;
};

} // namespace

class TestAfkIdleTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void awayOnceAfterTheLimitAndBackAtTheNextInput()
    {
        Fixture f;
        const QString clientId = QCoro::waitFor(f.engine.context->settings().getOrCreateClientInstanceId());
        QList<qint64> counted;
        for (int i = 0; i < 4; ++i) {
            f.engine.clock->advanceMs(400);
            f.input();
            counted << f.tracker->lastActivityUs() / 1000;
        }
        // Every 0.4 s: the one at 0.4 s is ignored, 0.8 s counted, 1.2 s ignored, 1.6 s counted.
        QCOMPARE(counted, (QList<qint64>{0, 800, 800, 1600}));
        f.engine.clock->advanceMs(1999);
        MessengerTestEngine::settle();
        QVERIFY(f.reports().isEmpty());
        f.engine.clock->advanceMs(1);
        QTRY_COMPARE(f.reports().size(), 1);
        QCOMPARE(f.reports().at(0), (Json{{"client_id", clientId.toStdString()}, {"afk", true}}));
        QCOMPARE(f.engine.backend.lastRequest().header("Authorization"), QByteArray("Bearer tok-messenger"));

        // Further silence reports nothing more. The client id is known by now, so a report would
        // be under way as soon as the clock's timers had run.
        QTRY_COMPARE(f.engine.context->api().callsUnderWay(), 0);
        f.engine.clock->advanceMs(10'000);
        QCOMPARE(f.engine.context->api().callsUnderWay(), 0);
        QCOMPARE(f.reports().size(), 1);

        f.input();
        QTRY_COMPARE(f.reports().size(), 2);
        QCOMPARE(f.reports().at(1), (Json{{"client_id", clientId.toStdString()}, {"afk", false}}));
        QVERIFY(!f.tracker->isAfk());
    }

    void inputOfOtherKindsOrObjectsIsNotCounted()
    {
        Fixture f;
        f.engine.clock->advanceMs(600);
        QEvent paint(QEvent::UpdateRequest);
        f.tracker->eventFilter(&f.window, &paint);
        QObject notAWindow;
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        f.tracker->eventFilter(&notAWindow, &move);
        QCOMPARE(f.tracker->lastActivityUs(), 0);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        f.tracker->eventFilter(&f.window, &key);
        QCOMPARE(f.tracker->lastActivityUs(), 600'000);
    }

    // The tracker hears the application's own input: keys, pointer moves, presses and the wheel
    // that reach a window, without anyone handing them over.
    void realInputToAWindowIsCounted()
    {
        Fixture f;
        f.window.resize(100, 100);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.engine.clock->advanceMs(600);
        QTest::keyClick(&f.window, Qt::Key_A);
        QCOMPARE(f.tracker->lastActivityUs(), 600'000);
        f.engine.clock->advanceMs(600);
        QTest::mouseMove(&f.window, QPoint(10, 10));
        QCOMPARE(f.tracker->lastActivityUs(), 1'200'000);
        f.engine.clock->advanceMs(600);
        QTest::mousePress(&f.window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseRelease(&f.window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(f.tracker->lastActivityUs(), 1'800'000);
        f.engine.clock->advanceMs(600);
        QWheelEvent wheel(QPointF(30, 30), QPointF(30, 30), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.window, &wheel);
        QCOMPARE(f.tracker->lastActivityUs(), 2'400'000);
    }

    void withoutATokenNothingIsSent()
    {
        Fixture f;
        // With the client id at hand, a report would reach the network without a wait.
        QCoro::waitFor(f.engine.context->settings().getOrCreateClientInstanceId());
        f.engine.context->setSessionToken(std::nullopt);
        f.engine.clock->advanceMs(2000);
        QVERIFY(f.tracker->isAfk());
        f.input();
        QVERIFY(!f.tracker->isAfk());
        // A report sent regardless would be under way by now.
        QCOMPARE(f.engine.context->api().callsUnderWay(), 0);
        QVERIFY(f.reports().isEmpty());
    }
};

} // namespace tst_afk_idle_tracker

QTEST_MAIN(tst_afk_idle_tracker::TestAfkIdleTracker)
#include "tst_afk_idle_tracker.moc"
