/*
 * Reads and writes fixed asset records as JSON, filling gaps with defaults so that an incomplete
 * record still gives an asset. Number, name and acquisition date are read first because together
 * they decide how the date and the description are set. The depreciation method passes through the
 * same helper in both directions, so a blank one is neither kept on reading nor sent on writing.
 */
#include "mervane_shared/models/accounting_fixed_asset.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

namespace {

// Falls back on the trimmed text, so "  " gives "straight_line" and " custom " gives "custom".
// Other methods are not checked against a list.
QString methodOrStraightLine(const QString &method)
{
    const QString trimmed = method.trimmed();
    return trimmed.isEmpty() ? QString::fromLatin1(AccountingFixedAsset::kStraightLine) : trimmed;
}

} // namespace

std::optional<AccountingFixedAsset> AccountingFixedAsset::fromJson(const Json &json)
{
    AccountingFixedAsset asset;
    asset.id = readText(field(json, "id"));
    asset.companyId = readText(field(json, "company_id", "id_companies"));
    asset.assetNo = readTrimmedTextOr(field(json, "asset_no"));
    asset.name = readTrimmedTextOr(field(json, "name"));
    const auto acquired = readTimestamp(field(json, "acquisition_date"));
    // All three must be present for the date and description from the record to be used. With a
    // name of only spaces, even a readable acquisition date is dropped for the current time. The
    // fields after this block are read in either case.
    if (!asset.assetNo.isEmpty() && !asset.name.isEmpty() && acquired) {
        asset.description = readText(field(json, "description"));
        asset.acquisitionDate = *acquired;
    } else {
        asset.acquisitionDate = Timestamp::currentLocal();
    }
    asset.acquisitionCost = readDoubleOr(field(json, "acquisition_cost"), 0);
    asset.salvageValue = readDoubleOr(field(json, "salvage_value"), 0);
    asset.usefulLifeMonths = detail::readIntFieldOr(field(json, "useful_life_months"), 0);
    asset.depreciationMethod = methodOrStraightLine(readTextOr(field(json, "depreciation_method")));
    asset.depreciationStartDate = readTimestamp(field(json, "depreciation_start_date"));
    asset.expenseAccountNo = readTrimmedText(field(json, "expense_account_no"));
    asset.accumulatedDepreciationAccountNo =
        readTrimmedText(field(json, "accumulated_depreciation_account_no"));
    // Only an explicit false makes the asset inactive; a missing flag counts as active.
    asset.active = readFlagOrNull(field(json, "active")).value_or(true);
    asset.disposedAt = readTimestamp(field(json, "disposed_at"));
    asset.createdAt = readTimestamp(field(json, "created_at"));
    return asset;
}

Json AccountingFixedAsset::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["asset_no"] = jsonText(assetNo);
    out["name"] = jsonText(name);
    putIfSet(out, "description", description);
    // Written without a condition, unlike the optional dates below, because the member holds a
    // date on either path of fromJson.
    out["acquisition_date"] = jsonText(formatTimestamp(acquisitionDate));
    out["acquisition_cost"] = acquisitionCost;
    out["salvage_value"] = salvageValue;
    out["useful_life_months"] = usefulLifeMonths;
    out["depreciation_method"] = jsonText(methodOrStraightLine(depreciationMethod));
    putTimestampIfSet(out, "depreciation_start_date", depreciationStartDate);
    putIfSet(out, "expense_account_no", expenseAccountNo);
    putIfSet(out, "accumulated_depreciation_account_no", accumulatedDepreciationAccountNo);
    out["active"] = active;
    putTimestampIfSet(out, "disposed_at", disposedAt);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
