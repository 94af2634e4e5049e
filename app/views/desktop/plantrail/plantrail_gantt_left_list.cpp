/*
 * Draws the chart's left pane and answers the pointer over it, working from the rows that the
 * shared PlantrailGanttState has built. The build holds row tops and heights in content
 * coordinates; rowAt() and rowRect() convert between those and the viewport through the vertical
 * scroll value. Painting, clicks, the hover cursor and tooltips take their button areas from the
 * same rect methods, so what is drawn is also what reacts. After the state changes, sync() has to
 * run so that the scroll range fits the new rows. Clicks leave through the two callbacks or go to
 * the state as a group toggle.
 */
#include "views/desktop/plantrail/plantrail_gantt_left_list.h"

#include "toolkit/theme_colors_of.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace palvero {

using namespace plantrail_gantt;
using plantrail_gantt_ui::withOpacity;

namespace gantt_left_parts {

constexpr int kPadding = 8;
constexpr int kFoldButton = 32;
constexpr int kDependenciesButton = 28;

/// The four columns of a task line (flex 10, 6, 4, 4) across `width`.
QList<QRectF> taskColumns(const QRectF &line)
{
    // The flex parts add up to the 24 in the divisor. For a 360 px line the usable width is 344,
    // one unit is about 14.33 px, and the columns come out about 143, 86, 57 and 57 px wide.
    const int flex[] = {10, 6, 4, 4};
    const double unit = (line.width() - 2 * kPadding) / 24.0;
    QList<QRectF> out;
    double x = line.left() + kPadding;
    for (int f : flex) {
        out.append(QRectF(x, line.top(), f * unit, line.height()));
        x += f * unit;
    }
    return out;
}

} // namespace gantt_left_parts

using namespace gantt_left_parts;

PlantrailGanttLeftList::PlantrailGanttLeftList(EngineContext &context, PlantrailGanttState &state,
                                               QWidget *parent)
    : QAbstractScrollArea(parent), _context(context), _state(state)
{
    setObjectName(QStringLiteral("plantrailGanttLeftList"));
    setFrameShape(QFrame::NoFrame);
    // Both bars stay hidden, but the vertical one still holds the scroll position that the row
    // methods read.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(kWidth);
    // Without tracking, move events would arrive only while a button is held, and the cursor would
    // not react to hovering.
    viewport()->setMouseTracking(true);
}

void PlantrailGanttLeftList::sync()
{
    // Setting the range first also pulls the scroll value back when the content has become
    // shorter, so the repaint does not start past its end.
    updateRange();
    viewport()->update();
}

void PlantrailGanttLeftList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    // Rounded up so that a fractional last pixel can be reached: content 1000.5 px high in a 400
    // px viewport gives a maximum of 601. Content shorter than the viewport gives 0, so nothing
    // scrolls.
    bar->setRange(0, std::max(0, int(std::ceil(_state.build().totalHeight)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(kTaskRowHeight));
}

void PlantrailGanttLeftList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

// Turns a viewport height into a row index by binary search, which needs rowTops in ascending
// order. Points above the first row or past the last give -1.
int PlantrailGanttLeftList::rowAt(double y) const
{
    const auto &build = _state.build();
    const double content = y + verticalScrollBar()->value();
    if (content < 0 || content >= build.totalHeight)
        return -1;
    // Finds the first row that starts below the point; the row before it holds the point. With
    // tops 0, 40 and 76, content height 50 finds index 2 and gives row 1, and exactly 40 gives row
    // 1 as well.
    const auto it = std::upper_bound(build.rowTops.cbegin(), build.rowTops.cend(), content);
    return int(it - build.rowTops.cbegin()) - 1;
}

// An index outside the build gives an empty rect. A row scrolled out of view still gets a real
// one, with a negative top or one past the viewport, and paintEvent() relies on that to stop.
QRect PlantrailGanttLeftList::rowRect(int row) const
{
    const auto &build = _state.build();
    if (row < 0 || row >= build.rows.size())
        return {};
    return QRectF(0, build.rowTops.at(row) - verticalScrollBar()->value(), viewport()->width(),
                  build.rows.at(row).height)
        .toRect();
}

QRect PlantrailGanttLeftList::foldButtonRect(int row) const
{
    const QRect line = rowRect(row);
    if (line.isEmpty() || !_state.build().rows.at(row).isSection)
        return {};
    // QRect::center() rounds down for an even height, which the + 1 makes up for: in a 40 px row
    // at top 0 the centre is 19, so the button starts at 4 and keeps 4 px free above and below.
    return QRect(line.left() + kPadding - 4, line.center().y() - kFoldButton / 2 + 1, kFoldButton,
                 kFoldButton);
}

QRect PlantrailGanttLeftList::dependenciesButtonRect(int row) const
{
    const QRect line = rowRect(row);
    if (line.isEmpty() || _state.build().rows.at(row).isSection)
        return {};
    const QRectF name = taskColumns(line).first();
    // Sits 2 px inside the right end of the name column. paintEvent() shortens the name by the
    // button's width plus 6, which leaves 4 px between text and button.
    return QRectF(name.right() - kDependenciesButton - 2,
                  line.top() + (line.height() - kDependenciesButton) / 2.0, kDependenciesButton,
                  kDependenciesButton)
        .toRect();
}

void PlantrailGanttLeftList::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors theme = themeColorsOf(this);
    const QColor muted = plantrail_gantt_ui::mutedOf(theme);
    const auto &build = _state.build();
    // With no row at the top edge rowAt() gives -1, which must not be used as an index.
    const int first = std::max(0, rowAt(0));
    QFont bold = font();
    bold.setBold(true);
    for (int i = first; i < build.rows.size(); ++i) {
        const QRect line = rowRect(i);
        // Rows run from top to bottom, so once one starts below the viewport none of the later
        // ones can show.
        if (line.top() > viewport()->height())
            break;
        const Row &row = build.rows.at(i);
        painter.fillRect(QRectF(0, line.bottom(), line.width(), 1), withOpacity(muted, 0.1));
        if (row.isSection) {
            const bool expanded = _state.isGroupExpanded(row.groupKey);
            const QRect fold = foldButtonRect(i);
            plantrail_gantt_ui::paintChevron(painter, fold, expanded, theme.onSurface);
            const QString count = QString::number(row.count);
            painter.setFont(font());
            const double pillWidth = painter.fontMetrics().horizontalAdvance(count) + 16;
            const QRectF pill(line.right() - kPadding - pillWidth, line.center().y() - 10,
                              pillWidth, 20);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.secondaryContainer);
            painter.drawRoundedRect(pill, 10, 10);
            painter.setPen(theme.onSecondaryContainer);
            painter.drawText(pill, Qt::AlignCenter, count);
            // Starts 6 px after the fold button and ends 8 px before the count pill; the two gaps
            // make up the 14.
            const QRectF label(fold.right() + 6, line.top(), pill.left() - fold.right() - 14,
                               line.height());
            painter.setFont(bold);
            painter.setPen(theme.onSurface);
            painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(row.label, Qt::ElideRight,
                                                              int(label.width())));
            continue;
        }
        const QString id = row.task.trimmedId();
        const auto schedule = _state.scheduleForTask(id, row.task);
        const QList<QRectF> columns = taskColumns(line);
        const QRect deps = dependenciesButtonRect(i);
        painter.setFont(bold);
        painter.setPen(theme.onSurface);
        const QRectF name = columns.at(0).adjusted(0, 0, -(deps.width() + 6), 0);
        painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(row.task.text("name"), Qt::ElideRight,
                                                          int(name.width())));
        // A task without an id gets a faded glyph, matching mouseReleaseEvent(), which ignores the
        // button for it.
        plantrail_gantt_ui::paintLinkGlyph(painter, deps, id.isEmpty() ? withOpacity(muted, 0.4)
                                                                       : theme.primary);
        painter.setFont(font());
        painter.setPen(muted);
        const QString texts[] = {assigneeLabel(row.task),
                                 schedule ? formatDayLabel(schedule->start) : QStringLiteral("—"),
                                 schedule ? formatDayLabel(schedule->end) : QStringLiteral("—")};
        // Column 0 is the name painted above, so texts is read one place behind the column. The 4
        // px taken off each cell keep neighbouring texts apart.
        for (int c = 1; c < 4; ++c) {
            const QRectF cell = columns.at(c).adjusted(0, 0, -4, 0);
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(texts[c - 1], Qt::ElideRight,
                                                              int(cell.width())));
        }
    }
}

void PlantrailGanttLeftList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int index = rowAt(pos.y());
    if (index < 0)
        return;
    // A copy rather than a reference into the build, so the group key and the task stay valid if
    // the state replaces its rows during the calls below.
    const Row row = _state.build().rows.at(index);
    if (row.isSection) {
        if (foldButtonRect(index).contains(pos))
            _state.toggleGroup(row.groupKey);
        return;
    }
    const QString id = row.task.trimmedId();
    // Tested before the rest of the line and left by a return either way, so a click on the button
    // does not also open the task.
    if (dependenciesButtonRect(index).contains(pos)) {
        if (!id.isEmpty() && onDependencies)
            onDependencies(row.task);
        return;
    }
    // A pending task does not open, although its dependencies button still works.
    if (!id.isEmpty() && !_state.isPending(id) && onOpenTask)
        onOpenTask(row.task);
}

void PlantrailGanttLeftList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int index = rowAt(pos.y());
    bool clickable = false;
    if (index >= 0) {
        const Row &row = _state.build().rows.at(index);
        const QString id = row.task.trimmedId();
        // Follows the conditions in mouseReleaseEvent(), so that the hand shows where a click has
        // an effect; change the two together.
        clickable = row.isSection ? foldButtonRect(index).contains(pos)
                                  : !id.isEmpty() && (dependenciesButtonRect(index).contains(pos) ||
                                                      !_state.isPending(id));
    }
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

QString PlantrailGanttLeftList::tipAt(const QPoint &pos) const
{
    const int index = rowAt(pos.y());
    if (index < 0)
        return {};
    const Row &row = _state.build().rows.at(index);
    if (row.isSection && foldButtonRect(index).contains(pos))
        return plantrail_ui::text(_context, _state.isGroupExpanded(row.groupKey)
                                                ? "plantrail.screen.gantt.collapse"
                                                : "plantrail.screen.gantt.expand");
    if (!row.isSection && dependenciesButtonRect(index).contains(pos))
        return plantrail_ui::text(_context, "plantrail.screen.gantt.dependenciesButton");
    return {};
}

bool PlantrailGanttLeftList::viewportEvent(QEvent *event)
{
    // Events of the viewport reach the scroll area through this method. An empty text hides the
    // tip left over from a button the pointer has moved off.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace palvero
