#pragma once

#include "toolkit/line_icon_kind.h"

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPainterPath>

#include <initializer_list>

class QPainter;
class QRectF;

namespace palvero {

/// Paints `icon` centred in the largest square inside `box`.
void paintLineIcon(QPainter &painter, LineIcon icon, const QRectF &box, const QColor &color);

/// `icon` as an icon of `size` px square (drawn at twice the size for scaled screens). Icons of the
/// same kind, colour and size share their pixmap while the pixmap cache holds it.
QIcon lineIcon(LineIcon icon, const QColor &color, int size = 18);

/// A pictogram of a screen's own on the same grid: the paths drawn with the stroke and the
/// ones filled.
struct LineDrawing {
    QPainterPath lines;
    QPainterPath solid;
};

/// A polyline and a circle on the 24-unit grid, to make such drawings from.
QPainterPath linePolyline(std::initializer_list<QPointF> points);
QPainterPath lineCircle(QPointF centre, qreal radius);

/// `drawing` painted and made an icon as the set above is.
void paintLineDrawing(QPainter &painter, const LineDrawing &drawing, const QRectF &box,
                      const QColor &color);
QIcon lineIcon(const LineDrawing &drawing, const QColor &color, int size = 18);

} // namespace palvero
