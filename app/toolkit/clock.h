#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace palvero {

/// "Now" and "today" for the engine; tests put a `FixedClock` in the engine context.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDateTime nowUtc() const { return now().toUTC(); }
    QDate today() const { return now().date(); }
};

/// A clock that stands still until the test moves it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : _now(std::move(now)) {}
    QDateTime now() const override { return _now; }
    void set(QDateTime now) { _now = std::move(now); }
    void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};

} // namespace palvero
