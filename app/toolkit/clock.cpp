/*
 * Provides one-shot timers for two kinds of clock: one on the Qt event loop, one on a time that is
 * moved by hand. The manual clock and its timers share a schedule; starting a timer puts an entry
 * there, and advancing the clock takes out the due entries and runs them. The clock owns the
 * schedule and the timers refer to it weakly, so a timer may outlive its clock and then does
 * nothing.
 */
#include "toolkit/clock.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace palvero {

namespace {

class EventLoopTimer final : public OneShotTimer {
public:
    EventLoopTimer()
    {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            // The callback may restart or destroy this timer.
            auto fire = std::move(_fire);
            _fire = nullptr;
            if (fire)
                fire();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        _fire = std::move(fire);
        _timer.start(delay);
    }
    void cancel() override
    {
        _timer.stop();
        _fire = nullptr;
    }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
    std::function<void()> _fire;
};

} // namespace

std::unique_ptr<OneShotTimer> Clock::createTimer() const
{
    return std::make_unique<EventLoopTimer>();
}

struct FixedClock::Schedule {
    struct Entry {
        quint64 id;
        QDateTime due;
        // Grows with each start, so among timers due at the same moment the one started first
        // fires first.
        quint64 order;
        std::function<void()> fire;
    };
    QDateTime now;
    std::vector<Entry> entries;
    quint64 nextId = 1;
    quint64 nextOrder = 1;

    void remove(quint64 id)
    {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const Entry &e) { return e.id == id; }),
                      entries.end());
    }
    bool has(quint64 id) const
    {
        return std::any_of(entries.begin(), entries.end(), [id](const Entry &e) { return e.id == id; });
    }
};

namespace {

class FixedClockTimer final : public OneShotTimer {
public:
    explicit FixedClockTimer(std::weak_ptr<FixedClock::Schedule> schedule, quint64 id)
        : _schedule(std::move(schedule)), _id(id)
    {
    }
    ~FixedClockTimer() override { cancel(); }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        const auto schedule = _schedule.lock();
        if (!schedule)
            return;
        // Dropping the old entry first keeps at most one entry per timer, which is what makes a
        // second start a restart.
        schedule->remove(_id);
        schedule->entries.push_back({_id, schedule->now.addMSecs(delay.count()), schedule->nextOrder++, std::move(fire)});
    }
    void cancel() override
    {
        if (const auto schedule = _schedule.lock())
            schedule->remove(_id);
    }
    bool isActive() const override
    {
        const auto schedule = _schedule.lock();
        return schedule && schedule->has(_id);
    }

private:
    std::weak_ptr<FixedClock::Schedule> _schedule;
    quint64 _id;
};

} // namespace

FixedClock::FixedClock(QDateTime now) : _schedule(std::make_shared<Schedule>())
{
    _schedule->now = std::move(now);
}

FixedClock::~FixedClock() = default;

QDateTime FixedClock::now() const
{
    return _schedule->now;
}

void FixedClock::set(QDateTime now)
{
    // Setting the time runs no timers, even those it jumps past; they stay in the schedule until a
    // later advance reaches them.
    _schedule->now = std::move(now);
}

void FixedClock::advanceMs(qint64 ms)
{
    const QDateTime target = _schedule->now.addMSecs(ms);
    for (;;) {
        // The earliest entry is searched afresh each round because a callback may start or cancel
        // timers. Advancing by 300 ms with a timer due at 100 fires it there; if it starts another
        // with a delay of 50, that one is due at 150 and fires in the same call.
        auto &entries = _schedule->entries;
        auto next = std::min_element(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == entries.end() || next->due > target)
            break;
        // The callback is moved out and its entry erased before the call, since the callback may
        // change the vector and leave `next` dangling. The timer also counts as inactive by then
        // and can be started again from inside it.
        auto fire = std::move(next->fire);
        // The maximum keeps the clock from running backwards for an entry that set() had already
        // jumped past.
        _schedule->now = std::max(_schedule->now, next->due);
        entries.erase(next);
        if (fire)
            fire();
    }
    _schedule->now = target;
}

std::unique_ptr<OneShotTimer> FixedClock::createTimer() const
{
    return std::make_unique<FixedClockTimer>(_schedule, _schedule->nextId++);
}

int FixedClock::pendingTimers() const
{
    return int(_schedule->entries.size());
}

} // namespace palvero
