#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_fixed_asset.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QStringList>

namespace palvero {

class LedgerListState;

/// The fixed asset register as a table, one row an asset in the server's order: number, name,
/// acquisition day, cost, life, the monthly amount, active, disposal day and the actions. Each
/// record is read once when the records are replaced, not on every paint.
class FixedAssetsTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { assetNo, name, acquired, cost, life, monthly, active, disposed, actions, columnCount_ };
    enum Role {
        /// The "Active" cell: whether the asset is active.
        ActiveRole = Qt::UserRole + 1,
        /// The "Actions" cell: whether the asset has an id (Dispose and Delete need one).
        HasIdRole,
    };

    explicit FixedAssetsTableModel(QObject *parent = nullptr);

    /// Follows the state's records from now on.
    void bind(const LedgerListState &state);
    void setRecords(const QList<Json> &records);
    /// The asset of `row` as read from its record.
    const mervane_shared::AccountingFixedAsset &assetAt(int row) const { return _rows.at(row).asset; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        mervane_shared::AccountingFixedAsset asset;
        QStringList texts;
        bool hasId = false;
    };
    static Row rowOf(const Json &record);

    QList<Row> _rows;
};

} // namespace palvero
