#pragma once

// What a negative check against a program timer waits for first: that the timer has had its turn.

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <chrono>

namespace palvero::test {

/// Runs the event loop until a timer of the test's own, started now, fires. Qt fires timers in
/// the order of their deadlines, so every program timer started before it with no longer an
/// interval has fired by then, however slow the machine. False when the loop never got there.
inline bool outlast(std::chrono::milliseconds interval)
{
    QTimer own;
    own.setSingleShot(true);
    // Never early: a coarse timer may fire up to a twentieth of its interval before its time.
    own.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&own, &QTimer::timeout);
    own.start(interval);
    return fired.wait(int(interval.count()) + 60'000);
}

} // namespace palvero::test
