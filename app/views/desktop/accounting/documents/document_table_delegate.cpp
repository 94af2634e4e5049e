/*
 * Draws the status chip and the action buttons of the document table and turns mouse and keyboard
 * use of them into actionTriggered. The buttons are not widgets: painting, clicks and tooltips
 * each ask the list for the row's actions again and work from the same cell rectangle, so a
 * position in that action list is also the button's position on screen. Row numbers are checked
 * against the list's count before a row is read.
 */
#include "views/desktop/accounting/documents/document_table_delegate.h"

#include "global/engine_context.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

using DocumentColumn = DocumentListViewModel::Column;

DocumentTableDelegate::DocumentTableDelegate(EngineContext &context, DocumentListViewModel &list, QObject *parent)
    : QStyledItemDelegate(parent), _context(context), _list(list)
{
}

LineIcon DocumentTableDelegate::iconOf(const mervane_shared::AccountingDocumentListRow &row,
                                      DocumentRowAction action) const
{
    switch (action) {
    case DocumentRowAction::toCancelledInvoice:
        return LineIcon::receipt;
    case DocumentRowAction::open:
        // The glyph and the tooltip use the same opensAsPreview test, so a document that opens for
        // viewing shows the eye and says so.
        return _list.opensAsPreview(row) ? LineIcon::visibility : LineIcon::edit;
    case DocumentRowAction::remove:
        return LineIcon::deleteOutline;
    }
    // Reached only by a value outside the cases. The switch has no default, which lets compilers
    // warn when a new action is not handled.
    return LineIcon::circle;
}

QString DocumentTableDelegate::tooltipOf(const mervane_shared::AccountingDocumentListRow &row,
                                         DocumentRowAction action) const
{
    const AppLocalizations &texts = _context.localizations();
    switch (action) {
    case DocumentRowAction::toCancelledInvoice:
        return QStringLiteral("Zur stornierten Rechnung");
    case DocumentRowAction::open:
        return _list.opensAsPreview(row) ? salesText(texts, QStringLiteral("Vorschau"), QStringLiteral("Preview"))
                                         : salesText(texts, QStringLiteral("Bearbeiten"), QStringLiteral("Edit"));
    case DocumentRowAction::remove:
        return salesText(texts, QStringLiteral("Löschen"), QStringLiteral("Delete"));
    }
    return {};
}

void DocumentTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Plain text columns keep the standard drawing; only the chip and the buttons are painted by
    // hand.
    if (index.column() != DocumentColumn::status && index.column() != DocumentColumn::actions) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (index.row() >= _list.count())
        return;
    const mervane_shared::AccountingDocumentListRow &row = _list.at(index.row());
    const ThemeColors colors = themeColorsOf(option.widget);
    if (index.column() == DocumentColumn::status) {
        // The chip stays 8 pixels clear of the cell's left and right edges.
        paintDocumentChip(*painter, option.rect.adjusted(8, 0, -8, 0), row.status, row.locked,
                          _context.localizations(), option.font, colors);
        return;
    }
    const QList<DocumentRowAction> buttons = _list.rowActions(row);
    // A theme without a valid colour falls back to the palette's text colour.
    const QColor ink = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : option.palette.color(QPalette::Text);
    for (int i = 0; i < buttons.size(); ++i)
        paintSalesRowIcon(*painter, option.rect, i, iconOf(row, buttons[i]), ink);
}

QSize DocumentTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Makes space for a button plus 8 pixels, 36 + 8 = 44, while a taller standard height such as
    // 50 is kept.
    size.setHeight(std::max(size.height(), kButtonSize + 8));
    return size;
}

QList<RowAction> DocumentTableDelegate::rowActions(const QModelIndex &index)
{
    QList<RowAction> entries;
    if (index.row() >= _list.count())
        return entries;
    // The menu can stay open while the table changes. A persistent index follows its row or turns
    // invalid, whereas a plain row number could end up on another document.
    const QPersistentModelIndex row = index;
    const mervane_shared::AccountingDocumentListRow &document = _list.at(index.row());
    for (const DocumentRowAction action : _list.rowActions(document)) {
        // The text is made now and the document is not captured, since the reference may not
        // outlive a reload. On triggering, the row is checked again and an entry whose row has
        // gone does nothing.
        entries.append({tooltipOf(document, action), true, [this, row, action] {
                             if (row.isValid() && row.row() < _list.count())
                                 Q_EMIT actionTriggered(row.row(), action);
                         }});
    }
    return entries;
}

bool DocumentTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // The action runs on release, not on press; other events and columns keep the standard
    // handling.
    if (index.column() != DocumentColumn::actions || event->type() != QEvent::MouseButtonRelease ||
        index.row() >= _list.count())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QList<DocumentRowAction> buttons = _list.rowActions(_list.at(index.row()));
    // The hit is an index into buttons, or negative when the click fell beside them. With two
    // buttons, 0 and 1 are the possible hits.
    const int hit = salesRowButtonAt(option.rect, static_cast<int>(buttons.size()), mouse->position().toPoint());
    if (hit < 0)
        return false;
    Q_EMIT actionTriggered(index.row(), buttons[hit]);
    return true;
}

bool DocumentTableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (index.column() != DocumentColumn::actions || index.row() >= _list.count())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const mervane_shared::AccountingDocumentListRow &row = _list.at(index.row());
    const QList<DocumentRowAction> buttons = _list.rowActions(row);
    const int hit = salesRowButtonAt(option.rect, static_cast<int>(buttons.size()), event->pos());
    // Between the buttons the tip is hidden, so the text of the button just left does not linger.
    if (hit >= 0)
        QToolTip::showText(event->globalPos(), tooltipOf(row, buttons[hit]), view);
    else
        QToolTip::hideText();
    return true;
}

} // namespace palvero
