/*
 * Converts a company, with its members and modules, between JSON and its struct. Reading runs
 * inside one strict wrapper, so the nested lists succeed or fail together with the company's own
 * fields. Writing leaves out unset fields and empty lists, so an empty list in memory and no list
 * at all give the same JSON.
 */
#include "mervane_shared/models/company.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<Company> Company::fromJson(const Json &json)
{
    return readStrictly([&] {
        Company company;
        company.companyId = strictTextOrNull(field(json, "company_id"));
        company.companyName = strictTextOrNull(field(json, "company_name"));
        // A present null means "not the default", unlike an absent key.
        if (hasKey(json, "is_default"))
            company.isDefault = isTrue(field(json, "is_default"));
        company.companyAddress = strictTextOrNull(field(json, "company_address"));
        company.companyEmail = strictTextOrNull(field(json, "company_email"));
        company.companyPhone = strictTextOrNull(field(json, "company_phone"));
        company.taxId = strictTextOrNull(field(json, "tax_id"));
        company.vatId = strictTextOrNull(field(json, "vat_id"));
        company.countryId = strictIntOrNull(field(json, "country_id"));
        company.member = record_support::strictRecordList<User>(field(json, "member"), "member");
        // Two steps with different strictness: a value that is neither text nor null ends the
        // read, but an unknown word such as "guest" only leaves the role unset.
        company.companyRole =
            companyRoleFromString(strictTextOrNull(field(json, "company_role")));
        company.plugins = record_support::strictRecordList<Plugin>(field(json, "plugins"), "plugins");
        return company;
    });
}

Json Company::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "company_name", companyName);
    // Three states are kept apart: unset writes no key, while false is written as false. A null
    // received was read as false, so it goes out as false.
    putIfSet(out, "is_default", isDefault, [](bool flag) { return Json(flag); });
    putIfSet(out, "company_address", companyAddress);
    putIfSet(out, "company_email", companyEmail);
    putIfSet(out, "company_phone", companyPhone);
    putIfSet(out, "tax_id", taxId);
    putIfSet(out, "vat_id", vatId);
    putIfSet(out, "country_id", countryId, [](qint64 id) { return Json(id); });
    putIfSet(out, "company_role", companyRole,
             [](CompanyRole role) { return jsonText(valueName(role)); });
    // The first test guards the dereference, the second keeps an empty list out of the JSON.
    if (plugins && !plugins->isEmpty())
        out["plugins"] = record_support::recordListJson(*plugins);
    if (member && !member->isEmpty())
        out["member"] = record_support::recordListJson(*member);
    return out;
}

} // namespace mervane_shared
