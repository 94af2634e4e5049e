#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <optional>

/// Time of day as the clock on the wall reads it, measured from a calendar day's local midnight.
/// A day grid drawn hour by hour puts a time at its reading, not at the time elapsed since
/// midnight: the two part on the days the clocks change (23 or 25 hours long).
namespace palvero::wall_clock {

inline constexpr qint64 kMinutesPerDay = 24 * 60;

/// The reading of `t` in milliseconds from `day`'s local midnight; a later date adds a whole day
/// per date (the next midnight is 24:00), an earlier one is negative.
qint64 msecsFromMidnight(const QDate &day, const QDateTime &t);
/// The same in whole minutes, rounded down (seconds are dropped).
qint64 minutesFromMidnight(const QDate &day, const QDateTime &t);

/// Where a span from `start` to `end` lies on an hour-by-hour axis of `day`: the readings of both
/// ends in whole minutes. Where the clocks go back inside the span and its end reads no later
/// than its start, the end is the reading at which they went back (03:00 in Central Europe), so
/// the span neither runs upwards nor vanishes.
struct MinuteSpan {
    qint64 start = 0;
    qint64 end = 0;
};
MinuteSpan minuteSpan(const QDate &day, const QDateTime &start, const QDateTime &end);

/// The time whose reading is `minutes` from `day`'s local midnight (1440 is the next midnight).
/// A reading the clocks skip gives the first time after the gap (the time they jump to); a
/// reading that occurs twice gives the first occurrence, unless `preferredOffsetSeconds` (a UTC
/// offset) names the other one.
QDateTime atMinutesFromMidnight(const QDate &day, qint64 minutes,
                                std::optional<int> preferredOffsetSeconds = std::nullopt);

} // namespace palvero::wall_clock
