/*
 * Holds the gantt chart's rules as functions that take their input as arguments and keep no state
 * between calls. Task maps become schedules and grouped rows; the schedules give the visible date
 * range, and range and day width together give bar positions, header labels and scroll offsets.
 * Missing or unreadable values turn into an empty optional or a default instead of an error.
 * Schedules include both end days, which is why lengths add 1 to a difference of dates.
 */
#include "viewmodels/plantrail/plantrail_gantt_rules.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_task_readers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace palvero::plantrail_gantt {

namespace gantt_rule_parts {

// The key list must not be empty, because the fallback reads its first entry. By then every key
// has proved null, so the fallback is a null value as well.
const Json &firstPresent(const PlantrailMap &map, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const Json &value = map.value(key);
        if (!value.is_null())
            return value;
    }
    return map.value(*keys.begin());
}

QString textOf(const Json &value)
{
    return value.is_null() ? QString() : mervane_shared::textForm(value);
}

// Accepts a number or its text form. A missing or unreadable order counts as 0, so such tasks
// stand ahead of those with a positive order.
double sortOrderOf(const PlantrailMap &task)
{
    const Json &value = task.value("sort_order", "sortOrder");
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return 0;
    return mervane_shared::parseDecimalText(textOf(value).trimmed()).value_or(0);
}

// Joins the name parts that are present, then falls back to the email and last to a dash.
// buildRows compares against that exact dash, so the two must change together.
QString userMapLabel(const Json &user)
{
    const auto field = [&user](const char *key) {
        const auto found = user.find(key);
        return found == user.end() || found->is_null() ? QString()
                                                       : mervane_shared::textForm(*found).trimmed();
    };
    QStringList parts;
    for (const char *key : {"firstname", "lastname"}) {
        const QString part = field(key);
        if (!part.isEmpty())
            parts.append(part);
    }
    if (!parts.isEmpty())
        return parts.join(u' ');
    const QString email = field("email");
    return email.isEmpty() ? QStringLiteral("—") : email;
}

// The key breaks ties between equal labels. The groups come out of a hash in no fixed order, so
// without it their order could differ between runs.
bool lowerLabelBefore(const Group &a, const Group &b)
{
    const QString left = a.label.toLower();
    const QString right = b.label.toLower();
    return left != right ? left < right : a.key < b.key;
}

} // namespace gantt_rule_parts

using namespace gantt_rule_parts;

// std::clamp is undefined when the bounds are reversed, which happens when the content is larger
// than its area. The lower bound wins then.
double safeClamp(double value, double lo, double hi)
{
    if (lo > hi)
        return lo;
    return std::clamp(value, lo, hi);
}

qint64 safeClamp(qint64 value, qint64 lo, qint64 hi)
{
    if (lo > hi)
        return lo;
    return std::clamp(value, lo, hi);
}

// Inserting a known id replaces its schedule but keeps its place in the order, so an id is never
// listed twice.
void ScheduleMap::insert(const QString &taskId, const Schedule &schedule)
{
    if (!_byId.contains(taskId))
        _order.append(taskId);
    _byId.insert(taskId, schedule);
}

// The pointer leads into the map's own storage; do not keep it across a later insert.
const Schedule *ScheduleMap::find(const QString &taskId) const
{
    const auto found = _byId.constFind(taskId);
    return found == _byId.cend() ? nullptr : &found.value();
}

// The key prefixes here and in forTask keep a group and a task with the same id from ending up
// with the same row key.
Row Row::section(const QString &groupKey, const QString &label, int count)
{
    Row row;
    row.isSection = true;
    row.key = QStringLiteral("section-") + groupKey;
    row.label = label;
    row.groupKey = groupKey;
    row.count = count;
    row.height = kSectionRowHeight;
    return row;
}

Row Row::forTask(const QString &taskId, const PlantrailMap &task)
{
    Row row;
    row.key = QStringLiteral("task-") + taskId;
    row.task = task;
    row.height = kTaskRowHeight;
    return row;
}

std::optional<QDateTime> parseDate(const Json &value)
{
    return plantrail_readers::parseDate(textOf(value));
}

std::optional<QDate> parseDay(const Json &value)
{
    const auto parsed = parseDate(value);
    if (!parsed)
        return std::nullopt;
    // Takes the date as parsed and drops the time of day, with no time zone conversion at this
    // point.
    return parsed->date();
}

// A single date makes a one-day schedule. A start after the due date is kept as it is, so code
// that needs a length has to cope with reversed schedules, as barGeometry does.
std::optional<Schedule> scheduleOf(const PlantrailMap &task)
{
    const auto start = parseDay(task.value("start_date", "startDate"));
    const auto due = parseDay(task.value("due_date", "dueDate"));
    if (!start && !due)
        return std::nullopt;
    if (!start)
        return Schedule{*due, *due};
    if (!due)
        return Schedule{*start, *start};
    return Schedule{*start, *due};
}

// Without a usable id the task goes to the unassigned group in buildRows, even if the user map
// holds a name.
std::optional<QString> assigneeId(const PlantrailMap &task)
{
    const Json &user = task.value("assigned_to_user", "assignedToUser");
    if (!user.is_object())
        return std::nullopt;
    const auto id = user.find("id");
    const QString text = id == user.end() ? QString() : textOf(*id).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString assigneeLabel(const PlantrailMap &task)
{
    const Json &user = task.value("assigned_to_user", "assignedToUser");
    if (!user.is_object())
        return QStringLiteral("—");
    return userMapLabel(user);
}

// Tags take precedence over the priority, and a task joins one group even with several tags. Tags
// "ui" and "Backend" give the key "tag:backend" and the label "Tag: Backend".
std::optional<Group> tagOrPriorityGroup(const PlantrailMap &task)
{
    // The first key that is not null decides: an empty "tags" list leads on to the priority and
    // not to "tag_list".
    const Json &tags = firstPresent(task, {"tags", "tag_list", "tagList"});
    if (tags.is_array()) {
        QStringList names;
        for (const Json &item : tags) {
            QString name;
            if (item.is_object()) {
                const auto found = item.find("name");
                name = found == item.end() ? QString() : textOf(*found);
            } else {
                name = textOf(item);
            }
            name = name.trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
        // Compares without case and is stable, so of "UI" and "ui" the one listed first supplies
        // the label.
        std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return a.toLower() < b.toLower();
        });
        if (!names.isEmpty())
            return Group{QStringLiteral("tag:") + names.first().toLower(),
                         QStringLiteral("Tag: ") + names.first()};
    }
    const QString priority = textOf(task.value("priority", "prio")).trimmed();
    if (priority.isEmpty())
        return std::nullopt;
    const QString p = priority.toLower();
    // Known priorities get fixed labels. Other text keeps its spelling apart from a capital first
    // letter, so "blocker" becomes "Blocker".
    QString label;
    if (p == u"low")
        label = QStringLiteral("Low");
    else if (p == u"medium")
        label = QStringLiteral("Medium");
    else if (p == u"high")
        label = QStringLiteral("High");
    else if (p == u"urgent")
        label = QStringLiteral("Urgent");
    else
        label = priority.left(1).toUpper() + priority.mid(1);
    // The key uses the lower-cased text, which puts "High" and "high" in one group.
    return Group{QStringLiteral("prio:") + p, QStringLiteral("Prio: ") + label};
}

// Works in three steps: filter the tasks and collect them by group key, settle the order of the
// groups, then emit a section row followed by its task rows. The group's order and the tasks'
// order are independent of each other.
QList<Row> buildRows(bool hideDone, const PlantrailMaps &columns, GroupBy groupBy,
                     bool onlyScheduled, const PlantrailMaps &tasks,
                     const QHash<QString, bool> &groupExpanded)
{
    const QString unassigned = QString::fromLatin1(kUnassignedColumn);
    QHash<QString, bool> doneColumns{{unassigned, false}};
    QHash<QString, QString> columnNames;
    QStringList columnOrder;
    for (const PlantrailMap &column : columns) {
        const QString id = column.trimmedId();
        if (id.isEmpty())
            continue;
        const Json &done = column.value("is_done", "isDone");
        doneColumns.insert(id, done.is_boolean() && done.get<bool>());
        // For a repeated column id the first name and position stay, while the done flag set above
        // is that of the last one.
        if (!columnNames.contains(id)) {
            columnNames.insert(id, column.text("name").trimmed());
            columnOrder.append(id);
        }
    }

    QHash<QString, QString> labels;
    QHash<QString, PlantrailMaps> groups;
    for (const PlantrailMap &task : tasks) {
        QString columnKey = textOf(task.value("column_id", "columnId")).trimmed();
        if (columnKey.isEmpty())
            columnKey = unassigned;
        if (hideDone && doneColumns.value(columnKey, false))
            continue;
        // One readable date is enough, which matches the condition under which scheduleOf returns
        // a schedule.
        if (onlyScheduled && !parseDate(task.value("start_date", "startDate")) &&
            !parseDate(task.value("due_date", "dueDate")))
            continue;
        Group group;
        switch (groupBy) {
        case GroupBy::status: {
            group.key = columnKey;
            const QString name = columnNames.value(columnKey);
            group.label = columnKey == unassigned ? QStringLiteral("Unassigned")
                          : name.isEmpty()        ? columnKey
                                                  : name;
            break;
        }
        case GroupBy::assignee: {
            const auto id = assigneeId(task);
            group.key = QStringLiteral("assignee:") + id.value_or(QStringLiteral("unassigned"));
            const QString label = assigneeLabel(task);
            group.label = label == u"—" ? QStringLiteral("Unassigned") : label;
            break;
        }
        case GroupBy::tagPriority:
            if (const auto found = tagOrPriorityGroup(task))
                group = Group{QStringLiteral("tagprio:") + found->key, found->label};
            else
                group = Group{QStringLiteral("tagprio:none"), QStringLiteral("—")};
            break;
        }
        // The first task of a group names it; a later task with another spelling joins without
        // changing the label.
        if (!labels.contains(group.key))
            labels.insert(group.key, group.label);
        groups[group.key].append(task);
    }

    QStringList order;
    switch (groupBy) {
    case GroupBy::status:
        order.append(unassigned);
        order.append(columnOrder);
        break;
    case GroupBy::assignee:
    case GroupBy::tagPriority: {
        // The group for tasks without a value is pinned outside the sort: first when grouping by
        // assignee, last for tags and priorities.
        const QString pinned = groupBy == GroupBy::assignee ? QStringLiteral("assignee:unassigned")
                                                            : QStringLiteral("tagprio:none");
        QList<Group> others;
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            if (it.key() != pinned)
                others.append(Group{it.key(), it.value()});
        }
        std::sort(others.begin(), others.end(), lowerLabelBefore);
        if (groupBy == GroupBy::assignee)
            order.append(pinned);
        for (const Group &group : others)
            order.append(group.key);
        if (groupBy == GroupBy::tagPriority)
            order.append(pinned);
        break;
    }
    }

    QList<Row> rows;
    QSet<QString> emitted;
    for (const QString &key : order) {
        auto found = groups.find(key);
        // Groups without tasks get no section. The set guards against a key that occurs twice in
        // the order, such as a column whose id equals the unassigned key.
        if (found == groups.end() || found->isEmpty() || emitted.contains(key))
            continue;
        emitted.insert(key);
        PlantrailMaps &members = *found;
        // Equal sort orders fall back to the name, compared with case, so "Zeta" comes before
        // "alpha". Tasks equal in both keep their incoming order.
        std::stable_sort(members.begin(), members.end(),
                         [](const PlantrailMap &a, const PlantrailMap &b) {
                             const double left = sortOrderOf(a);
                             const double right = sortOrderOf(b);
                             if (left != right)
                                 return left < right;
                             return a.text("name") < b.text("name");
                         });
        const QString label = labels.value(key);
        // The count covers the tasks left after the filters, and it is the same whether the group
        // is open or collapsed.
        rows.append(Row::section(key, label.isEmpty() ? key : label, int(members.size())));
        // A group without an entry counts as expanded, so new groups start open.
        if (!groupExpanded.value(key, true))
            continue;
        for (const PlantrailMap &task : members) {
            const QString id = task.trimmedId();
            if (!id.isEmpty())
                rows.append(Row::forTask(id, task));
        }
    }
    return rows;
}

// Spans the schedules, and the baseline if shown, and stretches to include today. Without
// schedules, 10 June gives 3 June to 1 July.
Range computeVisibleRange(const QDate &today, const ScheduleMap &baseline, bool showBaseline,
                          const ScheduleMap &schedules)
{
    QDate first;
    QDate last;
    const auto take = [&first, &last](const ScheduleMap &map) {
        for (const QString &id : map.ids()) {
            const Schedule *schedule = map.find(id);
            if (!first.isValid() || schedule->start < first)
                first = schedule->start;
            if (!last.isValid() || schedule->end > last)
                last = schedule->end;
        }
    };
    take(schedules);
    if (showBaseline)
        take(baseline);
    // Still invalid means that no schedule was taken, so a window around today stands in.
    if (!first.isValid()) {
        first = today.addDays(-7);
        last = today.addDays(21);
    }
    first = std::min(first, today);
    last = std::max(last, today);
    // A wider span is replaced, not trimmed, by 60 days before and 120 days after today. Bars
    // outside that window then lie outside the range.
    if (first.daysTo(last) <= 365)
        return {first, last};
    return {today.addDays(-60), today.addDays(120)};
}

double dayWidthForZoom(Zoom zoom, std::optional<double> fitDayWidth)
{
    switch (zoom) {
    case Zoom::week:
        return 26;
    case Zoom::month:
        return 14;
    case Zoom::quarter:
        return 8;
    case Zoom::fit:
        break;
    }
    // Only the fitted width needs limiting; the other zooms return fixed values. Until a width has
    // been fitted, 14 applies, the same as for month.
    return safeClamp(fitDayWidth.value_or(14), kMinDayWidth, kMaxDayWidth);
}

int spanDays(const QDate &first, const QDate &last)
{
    // Both ends count, so 1 to 3 June is 3 days. A reversed pair gives 1, and the upper limit
    // keeps the result within int.
    return int(safeClamp(first.daysTo(last) + 1, qint64(1), qint64(kMaxSpanDays)));
}

// Finds how many days must be added so that the columns fill the viewport plus its slack, with one
// day to spare. If the span is already wide enough, the need is negative and becomes 0.
Padding extraDays(int span, double dayWidth, std::optional<double> viewportWidth)
{
    if (!viewportWidth || dayWidth <= 0)
        return {};
    const double needed = std::ceil((*viewportWidth + kViewportSlack) / dayWidth) + 1 - span;
    const int extra = int(safeClamp(needed, 0.0, double(kMaxSpanDays)));
    // An odd number puts the extra day in the second half: 5 splits into 2 and 3.
    return {extra / 2, extra - extra / 2};
}

double fitDayWidth(double viewportWidth, int span)
{
    // Takes off the same slack that extraDays adds. The lower limit of 1 on the span prevents a
    // division by zero.
    return safeClamp((viewportWidth - kViewportSlack) / std::max(span, 1), kMinDayWidth,
                     kMaxDayWidth);
}

// Gives the earlier of today and the earliest start; without schedules that is today.
QDate fitTarget(const QDate &today, const ScheduleMap &schedules)
{
    QDate earliest;
    for (const QString &id : schedules.ids()) {
        const QDate start = schedules.find(id)->start;
        if (!earliest.isValid() || start < earliest)
            earliest = start;
    }
    if (!earliest.isValid() || today < earliest)
        return today;
    return earliest;
}

// Zooms around the pointer: the day beneath it stays there. At width 10, offset 100 and pointer 50
// that is day 15; a delta of -100 makes the width 11, if the limits allow it, and the offset 15 *
// 11 - 50 = 115. The new offset is not limited here and can be negative near the start.
std::optional<WheelZoom> wheelZoom(double oldWidth, double delta, double offset, double anchorX,
                                   double viewportWidth)
{
    const double anchor = safeClamp(anchorX, 0.0, viewportWidth);
    const double dayAtPointer = oldWidth > 0 ? (offset + anchor) / oldWidth : 0;
    // One event changes the width by a fifth down or a quarter up at the most, so a large delta
    // cannot make the chart jump.
    const double factor = std::clamp(1 - delta * 0.001, 0.8, 1.25);
    const double newWidth = std::clamp(oldWidth * factor, kMinDayWidth, kMaxDayWidth);
    // At a width limit further zooming changes nothing, and the empty result tells the caller so.
    if (std::abs(newWidth - oldWidth) < 0.01)
        return std::nullopt;
    return WheelZoom{newWidth, dayAtPointer * newWidth - anchor};
}

// The stronger axis wins with its sign kept, so a plain vertical wheel scrolls sideways too. On a
// tie the horizontal value is taken.
double sidewaysDelta(double horizontal, double vertical)
{
    return std::abs(horizontal) >= std::abs(vertical) ? horizontal : vertical;
}

double jumpToTodayOffset(const QDate &rangeStart, const QDate &today, double dayWidth,
                         double viewportWidth, double maxOffset)
{
    // Puts today 35 % into the viewport, leaving more room for what follows. 30 days at 14 in a
    // viewport of 800 give 420 - 280 = 140.
    const double target = double(rangeStart.daysTo(today)) * dayWidth - 0.35 * viewportWidth;
    return safeClamp(target, 0.0, maxOffset);
}

int dragDays(double dx, double dayWidth)
{
    if (dayWidth <= 0)
        return 0;
    // Rounds to the nearest day, halves away from zero: at width 14, 7 is one day, -7 is minus one
    // and 6 is none.
    return int(std::round(dx / dayWidth));
}

// The days are added to the origin, so pass the whole distance since the drag began, not the step
// since the last move.
Schedule draggedSchedule(const Schedule &origin, DragMode mode, int days)
{
    switch (mode) {
    case DragMode::move:
        return {origin.start.addDays(days), origin.end.addDays(days)};
    case DragMode::resizeStart:
        // The moving edge stops at the fixed one, which leaves at least one day: 3 to 5 June with
        // the start moved by 4 gives 5 to 5 June.
        return {std::min(origin.start.addDays(days), origin.end), origin.end};
    case DragMode::resizeEnd:
        return {origin.start, std::max(origin.end.addDays(days), origin.start)};
    }
    return origin;
}

BarGeometry barGeometry(const QDate &rangeStart, double dayWidth, const Schedule &schedule)
{
    // A reversed schedule still gets a bar one day wide. In a range from 1 June at width 14, 3 to
    // 5 June starts at 28 and is 42 wide; a start before the range gives a negative position.
    const qint64 days = safeClamp(schedule.start.daysTo(schedule.end) + 1, qint64(1),
                                  qint64(100000));
    return {double(rangeStart.daysTo(schedule.start)) * dayWidth, double(days) * dayWidth};
}

std::optional<double> taskProgressFraction(const PlantrailMap &task)
{
    const qint64 total = plantrail_readers::asInt(
        firstPresent(task, {"subtasks_total", "subtasksTotal", "subtasks_count"}));
    // No subtasks means no progress to show, which differs from 0, and it also avoids dividing by
    // zero.
    if (total < 1)
        return std::nullopt;
    const qint64 done = plantrail_readers::asInt(
        firstPresent(task, {"subtasks_done", "subtasksDone", "subtasks_done_count"}));
    // More done than total is held at 1, so 7 of 5 shows as complete.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

// Positive deltas mean later than the baseline, negative ones earlier. Without both schedules the
// default result is returned.
Deviation deviationOf(const Schedule *baseline, const Schedule *current)
{
    if (!baseline || !current)
        return {};
    return {true, baseline->start.daysTo(current->start), baseline->end.daysTo(current->end)};
}

// The order of the tests sets the priority: a late end outranks everything, then a late start, and
// only then do early dates count. A start 2 days late with an end 1 day early is therefore orange,
// not green.
Tone deviationTone(const Deviation &deviation)
{
    if (!deviation.shown)
        return Tone::primary;
    if (deviation.endDelta > 0)
        return Tone::error;
    if (deviation.startDelta > 0)
        return Tone::orange;
    if (deviation.endDelta < 0)
        return Tone::green;
    if (deviation.startDelta < 0)
        return Tone::tertiary;
    return Tone::primary;
}

bool strongDeviationBorder(const Deviation &deviation)
{
    return deviation.shown && (deviation.startDelta != 0 || deviation.endDelta != 0);
}

QString deltaText(qint64 days)
{
    if (days == 0)
        return QStringLiteral("±0d");
    return (days > 0 ? QStringLiteral("+") : QString()) + QString::number(days) + u'd';
}

// Both schedules exist here, so the deviation is computed in full and the deltas can be printed
// without a check.
QString baselineTooltip(const Schedule &baseline, const Schedule &current)
{
    const Deviation deviation = deviationOf(&baseline, &current);
    return QStringLiteral("Baseline ") + formatDayLabel(baseline.start) + u'–' +
           formatDayLabel(baseline.end) + QStringLiteral("\nCurrent ") +
           formatDayLabel(current.start) + u'–' + formatDayLabel(current.end) +
           QStringLiteral("\nΔStart ") + deltaText(deviation.startDelta) +
           QStringLiteral(" · ΔDue ") + deltaText(deviation.endDelta);
}

QString formatDayLabel(const QDate &date)
{
    return QStringLiteral("%1.%2")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'));
}

QString formatMonthLabel(const QDate &date)
{
    static const char *const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid date has month 0; the clamp keeps the index within the table and yields the first
    // name.
    return QString::fromLatin1(names[std::clamp(date.month() - 1, 0, 11)]);
}

QString formatTooltipDay(const QDate &date)
{
    return formatDayLabel(date) + u'.' + QString::number(date.year());
}

// The narrower the days, the fewer get a label: at width 26 each day has one, at 8 every fifth.
int labelStep(double dayWidth)
{
    if (dayWidth >= 20)
        return 1;
    if (dayWidth >= 14)
        return 2;
    if (dayWidth >= 10)
        return 3;
    if (dayWidth >= 7)
        return 5;
    return 7;
}

// First decides whether the day has a label at all, then in which form. Week zoom counts by index
// from the first column, while the others go by the calendar.
QString headerLabel(const QDate &date, int index, Zoom zoom, double dayWidth)
{
    const bool compact = dayWidth < 10;
    bool labelled = false;
    switch (zoom) {
    case Zoom::week:
        labelled = index % labelStep(dayWidth) == 0;
        break;
    case Zoom::month:
    case Zoom::fit:
        // Narrow days leave no room for the Mondays, so just the first of the month remains.
        labelled = date.day() == 1 || (!compact && date.dayOfWeek() == Qt::Monday);
        break;
    case Zoom::quarter:
        labelled = date.day() == 1;
        break;
    }
    if (!labelled)
        return {};
    if (zoom == Zoom::quarter)
        return formatMonthLabel(date);
    // Month and fit arrive here with the first of a month and show its name. Week zoom can arrive
    // with other days, which show the bare day number.
    if (compact)
        return date.day() == 1 ? formatMonthLabel(date) : QString::number(date.day());
    return formatDayLabel(date);
}

QString depId(const PlantrailMap &dependency)
{
    return textOf(dependency.value("id")).trimmed();
}

QString depSuccessorTaskId(const PlantrailMap &dependency)
{
    return textOf(firstPresent(dependency, {"task_id", "taskId", "id_p_plantrail_tasks"})).trimmed();
}

QString depPredecessorTaskId(const PlantrailMap &dependency)
{
    return textOf(dependency.value("depends_on_task_id", "dependsOnTaskId")).trimmed();
}

QString depType(const PlantrailMap &dependency)
{
    const Json &value = dependency.value("dependency_type", "dependencyType");
    // An absent type means "fs". Blank text stays an empty code, which arrowFor draws like "fs".
    return value.is_null() ? QStringLiteral("fs") : textOf(value).trimmed().toLower();
}

qint64 depLagDays(const PlantrailMap &dependency)
{
    return plantrail_readers::asInt(dependency.value("lag_days", "lagDays"));
}

} // namespace palvero::plantrail_gantt
