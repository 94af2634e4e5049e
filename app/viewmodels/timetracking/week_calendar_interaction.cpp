/*
 * Turns pointer positions and drags in the week grid into start and end times, and holds the
 * checks that allow or refuse the result. Pixels become clock minutes, minutes are rounded to the
 * quarter-hour grid, and wall_clock turns them back into a QDateTime on a given day, so days on
 * which the clocks change follow the same path. A drag picks its mode from the press position, and
 * each step is then worked out from the original interval. The closed-day, overlap and lock checks
 * are separate functions that keep no state between calls.
 */
#include "viewmodels/timetracking/week_calendar_interaction.h"

#include "toolkit/wall_clock.h"
#include "viewmodels/timetracking/week_calendar_layout.h"

#include <algorithm>
#include <cmath>

namespace palvero::week_calendar {

int snapMinutesFloor(double minutes)
{
    const double clamped = std::clamp(minutes, 0.0, 1440.0);
    return std::clamp(int(std::floor(clamped / kGridMinutes)) * kGridMinutes, 0, 1440);
}

// A value already on the grid stays put: 45 gives 45, while 46 gives 60.
int snapMinutesCeil(double minutes)
{
    const double clamped = std::clamp(minutes, 0.0, 1440.0);
    return std::clamp(int(std::ceil(clamped / kGridMinutes)) * kGridMinutes, 0, 1440);
}

namespace {

/// `t` moved by `minuteDelta` on the clock and put on the grid. A reading the clocks skip gives
/// the time they jump to; a repeated one keeps `t`'s own UTC offset where it can, so a time of
/// the second pass of the autumn hour stays in it.
QDateTime shiftedOnGrid(const QDateTime &t, qint64 minuteDelta)
{
    const QDateTime local = t.toLocalTime();
    // The delta is added to the reading of the clock, not to elapsed time, so the sum may be
    // negative or above 1440 and still counts from this date's midnight.
    const qint64 minutes = wall_clock::minutesFromMidnight(local.date(), local) + minuteDelta;
    // The sum is rounded, not the delta, so an entry that began off the grid lands on it: 09:07
    // moved by 20 minutes is 567, or 37.8 quarters, which gives 570 and so 09:30. Whole minutes
    // never fall halfway between two quarters.
    const qint64 snapped = std::llround(double(minutes) / kGridMinutes) * kGridMinutes;
    return wall_clock::atMinutesFromMidnight(local.date(), snapped, local.offsetFromUtc());
}

/// `t` on a calendar day `days` away at the same reading of the clock.
QDateTime sameReadingDaysAway(const QDateTime &t, qint64 days)
{
    const QDateTime local = t.toLocalTime();
    // The reading is carried over in whole minutes, so the seconds and milliseconds within the
    // minute are added back at the end. 10:20:30 travels as 620 minutes plus 30,000 ms.
    return wall_clock::atMinutesFromMidnight(local.date().addDays(days),
                                             wall_clock::minutesFromMidnight(local.date(), local),
                                             local.offsetFromUtc())
        .addMSecs(local.time().msecsSinceStartOfDay() % 60'000);
}

} // namespace

QDateTime alignToGrid(const QDateTime &t)
{
    return shiftedOnGrid(t, 0);
}

QDateTime dtFromDayAndMinutes(const QDate &day, int minutes)
{
    return wall_clock::atMinutesFromMidnight(day, minutes);
}

// Walks the local calendar days from the start's to the end's, both included, and stops at the
// first closed one that the interval really touches.
bool isReadOnlyInterval(const timetracking::ClosedDayTest &isClosedDay, const QDateTime &start, const QDateTime &end)
{
    // Without a test function no day counts as closed, and an empty or reversed interval touches
    // nothing.
    if (!isClosedDay || end <= start)
        return false;
    const QDate last = end.toLocalTime().date();
    for (QDate day = start.toLocalTime().date(); day <= last; day = day.addDays(1)) {
        // An end at exactly midnight makes the following day the last one visited; the strict
        // comparison with that day's start keeps it from counting.
        if (isClosedDay(day) && start < day.addDays(1).startOfDay() && day.startOfDay() < end)
            return true;
    }
    return false;
}

// Sweeps over the start and end events of each day and counts how many items are open at once. The
// dragged entry is recognised by its pointer, so its old times are left out of the count.
bool canPlaceWithMaxOverlaps(const TimeEntries &entries, const TimeEntry *dragged, const QList<QDate> &days,
                             const QDateTime &newStart, const QDateTime &newEnd)
{
    if (newEnd <= newStart)
        return false;
    struct Event {
        QDateTime t;
        bool start;
    };
    QList<Event> events;
    for (const QDate &day : days) {
        const QDateTime dayBegin = day.startOfDay();
        const QDateTime dayEnd = day.addDays(1).startOfDay();
        // Days the new interval does not touch are passed over, so a crowded day elsewhere in the
        // week does not block the drop.
        if (!(newStart < dayEnd && dayBegin < newEnd))
            continue;
        events.clear();
        const auto add = [&](const QDateTime &start, const QDateTime &end) {
            // Items are cut to the day, and those with nothing left on it add no events. Every end
            // in the list therefore has a start before it.
            const QDateTime s = std::max(start, dayBegin);
            const QDateTime e = std::min(end, dayEnd);
            if (s < e) {
                events.append({s, true});
                events.append({e, false});
            }
        };
        if (dragged)
            add(newStart, newEnd);
        for (const TimeEntryPtr &entry : entries) {
            if (entry.get() != dragged)
                add(entry->start, entry->end);
        }
        // Each item adds two events, so fewer than four means at most one item and no overlap.
        if (events.size() < 4)
            continue;
        // At equal times ends go first, so touching items do not overlap.
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            if (a.t != b.t)
                return a.t < b.t;
            return !a.start && b.start;
        });
        int counter = 0;
        int peak = 0;
        for (const Event &event : std::as_const(events)) {
            if (event.start) {
                peak = std::max(peak, ++counter);
                // Three open items pass; the fourth start reached while three are still open ends
                // the check.
                if (peak > kMaxOverlaps)
                    return false;
            } else {
                counter = std::max(0, counter - 1);
            }
        }
    }
    return true;
}

// The top zone is tested first and wins on short blocks. A quarter-hour entry is 16 px high, so a
// press at 10 resizes the start although it is also within 14 px of the end. A 30-minute entry of
// 32 px leaves only 14 to 18 for moving.
DragMode dragModeForPress(const TimeEntry &entry, double pressY)
{
    if (pressY < kResizeZone)
        return DragMode::resizeStart;
    // The entry's height on the axis, which on the days the clocks change is not its duration.
    const wall_clock::MinuteSpan span = wall_clock::minuteSpan(entry.start.toLocalTime().date(), entry.start, entry.end);
    if (yOfMinutes(double(span.end - span.start)) - pressY < kResizeZone)
        return DragMode::resizeEnd;
    return DragMode::move;
}

// Each step starts from the original interval, not from the previous step's result, so rounding
// does not add up during a drag.
Interval dragStepTimes(DragMode mode, const Interval &original, QPointF displacement, double dayColumnWidth)
{
    const qint64 minuteDelta = std::llround(minutesAtY(displacement.y()));
    // The day changes once the pointer has covered half a column: 60 px in a 100 px column is one
    // day, 40 px is none. A column width of zero leaves the day alone and avoids the division.
    const qint64 dayDelta = dayColumnWidth > 0 ? std::llround(displacement.x() / dayColumnWidth) : 0;
    const qint64 quarter = qint64(kGridMinutes) * 60;
    // The pointer moves along the axis, so the minutes it covers are minutes of the clock.
    switch (mode) {
    case DragMode::resizeStart: {
        // The start stops a quarter hour before the fixed end. For 09:00 to 10:00 moved by 70
        // minutes, the grid gives 10:15 and the limit brings it back to 09:45. Sideways movement
        // plays no part in resizing.
        const QDateTime start = std::min(shiftedOnGrid(original.start, minuteDelta), original.end.addSecs(-quarter));
        return {start, original.end};
    }
    case DragMode::resizeEnd: {
        const QDateTime end = std::max(shiftedOnGrid(original.end, minuteDelta), original.start.addSecs(quarter));
        return {original.start, end};
    }
    case DragMode::move:
        break;
    }
    QDateTime start = shiftedOnGrid(original.start, minuteDelta);
    // Only the start is put on the grid; the end follows from the original elapsed duration, so an
    // entry of 50 minutes keeps its 50 minutes.
    QDateTime end = start.addMSecs(original.start.msecsTo(original.end));
    if (dayDelta != 0) {
        // Both ends keep their clock readings on the new day. An entry from 22:00 to 06:00 still
        // reads so on a night when the clocks change, though it then lasts an hour more or less.
        start = sameReadingDaysAway(start, dayDelta);
        end = sameReadingDaysAway(end, dayDelta);
    }
    return {start, end};
}

bool isBlockLocked(const TimeEntry &entry, bool canEditEntries, bool segmentDayClosed, bool readOnlyInterval)
{
    if (entry.running || !canEditEntries || segmentDayClosed || readOnlyInterval)
        return true;
    // An appointment can be dragged only while it is planned and not a shift. A missing status
    // reads as empty and so locks the block.
    if (entry.isAppointment &&
        (entry.isShift || entry.appointmentStatus.value_or(QString()).toLower() != QLatin1String("planned")))
        return true;
    return false;
}

QString timeLabelText(const QDate &day, int minutes)
{
    int shown = minutes;
    // Going to a time and back replaces a skipped reading with the real one: where the clocks jump
    // from 02:00 to 03:00, minute 150 is shown as 03:00. With an invalid day the minutes are
    // formatted as given.
    if (day.isValid() && minutes >= 0 && minutes < 1440)
        shown = int(wall_clock::minutesFromMidnight(day, dtFromDayAndMinutes(day, minutes)));
    return QStringLiteral("%1:%2")
        .arg(std::clamp(shown / 60, 0, 23), 2, 10, QLatin1Char('0'))
        .arg(std::clamp(shown % 60, 0, 59), 2, 10, QLatin1Char('0'));
}

int creationEndMinutes(int startMinutes, double pointerMinutes)
{
    // Rounds away from the start, so the quarter under the pointer is always covered. From 540, a
    // pointer at 550 gives 555 and one at 530 gives 525.
    return pointerMinutes >= startMinutes ? snapMinutesCeil(pointerMinutes) : snapMinutesFloor(pointerMinutes);
}

Interval creationRange(const QDate &day, int startMinutes, int endMinutes)
{
    const int low = std::min(startMinutes, endMinutes);
    int high = std::max(startMinutes, endMinutes);
    // A click without a drag has equal ends and is widened to one quarter, 540 to 555; the cap
    // keeps the end within the day.
    if (high - low < kGridMinutes)
        high = std::min(low + kGridMinutes, 1440);
    const QDateTime start = dtFromDayAndMinutes(day, low);
    QDateTime end = dtFromDayAndMinutes(day, high);
    // Both ends in the hour the clocks skip land on the same time; the range still lasts a quarter.
    if (high > low && start.secsTo(end) < kGridMinutes * 60)
        end = start.addSecs(kGridMinutes * 60);
    return {start, end};
}

// The order of the tests sets the priority: custom actions come before the edit right, so they
// also appear for someone who cannot edit. The limits differ at their edges: a height of exactly
// 32 shows nothing, while a width of exactly 160 already shows buttons.
ActionBox actionBoxFor(const ActionBoxInputs &inputs)
{
    if (!inputs.hovered || inputs.running || inputs.readOnly || inputs.blockHeight <= kActionBoxMinHeight)
        return ActionBox::none;
    if (inputs.hasCustomActions)
        return ActionBox::custom;
    if (!inputs.canEditEntries)
        return ActionBox::none;
    return inputs.blockWidth >= kActionButtonsMinWidth ? ActionBox::buttons : ActionBox::menu;
}

} // namespace palvero::week_calendar
