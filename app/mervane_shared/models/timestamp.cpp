#include "mervane_shared/models/timestamp.h"

#include <algorithm>
#include <limits>

namespace mervane_shared {

Timestamp::Timestamp(const QDateTime &dateTime, int extraMicros)
    : _dateTime(dateTime)
{
    // Callers may hand in any microsecond count; whole milliseconds move into the QDateTime so
    // that the 0..999 invariant holds.
    int wholeMillis = extraMicros / 1000;
    int rest = extraMicros % 1000;
    if (rest < 0) {
        rest += 1000;
        --wholeMillis;
    }
    if (wholeMillis != 0 && _dateTime.isValid())
        _dateTime = _dateTime.addMSecs(wholeMillis);
    _extraMicros = rest;
}

namespace {

/// Local wall-clock time to an instant, the same way every time. QDateTime leaves a time skipped
/// by a summer-time change invalid and resolves a repeated hour by the C library's last guess,
/// so a round trip could move the instant by an hour.
QDateTime resolveLocal(const QDate &date, const QTime &time)
{
    const QDateTime plain(date, time, Qt::LocalTime);
    if (!date.isValid() || !time.isValid())
        return plain;
    const QDateTime dayBefore(date.addDays(-1), time, Qt::LocalTime);
    const QDateTime dayAfter(date.addDays(1), time, Qt::LocalTime);
    if (!dayBefore.isValid() || !dayAfter.isValid())
        return plain;
    const QDateTime wall(date, time, Qt::UTC);
    const int earlier = std::max(dayBefore.offsetFromUtc(), dayAfter.offsetFromUtc());
    const int later = std::min(dayBefore.offsetFromUtc(), dayAfter.offsetFromUtc());
    // A repeated hour takes its first occurrence.
    for (const int offset : {earlier, later}) {
        const QDateTime candidate = wall.addSecs(-offset).toLocalTime();
        if (candidate.date() == date && candidate.time() == time)
            return candidate;
    }
    // A skipped hour is read with the offset in force before the change: 02:30 becomes 03:30.
    return wall.addSecs(-dayBefore.offsetFromUtc()).toLocalTime();
}

} // namespace

Timestamp Timestamp::fromLocal(const QDate &date, const QTime &time, int extraMicros)
{
    return Timestamp(resolveLocal(date, time), extraMicros);
}

Timestamp Timestamp::fromUtc(const QDate &date, const QTime &time, int extraMicros)
{
    return Timestamp(QDateTime(date, time, Qt::UTC), extraMicros);
}

Timestamp Timestamp::currentLocal()
{
    return Timestamp(QDateTime::currentDateTime());
}

Timestamp Timestamp::currentUtc()
{
    return Timestamp(QDateTime::currentDateTimeUtc());
}

bool Timestamp::isUtc() const
{
    return _dateTime.isValid() && _dateTime.timeSpec() == Qt::UTC;
}

int Timestamp::microsecond() const
{
    return _dateTime.isValid() ? _dateTime.time().msec() * 1000 + _extraMicros : 0;
}

qint64 Timestamp::toMicrosSinceEpoch() const
{
    if (!_dateTime.isValid())
        return std::numeric_limits<qint64>::min();
    // Six-digit years lie beyond the 64-bit microsecond range; saturate instead of overflowing.
    qint64 micros = 0;
    if (__builtin_mul_overflow(_dateTime.toMSecsSinceEpoch(), qint64(1000), &micros)
        || __builtin_add_overflow(micros, qint64(_extraMicros), &micros)) {
        return _dateTime.toMSecsSinceEpoch() < 0 ? std::numeric_limits<qint64>::min() + 1
                                                 : std::numeric_limits<qint64>::max();
    }
    return micros;
}

Timestamp Timestamp::toLocal() const
{
    Timestamp result = *this;
    if (_dateTime.isValid())
        result._dateTime = _dateTime.toLocalTime();
    return result;
}

Timestamp Timestamp::toUtc() const
{
    Timestamp result = *this;
    if (_dateTime.isValid())
        result._dateTime = _dateTime.toUTC();
    return result;
}

} // namespace mervane_shared
