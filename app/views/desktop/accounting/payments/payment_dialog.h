#pragma once

#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/payment_account.h"
#include "mervane_shared/models/supplier.h"
#include "viewmodels/accounting/payments/payment_rules.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace palvero {

/// Enters a new payment of one direction or changes one; the page sends it. Outgoing payments
/// choose a supplier, incoming ones take a customer id. Account and supplier ids missing from
/// the lookups show no choice and stay until the user picks another.
class PaymentDialog final : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(RecordLanguage language, const QString &title, mervane_shared::AccountingPaymentDirection direction,
                  std::optional<mervane_shared::AccountingPayment> existing,
                  QList<mervane_shared::PaymentAccount> accounts, QList<mervane_shared::Supplier> suppliers, QDate today,
                  QWidget *parent = nullptr);

    const PaymentForm &form() const { return _form; }
    /// The payment of a successful save; none before or when cancelled.
    const std::optional<mervane_shared::AccountingPayment> &result() const { return _result; }
    void save();

private:
    RecordLanguage _language;
    mervane_shared::AccountingPaymentDirection _direction;
    std::optional<mervane_shared::AccountingPayment> _existing;
    PaymentForm _form;
    std::optional<mervane_shared::AccountingPayment> _result;
    QLineEdit *_paidAt;
    QLineEdit *_amount;
    QLineEdit *_currency;
    QComboBox *_supplier = nullptr;
    QComboBox *_account;
    QLineEdit *_paymentMethod;
    QLineEdit *_fee;
    LabelledField *_amountField;
    LabelledField *_feeField;
    QLineEdit *_reference;
    QPlainTextEdit *_note;
    QLineEdit *_counterpartyName;
    QLineEdit *_counterpartyIban;
    QLineEdit *_counterpartyBic;
    QLineEdit *_endToEndId;
    QLineEdit *_externalId;
    QLineEdit *_customerId = nullptr;
    RequiredFields _required;
};

/// Opens the dialog over the window of `anchor`; a click beside it closes it without a result.
QCoro::Task<std::optional<mervane_shared::AccountingPayment>> showPaymentDialog(
    QWidget *anchor, RecordLanguage language, QString title, mervane_shared::AccountingPaymentDirection direction,
    std::optional<mervane_shared::AccountingPayment> existing, QList<mervane_shared::PaymentAccount> accounts,
    QList<mervane_shared::Supplier> suppliers, QDate today);

} // namespace palvero
