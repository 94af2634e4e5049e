/*
 * Converts a transfer between payment accounts to and from JSON. Reading is lenient for the texts
 * and timestamps but strict for the amount, and a failure there discards the whole transfer
 * instead of returning it partly filled. Writing mirrors the reading key by key, so a new field
 * has to be added on both sides to survive a round trip.
 */
#include "mervane_shared/models/accounting_transfer.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingTransfer> AccountingTransfer::fromJson(const Json &json)
{
    // The lambda checks for no failure itself: the strict reader's failure passes it by, and
    // readStrictly turns it into an empty result. Strict readers therefore belong inside this
    // wrapper.
    return readStrictly([&] {
        AccountingTransfer transfer;
        transfer.id = readText(field(json, "id"));
        transfer.companyId = readText(field(json, "company_id"));
        transfer.fromPaymentAccountId = readText(field(json, "from_payment_account_id"));
        transfer.toPaymentAccountId = readText(field(json, "to_payment_account_id"));
        transfer.currency = readText(field(json, "currency"));
        // Held as a JSON value, not a double, so that 100 is written back as 100 and not as 100.0.
        transfer.amount = strictNumOrNull(field(json, "amount"));
        transfer.valueDate = readTimestamp(field(json, "value_date"));
        transfer.reference = readText(field(json, "reference"));
        transfer.note = readText(field(json, "note"));
        transfer.fromPaymentId = readText(field(json, "from_payment_id"));
        transfer.toPaymentId = readText(field(json, "to_payment_id"));
        transfer.createdAt = readTimestamp(field(json, "created_at"));
        return transfer;
    });
}

Json AccountingTransfer::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "from_payment_account_id", fromPaymentAccountId);
    putIfSet(out, "to_payment_account_id", toPaymentAccountId);
    putIfSet(out, "currency", currency);
    putNumberIfSet(out, "amount", amount);
    putTimestampIfSet(out, "value_date", valueDate);
    putIfSet(out, "reference", reference);
    putIfSet(out, "note", note);
    putIfSet(out, "from_payment_id", fromPaymentId);
    putIfSet(out, "to_payment_id", toPaymentId);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
