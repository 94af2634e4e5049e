#include "views/desktop/accounting/documents/document_table_model.h"

#include "global/engine_context.h"
#include "viewmodels/accounting/documents/document_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

namespace palvero {

using DocumentColumn = DocumentListViewModel::Column;

DocumentTableModel::DocumentTableModel(EngineContext &context, DocumentListViewModel &list, QObject *parent)
    : QAbstractTableModel(parent), _context(context), _list(list)
{
    connect(&list, &CursorListController::rowsAboutToReset, this, [this] { beginResetModel(); });
    connect(&list, &CursorListController::rowsReset, this, [this] { endResetModel(); });
    connect(&list, &CursorListController::rowsAboutToAppend, this,
            [this](int first, int count) { beginInsertRows({}, first, first + count - 1); });
    connect(&list, &CursorListController::rowsAppended, this, [this] { endInsertRows(); });
}

int DocumentTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _list.count();
}

int DocumentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(DocumentColumn::columnCount);
}

QVariant DocumentTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _list.count())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == DocumentColumn::total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const mervane_shared::AccountingDocumentListRow &row = _list.at(index.row());
    switch (index.column()) {
    case DocumentColumn::number:
        return DocumentListViewModel::numberText(row);
    case DocumentColumn::customer:
        return row.customerName && !row.customerName->isEmpty() ? *row.customerName : QStringLiteral("—");
    case DocumentColumn::issued:
        return salesDate(row.issuedDate);
    case DocumentColumn::total:
        return DocumentListViewModel::totalText(row);
    case DocumentColumn::status:
        return role == Qt::ToolTipRole ? QVariant() : QVariant(row.status);
    default:
        return {};
    }
}

QVariant DocumentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == DocumentColumn::total ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const AppLocalizations &texts = _context.localizations();
    switch (section) {
    case DocumentColumn::number:
        return salesText(texts, QStringLiteral("Nr."), QStringLiteral("No"));
    case DocumentColumn::customer:
        return salesText(texts, QStringLiteral("Kunde"), QStringLiteral("Customer"));
    case DocumentColumn::issued:
        return salesText(texts, QStringLiteral("Ausgestellt"), QStringLiteral("Issued"));
    case DocumentColumn::total:
        return salesText(texts, QStringLiteral("Gesamt"), QStringLiteral("Total"));
    case DocumentColumn::status:
        return QStringLiteral("Status");
    case DocumentColumn::actions:
        return salesText(texts, QStringLiteral("Aktionen"), QStringLiteral("Actions"));
    default:
        return {};
    }
}

void DocumentTableModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, DocumentColumn::columnCount - 1);
}

} // namespace palvero
