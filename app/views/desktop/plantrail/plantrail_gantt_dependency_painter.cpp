/*
 * Paints the dependency arrows as a see-through layer over the timeline viewport. A repaint turns
 * the view model's dependency list into cached records, asks arrowFor for the geometry of each and
 * draws line, head and label where they meet the visible width. Horizontal positions are in
 * timeline coordinates and shifted by the painter, while vertical scrolling is passed into the
 * geometry. The owner calls sync after a state change; scrolling and resizing are followed through
 * signals and an event filter.
 */
#include "views/desktop/plantrail/plantrail_gantt_dependency_painter.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/plantrail/plantrail_dependency_arrows.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace palvero {

using namespace plantrail_gantt;
using plantrail_gantt_ui::withOpacity;

namespace dependency_painter_parts {

// Scales relative to the base, so 10 pt becomes 8.5 pt and labels follow the size of the widget
// font.
QFont arrowLabelFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

} // namespace dependency_painter_parts

using namespace dependency_painter_parts;

PlantrailGanttDependencyPainter::PlantrailGanttDependencyPainter(PlantrailGanttState &state,
                                                                 QAbstractScrollArea &timeline)
    : QWidget(timeline.viewport()), _state(state), _timeline(timeline)
{
    setObjectName(QStringLiteral("plantrailGanttDependencyArrows"));
    // Clicks and hovering pass through to the viewport underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this Qt could fill the background and cover the rows below.
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(arrowLabelFont(font()));
    setGeometry(timeline.viewport()->rect());
    // A child widget does not follow its parent's size, so the filter watches for viewport
    // resizes.
    timeline.viewport()->installEventFilter(this);
    // The arrows are computed from the scroll values at paint time, so a moved bar needs a
    // repaint. The overload without arguments is picked and the signal's value dropped.
    connect(timeline.verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
    connect(timeline.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
    raise();
}

// The comparison is exact and lower case. A code other than the three tested, including an empty
// one, gets the muted colour.
QColor PlantrailGanttDependencyPainter::colorForType(const ThemeColors &theme, const QString &type)
{
    if (type == u"ss")
        return withOpacity(theme.secondary, 0.75);
    if (type == u"ff")
        return withOpacity(plantrail_gantt_ui::tertiaryOf(theme), 0.75);
    if (type == u"sf")
        return withOpacity(theme.primary, 0.55);
    return withOpacity(plantrail_gantt_ui::mutedOf(theme), 0.55);
}

QColor PlantrailGanttDependencyPainter::criticalColor(const ThemeColors &theme)
{
    return withOpacity(theme.error, 0.85);
}

// Raises the layer again because widgets added to the viewport later would otherwise lie above it,
// and repaints even when the visibility did not change.
void PlantrailGanttDependencyPainter::sync()
{
    setVisible(_state.showDependencies());
    raise();
    update();
}

bool PlantrailGanttDependencyPainter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _timeline.viewport() && event->type() == QEvent::Resize)
        setGeometry(_timeline.viewport()->rect());
    // Passes the event on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Returns the parsed dependencies and reparses when the list has another buffer or size. Before
// the first load both lists are empty and the empty cache is already right.
const QList<PlantrailGanttDependencyPainter::Record> &PlantrailGanttDependencyPainter::records()
{
    // The view model replaces its list on every change, never edits it in place.
    const PlantrailMaps &dependencies = _state.viewModel().taskDependencies();
    if (dependencies.constData() == _recordsOf.constData() &&
        dependencies.size() == _recordsOf.size())
        return _records;
    // Sharing the buffer keeps it allocated, so a new list cannot turn up at the same address and
    // pass for the old one.
    _recordsOf = dependencies;
    _records.clear();
    _records.reserve(dependencies.size());
    for (const PlantrailMap &dependency : dependencies) {
        Record record;
        record.successor = arrowSuccessorTaskId(dependency);
        record.predecessor = depPredecessorTaskId(dependency);
        // An arrow needs both ends. A missing id, by contrast, is accepted and merely rules out
        // the critical look.
        if (record.successor.isEmpty() || record.predecessor.isEmpty())
            continue;
        record.id = depId(dependency);
        record.type = depType(dependency);
        record.lag = depLagDays(dependency);
        record.label = dependencyLabel(record.type, record.lag);
        _records.append(std::move(record));
    }
    return _records;
}

// Measures a label once and caps the result at the maximum. The cache is keyed by text alone, so
// it relies on the font staying as the constructor set it.
double PlantrailGanttDependencyPainter::labelWidth(const QString &label)
{
    const auto known = _labelWidths.constFind(label);
    if (known != _labelWidths.cend())
        return *known;
    const double width =
        std::min(kArrowLabelMaxWidth, QFontMetricsF(font()).horizontalAdvance(label));
    _labelWidths.insert(label, width);
    return width;
}

void PlantrailGanttDependencyPainter::paintEvent(QPaintEvent *)
{
    // Reset before the early return, so an empty chart reports zero arrows.
    _painted = 0;
    const auto &build = _state.build();
    const QList<Record> &all = records();
    if (all.isEmpty() || build.rows.isEmpty())
        return;
    const ArrowFrame frame{double(_timeline.verticalScrollBar()->value()), double(height())};
    const double offset = _timeline.horizontalScrollBar()->value();
    const double left = offset;
    const double right = offset + width();
    const ThemeColors theme = themeColorsOf(this);
    const QColor labelColor = withOpacity(plantrail_gantt_ui::mutedOf(theme), 0.75);
    const QFontMetricsF metrics(font());
    const double labelHeight = metrics.height();
    const bool showCritical = _state.showCriticalPath();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Shifts x alone; the y values must already be relative to the viewport, which is why the
    // frame carries the vertical scroll value.
    painter.translate(-offset, 0);
    for (const Record &record : all) {
        const bool critical = showCritical && !record.id.isEmpty() &&
                              build.criticalDependencyIds.contains(record.id);
        const auto arrow = arrowFor(build, frame, record.successor, record.predecessor,
                                    record.type, record.lag, critical);
        // No geometry for this pair of tasks, so nothing to draw.
        if (!arrow)
            continue;
        // Horizontal extent of the elbow, widened by the head. With ends at 100 and 180, mid 140
        // and head size 6 it spans 94 to 186.
        const double lineLeft = std::min({arrow->from.x(), arrow->to.x(), arrow->mid}) - arrow->headSize;
        const double lineRight = std::max({arrow->from.x(), arrow->to.x(), arrow->mid}) + arrow->headSize;
        const QSizeF labelSize(labelWidth(record.label), labelHeight);
        const QPointF labelAt =
            arrowLabelPosition(*arrow, labelSize, build.timelineWidth, frame.height);
        // Line and label are tested apart, as one can be in view without the other: at offset 200
        // a line ending at 186 is out, but a label from 190 to 220 still gets the arrow painted.
        const bool lineShown = lineRight >= left && lineLeft <= right;
        const bool labelShown = labelAt.x() + labelSize.width() >= left && labelAt.x() <= right;
        if (!lineShown && !labelShown)
            continue;
        ++_painted;
        const QColor color = critical ? criticalColor(theme) : colorForType(theme, record.type);
        QPen pen(color, arrow->stroke);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QList<QPointF> elbow = arrow->elbow();
        painter.drawPolyline(elbow.constData(), int(elbow.size()));
        // The head is filled without an outline, so the pen width does not enlarge it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const QList<QPointF> head = arrow->head();
        painter.drawPolygon(head.constData(), int(head.size()));
        painter.setPen(labelColor);
        // Measures the full text again because the cached width is capped and cannot tell whether
        // the label is too long.
        const QString text = metrics.horizontalAdvance(record.label) > kArrowLabelMaxWidth
                                 ? metrics.elidedText(record.label, Qt::ElideRight, kArrowLabelMaxWidth)
                                 : record.label;
        painter.drawText(QRectF(labelAt, labelSize), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
    }
}

} // namespace palvero
