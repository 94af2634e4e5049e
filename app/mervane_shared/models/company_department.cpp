/*
 * Converts a department between JSON and its struct. Missing texts become empty and a missing
 * version becomes 1, so reading {} still gives a department. Writing always produces the same set
 * of keys.
 */
#include "mervane_shared/models/company_department.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<CompanyDepartment> CompanyDepartment::fromJson(const Json &json)
{
    CompanyDepartment department;
    department.id = readTextOr(field(json, "id"), QString());
    department.companyId = readTextOr(field(json, "company_id"), QString());
    department.locationId = readTrimmedText(field(json, "location_id"));
    department.name = readTextOr(field(json, "name"), QString());
    department.userIds = readIdList(field(json, "user_ids"));
    department.version = int(readIntOr(field(json, "version"), 1));
    return department;
}

Json CompanyDepartment::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    // A blank location was read as none, so "  " comes back out as null and not as blank text.
    out["location_id"] = record_support::textOrNull(locationId);
    out["name"] = jsonText(name);
    out["user_ids"] = record_support::idListJson(userIds);
    out["version"] = version;
    return out;
}

} // namespace mervane_shared
