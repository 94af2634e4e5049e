#pragma once

// Pieces both banking pages build the same way.

#include <QtCore/QString>

class QAbstractItemModel;
class QFrame;
class QHeaderView;
class QStyledItemDelegate;
class QTableView;
class QWidget;

namespace palvero {

/// A data table: no grid, no row header, one row height, scrolling both ways by pixel, columns
/// fitted to the rows on screen; `header` replaces the view's own column header.
QTableView *bankingTable(const QString &name, QAbstractItemModel *model, QStyledItemDelegate *delegate,
                         QHeaderView *header = nullptr);
/// The 1 px line between the two halves of a master-detail page.
QFrame *bankingDivider();
/// `child` centred in a page of its own.
QWidget *bankingCentred(QWidget *child);

} // namespace palvero
