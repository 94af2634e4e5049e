#pragma once

// The bank transactions page and its dialog, without widgets.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_bank_transaction.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

struct RecordPageParams;

/// The list query after "company_id": "limit" 200, then "payment_account_id" when the trimmed
/// filter is not empty.
QueryEncoder::Params bankTransactionListQuery(const std::optional<QString> &accountFilter);
/// Up to 200 transactions with the payment accounts as the one lookup; `accountFilter` is read
/// at each load.
RecordPageParams bankTransactionPageParams(RecordLanguage language, std::function<std::optional<QString>()> accountFilter);

/// "Manuell"/"Manual", "Import", "api"; "—" for an absent or unknown source.
QString bankSourceLabel(const std::optional<mervane_shared::AccountingBankTxnSource> &source,
                        const RecordLanguage &language);
/// The same for a source as received.
QString bankSourceCell(const Json &source, const RecordLanguage &language);

/// The dialog's fields.
struct BankTxnForm {
    std::optional<QString> accountId;
    mervane_shared::AccountingBankTxnSource source = mervane_shared::AccountingBankTxnSource::manual;
    QString bookingDate;
    QString valueDate;
    QString amount;
    QString currency;
    QString runningBalance;
    QString counterpartyName;
    QString counterpartyIban;
    QString counterpartyBic;
    QString reference;
    QString endToEndId;
    QString bankRef;
    QString description;
};

BankTxnForm initialBankTxnForm(QDate today);

/// What Create makes of the form: the transaction, or none (the dialog stays open). An
/// optional value date or running balance that is typed but does not read stops it with its
/// flag set, so the field can say so; an unreadable booking date or amount, a blank currency or
/// no account stop it without a message.
struct BankTxnSave {
    std::optional<mervane_shared::AccountingBankTransaction> transaction;
    bool valueDateInvalid = false;
    bool runningBalanceInvalid = false;
};
BankTxnSave bankTransactionFromForm(const BankTxnForm &form);

} // namespace palvero
