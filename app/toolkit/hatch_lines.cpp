/*
 * Draws a hatch from parallel strokes that each drop the area's full height.
 */
#include "toolkit/hatch_lines.h"

#include <QtGui/QPainter>

namespace palvero {

void drawFallingHatch(QPainter &painter, const QRectF &area, qreal spacing)
{
    if (spacing <= 0)
        return;
    const qreal w = area.width();
    const qreal h = area.height();
    // Starting one height to the left makes the first stroke end in the bottom left corner.
    for (qreal x = -h; x < w + h; x += spacing)
        painter.drawLine(QPointF(area.left() + x, area.top()), QPointF(area.left() + x + h, area.top() + h));
}

} // namespace palvero
