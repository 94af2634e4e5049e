#include "toolkit/wall_clock.h"

#include <algorithm>

namespace palvero::wall_clock {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int offsetAt(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).offsetFromUtc();
}

/// The first instant after `lo` whose offset differs from `lo`'s, given that `hi`'s does.
qint64 firstChangeAfter(qint64 lo, qint64 hi)
{
    const int offsetBefore = offsetAt(lo);
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (offsetAt(mid) == offsetBefore ? lo : hi) = mid;
    }
    return hi;
}

} // namespace

qint64 msecsFromMidnight(const QDate &day, const QDateTime &t)
{
    const QDateTime local = t.toLocalTime();
    return day.daysTo(local.date()) * kMsecsPerDay + local.time().msecsSinceStartOfDay();
}

qint64 minutesFromMidnight(const QDate &day, const QDateTime &t)
{
    return floorDiv(msecsFromMidnight(day, t), 60'000);
}

MinuteSpan minuteSpan(const QDate &day, const QDateTime &start, const QDateTime &end)
{
    MinuteSpan span{minutesFromMidnight(day, start), minutesFromMidnight(day, end)};
    if (span.end > span.start || end <= start)
        return span;
    const int startOffset = start.offsetFromUtc();
    if (end.offsetFromUtc() >= startOffset)
        return span;
    const qint64 change = firstChangeAfter(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
    const QDateTime after = QDateTime::fromMSecsSinceEpoch(change);
    const qint64 wentBackAt =
        msecsFromMidnight(day, after) + qint64(startOffset - after.offsetFromUtc()) * 1000;
    span.end = std::max(span.start, floorDiv(wentBackAt, 60'000));
    return span;
}

QDateTime atMinutesFromMidnight(const QDate &day, qint64 minutes, std::optional<int> preferredOffsetSeconds)
{
    const qint64 days = floorDiv(minutes, kMinutesPerDay);
    const qint64 rest = minutes - days * kMinutesPerDay;
    // The reading taken as UTC; the local offsets in force a day either side bracket every instant
    // that shows it. Qt's own resolution of a skipped or repeated reading is left out: it depends
    // on the platform and, for a repeated one, on earlier calls.
    const qint64 reading = QDateTime(day.addDays(days), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + rest * 60'000;
    const int before = offsetAt(reading - kMsecsPerDay);
    const int after = offsetAt(reading + kMsecsPerDay);
    // A larger offset is the earlier instant.
    const qint64 early = reading - qint64(std::max(before, after)) * 1000;
    const qint64 late = reading - qint64(std::min(before, after)) * 1000;
    const bool earlyShows = offsetAt(early) == std::max(before, after);
    const bool lateShows = offsetAt(late) == std::min(before, after);
    if (earlyShows && lateShows && early != late && preferredOffsetSeconds == std::min(before, after))
        return QDateTime::fromMSecsSinceEpoch(late);
    if (earlyShows)
        return QDateTime::fromMSecsSinceEpoch(early);
    if (lateShows)
        return QDateTime::fromMSecsSinceEpoch(late);
    // Skipped: the clocks change between the two instants; the answer is the first one after it.
    return QDateTime::fromMSecsSinceEpoch(firstChangeAfter(early, late));
}

} // namespace palvero::wall_clock
