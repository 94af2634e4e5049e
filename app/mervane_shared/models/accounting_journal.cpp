/*
 * Reads and writes accounting journals as JSON, one key per member, with no state beyond the
 * record itself. Both directions name the same keys, except that the company id may also be read
 * from a second key that is not written.
 */
#include "mervane_shared/models/accounting_journal.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingJournal> AccountingJournal::fromJson(const Json &json)
{
    AccountingJournal journal;
    journal.id = readText(field(json, "id"));
    journal.companyId = readText(field(json, "company_id", "id_companies"));
    journal.code = readTextOr(field(json, "code"));
    journal.name = readTextOr(field(json, "name"));
    journal.description = readText(field(json, "description"));
    // The two flags have opposite defaults: without any flags in the record, the journal is active
    // but not the default one.
    journal.active = readFlagOrNull(field(json, "active")).value_or(true);
    journal.isDefault = readFlagOrNull(field(json, "is_default")).value_or(false);
    journal.createdAt = readTimestamp(field(json, "created_at"));
    return journal;
}

Json AccountingJournal::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    // An unset id is sent as an explicit null, so the set of keys does not depend on which members
    // are filled.
    out["id"] = textOrNull(id);
    out["company_id"] = textOrNull(companyId);
    out["code"] = jsonText(code);
    out["name"] = jsonText(name);
    out["description"] = textOrNull(description);
    out["active"] = active;
    out["is_default"] = isDefault;
    out["created_at"] = timestampOrNull(createdAt);
    return out;
}

} // namespace mervane_shared
