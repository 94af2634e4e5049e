#pragma once

#include "mervane_shared/models/accounting_transfer.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class EngineContext;
class RecordPageController;
class RecordTableModel;
class RecordTablePage;

/// The company's transfers between payment accounts (up to 200), named by the accounts loaded
/// once when the page opens; added, edited and deleted through the transfer dialog.
class DesktopTransfersContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    /// Opens the dialog: its title, the transfer being edited and the accounts to choose from.
    using TransferDialogOpener = std::function<QCoro::Task<std::optional<mervane_shared::AccountingTransfer>>(
        QString title, std::optional<mervane_shared::AccountingTransfer> existing,
        QList<mervane_shared::PaymentAccount> accounts)>;

    DesktopTransfersContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopTransfersContent() override;

    bool embedded() const { return _embedded; }
    RecordPageController &controller() const { return *_controller; }
    RecordTablePage &frame() const { return *_frame; }
    RecordTableModel &model() const { return *_model; }
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setTransferDialog(TransferDialogOpener dialog) { _dialog = std::move(dialog); }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followLookups();

    EngineContext &_context;
    bool _embedded;
    AccountNameIndex _accountNames;
    /// The lookup list the index was built from, to rebuild it only when a load replaced it.
    QList<Json> _indexedAccounts;
    RecordPageController *_controller;
    RecordTableModel *_model;
    RecordTablePage *_frame;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    TransferDialogOpener _dialog;
};

} // namespace palvero
