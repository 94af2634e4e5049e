/*
 * Checks when the notifiers emit, whether a Mounted guard notices its owner dying across a
 * co_await, and how the fixed clock moves. Signals are counted with spies, and the coroutine is
 * driven by waitFor(), which spins an event loop until the task ends.
 */
#include "toolkit/change_notifier.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QtTest/QtTest>

using namespace palvero;

namespace {

// Waits, then reports whether its owner survived the wait.
QCoro::Task<bool> survivesWait(QObject *owner, int ms)
{
    // A QCoro task runs at once up to its first co_await, so the guard is set before the caller
    // can delete the owner.
    Mounted mounted(owner);
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    co_return bool(mounted);
}

} // namespace

class TestNotifiers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valueNotifierEmitsOnlyOnRealChange()
    {
        ValueNotifier<QString> notifier(QStringLiteral("a"));
        QSignalSpy spy(&notifier, &ChangeNotifier::changed);
        notifier.setValue(QStringLiteral("a"));
        QCOMPARE(spy.count(), 0);
        notifier.setValue(QStringLiteral("b"));
        // Only the step from a to b counts; repeating either value must stay silent.
        notifier.setValue(QStringLiteral("b"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(notifier.value(), QStringLiteral("b"));
    }

    void changeNotifierAlwaysEmits()
    {
        ChangeNotifier notifier;
        QSignalSpy spy(&notifier, &ChangeNotifier::changed);
        notifier.notifyListeners();
        notifier.notifyListeners();
        QCOMPARE(spy.count(), 2);
    }

    void mountedTurnsFalseWhenOwnerDiesDuringAwait()
    {
        auto *owner = new QObject;
        auto task = survivesWait(owner, 20);
        // Runs from the event loop inside waitFor(), before the 20 ms are over, so the owner dies
        // while the coroutine is suspended.
        QTimer::singleShot(0, owner, [owner] { delete owner; });
        QCOMPARE(QCoro::waitFor(std::move(task)), false);

        QObject alive;
        QCOMPARE(QCoro::waitFor(survivesWait(&alive, 1)), true);
    }

    void fixedClockStandsStillUntilMoved()
    {
        const QDateTime start(QDate(2024, 3, 31), QTime(1, 30));
        FixedClock clock(start);
        QCOMPARE(clock.now(), start);
        clock.advanceMs(3600 * 1000);
        // 02:30 does not exist on this night in Berlin; the instant is one hour later.
        QCOMPARE(clock.now().toMSecsSinceEpoch() - start.toMSecsSinceEpoch(), 3600 * 1000);
        QCOMPARE(clock.today(), QDate(2024, 3, 31));
    }
};

QTEST_MAIN(TestNotifiers)
#include "tst_notifiers.moc"
