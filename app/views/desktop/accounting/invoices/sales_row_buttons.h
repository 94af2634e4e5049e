#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>

class QColor;
class QPainter;

namespace palvero {

/// The painted row buttons of the sales lists: 36 × 36 side by side, 4 pixels in from the left of
/// the actions cell and centred in its height.
constexpr int kSalesRowButtonSize = 36;

QRect salesRowButtonRect(const QRect &cell, int position);
/// The position of the button under `point` among `count` buttons, -1 for none.
int salesRowButtonAt(const QRect &cell, int count, const QPoint &point);

enum class LineIcon;
/// The button's icon, 18 pixels, centred in the button at `position`.
void paintSalesRowIcon(QPainter &painter, const QRect &cell, int position, LineIcon icon, const QColor &color);

} // namespace palvero
