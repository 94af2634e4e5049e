#pragma once

// The bank reconciliation and payment batch pages and their dialogs, without widgets.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_bank_reconciliation.h"
#include "mervane_shared/models/accounting_bank_transaction.h"
#include "mervane_shared/models/accounting_sepa_batch.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class AccountNameIndex;
class AppLocalizations;
struct RecordPageParams;

// ---- reconciliation

/// "Offen"/"Open", "Geschlossen"/"Closed"; "—" for none.
QString reconciliationStatusLabel(const std::optional<mervane_shared::AccountingReconciliationStatus> &status,
                                  const AppLocalizations &texts);
/// Status, start, end and account of a reconciliation row.
QStringList reconciliationCells(const Json &reconciliation, const AccountNameIndex &accounts, const AppLocalizations &texts);
/// Whether the record's status reads as closed.
bool reconciliationClosed(const Json &reconciliation);
/// Bank transaction, payment, matched amount and the creation time as full ISO text.
QStringList matchCells(const Json &match);

struct ReconciliationForm {
    mervane_shared::AccountingReconciliationStatus status = mervane_shared::AccountingReconciliationStatus::open;
    std::optional<QString> accountId;
    QString periodStart;
    QString periodEnd;
};

ReconciliationForm initialReconciliationForm(const std::optional<QString> &initialAccountId, QDate today);
/// The new reconciliation (account, period, status and nothing else), or none while a period
/// text does not read as an ISO date or date-time; the required checks come first.
std::optional<mervane_shared::AccountingBankReconciliation> reconciliationFromForm(const ReconciliationForm &form);

/// "date  amount  reference" of a transaction the match dialog offers; the reference may be
/// empty, which leaves the two blanks at the end.
QString matchTransactionLabel(const Json &transaction);

struct MatchDialogResult {
    QString bankTransactionId;
    QString paymentId;
    /// Whole or decimal as typed.
    Json matchedAmount;
};

/// The typed matched amount: sign, digits, decimal point, exponent; none for anything else.
std::optional<Json> readMatchedAmount(const QString &text);
/// A payment order's amount: 0.01 to 999,999,999.99 in whole cents, as the bank takes it.
std::optional<Json> readSepaItemAmount(const QString &text);
/// None while a field is missing or the amount does not read.
std::optional<MatchDialogResult> matchFromForm(const std::optional<QString> &bankTransactionId, const QString &paymentId,
                                               const QString &matchedAmount);

// ---- payment batches

/// Up to 100 batches with their items as the detail list and the payment accounts as the
/// lookup; a load without a company keeps the selection.
RecordPageParams sepaBatchPageParams(RecordLanguage language);

/// Type, status, execution date, account and message id of a batch row.
QStringList sepaBatchCells(const Json &batch, const AccountNameIndex &accounts);
/// Amount, currency, payment, customer, counterparty, end-to-end id and status of an item row.
QStringList sepaItemCells(const Json &item);

struct SepaBatchForm {
    mervane_shared::AccountingSepaBatchType type = mervane_shared::AccountingSepaBatchType::creditTransfer;
    mervane_shared::AccountingSepaBatchStatus status = mervane_shared::AccountingSepaBatchStatus::draft;
    std::optional<QString> accountId;
    QString executionDate;
    QString messageId;
};

SepaBatchForm initialSepaBatchForm(const std::optional<mervane_shared::AccountingSepaBatch> &existing, const QDateTime &now);
/// The batch the dialog returns, or none while the execution date does not read.
std::optional<mervane_shared::AccountingSepaBatch> sepaBatchFromForm(
    const std::optional<mervane_shared::AccountingSepaBatch> &existing, const SepaBatchForm &form);

struct SepaItemForm {
    QString paymentId;
    QString customerId;
    QString amount;
    QString currency;
    QString counterpartyName;
    QString counterpartyIban;
    QString counterpartyBic;
    QString endToEndId;
    QString purpose;
    QString status;
    QString error;
};

SepaItemForm initialSepaItemForm(const std::optional<mervane_shared::AccountingSepaBatchItem> &existing);
/// The item the dialog returns under `batchId`, or none while the amount does not read with a
/// decimal point or the currency is blank.
std::optional<mervane_shared::AccountingSepaBatchItem> sepaItemFromForm(
    const std::optional<mervane_shared::AccountingSepaBatchItem> &existing, const QString &batchId,
    const SepaItemForm &form);

} // namespace palvero
