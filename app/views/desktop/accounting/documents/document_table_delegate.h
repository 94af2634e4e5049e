#pragma once

#include "viewmodels/accounting/documents/document_list_view_model.h"
#include "views/desktop/accounting/invoices/sales_row_buttons.h"

#include "toolkit/row_actions.h"

#include <QtWidgets/QStyledItemDelegate>

namespace palvero {

class EngineContext;

/// Paints the document status chip and the row's buttons (36 × 36 with 18-pixel glyphs, in
/// `rowActions` order) and reports a click on one.
class DocumentTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kButtonSize = kSalesRowButtonSize;

    DocumentTableDelegate(EngineContext &context, DocumentListViewModel &list, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    /// The button's glyph and tooltip for the row.
    LineIcon iconOf(const mervane_shared::AccountingDocumentListRow &row, DocumentRowAction action) const;
    QString tooltipOf(const mervane_shared::AccountingDocumentListRow &row, DocumentRowAction action) const;
    /// The row's buttons for the keyboard's menu: the same texts, and enabled as the buttons are.
    QList<RowAction> rowActions(const QModelIndex &index);

Q_SIGNALS:
    void actionTriggered(int row, DocumentRowAction action);

private:
    EngineContext &_context;
    DocumentListViewModel &_list;
};

} // namespace palvero
