/*
 * Converts a company location between JSON and its struct. Id, company and name fall back to empty
 * text, while the contact and address fields stay unset when missing. Writing keeps that
 * difference: the first group goes out as text, the second as null, and no key is dropped.
 */
#include "mervane_shared/models/company_location.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<CompanyLocation> CompanyLocation::fromJson(const Json &json)
{
    CompanyLocation location;
    location.id = readTextOr(field(json, "id"), QString());
    location.companyId = readTextOr(field(json, "company_id"), QString());
    location.name = readTextOr(field(json, "name"), QString());
    location.address = readText(field(json, "address"));
    location.postalCode = readText(field(json, "postal_code"));
    location.city = readText(field(json, "city"));
    location.countryId = readInt(field(json, "country_id"));
    location.phone = readText(field(json, "phone"));
    location.email = readText(field(json, "email"));
    location.note = readText(field(json, "note"));
    location.active = readFlagDefaultTrue(field(json, "active"));
    // A record without a version counts as version 1, and toJson then writes that 1 out.
    location.version = int(readIntOr(field(json, "version"), 1));
    return location;
}

Json CompanyLocation::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["company_id"] = jsonText(companyId);
    out["name"] = jsonText(name);
    out["address"] = record_support::textOrNull(address);
    out["postal_code"] = record_support::textOrNull(postalCode);
    out["city"] = record_support::textOrNull(city);
    // Both branches are wrapped in Json because a number and nullptr have no common type for the
    // conditional operator. The textOrNull helper serves the text fields only.
    out["country_id"] = countryId ? Json(*countryId) : Json(nullptr);
    out["phone"] = record_support::textOrNull(phone);
    out["email"] = record_support::textOrNull(email);
    out["note"] = record_support::textOrNull(note);
    out["active"] = active;
    out["version"] = version;
    return out;
}

} // namespace mervane_shared
