#pragma once

#include "mervane_shared/json.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtCore/QAbstractTableModel>

namespace palvero {

class RecordPageController;

/// The bank transactions of a page, one row each. Cells are formatted when they are asked for,
/// so replacing a long list costs no more than the rows on screen.
class BankTransactionTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { bookingDateColumn, amountColumn, currencyColumn, accountColumn, counterpartyColumn,
                  referenceColumn, sourceColumn, actionsColumn, columnTotal };

    BankTransactionTableModel(RecordPageController &page, const AccountNameIndex &accounts, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The cell text of `row` in `column` (before the actions).
    QString cell(int row, int column) const;
    /// Cells and headers again (a language change, new account names).
    void retranslate();

private:
    RecordPageController &_page;
    const AccountNameIndex &_accounts;
};

} // namespace palvero
