#pragma once

// Pieces both banking pages build the same way.

#include "toolkit/line_icon.h"

#include <QtCore/QString>

#include <initializer_list>

class QAbstractButton;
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
/// `columns` take the width the other columns leave, cut short (down to `minimumWidth`) before
/// the others are, so that the rest stay whole in view on a narrow page.
void bankingStretchColumns(QTableView *table, std::initializer_list<int> columns, int minimumWidth);
/// The 1 px line between the two halves of a master-detail page.
QFrame *bankingDivider();
/// `icon` in front of a button's label, in the button's ink (on-primary on a filled button,
/// primary on an outlined or icon-only one), drawn again when the theme changes.
void setBankingButtonIcon(QAbstractButton *button, LineIcon icon, bool filled);
/// `child` centred in a page of its own.
QWidget *bankingCentred(QWidget *child);

} // namespace palvero
