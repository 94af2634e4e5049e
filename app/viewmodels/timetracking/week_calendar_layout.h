#pragma once

#include "viewmodels/timetracking/time_entry.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <chrono>
#include <optional>

/// The week calendar's geometry and layout: day segments of the entries, overlap clusters and
/// their columns, block rectangles and what a block says. Pure functions of their inputs, so
/// the widget recomputes everything at every paint.
namespace palvero::week_calendar {

inline constexpr double kHourHeight = 64;
inline constexpr double kGridHeight = 24 * kHourHeight;
inline constexpr int kAxisWidth = 64;
inline constexpr int kHeaderHeight = 40;
inline constexpr int kMaxColumns = 24;
inline constexpr double kMinBlockWidth = 10;
inline constexpr double kCompactHeight = 32;
inline constexpr int kCompactMinutes = 31;

inline double yOfMinutes(double minutes) { return minutes / 60.0 * kHourHeight; }
inline double minutesAtY(double y) { return y / kHourHeight * 60.0; }

/// The part of one entry that falls on one visible day.
struct EntrySegment {
    /// The entry's key, "@" and the day index.
    QString key;
    TimeEntryPtr entry;
    QDateTime start;
    QDateTime end;
    int dayIndex = 0;
};
using Segments = QList<EntrySegment>;

struct SegmentColumnInfo {
    int column = 0;
    int columnCount = 1;
};

struct AssignedColumns {
    QHash<QString, int> columnBySegmentKey;
    int columnCount = 1;
};

/// Column of each entry (by entry key).
using EntryColumns = QHash<QString, int>;

/// One segment per entry and touched day, in entry order then day order; empty and
/// zero-length parts are left out.
Segments buildEntrySegments(const TimeEntries &entries, const QList<QDate> &days);
/// Clusters of one day's segments: each joins the first cluster holding a segment it
/// overlaps, in start order (ties by key); clusters never merge.
QList<Segments> buildOverlapClusters(Segments segments);
/// Greedy lowest free column in start order; a preferred column is kept where it is free.
AssignedColumns assignColumns(const Segments &cluster, const EntryColumns *preferredByEntryId = nullptr);
/// The others keep their frozen columns where free; the dragged block takes the rightmost
/// free column.
AssignedColumns assignColumnsDraggedRight(const Segments &cluster, const QString &draggedEntryKey,
                                          const EntryColumns &frozen);
QHash<QString, SegmentColumnInfo> computeSegmentColumns(const Segments &segments,
                                                        const std::optional<QString> &draggedEntryKey,
                                                        const EntryColumns *frozen);
/// The column of each entry as laid out without a drag; an entry on several days keeps the
/// first one met.
EntryColumns computeFrozenColumnsByEntryId(const Segments &segments);
/// Input order without a hovered entry; else by start with the hovered entry's segments last.
Segments sortedSegmentsForZ(const Segments &segments, const std::optional<QString> &hoveredEntryKey);

/// Half-open intervals: touching ones do not overlap.
bool overlaps(const QDateTime &aStart, const QDateTime &aEnd, const QDateTime &bStart, const QDateTime &bEnd);
/// The first index of `today` in `days`, else -1.
int todayIndex(const QList<QDate> &days, const QDate &today);

/// Whole minutes elapsed from `from` to `t` (rounded down): how long something lasts.
qint64 wholeMinutesBetween(const QDateTime &from, const QDateTime &t);
/// By the clock from `dayStart` (see wall_clock): "24:00" from a full day on, "00:00" within
/// the first minute (or before), else "HH:mm".
QString fmtHmInDay(const QDateTime &dayStart, const QDateTime &t);
/// "45m" under an hour, else hours and minutes ("01:30").
QString durationLabel(const EntrySegment &segment);

/// Where a segment's block lies in the grid (day columns side by side from x = 0). A minute of
/// the day is its reading on the clock, so the hour lines mean the same on every day; the
/// block's height is the span of its readings, not its duration.
QRectF blockRect(const EntrySegment &segment, SegmentColumnInfo info, double dayColumnWidth, const QDate &day);
bool isCompactBlock(const EntrySegment &segment, double blockHeight);

enum class BlockState { ordinary, cancelledAppointment, bookedAppointment, bookedFromAppointment };
BlockState blockState(const TimeEntry &entry, bool highlightBookedFromAppointment);

enum class BadgeKind { shift, bookedFromAppointment, location };
struct Badge {
    BadgeKind kind;
    QString tooltip;
    /// The location badge of a required location takes the tertiary colour.
    bool emphasised = false;
};
QList<Badge> blockBadges(const TimeEntry &entry, bool highlightBookedFromAppointment);

/// The sum of the day's segments, of every kind of entry.
std::chrono::milliseconds dayTotal(const Segments &segments, int dayIndex);
/// The now line's height in today's column, at now's reading on the clock; none when today is not
/// shown or now lies outside it.
std::optional<double> nowLineY(const QList<QDate> &days, const QDateTime &now);

/// "ddd" and the day and month of a header cell in `locale`.
QString headerWeekday(const QDate &day, const QLocale &locale);
QString headerDate(const QDate &day, const QLocale &locale);

} // namespace palvero::week_calendar
