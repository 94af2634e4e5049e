/*
 * Keeps row widgets just for the visible part of a tall, fixed-height column. Showing, resizing,
 * moving and scrolling all end in `refresh`, which works out the wanted index range, drops rows
 * outside it, then creates the missing ones. The hash from index to widget is the record of what
 * exists.
 */
#include "toolkit/lazy_row_list.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace palvero {

namespace {

// Rows kept beyond each edge of the viewport: the keyboard can walk into them, and the scroll
// area then brings the next ones into view.
constexpr int kOverscanRows = 4;

} // namespace

LazyRowList::LazyRowList(int count, int rowHeight, RowFactory makeRow, QWidget *parent)
    : QWidget(parent), _count(std::max(0, count)), _rowHeight(std::max(1, rowHeight)), _makeRow(std::move(makeRow))
{
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Limits the count to what Qt's largest widget height can hold, which also keeps count times
    // height from overflowing. Rows of 40 stop at 419430.
    _count = int(std::min<qint64>(_count, QWIDGETSIZE_MAX / _rowHeight));
    setFixedHeight(_count * _rowHeight);
}

QSize LazyRowList::sizeHint() const
{
    return {120, _count * _rowHeight};
}

QList<QWidget *> LazyRowList::builtRows() const
{
    QList<int> indexes = _rows.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<QWidget *> rows;
    for (int index : std::as_const(indexes))
        rows.append(_rows.value(index));
    return rows;
}

void LazyRowList::followScrollArea()
{
    // The search runs until an area is found; a second connection would refresh twice per scroll
    // step.
    if (_scrollArea)
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            _scrollArea = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowList::refresh);
            connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &LazyRowList::refresh);
            return;
        }
    }
}

void LazyRowList::refresh()
{
    int first = 0;
    // An empty range: a hidden list, or one scrolled out of view, drops its rows and builds none.
    int last = -1;
    if (isVisible() && _count > 0) {
        QRect view = rect();
        if (_scrollArea) {
            QWidget *viewport = _scrollArea->viewport();
            // The viewport's origin in list coordinates, so the overlap is directly the stretch of
            // the column in view.
            view &= QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
        }
        if (!view.isEmpty()) {
            // With rows of 40 and a view from 400 to 999, rows 10 to 24 are in view and 6 to 28
            // are kept.
            first = std::max(0, view.top() / _rowHeight - kOverscanRows);
            last = std::min(_count - 1, view.bottom() / _rowHeight + kOverscanRows);
        }
    }
    bool changed = false;
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it.key() < first || it.key() > last) {
            // Later: the row may be the one whose own event led here.
            it.value()->hide();
            it.value()->deleteLater();
            it = _rows.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        QWidget *&row = _rows[index];
        if (!row) {
            // The factory must return a widget, as it is used right away.
            row = _makeRow(index, this);
            changed = true;
        }
        // Kept rows are placed again too, which is how they follow a new width.
        row->setGeometry(0, index * _rowHeight, width(), _rowHeight);
        row->show();
    }
    // Runs last, when `builtRows` already gives the new set.
    if (changed && _rowsChanged)
        _rowsChanged();
}

void LazyRowList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followScrollArea();
    refresh();
}

void LazyRowList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void LazyRowList::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    refresh();
}

} // namespace palvero
