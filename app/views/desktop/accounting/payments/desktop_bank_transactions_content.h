/*
 * Declares the page that lists bank transactions and lets the user filter, add and delete them.
 * The chosen account, the index of account names and the copy of the account list are the page's
 * own state; the records stay with the controller. The setters for the user interface and the
 * dialog replace the defaults made in the constructor, so other code can drive `create()` and
 * `remove()` with its own answers.
 */
#pragma once

#include "mervane_shared/models/accounting_bank_transaction.h"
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

class AccountFilterHeader;
class AccountingUi;
class BankTransactionTableModel;
class EngineContext;
class RecordErrorCard;
class RecordPageController;
class RowActionsDelegate;
class Spinner;

/// The company's bank transactions (up to 200), optionally of one payment account; added by
/// hand through the bank transaction dialog and deleted after a question. Never edited.
class DesktopBankTransactionsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    using TransactionDialogOpener = std::function<QCoro::Task<std::optional<mervane_shared::AccountingBankTransaction>>(
        QList<mervane_shared::PaymentAccount> accounts)>;

    DesktopBankTransactionsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopBankTransactionsContent() override;

    bool embedded() const { return _embedded; }
    const std::optional<QString> &accountFilter() const { return _filter; }
    RecordPageController &controller() const { return *_controller; }
    BankTransactionTableModel &model() const { return *_model; }
    AccountFilterHeader &header() const { return *_header; }
    QTableView *table() const { return _table; }
    RowActionsDelegate &actions() const { return *_actions; }
    // Not owned, and must not be null: `remove()` dereferences it, so it has to outlive a deletion
    // in progress.
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setTransactionDialog(TransactionDialogOpener dialog) { _dialog = std::move(dialog); }

    void chooseAccountFilter(std::optional<QString> accountId);
    QCoro::Task<> create();
    QCoro::Task<> remove(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTexts();
    void sync();

    EngineContext &_context;
    bool _embedded;
    // Account id the list is limited to; empty for all accounts.
    std::optional<QString> _filter;
    AccountNameIndex _accountNames;
    // The list from which the names and filter entries were last built; `sync()` compares against
    // it to skip needless rebuilds.
    QList<Json> _indexedAccounts;
    RecordPageController *_controller;
    BankTransactionTableModel *_model;
    QPushButton *_refresh;
    QPushButton *_add;
    AccountFilterHeader *_header;
    RecordErrorCard *_errorCard;
    QStackedWidget *_content;
    Spinner *_spinner;
    QLabel *_empty;
    QTableView *_table;
    RowActionsDelegate *_actions;
    // Must stay declared before `_ui`, which is initialised from it.
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    TransactionDialogOpener _dialog;
};

} // namespace palvero
