#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

/// The pure rules of the project's gantt chart: rows and sections, schedules, the visible range,
/// day widths, the zoom and scroll arithmetic, dragging, baselines and the header labels. All
/// dates are calendar dates; day counts are calendar days (`QDate::daysTo`).
namespace palvero::plantrail_gantt {

enum class Zoom { week, month, quarter, fit };
enum class GroupBy { status, assignee, tagPriority };
enum class DragMode { move, resizeStart, resizeEnd };

inline constexpr double kSectionRowHeight = 36;
inline constexpr double kTaskRowHeight = 44;
inline constexpr double kMinDayWidth = 4;
inline constexpr double kMaxDayWidth = 2000;
inline constexpr int kMaxSpanDays = 5000;
/// What the viewport is widened by before the days are counted that fill it.
inline constexpr double kViewportSlack = 24;
inline constexpr auto kUnassignedColumn = "__unassigned__";

/// `lo` when the bounds cross (`std::clamp` is undefined then).
double safeClamp(double value, double lo, double hi);
qint64 safeClamp(qint64 value, qint64 lo, qint64 hi);

/// A task's days on the axis, both included; `start` may lie after `end` as the task says.
struct Schedule {
    QDate start;
    QDate end;
    bool operator==(const Schedule &) const = default;
};

/// Task id to schedule, keeping the order in which the tasks were added.
class ScheduleMap final {
public:
    void insert(const QString &taskId, const Schedule &schedule);
    const Schedule *find(const QString &taskId) const;
    bool contains(const QString &taskId) const { return _byId.contains(taskId); }
    bool isEmpty() const { return _order.isEmpty(); }
    qsizetype size() const { return _order.size(); }
    const QStringList &ids() const { return _order; }
    bool operator==(const ScheduleMap &other) const { return _byId == other._byId; }

private:
    QHash<QString, Schedule> _byId;
    QStringList _order;
};

/// One line of the chart: a section header or a task.
struct Row {
    bool isSection = false;
    QString key;
    QString label;
    PlantrailMap task;
    QString groupKey;
    int count = 0;
    double height = kTaskRowHeight;

    static Row section(const QString &groupKey, const QString &label, int count);
    static Row forTask(const QString &taskId, const PlantrailMap &task);
};

struct Group {
    QString key;
    QString label;
};

/// The value's text, trimmed, as an ISO-8601 date or date-time; zoned values in UTC.
std::optional<QDateTime> parseDate(const Json &value);
/// The calendar date of `parseDate` (the UTC date of a zoned value).
std::optional<QDate> parseDay(const Json &value);
/// From the task's start and due dates, the drag preview left aside.
std::optional<Schedule> scheduleOf(const PlantrailMap &task);

std::optional<QString> assigneeId(const PlantrailMap &task);
/// "first last", else the e-mail, else "—".
QString assigneeLabel(const PlantrailMap &task);
/// "tag:<first tag lower-cased>" / "Tag: <first tag>", else "prio:<p>" / "Prio: <P>".
std::optional<Group> tagOrPriorityGroup(const PlantrailMap &task);

/// Sections and task rows; a group absent from `groupExpanded` is expanded.
QList<Row> buildRows(bool hideDone, const PlantrailMaps &columns, GroupBy groupBy,
                     bool onlyScheduled, const PlantrailMaps &tasks,
                     const QHash<QString, bool> &groupExpanded);

struct Range {
    QDate first;
    QDate last;
    bool operator==(const Range &) const = default;
};
/// The chart's days before the padding: everything scheduled (and the shown baseline), today
/// included; a span over 365 days falls back to 60 days before and 120 after today.
Range computeVisibleRange(const QDate &today, const ScheduleMap &baseline, bool showBaseline,
                          const ScheduleMap &schedules);
double dayWidthForZoom(Zoom zoom, std::optional<double> fitDayWidth);
/// Days from `first` to `last`, both included, within 1..5000.
int spanDays(const QDate &first, const QDate &last);

struct Padding {
    int left = 0;
    int right = 0;
};
/// Extra days so the chart is at least as wide as its viewport; none while the width is unknown.
Padding extraDays(int spanDays, double dayWidth, std::optional<double> viewportWidth);

/// The day width that fits the span into the viewport.
double fitDayWidth(double viewportWidth, int spanDays);
/// Today when it lies before the earliest start, else that start.
QDate fitTarget(const QDate &today, const ScheduleMap &schedules);

struct WheelZoom {
    double dayWidth = 0;
    double offset = 0;
};
/// The new day width and body offset that keep the day under the pointer; none when the width
/// would not change.
std::optional<WheelZoom> wheelZoom(double oldWidth, double delta, double offset, double anchorX,
                                   double viewportWidth);
/// The larger of the two deltas for a sideways scroll (horizontal on a tie).
double sidewaysDelta(double horizontal, double vertical);
/// Where the body scrolls so today stands at 35 % of the viewport.
double jumpToTodayOffset(const QDate &rangeStart, const QDate &today, double dayWidth,
                         double viewportWidth, double maxOffset);

/// The whole days a drag has moved: dx / dayWidth, halves away from zero.
int dragDays(double dx, double dayWidth);
/// The preview of a drag, always from the origin; resizing never crosses the other end.
Schedule draggedSchedule(const Schedule &origin, DragMode mode, int days);

struct BarGeometry {
    double left = 0;
    double width = 0;
};
/// At least one day wide; the right edge is the right edge of the end day.
BarGeometry barGeometry(const QDate &rangeStart, double dayWidth, const Schedule &schedule);

/// The subtask counters as a fraction in 0..1; none without a total.
std::optional<double> taskProgressFraction(const PlantrailMap &task);

/// How a bar stands against its baseline (days later are positive).
struct Deviation {
    bool shown = false;
    qint64 startDelta = 0;
    qint64 endDelta = 0;
};
Deviation deviationOf(const Schedule *baseline, const Schedule *current);
/// The tone the deviation rules pick.
enum class Tone { primary, error, orange, green, tertiary };
Tone deviationTone(const Deviation &deviation);
/// Whether the border is the stronger one (a shown baseline that differs).
bool strongDeviationBorder(const Deviation &deviation);
/// "±0d", "-2d", "+3d".
QString deltaText(qint64 days);
/// Three lines comparing the baseline with the current schedule.
QString baselineTooltip(const Schedule &baseline, const Schedule &current);

/// "05.03".
QString formatDayLabel(const QDate &date);
/// "Jan" .. "Dec".
QString formatMonthLabel(const QDate &date);
/// "05.03.2025".
QString formatTooltipDay(const QDate &date);
/// Every how many days the week zoom writes a label.
int labelStep(double dayWidth);
/// The header label of chart day `index` (date `date`), empty for none.
QString headerLabel(const QDate &date, int index, Zoom zoom, double dayWidth);

// Dependency records as the chart reads them.
QString depId(const PlantrailMap &dependency);
QString depSuccessorTaskId(const PlantrailMap &dependency);
QString depPredecessorTaskId(const PlantrailMap &dependency);
QString depType(const PlantrailMap &dependency);
qint64 depLagDays(const PlantrailMap &dependency);

} // namespace palvero::plantrail_gantt
