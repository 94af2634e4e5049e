/*
 * Paints the chart's header: a fixed strip with the column titles on the left and a scrollable day
 * axis beside it. The axis has no child content; its hidden horizontal scroll bar holds the offset
 * that painting and tooltips both use to map between pixels and days. Day count, day width and
 * start date come from the state's current build, so sync must run after the build changes. Wheel
 * events go to an optional handler first.
 */
#include "views/desktop/plantrail/plantrail_gantt_header.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace palvero {

using namespace plantrail_gantt;
using plantrail_gantt_ui::withOpacity;

namespace gantt_header_parts {

QFont smallBold(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

} // namespace gantt_header_parts

using namespace gantt_header_parts;

PlantrailGanttLeftHeader::PlantrailGanttLeftHeader(EngineContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setObjectName(QStringLiteral("plantrailGanttLeftHeader"));
    setFixedSize(kWidth, kHeight);
}

// Draws the four titles in cells of weighted width, then a line along the bottom edge.
void PlantrailGanttLeftHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeColors theme = themeColorsOf(this);
    painter.setFont(smallBold(font()));
    painter.setPen(theme.onSurface);
    const char *keys[] = {"plantrail.screen.gantt.task", "plantrail.screen.gantt.assignee",
                          "plantrail.screen.gantt.start", "plantrail.screen.gantt.due"};
    // Weights in the order of the keys above. They add up to the 24 used as divisor below, so a
    // changed weight needs a changed divisor.
    const int flex[] = {10, 6, 4, 4};
    // Takes off 8 pixels at either side. If the width were 400, a unit would be 16 and the cells
    // 160, 96, 64 and 64 wide, running from 8 to 392.
    const double unit = (kWidth - 16) / 24.0;
    double x = 8;
    for (int i = 0; i < 4; ++i) {
        const QRectF cell(x, 0, flex[i] * unit, kHeight);
        // Keeps 4 pixels free at the right, so neighbouring titles do not touch.
        painter.drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         plantrail_ui::text(_context, keys[i]));
        x += cell.width();
    }
    painter.setPen(withOpacity(plantrail_gantt_ui::mutedOf(theme), 0.1));
    // Half a pixel up puts the line on the centre of the last pixel row.
    painter.drawLine(QPointF(0, kHeight - 0.5), QPointF(kWidth, kHeight - 0.5));
}

PlantrailGanttHeader::PlantrailGanttHeader(PlantrailGanttState &state, QWidget *parent)
    : QAbstractScrollArea(parent), _state(state),
      _tip(new plantrail_gantt_ui::DelayedTip(viewport(),
                                              [this](const QPoint &pos) { return tipAt(pos); }))
{
    setObjectName(QStringLiteral("plantrailGanttHeader"));
    setFrameShape(QFrame::NoFrame);
    // Hiding the bar leaves its range and value working, so the axis can still be scrolled through
    // it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(PlantrailGanttLeftHeader::kHeight);
    // Without tracking, move events would arrive just while a button is held, and tips need plain
    // hovering.
    viewport()->setMouseTracking(true);
}

void PlantrailGanttHeader::sync()
{
    // Comes before the repaint because a smaller range can pull the scroll value back, and
    // painting reads that value.
    updateRange();
    viewport()->update();
}

void PlantrailGanttHeader::updateRange()
{
    const auto &build = _state.build();
    QScrollBar *bar = horizontalScrollBar();
    // Rounds up so the last partial pixel stays reachable: width 1000.4 in a viewport of 300 gives
    // 701. A timeline narrower than the viewport gives 0, meaning no scrolling.
    bar->setRange(0, std::max(0, int(std::ceil(build.timelineWidth)) - viewport()->width()));
    bar->setPageStep(viewport()->width());
}

void PlantrailGanttHeader::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport width, so it is recomputed on resize.
    updateRange();
}

// Maps a viewport position to the day under it; an empty text means there is no day there.
QString PlantrailGanttHeader::tipAt(const QPoint &pos) const
{
    const auto &build = _state.build();
    if (build.dayCount <= 0 || build.dayWidth <= 0)
        return {};
    // With x 50, scroll value 130 and day width 40 this is 4.5, thus day 4 after the start. Floor
    // sends a slightly negative position to -1, which is rejected below; truncation would make it
    // day 0.
    const int day = int(std::floor((pos.x() + horizontalScrollBar()->value()) / build.dayWidth));
    if (day < 0 || day >= build.dayCount)
        return {};
    return formatTooltipDay(build.rangeStart.addDays(day));
}

void PlantrailGanttHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const auto &build = _state.build();
    if (build.dayCount <= 0)
        return;
    const ThemeColors theme = themeColorsOf(this);
    const double dw = build.dayWidth;
    const double offset = horizontalScrollBar()->value();
    const double height = viewport()->height();
    // Limits the loop to days in view: offset 130, day width 40 and viewport width 300 give days 3
    // to 10, capped at the last day of the range.
    const int firstDay = std::max(0, int(std::floor(offset / dw)));
    const int lastDay =
        std::min(build.dayCount - 1, int(std::floor((offset + viewport()->width()) / dw)));
    const QColor weekend = withOpacity(plantrail_gantt_ui::highestSurfaceOf(theme), 0.5);
    const QColor line = withOpacity(plantrail_gantt_ui::mutedOf(theme), 0.1);
    const QFont labelFont = smallBold(font());
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    painter.setPen(plantrail_gantt_ui::mutedOf(theme));
    for (int i = firstDay; i <= lastDay; ++i) {
        const QDate day = build.rangeStart.addDays(i);
        // The scroll area does not shift the painter, so the offset is subtracted here.
        const QRectF cell(i * dw - offset, 0, dw, height);
        // Qt counts Monday as 1, so this matches 6 and 7, Saturday and Sunday.
        if (day.dayOfWeek() >= Qt::Saturday)
            painter.fillRect(cell, weekend);
        // Drawn after the weekend tint so it stays visible, and before the label test so
        // unlabelled days keep their separator.
        painter.fillRect(QRectF(cell.right() - 1, 0, 1, height), line);
        const QString label = headerLabel(day, i, _state.zoom(), dw);
        if (label.isEmpty())
            continue;
        // One line, scaled down (never up) to the cell's width as a whole: a smaller font size
        // would be rounded and hinted into a wider, clipped line.
        const QSizeF natural(metrics.horizontalAdvance(label), metrics.height());
        // A label 50 wide in a 40 wide cell is scaled by 0.8; one 20 wide stays at 1.
        const double scale = std::min(1.0, dw / natural.width());
        painter.save();
        // With the origin at the cell's centre, scaling shrinks the label around its middle.
        painter.translate(cell.center());
        painter.scale(scale, scale);
        painter.drawText(QRectF(QPointF(-natural.width() / 2, -natural.height() / 2), natural),
                         Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, label);
        painter.restore();
    }
    painter.fillRect(QRectF(0, height - 1, viewport()->width(), 1), line);
}

// A handler that returns true has consumed the event; with none set, or on false, the scroll area
// handles it.
void PlantrailGanttHeader::wheelEvent(QWheelEvent *event)
{
    if (wheelHandler && wheelHandler(event, viewport())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PlantrailGanttHeader::mouseMoveEvent(QMouseEvent *event)
{
    _tip->moved(event->position().toPoint());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PlantrailGanttHeader::leaveEvent(QEvent *event)
{
    _tip->hide();
    QAbstractScrollArea::leaveEvent(event);
}

bool PlantrailGanttHeader::viewportEvent(QEvent *event)
{
    // Our own delay decides when a tip shows.
    if (event->type() == QEvent::ToolTip)
        return true;
    // Leaving the viewport is delivered here, so the tip is hidden here as well as in leaveEvent.
    if (event->type() == QEvent::Leave)
        _tip->hide();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace palvero
