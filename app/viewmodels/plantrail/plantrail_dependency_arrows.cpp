/*
 * Works out where a dependency between two task bars is drawn, from the chart's built rows and
 * schedules. An arrow starts with two anchors, one on each bar; if either is missing, there is no
 * arrow. The dependency type picks the bar edges, and the anchors then fix the vertical segment,
 * the head's direction and the label's place.
 */
#include "viewmodels/plantrail/plantrail_dependency_arrows.h"

#include "mervane_shared/models/json_readers.h"

namespace palvero::plantrail_gantt {

// Reads just these two keys, while depSuccessorTaskId accepts a third one.
QString arrowSuccessorTaskId(const PlantrailMap &dependency)
{
    const Json &value = dependency.value("task_id", "taskId");
    return value.is_null() ? QString() : mervane_shared::textForm(value).trimmed();
}

QString lagText(qint64 lag)
{
    if (lag == 0)
        return {};
    // A negative number brings its own sign, so only the plus has to be added.
    return lag > 0 ? QStringLiteral("+%1").arg(lag) : QString::number(lag);
}

QString dependencyLabel(const QString &type, qint64 lag)
{
    return type.toUpper() + lagText(lag);
}

std::optional<QPointF> arrowAnchor(const PlantrailGanttState::Build &build, const ArrowFrame &frame,
                                   const QString &taskId, bool useStart)
{
    const auto index = build.rowIndexByTaskId.constFind(taskId);
    if (index == build.rowIndexByTaskId.cend() || *index < 0 || *index >= build.rows.size() ||
        *index >= build.rowTops.size())
        return std::nullopt;
    const Row &row = build.rows.at(*index);
    const Schedule *schedule = build.schedules.find(taskId);
    if (row.isSection || !schedule)
        return std::nullopt;
    const double y = build.rowTops.at(*index) + row.height / 2 - frame.scrollY;
    if (y < -kArrowCullMargin || y > frame.height + kArrowCullMargin)
        return std::nullopt;
    // The end day is included, so its right edge lies one day further. With a range from 1 May, 10
    // per day and a task from 3 to 5 May, the start edge is at 20 and the end edge at (4 + 1) * 10
    // = 50.
    const qint64 days = useStart ? build.rangeStart.daysTo(schedule->start)
                                 : build.rangeStart.daysTo(schedule->end) + 1;
    const double x = safeClamp(double(days) * build.dayWidth, 0.0, build.timelineWidth);
    return QPointF(x, y);
}

QList<QPointF> Arrow::elbow() const
{
    return {from, QPointF(mid, from.y()), QPointF(mid, to.y()), to};
}

QList<QPointF> Arrow::head() const
{
    // The base lies behind the tip, against the direction of travel, so a head pointing left has
    // its base to the right.
    const double back = to.x() - direction * headSize;
    return {to, QPointF(back, to.y() - 0.6 * headSize), QPointF(back, to.y() + 0.6 * headSize)};
}

std::optional<Arrow> arrowFor(const PlantrailGanttState::Build &build, const ArrowFrame &frame,
                              const QString &successorId, const QString &predecessorId,
                              const QString &type, qint64 lag, bool critical)
{
    // The first letter of the type names the predecessor's edge and the second the successor's.
    // Unknown codes set neither flag and so run from end to start.
    const bool fromStart = type == u"ss" || type == u"sf";
    const bool toEnd = type == u"ff" || type == u"sf";
    const auto from = arrowAnchor(build, frame, predecessorId, fromStart);
    if (!from)
        return std::nullopt;
    const auto to = arrowAnchor(build, frame, successorId, !toEnd);
    if (!to)
        return std::nullopt;
    Arrow arrow;
    arrow.type = type;
    arrow.lag = lag;
    arrow.critical = critical;
    arrow.from = *from;
    arrow.to = *to;
    // From 50 to 80 the vertical segment sits at 65 and the head points right. From 100 back to 60
    // it sits at 122, so the last segment runs left and the head turns with it.
    arrow.mid = from->x() <= to->x() ? (from->x() + to->x()) / 2 : from->x() + kArrowBackStep;
    arrow.direction = arrow.mid <= to->x() ? 1 : -1;
    arrow.headSize = critical ? 7 : 6;
    arrow.stroke = critical ? 2.2 : 1.6;
    return arrow;
}

QPointF arrowLabelPosition(const Arrow &arrow, const QSizeF &labelSize, double timelineWidth,
                           double height)
{
    const double x = safeClamp(arrow.mid + kArrowLabelGap, 0.0, timelineWidth - labelSize.width());
    const double y = safeClamp(arrow.from.y() + (arrow.to.y() - arrow.from.y()) / 2 -
                                   labelSize.height() / 2,
                               0.0, height - labelSize.height());
    return QPointF(x, y);
}

} // namespace palvero::plantrail_gantt
