/*
 * Declares a widget that lists payments of one direction, which the constructor takes and no
 * setter changes. A controller, a table model, a table page, a filter header and a row delegate
 * share the work, and accessors hand them out by reference. Adding, editing, deleting and managing
 * allocations are coroutines that take table rows. The dialogs they need are replaceable
 * functions, so a caller can put in its own without touching the widget.
 */
#pragma once

#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/payment_account.h"
#include "mervane_shared/models/supplier.h"
#include "viewmodels/accounting/payments/payment_rules.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountFilterHeader;
class AccountingUi;
class EngineContext;
class RecordPageController;
class RecordTableModel;
class RecordTablePage;
class RowActionsDelegate;

/// The company's payments of one direction (up to 200), optionally of one payment account;
/// added, edited and deleted through the payment dialog. Outgoing payments to a supplier open
/// the supplier's allocations from their row.
class DesktopPaymentsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString direction READ directionName CONSTANT)
public:
    // Values count up from 0, so paidAtColumn is 0 and actionsColumn is 8. An enumerator put in
    // the middle shifts the number of each one after it.
    enum Column { paidAtColumn, amountColumn, currencyColumn, accountColumn, methodColumn, counterpartyColumn,
                  referenceColumn, feeColumn, actionsColumn };

    using PaymentDialogOpener = std::function<QCoro::Task<std::optional<mervane_shared::AccountingPayment>>(
        QString title, std::optional<mervane_shared::AccountingPayment> existing,
        QList<mervane_shared::PaymentAccount> accounts, QList<mervane_shared::Supplier> suppliers)>;
    /// Opens the allocations of a payment: company, payment and supplier id; completes when closed.
    using AllocationsOpener = std::function<QCoro::Task<>(QString companyId, QString paymentId, QString supplierId)>;

    DesktopPaymentsContent(EngineContext &context, bool embedded, const QString &title,
                           mervane_shared::AccountingPaymentDirection direction, QWidget *parent = nullptr);
    // Declared here and defined out of line because AccountingUi is only forward-declared:
    // deleting it through _ownUi needs the complete type.
    ~DesktopPaymentsContent() override;

    bool embedded() const { return _embedded; }
    const QString &title() const { return _title; }
    /// A new title changes the header only.
    void setTitle(const QString &title);
    QString directionName() const { return mervane_shared::toDbString(_direction); }
    const std::optional<QString> &accountFilter() const { return _filter; }

    RecordPageController &controller() const { return *_controller; }
    RecordTablePage &frame() const { return *_frame; }
    AccountFilterHeader &header() const { return *_header; }
    RecordTableModel &model() const { return *_model; }
    RowActionsDelegate &actions() const { return *_actions; }
    // Ownership stays with the caller: only the raw pointer changes and _ownUi is left as it is,
    // so the object passed in must outlive its use here.
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setPaymentDialog(PaymentDialogOpener dialog) { _dialog = std::move(dialog); }
    void setAllocationsDialog(AllocationsOpener dialog) { _allocations = std::move(dialog); }

    /// Sets the account filter (none: all accounts) and starts the list load without waiting.
    void chooseAccountFilter(std::optional<QString> accountId);
    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);
    QCoro::Task<> manageAllocations(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTexts();
    void followLookups();
    void syncFilter();

    // Held by reference, so the context has to outlive the widget.
    EngineContext &_context;
    bool _embedded;
    QString _title;
    mervane_shared::AccountingPaymentDirection _direction;
    std::optional<QString> _filter;
    AccountNameIndex _accountNames;
    SupplierNameIndex _supplierNames;
    QList<Json> _indexedAccounts;
    QList<Json> _indexedSuppliers;
    // The accessors dereference these pointers without a check, so the constructor has to set them
    // before anything calls an accessor.
    RecordPageController *_controller;
    RecordTableModel *_model;
    RecordTablePage *_frame;
    AccountFilterHeader *_header;
    RowActionsDelegate *_actions;
    // Members are initialised in declaration order. Keep _ownUi ahead of _ui so that an
    // initialiser of _ui can read it.
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    PaymentDialogOpener _dialog;
    AllocationsOpener _allocations;
};

} // namespace palvero
