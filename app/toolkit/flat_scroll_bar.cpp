/*
 * Paints a scroll bar as a flat track, two chevrons and a rounded handle, while the style still
 * decides where these parts lie. Each colour is the palette's text colour mixed into the ground
 * beforehand, so the fills are opaque. The track must be painted first, because the widget
 * promises to cover its whole area and the other parts lie on top.
 */
#include "toolkit/flat_scroll_bar.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>
#include <utility>

namespace palvero {

namespace flat_scroll_bar_parts {

// Gives the opaque colour that `ink` at `alpha` would show on `ground`: black at 0.28 on white has
// channels of 0 * 0.28 + 1 * 0.72 = 0.72.
QColor over(const QColor &ink, float alpha, const QColor &ground)
{
    const auto mix = [alpha](float a, float b) { return a * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(mix(ink.redF(), ground.redF()), mix(ink.greenF(), ground.greenF()),
                            mix(ink.blueF(), ground.blueF()));
}

/// A small chevron in `box`, pointing along `orientation` towards its end (`forward`) or start.
void paintChevron(QPainter &painter, const QRectF &box, Qt::Orientation orientation, bool forward)
{
    // A 10 by 10 box gives a `half` of 2 and a `tip` of 1, so the chevron is 4 across and 2 deep.
    // A negative `tip` turns it round.
    const qreal half = std::min(box.width(), box.height()) / 5;
    if (half <= 0)
        return;
    const QPointF c = box.center();
    const qreal tip = forward ? half / 2 : -half / 2;
    QPolygonF chevron;
    if (orientation == Qt::Vertical)
        chevron << QPointF(c.x() - half, c.y() - tip) << QPointF(c.x(), c.y() + tip)
                << QPointF(c.x() + half, c.y() - tip);
    else
        chevron << QPointF(c.x() - tip, c.y() - half) << QPointF(c.x() + tip, c.y())
                << QPointF(c.x() - tip, c.y() + half);
    painter.drawPolyline(chevron);
}

} // namespace flat_scroll_bar_parts

using flat_scroll_bar_parts::over;

FlatScrollBar::FlatScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    // Painted whole and opaque, so a scroll step repaints neither what lies behind the bar nor
    // anything through blended fills.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// An invalid colour returns the track to the palette's window colour.
void FlatScrollBar::setTrackColor(const QColor &color)
{
    if (_track == color)
        return;
    _track = color;
    update();
}

void FlatScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    QColor ground = _track.isValid() ? _track : palette().color(QPalette::Window);
    ground.setAlpha(255);
    // Opaque rectangles only for the long parts: the raster engine fills them without blending.
    painter.fillRect(rect(), over(ink, 0.04f, ground));

    const bool vertical = orientation() == Qt::Vertical;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(over(ink, isEnabled() ? 0.55f : 0.25f, ground), 1.2));
    for (const auto &[control, forward] : {std::pair{QStyle::SC_ScrollBarSubLine, false},
                                           std::pair{QStyle::SC_ScrollBarAddLine, true}}) {
        const QRect box = style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
        if (box.isValid())
            flat_scroll_bar_parts::paintChevron(painter, box, orientation(), forward);
    }
    // With nothing to scroll, the track and chevrons stay but there is no handle.
    if (maximum() <= minimum())
        return;
    QRect handle =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Leaves a gap of 2 pixels on the long sides and 1 at the ends, so a 12 pixel wide bar has a
    // handle 8 thick.
    handle = vertical ? handle.adjusted(2, 1, -2, -1) : handle.adjusted(1, 2, -1, -2);
    if (handle.isEmpty())
        return;
    const bool active = isSliderDown() || (option.activeSubControls & QStyle::SC_ScrollBarSlider);
    const QColor fill = over(ink, active ? 0.45f : 0.28f, ground);
    // Round ends as two small discs, the long middle as a plain rectangle.
    const int thickness = vertical ? handle.width() : handle.height();
    const int length = vertical ? handle.height() : handle.width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Too short for a disc at each end, so a single ellipse fills the handle.
    if (length <= thickness) {
        painter.drawEllipse(handle);
        return;
    }
    const QRect first = vertical ? QRect(handle.left(), handle.top(), thickness, thickness)
                                 : QRect(handle.left(), handle.top(), thickness, thickness);
    // `bottom()` and `right()` name the last pixel inside, hence the + 1. A vertical handle 8
    // thick from 10 to 49 gets its last disc at 49 + 1 - 8 = 42, covering 42 to 49.
    const QRect last =
        vertical ? QRect(handle.left(), handle.bottom() + 1 - thickness, thickness, thickness)
                 : QRect(handle.right() + 1 - thickness, handle.top(), thickness, thickness);
    painter.drawEllipse(first);
    painter.drawEllipse(last);
    // Runs between the middles of the discs, 14 to 45 in that example, so that the square corners
    // stay hidden within the handle's outline.
    const QRect middle = vertical ? handle.adjusted(0, thickness / 2, 0, -thickness / 2)
                                  : handle.adjusted(thickness / 2, 0, -thickness / 2, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(middle, fill);
}

} // namespace palvero
