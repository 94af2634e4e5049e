/*
 * Converts SEPA batches and their items between JSON and structs, and maps the batch type and
 * status enums to and from text. The batch reader is lenient: an unknown type or status becomes
 * none. The item reader is strict about its amount and can fail as a whole. Items name their batch
 * by id only, so the two are read and written independently.
 */
#include "mervane_shared/models/accounting_sepa_batch.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

// Compares the cleaned text with toDbString of each listed type, so reading and writing share one
// spelling. " Direct_Debit " becomes "direct_debit" and matches; the value name "directDebit"
// becomes "directdebit" and does not. A new type must be added to the array to be found here.
std::optional<AccountingSepaBatchType> accountingSepaBatchTypeFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    for (const auto type : kAccountingSepaBatchTypes) {
        if (word == toDbString(type))
            return type;
    }
    return std::nullopt;
}

// Tests for one value and gives the other text for the rest, so a third type would be written as
// "credit_transfer" until it had its own branch. valueName below has the same shape.
QString toDbString(AccountingSepaBatchType type)
{
    return type == AccountingSepaBatchType::directDebit ? QStringLiteral("direct_debit")
                                                        : QStringLiteral("credit_transfer");
}

// For types this differs from the wire text, unlike for statuses; the JSON code must use
// toDbString.
QString valueName(AccountingSepaBatchType type)
{
    return type == AccountingSepaBatchType::directDebit ? QStringLiteral("directDebit")
                                                        : QStringLiteral("creditTransfer");
}

QString textForm(AccountingSepaBatchType type)
{
    return QStringLiteral("AccountingSepaBatchType.") + valueName(type);
}

// Matches against valueName, which works because every status name is all lower case. The input is
// lower-cased first, so a name with a capital letter could never match.
std::optional<AccountingSepaBatchStatus> accountingSepaBatchStatusFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    for (const auto status : kAccountingSepaBatchStatuses) {
        if (word == valueName(status))
            return status;
    }
    return std::nullopt;
}

QString valueName(AccountingSepaBatchStatus status)
{
    switch (status) {
    case AccountingSepaBatchStatus::draft:
        return QStringLiteral("draft");
    case AccountingSepaBatchStatus::generated:
        return QStringLiteral("generated");
    case AccountingSepaBatchStatus::sent:
        return QStringLiteral("sent");
    case AccountingSepaBatchStatus::accepted:
        return QStringLiteral("accepted");
    case AccountingSepaBatchStatus::rejected:
        return QStringLiteral("rejected");
    // Leaves the switch for the final return, which gives the function a result on every path. A
    // new status without its own case would also come out as "executed".
    case AccountingSepaBatchStatus::executed:
        break;
    }
    return QStringLiteral("executed");
}

QString textForm(AccountingSepaBatchStatus status)
{
    return QStringLiteral("AccountingSepaBatchStatus.") + valueName(status);
}

std::optional<AccountingSepaBatch> AccountingSepaBatch::fromJson(const Json &json)
{
    AccountingSepaBatch batch;
    batch.id = readText(field(json, "id"));
    batch.companyId = readText(field(json, "company_id"));
    // An unrecognised text gives none, the same as a missing key, and the rest of the batch is
    // still read. As toJson skips unset values, such a text is not written back.
    batch.batchType = accountingSepaBatchTypeFromDb(readText(field(json, "batch_type")));
    batch.status = accountingSepaBatchStatusFromDb(readText(field(json, "status")));
    batch.paymentAccountId = readText(field(json, "payment_account_id"));
    batch.executionDate = readTimestamp(field(json, "execution_date"));
    batch.messageId = readText(field(json, "message_id"));
    batch.fileStorageKey = readText(field(json, "file_storage_key"));
    batch.checksumSha256 = readText(field(json, "checksum_sha256"));
    batch.createdBy = readText(field(json, "created_by"));
    batch.createdAt = readTimestamp(field(json, "created_at"));
    return batch;
}

Json AccountingSepaBatch::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    if (batchType)
        out["batch_type"] = jsonText(toDbString(*batchType));
    // Status goes out through valueName, type through toDbString: only for the status are name and
    // wire text the same.
    if (status)
        out["status"] = jsonText(valueName(*status));
    putIfSet(out, "payment_account_id", paymentAccountId);
    putTimestampIfSet(out, "execution_date", executionDate);
    putIfSet(out, "message_id", messageId);
    putIfSet(out, "file_storage_key", fileStorageKey);
    putIfSet(out, "checksum_sha256", checksumSha256);
    putIfSet(out, "created_by", createdBy);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

std::optional<AccountingSepaBatchItem> AccountingSepaBatchItem::fromJson(const Json &json)
{
    // The whole item is built inside readStrictly so that a bad amount yields no item at all,
    // rather than one whose amount looks merely unset.
    return readStrictly([&] {
        AccountingSepaBatchItem item;
        item.id = readText(field(json, "id"));
        item.batchId = readText(field(json, "batch_id"));
        item.paymentId = readText(field(json, "payment_id"));
        item.customerId = readText(field(json, "customer_id"));
        // The one field here that can make the read fail: 12.5 and null are accepted, the text
        // "12.5" is not.
        item.amount = strictNumOrNull(field(json, "amount"));
        item.currency = readText(field(json, "currency"));
        item.counterpartyName = readText(field(json, "counterparty_name"));
        item.counterpartyIban = readText(field(json, "counterparty_iban"));
        item.counterpartyBic = readText(field(json, "counterparty_bic"));
        item.endToEndId = readText(field(json, "end_to_end_id"));
        item.purpose = readText(field(json, "purpose"));
        // Kept as the text received, not passed through the batch status mapping, so any wording
        // is preserved.
        item.status = readText(field(json, "status"));
        item.error = readText(field(json, "error"));
        item.createdAt = readTimestamp(field(json, "created_at"));
        return item;
    });
}

Json AccountingSepaBatchItem::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "batch_id", batchId);
    putIfSet(out, "payment_id", paymentId);
    putIfSet(out, "customer_id", customerId);
    // Writes the stored JSON number itself, so a whole 12 does not turn into 12.0 on the way
    // through a double.
    putNumberIfSet(out, "amount", amount);
    putIfSet(out, "currency", currency);
    putIfSet(out, "counterparty_name", counterpartyName);
    putIfSet(out, "counterparty_iban", counterpartyIban);
    putIfSet(out, "counterparty_bic", counterpartyBic);
    putIfSet(out, "end_to_end_id", endToEndId);
    putIfSet(out, "purpose", purpose);
    putIfSet(out, "status", status);
    putIfSet(out, "error", error);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
