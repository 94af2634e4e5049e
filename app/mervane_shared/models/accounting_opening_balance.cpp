/*
 * Reads and writes opening balances as JSON, with the header and its lines as separate records. A
 * line refers to its header by the opening balance id, and the header holds no list of lines, so
 * callers load and join the two themselves. Sums of debit and credit are not compared here.
 */
#include "mervane_shared/models/accounting_opening_balance.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingOpeningBalance> AccountingOpeningBalance::fromJson(const Json &json)
{
    AccountingOpeningBalance balance;
    balance.id = readText(field(json, "id"));
    balance.companyId = readText(field(json, "company_id", "id_companies"));
    // A missing year becomes 0, which toJson then writes as the number 0 and not as null. Callers
    // that need a real year must test for 0.
    balance.fiscalYear = detail::readIntFieldOr(field(json, "fiscal_year"), 0);
    // Falls back to today's date, not to a date derived from the fiscal year above.
    balance.asOf = readDateOrToday(field(json, "as_of"));
    balance.note = readText(field(json, "note"));
    balance.createdAt = readTimestamp(field(json, "created_at"));
    balance.createdBy = readText(field(json, "created_by"));
    return balance;
}

Json AccountingOpeningBalance::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["company_id"] = textOrNull(companyId);
    out["fiscal_year"] = fiscalYear;
    out["as_of"] = jsonText(formatDate(asOf));
    out["note"] = textOrNull(note);
    out["created_at"] = timestampOrNull(createdAt);
    out["created_by"] = textOrNull(createdBy);
    return out;
}

std::optional<AccountingOpeningBalanceLine> AccountingOpeningBalanceLine::fromJson(const Json &json)
{
    AccountingOpeningBalanceLine line;
    line.id = readText(field(json, "id"));
    line.openingBalanceId = readText(field(json, "opening_balance_id"));
    line.accountNo = readTextOr(field(json, "account_no"));
    // The fallback is an integer JSON number, so a missing amount goes out as 0, while a value
    // such as 12.5 stays fractional.
    line.debit = readNumOr(field(json, "debit"), Json(0));
    line.credit = readNumOr(field(json, "credit"), Json(0));
    line.costCenter = readText(field(json, "cost_center"));
    line.costUnit = readText(field(json, "cost_unit"));
    line.createdAt = readTimestamp(field(json, "created_at"));
    return line;
}

Json AccountingOpeningBalanceLine::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["opening_balance_id"] = textOrNull(openingBalanceId);
    out["account_no"] = jsonText(accountNo);
    out["debit"] = debit;
    out["credit"] = credit;
    out["cost_center"] = textOrNull(costCenter);
    out["cost_unit"] = textOrNull(costUnit);
    out["created_at"] = timestampOrNull(createdAt);
    return out;
}

} // namespace mervane_shared
