#include "views/desktop/accounting/invoices/sales_row_buttons.h"

namespace palvero {

QRect salesRowButtonRect(const QRect &cell, int position)
{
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

} // namespace palvero
