/*
 * Draws scheduled tasks as bars on a scrollable day grid and turns mouse gestures on those bars
 * into schedule edits or task openings. Layout comes from the build held by the shared state:
 * rows, their tops, the day width and the schedules. Painting and hit testing both place bars
 * through the same rectangle helper, so what is drawn is what can be grabbed. A press is
 * remembered first and becomes a drag only after enough sideways movement; the state then receives
 * begin, update, and either end or cancel. After the build changes, sync must run so that the
 * scroll ranges match the new layout.
 */
#include "views/desktop/plantrail/plantrail_gantt_timeline.h"

#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>

namespace palvero {

using namespace plantrail_gantt;
using plantrail_gantt_ui::withOpacity;

PlantrailGanttTimeline::PlantrailGanttTimeline(PlantrailGanttState &state, SessionLog &log,
                                               QWidget *parent)
    : QAbstractScrollArea(parent), _state(state), _log(log),
      _tip(new plantrail_gantt_ui::DelayedTip(viewport(),
                                              [this](const QPoint &pos) { return tipAt(pos); }))
{
    setObjectName(QStringLiteral("plantrailGanttTimeline"));
    setFrameShape(QFrame::NoFrame);
    // Keeping this bar permanently visible stops the viewport height from changing when the
    // timeline starts or ceases to fit sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt sends moves only while a button is held, and the hover cursor and tip
    // would never update.
    viewport()->setMouseTracking(true);
    _spinner.setInterval(kSpinnerStepMs);
    connect(&_spinner, &QTimer::timeout, this, [this] {
        // Twelve ticks make one turn: 330 + 30 wraps to 0.
        _spinnerAngle = (_spinnerAngle + 30) % 360;
        viewport()->update();
    });
}

// Brings scroll ranges, spinner and picture in line with the state. Ranges go first because
// setRange clamps the scroll positions that painting then reads. The spinner timer runs only while
// a schedule or move is pending, so an idle chart is not repainted on a timer.
void PlantrailGanttTimeline::sync()
{
    updateRange();
    const PlantrailViewModel &model = _state.viewModel();
    const bool pending =
        !model.pendingScheduleTaskIds().isEmpty() || !model.pendingMoveTaskIds().isEmpty();
    if (pending && !_spinner.isActive())
        _spinner.start();
    else if (!pending)
        _spinner.stop();
    viewport()->update();
}

// Scroll values are whole content pixels. Rounding the size up keeps a fractional last pixel
// reachable: a width of 1000.4 in a 400 pixel viewport gives a maximum of 601. Content smaller
// than the viewport gives 0, hence no scrolling.
void PlantrailGanttTimeline::updateRange()
{
    const auto &build = _state.build();
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, int(std::ceil(build.timelineWidth)) - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(int(std::max(1.0, build.dayWidth)));
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, std::max(0, int(std::ceil(build.totalHeight)) - viewport()->height()));
    v->setPageStep(viewport()->height());
    v->setSingleStep(int(kTaskRowHeight));
}

void PlantrailGanttTimeline::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    // A zero width, as before layout, is not passed on to the state.
    if (viewport()->width() > 0)
        _state.setViewportWidth(viewport()->width());
}

// Maps a viewport y to a row index, or -1 above or below the content. The binary search relies on
// row tops being in ascending order.
int PlantrailGanttTimeline::rowAt(double y) const
{
    const auto &build = _state.build();
    const double content = y + verticalScrollBar()->value();
    if (content < 0 || content >= build.totalHeight)
        return -1;
    // The search finds the first top strictly greater than the position, and the row before it
    // contains the point. With tops 0, 40 and 90, a position of 40 finds index 2 and so returns
    // row 1.
    const auto it = std::upper_bound(build.rowTops.cbegin(), build.rowTops.cend(), content);
    return int(it - build.rowTops.cbegin()) - 1;
}

// Gives the bar in viewport coordinates, with both scroll offsets already subtracted, inset 8
// pixels from the row's top and bottom. A task without a row or a schedule gives an empty
// rectangle, which callers must expect.
QRectF PlantrailGanttTimeline::barRect(const QString &taskId) const
{
    const auto &build = _state.build();
    const int row = build.rowIndexByTaskId.value(taskId, -1);
    const Schedule *schedule = build.schedules.find(taskId);
    if (row < 0 || !schedule)
        return {};
    const BarGeometry geometry = barGeometry(build.rangeStart, build.dayWidth, *schedule);
    const double top = build.rowTops.at(row) - verticalScrollBar()->value() + 8;
    return QRectF(geometry.left - horizontalScrollBar()->value(), top, geometry.width,
                  build.rows.at(row).height - 16);
}

// Finds the row first, then tests that task's bar, so section rows and the blank space around a
// bar yield nothing. Callers have to check the pending flag themselves.
std::optional<PlantrailGanttTimeline::Hit> PlantrailGanttTimeline::hitAt(const QPointF &pos) const
{
    const auto &build = _state.build();
    const int row = rowAt(pos.y());
    if (row < 0 || build.rows.at(row).isSection)
        return std::nullopt;
    const PlantrailMap &task = build.rows.at(row).task;
    const QString id = task.trimmedId();
    const QRectF bar = barRect(id);
    if (bar.isEmpty() || !bar.contains(pos))
        return std::nullopt;
    // A non-empty bar means barRect found a schedule for this id, so the lookup dereferenced here
    // has a result.
    Hit hit{id, task, *build.schedules.find(id), DragMode::move, _state.isPending(id)};
    // Where the handles overlap on a narrow bar, the end handle lies on top.
    if (pos.x() >= bar.right() - kHandleWidth)
        hit.mode = DragMode::resizeEnd;
    else if (pos.x() < bar.left() + kHandleWidth)
        hit.mode = DragMode::resizeStart;
    return hit;
}

QString PlantrailGanttTimeline::tipAt(const QPoint &pos) const
{
    const auto hit = hitAt(pos);
    if (!hit || !_state.showBaseline())
        return {};
    const Schedule *baseline = _state.build().baseline.find(hit->taskId);
    return baseline ? baselineTooltip(*baseline, hit->schedule) : QString();
}

void PlantrailGanttTimeline::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const auto &build = _state.build();
    if (build.dayCount <= 0 || build.rows.isEmpty())
        return;
    const double dw = build.dayWidth;
    const double offset = horizontalScrollBar()->value();
    // Limits the columns to the visible days. With an offset of 250, days 40 wide and a 400 pixel
    // viewport, days 6 to 16 are drawn, including the partly visible ones at both edges.
    const int firstDay = std::max(0, int(std::floor(offset / dw)));
    const int lastDay =
        std::min(build.dayCount - 1, int(std::floor((offset + viewport()->width()) / dw)));
    const ThemeColors theme = themeColorsOf(this);
    // Row tops ascend, so the loop can stop at the first row that starts below the viewport.
    for (int i = std::max(0, rowAt(0)); i < build.rows.size(); ++i) {
        if (build.rowTops.at(i) - verticalScrollBar()->value() > viewport()->height())
            break;
        paintBand(painter, theme, i, firstDay, lastDay);
    }
}

void PlantrailGanttTimeline::paintBand(QPainter &painter, const ThemeColors &theme, int index,
                                       int firstDay, int lastDay) const
{
    const auto &build = _state.build();
    const Row &row = build.rows.at(index);
    const QColor muted = plantrail_gantt_ui::mutedOf(theme);
    const double top = build.rowTops.at(index) - verticalScrollBar()->value();
    const double width = viewport()->width();
    const double dw = build.dayWidth;
    const double offset = horizontalScrollBar()->value();
    if (row.isSection) {
        painter.fillRect(QRectF(0, top + row.height - 1, width, 1), withOpacity(muted, 0.1));
        return;
    }
    // Smoothing is off for the grid so that one pixel lines stay sharp at fractional day widths;
    // it returns for the rounded shapes below.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const qint64 today = build.rangeStart.daysTo(_state.today());
    // A today outside the built range gets no marker; a date before the start gives a negative
    // count.
    if (today >= 0 && today < build.dayCount)
        painter.fillRect(QRectF(today * dw - offset, top, 2, row.height),
                         withOpacity(plantrail_gantt_ui::tertiaryOf(theme), 0.55));
    const QColor weekend = withOpacity(plantrail_gantt_ui::highestSurfaceOf(theme), 0.22);
    const QColor line = withOpacity(muted, 0.06);
    const int firstWeekday = build.rangeStart.addDays(firstDay).dayOfWeek();
    for (int d = firstDay; d <= lastDay; ++d) {
        const double x = d * dw - offset;
        // Qt numbers Monday 1 to Sunday 7, so subtracting one puts Saturday and Sunday at 5 and 6.
        // If the first visible day is a Thursday, two days later gives (3 + 2) % 7 = 5, which is
        // shaded, and four days later gives 0, a Monday.
        if ((firstWeekday - 1 + (d - firstDay)) % 7 >= 5)
            painter.fillRect(QRectF(x, top, dw, row.height), weekend);
        painter.fillRect(QRectF(x + dw - 1, top, 1, row.height), line);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QString id = row.task.trimmedId();
    if (_state.showBaseline()) {
        if (const Schedule *baseline = build.baseline.find(id)) {
            const BarGeometry geometry = barGeometry(build.rangeStart, dw, *baseline);
            const double h = safeClamp(row.height - 16, 8.0, 80.0);
            // The baseline strip is about a third of the bar's height and centred in the row. A
            // row 44 high gives h = 28 and g = 9.8, so the strip starts 17.1 below the row's top.
            // It is painted before the bar, which therefore covers it where they overlap.
            const double g = safeClamp(0.35 * h, 4.0, 12.0);
            const QRectF ghost(geometry.left - offset, top + (h - g) / 2 + 8, geometry.width, g);
            painter.setPen(QPen(withOpacity(muted, 0.22), 1));
            painter.setBrush(withOpacity(muted, 0.22));
            painter.drawRoundedRect(ghost.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
    }
    if (const Schedule *schedule = build.schedules.find(id))
        paintBar(painter, theme, index, id, *schedule);
}

void PlantrailGanttTimeline::paintBar(QPainter &painter, const ThemeColors &theme, int index,
                                      const QString &taskId, const Schedule &schedule) const
{
    const auto &build = _state.build();
    const Row &row = build.rows.at(index);
    const QRectF bar = barRect(taskId);
    if (bar.right() < 0 || bar.left() > viewport()->width())
        return;
    const bool pending = _state.isPending(taskId);
    const Deviation deviation =
        _state.showBaseline() ? deviationOf(build.baseline.find(taskId), &schedule) : Deviation{};
    const bool critical = _state.showCriticalPath() && build.criticalTaskIds.contains(taskId);
    const auto colors = plantrail_gantt_ui::barColors(theme, deviation, pending, critical);
    QPainterPath shape;
    shape.addRoundedRect(bar, 8, 8);
    const auto progress = _state.showProgress() ? taskProgressFraction(row.task) : std::nullopt;
    painter.setPen(Qt::NoPen);
    // With progress shown, a faint full bar lies under a solid part whose width is the finished
    // fraction. The clip keeps that part inside the rounded corners, and the save and restore pair
    // stops it from affecting later drawing.
    if (progress) {
        painter.fillPath(shape, withOpacity(colors.fill, 0.25));
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(bar.left(), bar.top(), *progress * bar.width(), bar.height()),
                         colors.fill);
        painter.restore();
    } else {
        painter.fillPath(shape, colors.fill);
    }
    for (bool start : {true, false}) {
        const QRectF handle(start ? bar.left() : bar.right() - kHandleWidth, bar.top(),
                            std::min(kHandleWidth, bar.width()), bar.height());
        QPainterPath box;
        box.addRect(handle);
        // Intersecting with the bar's shape rounds the handle's outer corners and trims an end
        // handle that would reach past the start of a narrow bar.
        painter.fillPath(shape.intersected(box), QColor(0, 0, 0, 20));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.border, 1));
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (pending)
        plantrail_gantt_ui::paintSpinner(painter, bar.center(), 14, 2, theme.onPrimary,
                                         _spinnerAngle);
}

void PlantrailGanttTimeline::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    _tip->hide();
    const auto hit = hitAt(event->position());
    // A bar whose change is still pending can be neither dragged nor clicked open.
    if (!hit || hit->pending) {
        _press.reset();
        return;
    }
    _press = Press{*hit, event->position(), event->position().x(), _state.build().dayWidth, false};
}

void PlantrailGanttTimeline::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (_press && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a grab taken away): the drag is over, unsaved.
        cancelDrag();
        _press.reset();
    }
    if (_press) {
        if (!_press->dragging) {
            const QPointF moved = pos - _press->origin;
            const int slop = QApplication::startDragDistance();
            // With a drag distance of 10, a move of (12, 5) starts a drag, (6, 4) still counts as
            // a click, and (12, 14) drops the press because it is mainly vertical. A dropped press
            // neither drags nor opens the task on release.
            if (std::abs(moved.x()) >= slop && std::abs(moved.x()) >= std::abs(moved.y())) {
                _press->dragging = true;
                // Read once when the drag starts and kept, so every step of the drag converts
                // pixels to days at the same scale.
                _press->dayWidth = _state.build().dayWidth;
                _state.beginDrag(_press->hit.schedule, _press->hit.mode, _press->hit.taskId);
            } else if (std::abs(moved.y()) >= slop) {
                _press.reset();
                return;
            }
        }
        if (_press && _press->dragging) {
            // The last x still holds the press position at the first update, so the distance used
            // up by the threshold counts towards the drag.
            const double dx = pos.x() - _press->lastX;
            _press->lastX = pos.x();
            _state.updateDrag(_press->dayWidth, dx);
        }
        return;
    }
    const auto hit = hitAt(pos);
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (hit && !hit->pending)
        cursor = hit->mode == DragMode::move ? Qt::OpenHandCursor : Qt::SizeHorCursor;
    viewport()->setCursor(cursor);
    _tip->moved(pos.toPoint());
}

void PlantrailGanttTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_press) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const Press press = *_press;
    // Cleared before the calls below, so a hide or focus loss they cause finds no press and cannot
    // cancel the drag being saved.
    _press.reset();
    if (press.dragging) {
        fireAndForget(_state.endDrag(), _log, QStringLiteral("Plantrail schedule not saved"));
        return;
    }
    if (onOpenTask)
        onOpenTask(press.hit.task);
}

// Can be called at any time: the state is told only if a drag had really begun, while a mere press
// is just forgotten.
void PlantrailGanttTimeline::cancelDrag()
{
    if (_press && _press->dragging)
        _state.cancelDrag();
    _press.reset();
}

void PlantrailGanttTimeline::wheelEvent(QWheelEvent *event)
{
    // The handler gets the event first; only when it declines does the scroll area scroll by
    // itself.
    if (wheelHandler && wheelHandler(event, viewport())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PlantrailGanttTimeline::hideEvent(QHideEvent *event)
{
    // A hidden widget may never see the button release, so the drag ends here without saving.
    cancelDrag();
    _tip->hide();
    QAbstractScrollArea::hideEvent(event);
}

void PlantrailGanttTimeline::focusOutEvent(QFocusEvent *event)
{
    // Only switching windows or opening a popup ends the drag; focus moving within the window
    // leaves it running.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        cancelDrag();
    QAbstractScrollArea::focusOutEvent(event);
}

void PlantrailGanttTimeline::changeEvent(QEvent *event)
{
    // Covers losing the active window while this widget does not hold the focus, when no focus-out
    // event would arrive.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        cancelDrag();
    QAbstractScrollArea::changeEvent(event);
}

bool PlantrailGanttTimeline::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Swallows Qt's own tooltip request, because the delayed tip handles hovering here.
        return true;
    case QEvent::Leave:
        _tip->hide();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace palvero
