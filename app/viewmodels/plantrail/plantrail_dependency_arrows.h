#pragma once

#include "viewmodels/plantrail/plantrail_gantt_state.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

/// Where the gantt chart draws a dependency: the elbow between the two bars, its arrowhead and
/// its label. x in timeline coordinates, y from the top of the visible rows.
namespace palvero::plantrail_gantt {

/// Rows whose middle lies further outside the visible area carry no arrow end.
inline constexpr double kArrowCullMargin = 40;
/// How far a line runs right of its start before it turns back to an earlier bar.
inline constexpr double kArrowBackStep = 22;
inline constexpr double kArrowLabelMaxWidth = 120;
inline constexpr double kArrowLabelGap = 6;

/// What the arrows are drawn against.
struct ArrowFrame {
    /// The vertical scroll offset of the rows.
    double scrollY = 0;
    /// The height of the visible rows.
    double height = 0;
};

/// The dependent task as the arrows read it: "task_id", else "taskId", trimmed.
QString arrowSuccessorTaskId(const PlantrailMap &dependency);
/// "", "-2", "+2".
QString lagText(qint64 lag);
/// The upper-cased type and the lag: "FS", "SS+2", "FF-1".
QString dependencyLabel(const QString &type, qint64 lag);

/// The left edge of the start day or the right edge of the end day of the task's bar, at its
/// row's middle; none without a task row or schedule, or far outside the visible rows.
std::optional<QPointF> arrowAnchor(const PlantrailGanttState::Build &build, const ArrowFrame &frame,
                                   const QString &taskId, bool useStart);

/// One dependency as drawn.
struct Arrow {
    /// Lower-cased, "fs" when absent; any other code is drawn like "fs".
    QString type;
    qint64 lag = 0;
    bool critical = false;
    QPointF from;
    QPointF to;
    /// The x of the vertical segment.
    double mid = 0;
    /// 1 when the head points right, -1 when left.
    double direction = 1;
    double headSize = 6;
    double stroke = 1.6;

    /// The three segments as four points.
    QList<QPointF> elbow() const;
    /// The tip and the two ends of the base.
    QList<QPointF> head() const;
};

/// The arrow of a dependency, none when either end is not drawn.
std::optional<Arrow> arrowFor(const PlantrailGanttState::Build &build, const ArrowFrame &frame,
                              const QString &successorId, const QString &predecessorId,
                              const QString &type, qint64 lag, bool critical);

/// The label's top left: beside the vertical segment, halfway down, kept inside the chart; where
/// the chart is narrower or lower than the label, that side starts at 0.
QPointF arrowLabelPosition(const Arrow &arrow, const QSizeF &labelSize, double timelineWidth,
                           double height);

} // namespace palvero::plantrail_gantt
