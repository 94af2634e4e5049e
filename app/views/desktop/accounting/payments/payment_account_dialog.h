#pragma once

#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/payment_account_rules.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace palvero {

class LabelledField;
class ToggleSwitch;

/// Enters a new payment account or changes one; English only. Bank details show for bank
/// transfer and SEPA direct debit, provider details for the other methods; the account it
/// closes with carries every field, shown or not. It sends nothing itself.
class PaymentAccountDialog final : public QDialog {
    Q_OBJECT
public:
    PaymentAccountDialog(std::optional<mervane_shared::PaymentAccount> existing,
                         std::optional<mervane_shared::PaymentMethodType> fixedMethod, bool methodSelectable,
                         QWidget *parent = nullptr);

    mervane_shared::PaymentMethodType method() const { return _method; }
    /// The account of a successful save; none before or when cancelled.
    const std::optional<mervane_shared::PaymentAccount> &result() const { return _result; }

    /// Validates the fields on screen and, when they pass, closes with the account.
    void save();

private:
    PaymentAccountForm form() const;
    void setMethod(mervane_shared::PaymentMethodType method);

    std::optional<mervane_shared::PaymentAccount> _existing;
    mervane_shared::PaymentMethodType _method;
    std::optional<mervane_shared::PaymentAccount> _result;

    QLineEdit *_name;
    QComboBox *_methodChoice = nullptr;
    QLineEdit *_methodText = nullptr;
    QLineEdit *_currency;
    QLineEdit *_referenceTemplate;
    QLineEdit *_ledgerAccountNo;
    QLineEdit *_accountHolder;
    QLineEdit *_bankName;
    QLineEdit *_bic;
    QLineEdit *_iban;
    QLineEdit *_providerName;
    QLineEdit *_providerRef;
    LabelledField *_currencyField;
    LabelledField *_holderField;
    LabelledField *_ibanField;
    QWidget *_bankFields;
    QWidget *_providerFields;
    ToggleSwitch *_default;
    ToggleSwitch *_active;
};

/// Opens the dialog over the window of `anchor` and completes with its account, or none.
QCoro::Task<std::optional<mervane_shared::PaymentAccount>> showPaymentAccountDialog(
    QWidget *anchor, std::optional<mervane_shared::PaymentAccount> existing,
    std::optional<mervane_shared::PaymentMethodType> fixedMethod, bool methodSelectable);

} // namespace palvero
