#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QScrollArea;

namespace palvero {

/**
 * A column of equally tall rows of which only those in (or near) the enclosing scroll area's
 * viewport exist as widgets: a list of many thousands of entries costs what a screenful does.
 * Rows are made by `makeRow(index, parent)` when they come into view and deleted when they leave.
 */
class LazyRowList final : public QWidget {
public:
    using RowFactory = std::function<QWidget *(int index, QWidget *parent)>;

    LazyRowList(int count, int rowHeight, RowFactory makeRow, QWidget *parent);

    int count() const { return _count; }
    /// Builds the rows now in view and drops the others; `rowsChanged` runs when that changed any.
    void refresh();
    void setRowsChanged(std::function<void()> rowsChanged) { _rowsChanged = std::move(rowsChanged); }
    /// The rows that exist now, top to bottom.
    QList<QWidget *> builtRows() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void followScrollArea();

    int _count;
    int _rowHeight;
    RowFactory _makeRow;
    std::function<void()> _rowsChanged;
    QHash<int, QWidget *> _rows;
    QPointer<QScrollArea> _scrollArea;
};

} // namespace palvero
