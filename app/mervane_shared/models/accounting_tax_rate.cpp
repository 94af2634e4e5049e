/*
 * Converts a VAT rate between JSON and its struct. Reading accepts a second key for the company,
 * the country and the percentage, while writing uses only the first, so a record that came with
 * "id_companies" leaves with "company_id". Reading does not reject a record: the rate is returned
 * whatever the fields held.
 */
#include "mervane_shared/models/accounting_tax_rate.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingTaxRate> AccountingTaxRate::fromJson(const Json &json)
{
    AccountingTaxRate rate;
    rate.id = readText(field(json, "id"));
    rate.companyId = readText(field(json, "company_id", "id_companies"));
    rate.code = readTrimmedTextOr(field(json, "code"));
    rate.name = readTrimmedTextOr(field(json, "name"));
    // The fallback is taken on the value read: an unreadable "rate" also falls back.
    auto percent = readDouble(field(json, "rate"));
    // This tests whether a number was read, not its size: a "rate" of 0 is kept, while {"rate":
    // null, "rate_percent": 19} gives 19.
    if (!percent)
        percent = readDouble(field(json, "rate_percent"));
    rate.rate = percent.value_or(0);
    rate.countryId = detail::readIntField(field(json, "country_id", "id_countries"));
    rate.validFrom = readDate(field(json, "valid_from"));
    rate.validTo = readDate(field(json, "valid_to"));
    rate.active = isTrueOrNone(field(json, "active"));
    rate.isDefault = isTrue(field(json, "is_default"));
    rate.createdAt = readTimestamp(field(json, "created_at"));
    return rate;
}

Json AccountingTaxRate::toJson() const
{
    using namespace detail;
    const auto dateText = [](const QDate &date) { return jsonText(formatDate(date)); };
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    // Code, name, percentage and both flags are written even when empty, 0 or false; the optional
    // fields leave no key when unset.
    out["code"] = jsonText(code);
    out["name"] = jsonText(name);
    out["rate"] = rate;
    putValueIfSet(out, "country_id", countryId);
    putIfSet(out, "valid_from", validFrom, dateText);
    putIfSet(out, "valid_to", validTo, dateText);
    out["active"] = active;
    out["is_default"] = isDefault;
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
