/*
 * Draws the two invoice columns that are not plain text and turns mouse and keyboard use of the
 * painted buttons into `actionTriggered`. Painting, clicks, tooltips and the keyboard menu derive
 * the buttons afresh from the row's invoice through `invoiceRowButtons`, so a button's index in
 * that list is also its place on screen and must mean the same in all four. The rectangles come
 * from the shared `salesRow...` helpers. Invoices are read from the list by row number, so the
 * methods that do so check the row against its count first.
 */
#include "views/desktop/accounting/invoices/invoice_table_delegate.h"

#include "global/engine_context.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QToolTip>

namespace palvero {

using Column = InvoiceListViewModel::Column;

namespace {

LineIcon iconOf(InvoiceRowAction action)
{
    switch (action) {
    case InvoiceRowAction::preview:
        return LineIcon::pdfDocument;
    case InvoiceRowAction::save:
        return LineIcon::download;
    case InvoiceRowAction::openStorno:
    case InvoiceRowAction::stornoMenu:
        return LineIcon::undo;
    case InvoiceRowAction::markPaid:
        return LineIcon::checkBadge;
    case InvoiceRowAction::finalizeMenu:
        return LineIcon::moreVertical;
    case InvoiceRowAction::edit:
        return LineIcon::edit;
    case InvoiceRowAction::remove:
        return LineIcon::deleteOutline;
    }
    // Reached by a value outside the enumerators above. The switch has no default label, so
    // compilers can warn when a new action lacks its icon.
    return LineIcon::circle;
}

} // namespace

InvoiceTableDelegate::InvoiceTableDelegate(EngineContext &context, InvoiceListViewModel &list, QObject *parent)
    : QStyledItemDelegate(parent), _context(context), _list(list)
{
}

// Names the entries of `rowActions` as well as the tooltips, so a new action needs its text just
// here. The texts without `salesText` are the same in both languages.
QString InvoiceTableDelegate::tooltipOf(InvoiceRowAction action) const
{
    const AppLocalizations &texts = _context.localizations();
    switch (action) {
    case InvoiceRowAction::preview:
        return salesText(texts, QStringLiteral("Vorschau"), QStringLiteral("Preview"));
    case InvoiceRowAction::save:
        return salesText(texts, QStringLiteral("Speichern"), QStringLiteral("Save"));
    case InvoiceRowAction::openStorno:
        return salesText(texts, QStringLiteral("Storno öffnen"), QStringLiteral("Open storno"));
    case InvoiceRowAction::markPaid:
        return salesText(texts, QStringLiteral("Als bezahlt markieren"), QStringLiteral("Mark as paid"));
    case InvoiceRowAction::finalizeMenu:
        return QStringLiteral("Optionen");
    case InvoiceRowAction::stornoMenu:
        return QStringLiteral("Storno");
    case InvoiceRowAction::edit:
        return salesText(texts, QStringLiteral("Bearbeiten"), QStringLiteral("Edit"));
    case InvoiceRowAction::remove:
        return salesText(texts, QStringLiteral("Löschen"), QStringLiteral("Delete"));
    }
    return {};
}

void InvoiceTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The remaining columns are plain text from the model, which the base class paints.
    if (index.column() != Column::status && index.column() != Column::actions) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A row past the end of the list stays blank, since `at` needs a row that exists.
    if (index.row() >= _list.count())
        return;
    const mervane_shared::Invoice &invoice = _list.at(index.row());
    const ThemeColors colors = themeColorsOf(option.widget);
    if (index.column() == Column::status) {
        const mervane_shared::AccountingDocumentStatus status = invoiceChipStatus(invoice);
        const QFont font = invoiceChipFont(option.font);
        // The minimum width is measured in the label style, though the text is painted in the
        // smaller `font`; both must start from the same `option.font`. Eight pixels stay free at
        // either side of the pill.
        paintInvoiceChip(*painter, option.rect.adjusted(8, 0, -8, 0), status,
                         invoiceStatusText(_context.localizations(), status), font,
                         invoiceChipMinWidth(_context, invoiceChipLabelStyle(option.font)), colors);
        return;
    }
    const QList<InvoiceRowButton> buttons = invoiceRowButtons(invoice);
    for (int i = 0; i < buttons.size(); ++i) {
        QColor ink = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : option.palette.color(QPalette::Text);
        // `ink` is made anew in each pass, so dimming a disabled button does not carry over to the
        // next.
        if (!buttons[i].enabled)
            ink.setAlphaF(0.38);
        paintSalesRowIcon(*painter, option.rect, i, iconOf(buttons[i].action), ink);
    }
}

QSize InvoiceTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves four pixels above and below a button: 36 + 8 = 44 at least.
    size.setHeight(std::max(size.height(), kButtonSize + 8));
    return size;
}

QList<RowAction> InvoiceTableDelegate::rowActions(const QAbstractItemView *view, const QModelIndex &index)
{
    QList<RowAction> entries;
    if (index.row() >= _list.count())
        return entries;
    // A persistent index moves with its row when the model inserts or removes others while the
    // menu is open; a stored row number would point at another invoice.
    const QPersistentModelIndex cell = index.siblingAtColumn(Column::actions);
    const QList<InvoiceRowButton> buttons = invoiceRowButtons(_list.at(index.row()));
    for (int place = 0; place < buttons.size(); ++place) {
        const InvoiceRowAction action = buttons[place].action;
        entries.append({tooltipOf(action), buttons[place].enabled, [this, view, cell, place, action] {
                             // Checked again when the entry is used, because the row may have gone
                             // since the menu was built.
                             if (!cell.isValid() || cell.row() >= _list.count())
                                 return;
                             // What the action opens goes below its button, as after a click.
                             const QRect rect = salesRowButtonRect(view->visualRect(cell), place);
                             Q_EMIT actionTriggered(cell.row(), action, view->viewport()->mapToGlobal(rect.bottomLeft()));
                         }});
    }
    return entries;
}

bool InvoiceTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Acts on the release of the button. Qt offers the event to the delegate before it looks at
    // the edit triggers, so this also works in a table with editing turned off.
    if (index.column() != Column::actions || event->type() != QEvent::MouseButtonRelease ||
        index.row() >= _list.count())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QList<InvoiceRowButton> buttons = invoiceRowButtons(_list.at(index.row()));
    // The mouse position and `option.rect` are both in viewport coordinates, so they compare
    // directly.
    const int hit = salesRowButtonAt(option.rect, static_cast<int>(buttons.size()), mouse->position().toPoint());
    if (hit < 0)
        return false;
    // A click on a disabled button emits nothing but still counts as handled below.
    if (buttons[hit].enabled) {
        const QRect rect = salesRowButtonRect(option.rect, hit);
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QPoint anchor = view ? view->viewport()->mapToGlobal(rect.bottomLeft()) : rect.bottomLeft();
        Q_EMIT actionTriggered(index.row(), buttons[hit].action, anchor);
    }
    return true;
}

bool InvoiceTableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (index.column() != Column::actions || index.row() >= _list.count())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QList<InvoiceRowButton> buttons = invoiceRowButtons(_list.at(index.row()));
    const int hit = salesRowButtonAt(option.rect, static_cast<int>(buttons.size()), event->pos());
    // Disabled buttons explain themselves too. Between the buttons the tip is hidden, so the text
    // of the one just left does not linger.
    if (hit >= 0)
        QToolTip::showText(event->globalPos(), tooltipOf(buttons[hit].action), view);
    else
        QToolTip::hideText();
    return true;
}

} // namespace palvero
