/*
 * Turns the ledger state's JSON records into rows of a read-only Qt table, formatting the cell
 * texts once per replacement so that painting just looks them up. `bind` takes the current records
 * and does so again on `recordsReset`; `setRecords` builds the rows through `rowOf` and swaps them
 * in under a model reset. `data` serves those texts, and two custom roles carry the active flag
 * and the presence of an id for cells whose text is empty.
 */
#include "viewmodels/accounting/assets/fixed_assets_table_model.h"

#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"

namespace palvero {

using mervane_shared::AccountingFixedAsset;

FixedAssetsTableModel::FixedAssetsTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void FixedAssetsTableModel::bind(const LedgerListState &state)
{
    // Capturing `state` by reference holds because it is also the sender: the connection ends with
    // the state or with this model, whichever goes first.
    connect(&state, &LedgerListState::recordsReset, this, [this, &state] { setRecords(state.records()); });
    setRecords(state.records());
}

FixedAssetsTableModel::Row FixedAssetsTableModel::rowOf(const Json &record)
{
    Row row;
    // An unreadable record still yields a row, with a default asset, so row numbers keep matching
    // the state's records.
    row.asset = AccountingFixedAsset::fromJson(record).value_or(AccountingFixedAsset{});
    const AccountingFixedAsset &asset = row.asset;
    row.hasId = asset.id && !asset.id->isEmpty();
    // The order must follow `Column`; the empty texts hold the places of `active` and `actions`.
    row.texts = {asset.assetNo,
                 asset.name,
                 assetDateOnly(asset.acquisitionDate),
                 assetAmountText(asset.acquisitionCost),
                 QString::number(asset.usefulLifeMonths),
                 monthlyDepreciationText(asset.acquisitionCost, asset.salvageValue, asset.usefulLifeMonths),
                 QString(),
                 assetDateOnlyOrDash(asset.disposedAt),
                 QString()};
    return row;
}

void FixedAssetsTableModel::setRecords(const QList<Json> &records)
{
    QList<Row> rows;
    rows.reserve(records.size());
    for (const Json &record : records)
        rows.append(rowOf(record));
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int FixedAssetsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int FixedAssetsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnCount_);
}

QVariant FixedAssetsTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.texts.at(index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == cost || index.column() == life || index.column() == monthly)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case ActiveRole:
        // Other columns answer with an invalid QVariant, which a delegate can tell from false.
        return index.column() == active ? QVariant(row.asset.active) : QVariant();
    case HasIdRole:
        return index.column() == actions ? QVariant(row.hasId) : QVariant();
    default:
        return {};
    }
}

QVariant FixedAssetsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Same order as `Column`, which indexes it.
    static const char *const kHeaders[] = {"Asset No", "Name",   "Acquired", "Cost",   "Life (mo)",
                                           "Monthly",  "Active", "Disposed", "Actions"};
    if (section < 0 || section >= int(columnCount_))
        return {};
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace palvero
