#include "viewmodels/timetracking/week_calendar_interaction.h"

#include "viewmodels/timetracking/week_calendar_layout.h"

#include <algorithm>
#include <cmath>

namespace palvero::week_calendar {

int snapMinutesFloor(double minutes)
{
    const double clamped = std::clamp(minutes, 0.0, 1440.0);
    return std::clamp(int(std::floor(clamped / kGridMinutes)) * kGridMinutes, 0, 1440);
}

int snapMinutesCeil(double minutes)
{
    const double clamped = std::clamp(minutes, 0.0, 1440.0);
    return std::clamp(int(std::ceil(clamped / kGridMinutes)) * kGridMinutes, 0, 1440);
}

QDateTime alignToGrid(const QDateTime &t)
{
    const QDateTime local = t.toLocalTime();
    const int minutes = local.time().hour() * 60 + local.time().minute();
    const int snapped = int(std::lround(minutes / double(kGridMinutes))) * kGridMinutes;
    const QDate day = local.date().addDays(snapped / 1440);
    const int rest = snapped % 1440;
    return QDateTime(day, QTime(rest / 60, rest % 60));
}

QDateTime dtFromDayAndMinutes(const QDate &day, int minutes)
{
    return day.startOfDay().addSecs(qint64(minutes) * 60);
}

bool isReadOnlyInterval(const timetracking::ClosedDayTest &isClosedDay, const QDateTime &start, const QDateTime &end)
{
    if (!isClosedDay || end <= start)
        return false;
    const QDate last = end.toLocalTime().date();
    for (QDate day = start.toLocalTime().date(); day <= last; day = day.addDays(1)) {
        if (isClosedDay(day) && start < day.addDays(1).startOfDay() && day.startOfDay() < end)
            return true;
    }
    return false;
}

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
        if (!(newStart < dayEnd && dayBegin < newEnd))
            continue;
        events.clear();
        const auto add = [&](const QDateTime &start, const QDateTime &end) {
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
                if (peak > kMaxOverlaps)
                    return false;
            } else {
                counter = std::max(0, counter - 1);
            }
        }
    }
    return true;
}

DragMode dragModeForPress(const TimeEntry &entry, double pressY)
{
    if (pressY < kResizeZone)
        return DragMode::resizeStart;
    const double wholeMinutes = double(wholeMinutesBetween(entry.start, entry.end));
    if (yOfMinutes(wholeMinutes) - pressY < kResizeZone)
        return DragMode::resizeEnd;
    return DragMode::move;
}

Interval dragStepTimes(DragMode mode, const Interval &original, QPointF displacement, double dayColumnWidth)
{
    const qint64 minuteDelta = std::llround(minutesAtY(displacement.y()));
    const qint64 dayDelta = dayColumnWidth > 0 ? std::llround(displacement.x() / dayColumnWidth) : 0;
    const qint64 quarter = qint64(kGridMinutes) * 60;
    switch (mode) {
    case DragMode::resizeStart: {
        const QDateTime start = std::min(alignToGrid(original.start.addSecs(minuteDelta * 60)),
                                         original.end.addSecs(-quarter));
        return {start, original.end};
    }
    case DragMode::resizeEnd: {
        const QDateTime end = std::max(alignToGrid(original.end.addSecs(minuteDelta * 60)),
                                       original.start.addSecs(quarter));
        return {original.start, end};
    }
    case DragMode::move:
        break;
    }
    QDateTime start = alignToGrid(original.start.addSecs(minuteDelta * 60));
    QDateTime end = start.addMSecs(original.start.msecsTo(original.end));
    if (dayDelta != 0) {
        start = start.addDays(dayDelta);
        end = end.addDays(dayDelta);
    }
    return {start, end};
}

bool isBlockLocked(const TimeEntry &entry, bool canEditEntries, bool segmentDayClosed, bool readOnlyInterval)
{
    if (entry.running || !canEditEntries || segmentDayClosed || readOnlyInterval)
        return true;
    if (entry.isAppointment &&
        (entry.isShift || entry.appointmentStatus.value_or(QString()).toLower() != QLatin1String("planned")))
        return true;
    return false;
}

int creationEndMinutes(int startMinutes, double pointerMinutes)
{
    return pointerMinutes >= startMinutes ? snapMinutesCeil(pointerMinutes) : snapMinutesFloor(pointerMinutes);
}

Interval creationRange(const QDate &day, int startMinutes, int endMinutes)
{
    const int low = std::min(startMinutes, endMinutes);
    int high = std::max(startMinutes, endMinutes);
    if (high - low < kGridMinutes)
        high = std::min(low + kGridMinutes, 1440);
    return {dtFromDayAndMinutes(day, low), dtFromDayAndMinutes(day, high)};
}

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
