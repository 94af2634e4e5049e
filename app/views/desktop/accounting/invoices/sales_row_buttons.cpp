/*
 * Works out the square of each row button from its position in the cell, so painting an icon and
 * finding the button under the mouse rest on the same rectangle.
 */
#include "views/desktop/accounting/invoices/sales_row_buttons.h"

#include "toolkit/line_icon.h"

#include <QtGui/QPainter>

namespace palvero {

QRect salesRowButtonRect(const QRect &cell, int position)
{
    // In a cell 48 pixels high at (100, 0), position 1 starts at x = 100 + 4 + 36 = 140 and y =
    // (48 - 36) / 2 = 6.
    return {cell.x() + 4 + position * kSalesRowButtonSize, cell.y() + (cell.height() - kSalesRowButtonSize) / 2,
            kSalesRowButtonSize, kSalesRowButtonSize};
}

int salesRowButtonAt(const QRect &cell, int count, const QPoint &point)
{
    for (int i = 0; i < count; ++i) {
        if (salesRowButtonRect(cell, i).contains(point))
            return i;
    }
    return -1;
}

void paintSalesRowIcon(QPainter &painter, const QRect &cell, int position, LineIcon icon, const QColor &color)
{
    QRectF box(0, 0, 18, 18);
    box.moveCenter(QRectF(salesRowButtonRect(cell, position)).center());
    paintLineIcon(painter, icon, box, color);
}

} // namespace palvero
