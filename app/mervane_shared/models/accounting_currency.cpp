/*
 * Converts currencies between JSON and AccountingCurrency. Absent settings get defaults on
 * reading, and toJson writes those out as ordinary values.
 */
#include "mervane_shared/models/accounting_currency.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<AccountingCurrency> AccountingCurrency::fromJson(const Json &json)
{
    AccountingCurrency currency;
    currency.id = readText(field(json, "id"));
    currency.companyId = readText(field(json, "company_id", "id_companies"));
    currency.code = readTrimmedTextOr(field(json, "code"));
    currency.symbol = readText(field(json, "symbol"));
    // The fallback of 2 matches the member's default in the struct, so the two should change
    // together.
    currency.decimals = readIntOr(field(json, "decimals"), 2);
    currency.active = isTrueOrNone(field(json, "active"));
    currency.isDefault = isTrue(field(json, "is_default"));
    currency.createdAt = readTimestamp(field(json, "created_at"));
    return currency;
}

Json AccountingCurrency::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["code"] = jsonText(code);
    putIfSet(out, "symbol", symbol);
    out["decimals"] = decimals;
    out["active"] = active;
    out["is_default"] = isDefault;
    // The formatter runs only for a set timestamp and turns it into the JSON text to store.
    putIfSet(out, "created_at", createdAt,
             [](const Timestamp &at) { return jsonText(formatTimestamp(at)); });
    return out;
}

} // namespace mervane_shared
