/*
 * Converts bank statement lines between JSON and AccountingBankTransaction. Reading runs inside
 * readStrictly, because the two money fields may reject the whole record, while a source or
 * payload that does not fit is simply left unset. Writing uses the same keys and skips whatever is
 * unset, so a value dropped while reading is also absent from the output.
 */
#include "mervane_shared/models/accounting_bank_transaction.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingBankTxnSource> accountingBankTxnSourceFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    // A new source has to be added both to this array and to valueName; without the array entry
    // its text would be written but not read back. " API " becomes "api" and matches the last
    // entry.
    for (const auto source : kAccountingBankTxnSources) {
        if (word == valueName(source))
            return source;
    }
    return std::nullopt;
}

QString valueName(AccountingBankTxnSource source)
{
    switch (source) {
    case AccountingBankTxnSource::manual:
        return QStringLiteral("manual");
    case AccountingBankTxnSource::import:
        return QStringLiteral("import");
    // This case leaves the switch for the return below it, which gives the function a result on
    // every path. With no default label, a compiler can warn when an enumerator has no case.
    case AccountingBankTxnSource::api:
        break;
    }
    return QStringLiteral("api");
}

QString textForm(AccountingBankTxnSource source)
{
    return QStringLiteral("AccountingBankTxnSource.") + valueName(source);
}

std::optional<AccountingBankTransaction> AccountingBankTransaction::fromJson(const Json &json)
{
    return readStrictly([&] {
        AccountingBankTransaction txn;
        txn.id = readText(field(json, "id"));
        txn.companyId = readText(field(json, "company_id"));
        txn.paymentAccountId = readText(field(json, "payment_account_id"));
        txn.bookingDate = readTimestamp(field(json, "booking_date"));
        txn.valueDate = readTimestamp(field(json, "value_date"));
        txn.currency = readText(field(json, "currency"));
        // Together with running_balance this is the strict part of the record: a line with an
        // amount of the wrong kind yields no transaction, not one with a missing amount.
        txn.amount = strictNumOrNull(field(json, "amount"));
        txn.counterpartyName = readText(field(json, "counterparty_name"));
        txn.counterpartyIban = readText(field(json, "counterparty_iban"));
        txn.counterpartyBic = readText(field(json, "counterparty_bic"));
        txn.reference = readText(field(json, "reference"));
        txn.endToEndId = readText(field(json, "end_to_end_id"));
        txn.bankRef = readText(field(json, "bank_ref"));
        txn.description = readText(field(json, "description"));
        txn.runningBalance = strictNumOrNull(field(json, "running_balance"));
        txn.source = accountingBankTxnSourceFromDb(readText(field(json, "source")));
        const Json &payload = field(json, "raw_payload");
        // An array, a string or a null is ignored without failing the record, which keeps the rule
        // that a set payload is an object.
        if (payload.is_object())
            txn.rawPayload = payload;
        txn.createdAt = readTimestamp(field(json, "created_at"));
        return txn;
    });
}

Json AccountingBankTransaction::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "payment_account_id", paymentAccountId);
    putTimestampIfSet(out, "booking_date", bookingDate);
    putTimestampIfSet(out, "value_date", valueDate);
    putIfSet(out, "currency", currency);
    putNumberIfSet(out, "amount", amount);
    putIfSet(out, "counterparty_name", counterpartyName);
    putIfSet(out, "counterparty_iban", counterpartyIban);
    putIfSet(out, "counterparty_bic", counterpartyBic);
    putIfSet(out, "reference", reference);
    putIfSet(out, "end_to_end_id", endToEndId);
    putIfSet(out, "bank_ref", bankRef);
    putIfSet(out, "description", description);
    putNumberIfSet(out, "running_balance", runningBalance);
    // The enum has to be turned into its wire text first, and the test guards the dereference of
    // an empty optional.
    if (source)
        out["source"] = jsonText(valueName(*source));
    putValueIfSet(out, "raw_payload", rawPayload);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
