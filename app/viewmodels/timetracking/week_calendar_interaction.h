#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

/// The arithmetic of dragging, resizing and creating in the week calendar: the quarter-hour
/// grid, the read-only days, the overlap limit and the lock and action-box rules.
namespace palvero::week_calendar {

inline constexpr int kGridMinutes = 15;
/// Height of the resize zones at a block's top and bottom.
inline constexpr double kResizeZone = 14;
/// Items that may overlap at one moment on a day a dragged item touches.
inline constexpr int kMaxOverlaps = 3;
inline constexpr double kActionButtonsMinWidth = 160;
inline constexpr double kActionBoxMinHeight = 32;

/// Clamped to 0…1440, then down (or up) to a multiple of 15, clamped again.
int snapMinutesFloor(double minutes);
int snapMinutesCeil(double minutes);
/// The nearest quarter hour by wall-clock minute of day; 23:53 gives the next midnight.
QDateTime alignToGrid(const QDateTime &t);
/// The time `minutes` on the clock from the day's local midnight (see wall_clock: a reading the
/// clocks skip gives the time they jump to, a repeated one its first pass).
QDateTime dtFromDayAndMinutes(const QDate &day, int minutes);

/// The interval touches a closed day (an end at a closed day's midnight does not).
bool isReadOnlyInterval(const timetracking::ClosedDayTest &isClosedDay, const QDateTime &start, const QDateTime &end);
/// At most three items overlap at any moment of each visible day the new interval touches;
/// `dragged` counts with its new times, every other entry with its own.
bool canPlaceWithMaxOverlaps(const TimeEntries &entries, const TimeEntry *dragged, const QList<QDate> &days,
                             const QDateTime &newStart, const QDateTime &newEnd);

struct Interval {
    QDateTime start;
    QDateTime end;
    friend bool operator==(const Interval &, const Interval &) = default;
};

enum class DragMode { move, resizeStart, resizeEnd };
/// The top 14 px resize the start; 14 px above the end of the whole entry (measured from the
/// pressed block's top) resize the end; the rest moves.
DragMode dragModeForPress(const TimeEntry &entry, double pressY);
/// The times one pointer move proposes for a drag that began at `original`; `displacement` is
/// in grid pixels from the press, its minutes counted on the clock like the axis.
Interval dragStepTimes(DragMode mode, const Interval &original, QPointF displacement, double dayColumnWidth);

/// A block that reacts to no drag.
bool isBlockLocked(const TimeEntry &entry, bool canEditEntries, bool segmentDayClosed, bool readOnlyInterval);

/// The hover and creation label at `minutes` of `day`: the time a click there gives, as "HH:mm"
/// (hours clamped to 0…23, minutes to 0…59); in the hour the clocks skip, the one they jump to.
QString timeLabelText(const QDate &day, int minutes);

/// The end minute of a creation drag for the unsnapped pointer minute.
int creationEndMinutes(int startMinutes, double pointerMinutes);
/// The reported range of a creation drag: ordered, at least a quarter hour, within the day.
Interval creationRange(const QDate &day, int startMinutes, int endMinutes);

enum class ActionBox { none, custom, buttons, menu };
struct ActionBoxInputs {
    bool hovered = false;
    bool running = false;
    bool readOnly = false;
    double blockWidth = 0;
    double blockHeight = 0;
    bool canEditEntries = false;
    bool hasCustomActions = false;
};
ActionBox actionBoxFor(const ActionBoxInputs &inputs);

} // namespace palvero::week_calendar
