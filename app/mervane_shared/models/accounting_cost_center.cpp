/*
 * Converts cost centers between JSON and AccountingCostCenter; reading accepts two key names for
 * the company, while writing uses only "company_id".
 */
#include "mervane_shared/models/accounting_cost_center.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingCostCenter> AccountingCostCenter::fromJson(const Json &json)
{
    AccountingCostCenter record;
    record.id = readText(field(json, "id"));
    record.companyId = readText(field(json, "company_id", "id_companies"));
    record.code = readTrimmedTextOr(field(json, "code"));
    record.name = readTrimmedTextOr(field(json, "name"));
    record.active = isTrueOrNone(field(json, "active"));
    record.createdAt = readTimestamp(field(json, "created_at"));
    return record;
}

Json AccountingCostCenter::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    // Code, name and active are plain members without an unset state, so they are written even
    // when the text is empty; the optional ones around them are skipped when unset.
    out["code"] = jsonText(code);
    out["name"] = jsonText(name);
    out["active"] = active;
    detail::putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
