/*
 * Converts depreciation schedule rows between JSON and AccountingDepreciationScheduleRow. Most
 * fields are plain values, so reading fills gaps with fallbacks and writing puts them out
 * unconditionally; only the two account numbers can stay unset and be left out.
 */
#include "mervane_shared/models/accounting_depreciation_schedule_row.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<AccountingDepreciationScheduleRow> AccountingDepreciationScheduleRow::fromJson(const Json &json)
{
    // Stands in for a period bound that readTimestamp cannot supply. Once stored it looks like a
    // real date, so a row without "period_start" is written back with 1 January 1970.
    const Timestamp epoch = Timestamp::fromLocal(QDate(1970, 1, 1));
    AccountingDepreciationScheduleRow row;
    row.assetId = readTextOr(field(json, "asset_id"));
    row.assetNo = readTextOr(field(json, "asset_no"));
    row.assetName = readTextOr(field(json, "asset_name"));
    row.periodStart = readTimestamp(field(json, "period_start")).value_or(epoch);
    row.periodEnd = readTimestamp(field(json, "period_end")).value_or(epoch);
    // A missing amount becomes 0 and cannot be told from a true zero afterwards.
    row.amount = readDoubleOr(field(json, "amount"), 0);
    row.expenseAccountNo = readTrimmedText(field(json, "expense_account_no"));
    row.accumulatedDepreciationAccountNo =
        readTrimmedText(field(json, "accumulated_depreciation_account_no"));
    return row;
}

Json AccountingDepreciationScheduleRow::toJson() const
{
    Json out = Json::object();
    out["asset_id"] = jsonText(assetId);
    out["asset_no"] = jsonText(assetNo);
    out["asset_name"] = jsonText(assetName);
    out["period_start"] = jsonText(formatTimestamp(periodStart));
    out["period_end"] = jsonText(formatTimestamp(periodEnd));
    out["amount"] = amount;
    putIfSet(out, "expense_account_no", expenseAccountNo);
    putIfSet(out, "accumulated_depreciation_account_no", accumulatedDepreciationAccountNo);
    return out;
}

} // namespace mervane_shared
