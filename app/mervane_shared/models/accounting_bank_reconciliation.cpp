/*
 * Converts bank reconciliations and their matches between JSON and structs, with one fromJson and
 * toJson pair for each. Both directions use the same keys, and a field that is not set is left out
 * of the output instead of being written as null. The status passes through valueName both ways:
 * toJson writes that text, and accountingReconciliationStatusFromDb finds the value by comparing
 * against it.
 */
#include "mervane_shared/models/accounting_bank_reconciliation.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingReconciliationStatus> accountingReconciliationStatusFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    // The names come from valueName, so reading and writing cannot drift apart, but a status
    // missing from the array cannot be read. " Closed " is trimmed and lower-cased to "closed" and
    // matches.
    for (const auto status : kAccountingReconciliationStatuses) {
        if (word == valueName(status))
            return status;
    }
    return std::nullopt;
}

// Everything other than closed comes out as "open", so a status added to the enum needs a branch
// of its own here.
QString valueName(AccountingReconciliationStatus status)
{
    return status == AccountingReconciliationStatus::closed ? QStringLiteral("closed")
                                                            : QStringLiteral("open");
}

QString textForm(AccountingReconciliationStatus status)
{
    return QStringLiteral("AccountingReconciliationStatus.") + valueName(status);
}

std::optional<AccountingBankReconciliation> AccountingBankReconciliation::fromJson(const Json &json)
{
    // No field is mandatory here, and the function has no return that gives an empty result.
    AccountingBankReconciliation rec;
    rec.id = readText(field(json, "id"));
    rec.companyId = readText(field(json, "company_id"));
    rec.paymentAccountId = readText(field(json, "payment_account_id"));
    rec.periodFrom = readTimestamp(field(json, "period_from"));
    rec.periodTo = readTimestamp(field(json, "period_to"));
    // An unknown word leaves the status unset, so toJson then omits the key and the original text
    // is not carried over.
    rec.status = accountingReconciliationStatusFromDb(readText(field(json, "status")));
    rec.openedAt = readTimestamp(field(json, "opened_at"));
    rec.closedAt = readTimestamp(field(json, "closed_at"));
    rec.openedBy = readText(field(json, "opened_by"));
    rec.closedBy = readText(field(json, "closed_by"));
    rec.createdAt = readTimestamp(field(json, "created_at"));
    return rec;
}

Json AccountingBankReconciliation::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "payment_account_id", paymentAccountId);
    putTimestampIfSet(out, "period_from", periodFrom);
    putTimestampIfSet(out, "period_to", periodTo);
    if (status)
        out["status"] = jsonText(valueName(*status));
    putTimestampIfSet(out, "opened_at", openedAt);
    putTimestampIfSet(out, "closed_at", closedAt);
    putIfSet(out, "opened_by", openedBy);
    putIfSet(out, "closed_by", closedBy);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

std::optional<AccountingBankReconciliationMatch> AccountingBankReconciliationMatch::fromJson(const Json &json)
{
    // The strict wrapper is here for matched_amount: an amount of the wrong kind makes the whole
    // match fail, so that it cannot pass for one without an amount.
    return readStrictly([&] {
        AccountingBankReconciliationMatch match;
        match.id = readText(field(json, "id"));
        match.reconciliationId = readText(field(json, "reconciliation_id"));
        match.bankTransactionId = readText(field(json, "bank_transaction_id"));
        match.paymentId = readText(field(json, "payment_id"));
        match.matchedAmount = strictNumOrNull(field(json, "matched_amount"));
        match.createdAt = readTimestamp(field(json, "created_at"));
        return match;
    });
}

Json AccountingBankReconciliationMatch::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "reconciliation_id", reconciliationId);
    putIfSet(out, "bank_transaction_id", bankTransactionId);
    putIfSet(out, "payment_id", paymentId);
    putNumberIfSet(out, "matched_amount", matchedAmount);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
