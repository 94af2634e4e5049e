/*
 * Declares the dialog for a new bank transaction and the function that opens it and delivers its
 * value. Input gathers in a `BankTxnForm`; `create()` turns this into the optional transaction
 * that `result()` returns. The input pointers are kept because `create()` reads the texts from
 * them, the field pointers because it puts errors on them.
 */
#pragma once

#include "mervane_shared/models/accounting_bank_transaction.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/bank_transaction_rules.h"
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

/// Adds one bank transaction by hand; the page sends it. Transactions are never edited here.
class BankTransactionDialog final : public QDialog {
    Q_OBJECT
public:
    BankTransactionDialog(RecordLanguage language, QList<mervane_shared::PaymentAccount> accounts, QDate today,
                          QWidget *parent = nullptr);

    const BankTxnForm &form() const { return _form; }
    // Empty until `create()` succeeds, so a cancelled dialog yields no transaction.
    const std::optional<mervane_shared::AccountingBankTransaction> &result() const { return _result; }
    void create();

private:
    RecordLanguage _language;
    // Follows the account and source as they are chosen, but takes over the text fields only after
    // `create()` has passed its first checks; until then it holds older values for them.
    BankTxnForm _form;
    std::optional<mervane_shared::AccountingBankTransaction> _result;
    QComboBox *_account;
    QComboBox *_source;
    QLineEdit *_bookingDate;
    QLineEdit *_valueDate;
    QLineEdit *_amount;
    QLineEdit *_currency;
    QLineEdit *_runningBalance;
    QLineEdit *_counterpartyName;
    QLineEdit *_counterpartyIban;
    QLineEdit *_counterpartyBic;
    QLineEdit *_reference;
    QLineEdit *_endToEndId;
    QLineEdit *_bankRef;
    QPlainTextEdit *_description;
    LabelledField *_accountField;
    LabelledField *_amountField;
    LabelledField *_valueDateField;
    LabelledField *_runningBalanceField;
    // Pairs each required field with a function that reads its present value.
    RequiredFields _required;
};

/// Opens the dialog over the window of `anchor`; a click beside it closes it without a result.
QCoro::Task<std::optional<mervane_shared::AccountingBankTransaction>> showBankTransactionDialog(
    QWidget *anchor, RecordLanguage language, QList<mervane_shared::PaymentAccount> accounts, QDate today);

} // namespace palvero
