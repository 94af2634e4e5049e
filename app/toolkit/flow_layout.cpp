/*
 * Wraps items onto lines in one pass that either measures or places them. The height query and
 * `setGeometry` share `arrange`, so for the same width the height promised is the height used.
 * Items added here belong to the layout, which deletes those still in its list when it goes.
 */
#include "toolkit/flow_layout.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>

namespace palvero {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

void FlowLayout::moveItem(int from, int to)
{
    if (from < 0 || from >= _items.size() || to < 0 || to >= _items.size() || from == to)
        return;
    _items.move(from, to);
    invalidate();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // With right alignment every line is shifted by the room left over at its end.
    const bool right = alignment() & Qt::AlignRight;
    // Items wait here until their line is complete, because a right-aligned line can be shifted
    // only once its last item's end is known.
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto placeLine = [&] {
        if (!apply || line.isEmpty())
            return;
        // With the area ending at x = 300 and the last item at 250, the whole line moves 50 to the
        // right.
        const int shift = right ? std::max(0, area.right() + 1 - line.last().second.right() - 1) : 0;
        for (const auto &[item, geometry] : line)
            item->setGeometry(geometry.translated(shift, 0));
        line.clear();
    };
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        // A hidden widget takes neither room nor spacing. Asking relative to the parent gives the
        // right answer even before the window is shown.
        if (item->widget() && !item->widget()->isVisibleTo(item->widget()->parentWidget()))
            continue;
        QSize hint = item->sizeHint();
        // An item wider than a whole line gets the line, down to its minimum width.
        hint.setWidth(std::min(hint.width(), std::max(item->minimumSize().width(), area.width())));
        // The first item of a line never wraps, or one wider than the area would leave an empty
        // line above it. In 100 units with spacing 8, widths 46 and 46 fit exactly; 47 and 46
        // wrap.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeLine();
            x = area.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + _hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    placeLine();
    const QMargins margins = contentsMargins();
    return y + lineHeight - rect.y() + margins.bottom();
}

} // namespace palvero
