/*
 * Converts a unit of measure between JSON and its struct. Each field is read on its own, and the
 * unit is returned whatever they held. Code, name and both flags are always written, the other
 * fields only when set.
 */
#include "mervane_shared/models/accounting_unit.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<AccountingUnit> AccountingUnit::fromJson(const Json &json)
{
    AccountingUnit unit;
    unit.id = readText(field(json, "id"));
    // The second key is accepted on reading only; toJson writes "company_id".
    unit.companyId = readText(field(json, "company_id", "id_companies"));
    unit.code = readTrimmedTextOr(field(json, "code"));
    unit.name = readTrimmedTextOr(field(json, "name"));
    unit.active = isTrueOrNone(field(json, "active"));
    unit.isDefault = isTrue(field(json, "is_default"));
    unit.createdAt = readTimestamp(field(json, "created_at"));
    return unit;
}

Json AccountingUnit::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["code"] = jsonText(code);
    out["name"] = jsonText(name);
    out["active"] = active;
    out["is_default"] = isDefault;
    // A timestamp is not text, so putIfSet needs this converter to turn it into JSON.
    putIfSet(out, "created_at", createdAt,
             [](const Timestamp &at) { return jsonText(formatTimestamp(at)); });
    return out;
}

} // namespace mervane_shared
