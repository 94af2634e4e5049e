/*
 * Reads and writes ledger accounts as JSON, one key per member. The account type is carried as
 * free text and is not checked against known types, so an unfamiliar one passes through unchanged.
 */
#include "mervane_shared/models/accounting_ledger_account.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingLedgerAccount> AccountingLedgerAccount::fromJson(const Json &json)
{
    AccountingLedgerAccount account;
    account.id = readText(field(json, "id"));
    account.companyId = readText(field(json, "company_id", "id_companies"));
    // The number is kept as text, so an account sent as "0840" keeps its leading zero. Converting
    // it to an integer would lose that.
    account.accountNo = readTextOr(field(json, "account_no"));
    account.name = readTextOr(field(json, "name"));
    account.accountType = readTextOr(field(json, "account_type"));
    // A record without this flag counts as active.
    account.active = readFlagOrNull(field(json, "active")).value_or(true);
    account.createdAt = readTimestamp(field(json, "created_at"));
    return account;
}

Json AccountingLedgerAccount::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["company_id"] = textOrNull(companyId);
    out["account_no"] = jsonText(accountNo);
    out["name"] = jsonText(name);
    out["account_type"] = jsonText(accountType);
    out["active"] = active;
    out["created_at"] = timestampOrNull(createdAt);
    return out;
}

} // namespace mervane_shared
