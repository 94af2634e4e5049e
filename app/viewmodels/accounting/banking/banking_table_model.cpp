/*
 * Serves prepared texts to a Qt table view and marks at most one row as checked. The setters
 * change the stored rows or the mark and emit the matching model signals, while the view pulls
 * texts and check state through data. The checked row is either a valid row index or -1. Header
 * texts come from functions called on each request, so a language change needs only a signal.
 */
#include "viewmodels/accounting/banking/banking_table_model.h"

namespace palvero {

BankingTableModel::BankingTableModel(QList<std::function<QString()>> headers, bool checkable, QObject *parent)
    : QAbstractTableModel(parent), _headers(std::move(headers)), _checkable(checkable)
{
}

void BankingTableModel::setRows(QList<QStringList> rows, int checkedRow)
{
    beginResetModel();
    _rows = std::move(rows);
    // The range test needs the new rows in place: with three rows, 3 becomes -1.
    _checkedRow = checkedRow >= 0 && checkedRow < _rows.size() ? checkedRow : -1;
    endResetModel();
}

void BankingTableModel::setCheckedRow(int row)
{
    const int next = row >= 0 && row < _rows.size() ? row : -1;
    if (next == _checkedRow)
        return;
    const int previous = _checkedRow;
    _checkedRow = next;
    // The old and the new row are both reported so that the old tick disappears; -1 stands for no
    // row and is skipped.
    for (int changed : {previous, next}) {
        if (changed >= 0)
            Q_EMIT dataChanged(index(changed, 0), index(changed, columnCount() - 1));
    }
}

void BankingTableModel::retranslate()
{
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int BankingTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int BankingTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_headers.size());
}

QVariant BankingTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    if (role == Qt::CheckStateRole && _checkable && index.column() == 0)
        return index.row() == _checkedRow ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    const QStringList &row = _rows.at(index.row());
    // Rows are shorter than the header list, so the actions column falls past their end and yields
    // no text.
    return index.column() < row.size() ? QVariant(row.at(index.column())) : QVariant();
}

QVariant BankingTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= _headers.size())
        return {};
    return _headers.at(section)();
}

Qt::ItemFlags BankingTableModel::flags(const QModelIndex &index) const
{
    // Selectable so the page can show its selected row; not checkable, so the view never
    // toggles a box on its own: clicks select through the page.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace palvero
