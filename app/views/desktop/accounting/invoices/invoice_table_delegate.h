#pragma once

#include "viewmodels/accounting/invoices/invoice_row_actions.h"
#include "views/desktop/accounting/invoices/sales_row_buttons.h"

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

class EngineContext;
class InvoiceListViewModel;

/// Paints the status chip and the row's action buttons (36 × 36, in `invoiceRowButtons` order)
/// and reports a click on an enabled button; the buttons are painted, not widgets, so a list of
/// thousands of rows costs nothing until it is seen.
class InvoiceTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = kSalesRowButtonSize;

    InvoiceTableDelegate(EngineContext &context, InvoiceListViewModel &list, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    QString tooltipOf(InvoiceRowAction action) const;
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QAbstractItemView *view, const QModelIndex &index);

Q_SIGNALS:
    /// An enabled button was clicked; `anchor` is its bottom left in global coordinates.
    void actionTriggered(int row, InvoiceRowAction action, QPoint anchor);

private:
    EngineContext &_context;
    InvoiceListViewModel &_list;
};

} // namespace palvero
