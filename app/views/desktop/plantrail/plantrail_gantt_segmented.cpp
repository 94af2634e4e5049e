/*
 * Draws a row of equal segments and turns a press and release on one of them into a choice. Layout
 * is worked out at the natural size from sizeHint(); scale() and origin() then fit that drawing
 * into the real widget. paintEvent() applies them as a painter transform and segmentRect() applies
 * them to its result, so hit testing matches the picture. Pointer handlers keep the pressed and
 * hovered index, with -1 for none.
 */
#include "views/desktop/plantrail/plantrail_gantt_segmented.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace palvero {

namespace gantt_segmented_parts {

constexpr double kSegmentPadding = 12;
constexpr double kSegmentTick = 16;
constexpr double kSegmentTickGap = 6;

// Leaves its own pen and brush on the painter, so the caller has to set the pen again before
// drawing text.
void paintSegmentTick(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double s = box.width() / 24.0;
    const QPointF at = box.topLeft();
    painter.drawPolyline(QPolygonF({at + QPointF(5 * s, 12.5 * s), at + QPointF(9.5 * s, 17 * s),
                                    at + QPointF(19 * s, 7.5 * s)}));
}

} // namespace gantt_segmented_parts

using namespace gantt_segmented_parts;

PlantrailGanttSegmented::PlantrailGanttSegmented(const QStringList &labels, QWidget *parent)
    : QWidget(parent), _labels(labels)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Does not emit chosen, so an owner can push its state in here without getting it back as a user's
// choice.
void PlantrailGanttSegmented::setCurrent(int index)
{
    if (index == _current || index < 0 || index >= count())
        return;
    _current = index;
    update();
}

double PlantrailGanttSegmented::segmentWidth() const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString &label : _labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Room for the tick is kept in every segment, so choosing another one does not shift the
    // widths. A widest label of 50.3 px gives 96.3, rounded up to 97.
    return std::ceil(widest + 2 * kSegmentPadding + kSegmentTick + kSegmentTickGap);
}

QSize PlantrailGanttSegmented::sizeHint() const
{
    return QSize(int(segmentWidth() * std::max(1, count())), kHeight);
}

QSize PlantrailGanttSegmented::minimumSizeHint() const
{
    // Lets a layout squeeze the control far below its natural width, down to 12 px for three
    // segments; scale() then shrinks the drawing.
    return QSize(std::min(sizeHint().width(), 4 * std::max(1, count())), kHeight);
}

double PlantrailGanttSegmented::scale() const
{
    const QSize natural = sizeHint();
    if (natural.isEmpty())
        return 1;
    // The tighter direction decides. A natural size of 291 by 32 in a widget of 194 by 32 gives
    // about 0.67.
    return std::min({1.0, double(width()) / natural.width(), double(height()) / natural.height()});
}

QPointF PlantrailGanttSegmented::origin() const
{
    // Centres the scaled drawing: at 194 by 32 it is about 21.3 px high, so it starts about 5.3 px
    // down.
    const QSizeF drawn = QSizeF(sizeHint()) * scale();
    return QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2);
}

QRectF PlantrailGanttSegmented::segmentRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const double s = scale();
    const double w = segmentWidth() * s;
    const QPointF at = origin();
    return QRectF(at.x() + index * w, at.y(), w, kHeight * s);
}

int PlantrailGanttSegmented::segmentAt(const QPointF &pos) const
{
    // A point on the edge shared by two segments counts for both rects, and the lower index wins.
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(pos))
            return i;
    }
    return -1;
}

void PlantrailGanttSegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors theme = themeColorsOf(this);
    const double s = scale();
    painter.translate(origin());
    painter.scale(s, s);
    const double w = segmentWidth();
    // The half pixel inset puts the 1 px outline on whole pixels when the drawing is unscaled.
    const QRectF outline(0.5, 0.5, w * count() - 1, kHeight - 1);
    QPainterPath stadium;
    stadium.addRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    for (int i = 0; i < count(); ++i) {
        const QRectF segment(i * w, 0, w, kHeight);
        QPainterPath part;
        part.addRect(segment);
        if (i == _current)
            painter.fillPath(stadium.intersected(part), theme.secondaryContainer);
        else if (i == _hovered)
            painter.fillPath(stadium.intersected(part),
                             plantrail_gantt_ui::withOpacity(theme.onSurface, 0.08));
        const bool chosen = i == _current;
        const QColor ink = chosen ? theme.onSecondaryContainer : theme.onSurface;
        const QFontMetricsF metrics(font());
        const double text = metrics.horizontalAdvance(_labels.at(i));
        const double content = text + (chosen ? kSegmentTick + kSegmentTickGap : 0);
        // Tick and text are centred as one block. In a 97 px segment with 40 px of text the block
        // is 62 px, so the tick starts at 17.5 and the text at 39.5.
        double x = segment.center().x() - content / 2;
        if (chosen) {
            paintSegmentTick(painter, QRectF(x, (kHeight - kSegmentTick) / 2, kSegmentTick, kSegmentTick), ink);
            x += kSegmentTick + kSegmentTickGap;
        }
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, text + 1, kHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         _labels.at(i));
    }
    // Drawn after the fills, which would otherwise cover the inner half of the line.
    painter.setPen(QPen(theme.outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stadium);
    for (int i = 1; i < count(); ++i)
        painter.drawLine(QPointF(i * w, 0.5), QPointF(i * w, kHeight - 0.5));
}

void PlantrailGanttSegmented::mousePressEvent(QMouseEvent *event)
{
    // Another button clears the remembered segment, so it cannot complete a choice.
    _pressed = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
    event->accept();
}

void PlantrailGanttSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared whatever the outcome, so a release elsewhere leaves no press behind for a later one.
    const int pressed = std::exchange(_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0 || segmentAt(event->position()) != pressed)
        return;
    // Set before the signal goes out, so a slot that reads current() sees the new choice.
    setCurrent(pressed);
    Q_EMIT chosen(pressed);
}

void PlantrailGanttSegmented::mouseMoveEvent(QMouseEvent *event)
{
    const int hovered = segmentAt(event->position());
    if (hovered != _hovered) {
        _hovered = hovered;
        update();
    }
}

void PlantrailGanttSegmented::leaveEvent(QEvent *event)
{
    _hovered = -1;
    update();
    QWidget::leaveEvent(event);
}

void PlantrailGanttSegmented::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Label widths depend on the font, so the layout has to ask for the size hint again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace palvero
