#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace palvero {

/// A one-shot timer made by a `Clock`: the real clock's runs on the event loop, a `FixedClock`'s
/// fires when the test advances that clock past its due time.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    /// (Re)starts the timer: `fire` runs once, `delay` from now, unless cancelled or restarted
    /// first. Destroying the timer cancels it.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

/// "Now" and "today" for the engine; tests put a `FixedClock` in the engine context.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDateTime nowUtc() const { return now().toUTC(); }
    QDate today() const { return now().date(); }
    /// A timer on this clock's time.
    virtual std::unique_ptr<OneShotTimer> createTimer() const;
};

/// A clock that stands still until the test moves it; its timers fire as it is moved.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now);
    ~FixedClock() override;
    QDateTime now() const override;
    void set(QDateTime now);
    /// Moves the clock on, firing each timer that falls due on the way, in due order, with the
    /// clock standing at its due time while it fires.
    void advanceMs(qint64 ms);
    std::unique_ptr<OneShotTimer> createTimer() const override;
    /// Timers started and not yet fired or cancelled.
    int pendingTimers() const;

    struct Schedule;

private:
    std::shared_ptr<Schedule> _schedule;
};

} // namespace palvero
