#include "views/desktop/accounting/invoices/invoice_table_model.h"

#include "global/engine_context.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_totals.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using Column = InvoiceListViewModel::Column;

InvoiceTableModel::InvoiceTableModel(EngineContext &context, InvoiceListViewModel &list, QObject *parent)
    : QAbstractTableModel(parent), _context(context), _list(list)
{
    connect(&list, &CursorListController::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&list, &CursorListController::rowsReset, this, [this] { endResetModel(); });
    connect(&list, &CursorListController::rowsAboutToAppend, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(&list, &CursorListController::rowsAppended, this, [this] { endInsertRows(); });
}

int InvoiceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_list.count());
}

int InvoiceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columnCount);
}

QVariant InvoiceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _list.count())
        return {};
    const mervane_shared::Invoice &invoice = _list.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() == Column::total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Column::number: {
        if (invoice.number && !invoice.number->isEmpty())
            return *invoice.number;
        if (invoice.id && !invoice.id->isEmpty())
            return *invoice.id;
        return QStringLiteral("—");
    }
    case Column::customer:
        return invoice.buyerName && !invoice.buyerName->isEmpty() ? *invoice.buyerName : QStringLiteral("—");
    case Column::issued:
        return salesDate(invoice.issuedDate);
    case Column::due:
        return salesDate(invoice.dueDate);
    case Column::total:
        try {
            return mervane_shared::Decimal::fromDouble(invoice.totalGross).toFixed(2);
        } catch (const mervane_shared::DecimalError &) { // a total without decimal form shows as none
            return QStringLiteral("—");
        }
    default:
        return {};
    }
}

QVariant InvoiceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == Column::total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const AppLocalizations &texts = _context.localizations();
    switch (section) {
    case Column::number:
        return salesText(texts, QStringLiteral("Rechnungsnr."), QStringLiteral("Invoice #"));
    case Column::customer:
        return salesText(texts, QStringLiteral("Kunde"), QStringLiteral("Customer"));
    case Column::issued:
        return salesText(texts, QStringLiteral("Ausgestellt"), QStringLiteral("Issued"));
    case Column::due:
        return salesText(texts, QStringLiteral("Fällig"), QStringLiteral("Due"));
    case Column::total:
        return salesText(texts, QStringLiteral("Gesamt"), QStringLiteral("Total"));
    case Column::status:
        return QStringLiteral("Status");
    case Column::actions:
        return salesText(texts, QStringLiteral("Aktionen"), QStringLiteral("Actions"));
    default:
        return {};
    }
}

void InvoiceTableModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, Column::columnCount - 1);
}

} // namespace palvero
