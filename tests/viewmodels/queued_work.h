#pragma once

// For a check that work a program queued for the next turn of the event loop did nothing.

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtTest/QTest>

namespace palvero::test {

/// Waits until what was queued before this call for the next turn of the event loop has run:
/// `QTimer::singleShot(0, ...)`, queued calls and zero-interval timers. Queued calls run in the
/// order they were posted and due timers in the order of their deadlines, so a call and a timer
/// of our own queued now come after them. Returns false if they did not come in time.
[[nodiscard]] inline bool waitForQueuedWork(int timeoutMs = 20000)
{
    QObject context;
    bool calledBack = false;
    bool timerFired = false;
    QTimer::singleShot(0, &context, [&calledBack] { calledBack = true; });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &context, [&timerFired] { timerFired = true; });
    timer.start(0);
    return QTest::qWaitFor([&] { return calledBack && timerFired; }, timeoutMs);
}

} // namespace palvero::test
