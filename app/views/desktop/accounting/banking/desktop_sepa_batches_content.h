#pragma once

#include "mervane_shared/models/accounting_sepa_batch.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class AccountingUi;
class BankingTableModel;
class CheckHeaderView;
class EngineContext;
class RecordErrorCard;
class RecordPageController;
class RowActionsDelegate;
class Spinner;

/// The company's payment batches (up to 100) beside the items of the selected one, all kept as
/// plain records: no control depends on a batch's status or type, and no payment file is made.
/// English only.
class DesktopSepaBatchesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    using BatchDialogOpener = std::function<QCoro::Task<std::optional<mervane_shared::AccountingSepaBatch>>(
        std::optional<mervane_shared::AccountingSepaBatch> existing, QList<mervane_shared::PaymentAccount> accounts)>;
    using ItemDialogOpener = std::function<QCoro::Task<std::optional<mervane_shared::AccountingSepaBatchItem>>(
        std::optional<mervane_shared::AccountingSepaBatchItem> existing, QString batchId)>;

    DesktopSepaBatchesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopSepaBatchesContent() override;

    bool embedded() const { return _embedded; }
    RecordPageController &controller() const { return *_controller; }
    QTableView *batchesTable() const { return _batchesTable; }
    QTableView *itemsTable() const { return _itemsTable; }
    BankingTableModel &batchRows() const { return *_batchRows; }
    BankingTableModel &itemRows() const { return *_itemRows; }
    CheckHeaderView &checkHeader() const { return *_checkHeader; }
    RowActionsDelegate &batchActions() const { return *_batchActions; }
    RowActionsDelegate &itemActions() const { return *_itemActions; }
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setBatchDialog(BatchDialogOpener dialog) { _batchDialog = std::move(dialog); }
    void setItemDialog(ItemDialogOpener dialog) { _itemDialog = std::move(dialog); }

    /// A click on a batch row or its check box, ticked or not.
    void selectRow(int row);
    /// The header check box: every row not shown as selected is selected in row order.
    void selectAllRows();
    QCoro::Task<> createOrUpdateBatch(int row);
    QCoro::Task<> deleteBatch(int row);
    QCoro::Task<> createOrUpdateItem(int row);
    QCoro::Task<> deleteItem(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildBatches();
    void rebuildItems();
    int selectedRow() const;
    void sync();

    EngineContext &_context;
    bool _embedded;
    RecordPageController *_controller;
    AccountNameIndex _accountNames;
    QList<Json> _indexedAccounts;
    BankingTableModel *_batchRows;
    BankingTableModel *_itemRows;
    QPushButton *_refresh;
    QPushButton *_add;
    RecordErrorCard *_errorCard;
    QStackedWidget *_left;
    QStackedWidget *_right;
    Spinner *_spinner;
    CheckHeaderView *_checkHeader;
    QTableView *_batchesTable;
    QLabel *_selectHint;
    QWidget *_itemsPanel;
    QPushButton *_addItem;
    QTableView *_itemsTable;
    RowActionsDelegate *_batchActions;
    RowActionsDelegate *_itemActions;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    BatchDialogOpener _batchDialog;
    ItemDialogOpener _itemDialog;
};

} // namespace palvero
