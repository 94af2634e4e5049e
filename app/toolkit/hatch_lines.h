#pragma once

#include <QtCore/QRectF>

class QPainter;

namespace palvero {

/// Straight lines falling to the right at 45° across `area`, `spacing` apart, in the painter's
/// pen. The caller clips: the lines run past the area's edges so that its corners are covered.
void drawFallingHatch(QPainter &painter, const QRectF &area, qreal spacing);

} // namespace palvero
