/*
 * Converts in both directions between backend records and what the bank reconciliation and payment
 * batch pages show or take in. The cell and label functions read JSON fields one by one and put
 * the empty mark where a value is absent or not of the expected kind. The initial form functions
 * prefill a dialog, and their counterparts turn the typed texts back into a record, returning none
 * as soon as a required text does not read. Nothing here keeps state between calls, so callers may
 * use the functions in any order.
 */
#include "viewmodels/accounting/banking/banking_rules.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/banking/banking_endpoints.h"
#include "l10n/app_localizations.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"


namespace palvero {

using mervane_shared::AccountingBankReconciliation;
using mervane_shared::AccountingReconciliationStatus;
using mervane_shared::AccountingSepaBatch;
using mervane_shared::AccountingSepaBatchItem;
using mervane_shared::AccountingSepaBatchStatus;
using mervane_shared::AccountingSepaBatchType;

namespace banking_rules_local {

// Treats a text of blanks as missing, so a cleared form field leaves the record's field unset
// instead of holding an empty string. For example "  A7 " gives "A7" and "   " gives none.
std::optional<QString> presentOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Null and discarded JSON end here as none, so the status and type readers below receive an empty
// optional for an absent field and not some text form of null.
std::optional<QString> textOf(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return mervane_shared::textForm(value);
}

/// An ISO date alone stands for local midnight of that day.
std::optional<mervane_shared::Timestamp> readDay(const QString &text)
{
    return mervane_shared::parseTimestamp(text.trimmed());
}

/// An id as it was received, or the empty mark when it is blank.
QString idCell(const Json &value)
{
    const std::optional<QString> text = textOf(value);
    return text && !text->trimmed().isEmpty() ? *text : emptyCell();
}

} // namespace banking_rules_local

QString reconciliationStatusLabel(const std::optional<AccountingReconciliationStatus> &status, const AppLocalizations &texts)
{
    if (!status)
        return emptyCell();
    return texts.statusValue(mervane_shared::valueName(*status));
}

QStringList reconciliationCells(const Json &reconciliation, const AccountNameIndex &accounts, const AppLocalizations &texts)
{
    // The raw text goes through the enum before it is translated, so a status that reads as none
    // ends as the empty mark in the first cell.
    const std::optional<AccountingReconciliationStatus> status =
        mervane_shared::accountingReconciliationStatusFromDb(banking_rules_local::textOf(field(reconciliation, "status")));
    return {reconciliationStatusLabel(status, texts), dateCell(field(reconciliation, "period_from")),
            dateCell(field(reconciliation, "period_to")), accounts.nameOf(field(reconciliation, "payment_account_id"))};
}

bool reconciliationClosed(const Json &reconciliation)
{
    // An empty status compares unequal to closed, so a reconciliation whose status is missing
    // counts as not closed.
    return mervane_shared::accountingReconciliationStatusFromDb(
               banking_rules_local::textOf(field(reconciliation, "status"))) == AccountingReconciliationStatus::closed;
}

QStringList matchCells(const Json &match)
{
    using banking_rules_local::idCell;
    const std::optional<mervane_shared::Timestamp> created = mervane_shared::readTimestamp(field(match, "created_at"));
    const Json &amount = field(match, "matched_amount");
    // Both ids keep the spelling they were received in. Only a JSON number reaches numberCell; an
    // amount of another kind, a text included, shows as the empty mark.
    return {idCell(field(match, "bank_transaction_id")), idCell(field(match, "payment_id")),
            amount.is_number() ? numberCell(amount) : emptyCell(),
            created ? mervane_shared::formatTimestamp(*created) : emptyCell()};
}

// The period starts as a single day: on 5 March 2024 both texts are "2024-03-05". The status keeps
// the struct's default, open.
ReconciliationForm initialReconciliationForm(const std::optional<QString> &initialAccountId, QDate today)
{
    ReconciliationForm form;
    form.accountId = initialAccountId;
    form.periodStart = today.toString(Qt::ISODate);
    form.periodEnd = form.periodStart;
    return form;
}

std::optional<AccountingBankReconciliation> reconciliationFromForm(const ReconciliationForm &form)
{
    using namespace banking_rules_local;
    // A missing account and a blank one both become none here, so the single test below covers
    // them together with the two period texts.
    const std::optional<QString> account = form.accountId ? presentOrNone(*form.accountId) : std::nullopt;
    const std::optional<mervane_shared::Timestamp> from = readDay(form.periodStart);
    const std::optional<mervane_shared::Timestamp> to = readDay(form.periodEnd);
    if (!account || !from || !to)
        return std::nullopt;
    // The record is built only after all three required values are known, and the fields not set
    // here stay as the model's defaults. The account id is the trimmed one.
    AccountingBankReconciliation reconciliation;
    reconciliation.paymentAccountId = account;
    reconciliation.periodFrom = from;
    reconciliation.periodTo = to;
    reconciliation.status = form.status;
    return reconciliation;
}

QString matchTransactionLabel(const Json &transaction)
{
    const Json &amount = field(transaction, "amount");
    const Json &reference = field(transaction, "reference");
    // Null is caught before textForm so that a transaction without a reference adds nothing after
    // the second separator. Trimming removes blanks around a reference but not those inside it.
    const QString referenceText = reference.is_null() ? QString() : mervane_shared::textForm(reference).trimmed();
    return dateCell(field(transaction, "booking_date")) + QStringLiteral("  ") +
           (amount.is_number() ? numberCell(amount) : emptyCell()) + QStringLiteral("  ") + referenceText;
}

std::optional<Json> readMatchedAmount(const QString &text)
{
    return readTransferAmount(text);
}

std::optional<Json> readSepaItemAmount(const QString &text)
{
    // Starts from the shared amount field rule and sets the payment order's own range and two
    // decimals on a local copy, so other amount fields keep their limits. With these bounds 0.01
    // is the smallest amount that fits and 0 is too low.
    NumberRule rule = amountFieldRule().atLeast(0.01).atMost(999999999.99);
    rule.maxDecimals = 2;
    return readAmount(text, rule);
}

std::optional<MatchDialogResult> matchFromForm(const std::optional<QString> &bankTransactionId, const QString &paymentId,
                                               const QString &matchedAmount)
{
    // The chosen transaction id is tested trimmed but handed on exactly as it was received,
    // because it comes from a loaded record. The payment id is typed, so its trimmed form is what
    // the result carries.
    const QString transaction = bankTransactionId.value_or(QString());
    const QString payment = paymentId.trimmed();
    const std::optional<Json> amount = readMatchedAmount(matchedAmount);
    if (transaction.trimmed().isEmpty() || payment.isEmpty() || !amount)
        return std::nullopt;
    return MatchDialogResult{transaction, payment, *amount};
}

RecordPageParams sepaBatchPageParams(RecordLanguage language)
{
    RecordPageParams params;
    params.endpoints = sepaBatchEndpoints();
    params.language = std::move(language);
    // The query is a function, so the parameters are built anew at each call.
    params.listQuery = [] { return QueryEncoder::Params{{QStringLiteral("limit"), QStringLiteral("100")}}; };
    // A record check has no return value: an unreadable batch is reported by throwing, and the
    // parsed batch itself is discarded.
    params.checkRecord = [](const Json &record) {
        if (!AccountingSepaBatch::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A payment batch could not be read"));
    };
    params.lookups = {paymentAccountsLookup()};
    // The flag has to be changed before the assignment to params.detail, which takes a copy; a
    // later change to items would not reach the page.
    RecordDetailEndpoints items = sepaBatchItemEndpoints();
    items.changesNameMaster = false;
    params.detail = items;
    params.noCompanyKeepsSelection = true;
    return params;
}

QStringList sepaBatchCells(const Json &batch, const AccountNameIndex &accounts)
{
    using namespace banking_rules_local;
    // Type and status are parsed rather than shown as received, so a value that reads as none
    // becomes the empty mark instead of raw text.
    const std::optional<AccountingSepaBatchType> type =
        mervane_shared::accountingSepaBatchTypeFromDb(textOf(field(batch, "batch_type")));
    const std::optional<AccountingSepaBatchStatus> status =
        mervane_shared::accountingSepaBatchStatusFromDb(textOf(field(batch, "status")));
    const std::optional<mervane_shared::Timestamp> execution = mervane_shared::readTimestamp(field(batch, "execution_date"));
    // The type appears in its database spelling and the status under its value name. Neither is
    // translated, as this function is given no localized texts. The execution time is cut to its
    // date.
    return {type ? mervane_shared::toDbString(*type) : emptyCell(),
            status ? mervane_shared::valueName(*status) : emptyCell(),
            execution ? mervane_shared::formatDate(execution->date()) : emptyCell(),
            accounts.nameOf(field(batch, "payment_account_id")), textCell(field(batch, "message_id"))};
}

QStringList sepaItemCells(const Json &item)
{
    // Only the amount needs a check of its kind here; the other six cells leave absent values to
    // textCell.
    const Json &amount = field(item, "amount");
    return {amount.is_number() ? numberCell(amount) : emptyCell(), textCell(field(item, "currency")),
            textCell(field(item, "payment_id")),                     textCell(field(item, "customer_id")),
            textCell(field(item, "counterparty_name")),              textCell(field(item, "end_to_end_id")),
            textCell(field(item, "status"))};
}

// Fills the form from the batch being edited, or leaves the struct's defaults (credit transfer,
// draft) for a new one. An existing batch without a type or status gets the same defaults, so the
// dialog has a definite choice to show in either case.
SepaBatchForm initialSepaBatchForm(const std::optional<AccountingSepaBatch> &existing, const QDateTime &now)
{
    SepaBatchForm form;
    if (existing) {
        form.type = existing->batchType.value_or(AccountingSepaBatchType::creditTransfer);
        form.status = existing->status.value_or(AccountingSepaBatchStatus::draft);
        form.accountId = existing->paymentAccountId;
        form.messageId = existing->messageId.value_or(QString()).trimmed();
    }
    // The day of now fills in both for a new batch and for an existing one that has no execution
    // date yet.
    form.executionDate = existing && existing->executionDate ? mervane_shared::formatDate(existing->executionDate->date())
                                                             : mervane_shared::formatDate(now.date());
    return form;
}

std::optional<AccountingSepaBatch> sepaBatchFromForm(const std::optional<AccountingSepaBatch> &existing,
                                                     const SepaBatchForm &form)
{
    using namespace banking_rules_local;
    // The execution date is the only text that can refuse the batch. Account and message id may be
    // blank and are then left unset.
    const std::optional<mervane_shared::Timestamp> execution = readDay(form.executionDate);
    if (!execution)
        return std::nullopt;
    AccountingSepaBatch batch;
    // Only the identity is carried over from the existing batch; every other field set below comes
    // from the form. A new batch leaves both ids unset.
    if (existing) {
        batch.id = existing->id;
        batch.companyId = existing->companyId;
    }
    batch.batchType = form.type;
    batch.status = form.status;
    batch.paymentAccountId = form.accountId ? presentOrNone(*form.accountId) : std::nullopt;
    batch.executionDate = execution;
    batch.messageId = presentOrNone(form.messageId);
    return batch;
}

SepaItemForm initialSepaItemForm(const std::optional<AccountingSepaBatchItem> &existing)
{
    SepaItemForm form;
    // The currency is set before the early return, so a new item starts with EUR and otherwise
    // empty fields.
    form.currency = QStringLiteral("EUR");
    if (!existing)
        return form;
    const auto trimmed = [](const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); };
    // An amount that is absent or not a number leaves the field empty rather than showing text
    // that was never a number.
    if (existing->amount && existing->amount->is_number()) {
        form.amount = amountFieldText(*existing->amount);
    }
    // A blank currency in the record must not overwrite the EUR set above. A record with " CHF "
    // gives "CHF", one with "  " keeps "EUR".
    if (const QString currency = trimmed(existing->currency); !currency.isEmpty())
        form.currency = currency;
    form.paymentId = trimmed(existing->paymentId);
    form.customerId = trimmed(existing->customerId);
    form.counterpartyName = trimmed(existing->counterpartyName);
    form.counterpartyIban = trimmed(existing->counterpartyIban);
    form.counterpartyBic = trimmed(existing->counterpartyBic);
    form.endToEndId = trimmed(existing->endToEndId);
    form.purpose = trimmed(existing->purpose);
    form.status = trimmed(existing->status);
    form.error = trimmed(existing->error);
    return form;
}

std::optional<AccountingSepaBatchItem> sepaItemFromForm(const std::optional<AccountingSepaBatchItem> &existing,
                                                        const QString &batchId, const SepaItemForm &form)
{
    using namespace banking_rules_local;
    // Amount and currency are the two required fields. The EUR default applies only when the form
    // is opened, so a currency the user clears is refused here and not replaced.
    const std::optional<Json> amount = readSepaItemAmount(form.amount);
    const std::optional<QString> currency = presentOrNone(form.currency);
    if (!amount || !currency)
        return std::nullopt;
    AccountingSepaBatchItem item;
    // The item id is all that is taken from the existing item. The batch comes from the caller's
    // batchId, even if the existing item names another one.
    if (existing)
        item.id = existing->id;
    item.batchId = batchId;
    item.amount = amount;
    item.currency = currency;
    // From here on each optional text is trimmed, and clearing it in the dialog unsets the field
    // in the returned item.
    item.paymentId = presentOrNone(form.paymentId);
    item.customerId = presentOrNone(form.customerId);
    item.counterpartyName = presentOrNone(form.counterpartyName);
    item.counterpartyIban = presentOrNone(form.counterpartyIban);
    item.counterpartyBic = presentOrNone(form.counterpartyBic);
    item.endToEndId = presentOrNone(form.endToEndId);
    item.purpose = presentOrNone(form.purpose);
    item.status = presentOrNone(form.status);
    item.error = presentOrNone(form.error);
    return item;
}

} // namespace palvero
