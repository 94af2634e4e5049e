#pragma once

// The arithmetic, checks and texts of the fixed asset and depreciation schedule pages, free of
// widgets so they can be tested on their own.

#include "api/accounting/ledger/ledger_list_api.h"
#include "mervane_shared/models/accounting_depreciation_schedule_row.h"
#include "mervane_shared/models/accounting_fixed_asset.h"
#include "mervane_shared/models/decimal.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace palvero {

/// "accounting/fixed-assets/…": list key "fixed_assets", record "fixed_asset", id "fixed_asset_id",
/// at most 500 listed, deleted by query.
LedgerListEndpoints fixedAssetsEndpoints();
/// The keys of a disposal after the id: {"disposed_at": the day at local midnight, no zone}.
Json fixedAssetDisposal(const QDate &day);

/// (cost − salvage) ÷ months rounded to cents, halves away from zero; 0 for a life of 0 or less.
/// Throws `DecimalError` for amounts beyond exact money.
mervane_shared::Decimal monthlyDepreciation(double cost, double salvage, int months);
/// `monthlyDepreciation` with two decimals; beyond exact money the plain quotient as the report
/// pages write such a figure ("1e+40"), never a failure.
QString monthlyDepreciationText(double cost, double salvage, int months);
/// An amount from the backend with two decimals, written as the report pages write it, so a
/// figure far beyond money ("1e+40", "NaN") shows instead of failing.
QString assetAmountText(double value);

/// "yyyy-MM-dd" of the value as it stands: a value read with a zone by its UTC date, one
/// without by its local date.
QString assetDateOnly(const mervane_shared::Timestamp &value);
/// `assetDateOnly`, or "—" for none.
QString assetDateOnlyOrDash(const std::optional<mervane_shared::Timestamp> &value);

/// What the asset dialog holds when "Save" is pressed.
struct FixedAssetForm {
    QString assetNo;
    QString name;
    QString description;
    QString acquisitionCost;
    QString salvageValue;
    QString usefulLifeMonths;
    QString expenseAccount;
    QString accumulatedAccount;
    QDate acquisitionDate;
    std::optional<QDate> depreciationStartDate;
    bool active = true;
};

/// The dialog's fields for `existing` (none: a new asset, acquired `today`).
FixedAssetForm fixedAssetFormFor(const std::optional<mervane_shared::AccountingFixedAsset> &existing,
                                 const QDate &today);

/// The message of a form that misses a required value.
QString fixedAssetFillMessage();

/// The record the dialog closes with, or the message to show. A cost or salvage text that still
/// equals its starting text (from `fixedAssetFormFor`) keeps the stored value unchanged.
std::variant<mervane_shared::AccountingFixedAsset, QString>
buildFixedAsset(const FixedAssetForm &form, const std::optional<mervane_shared::AccountingFixedAsset> &existing);

/// The first day of `day`'s month.
QDate firstOfMonth(const QDate &day);
/// The last day of `month`'s month.
QDate lastOfMonth(const QDate &month);
/// "Month: 2026-03": the year unpadded, the month two digits.
QString scheduleMonthLabel(const QDate &month);
/// "accounting/depreciation-schedules/list?company_id=…&from_date=…&to_date=…&include_inactive=…".
QString scheduleListPath(const QString &companyId, const QDate &month, bool includeInactive);

/// The rows' amounts added exactly, each taken as the shortest text of its double. Throws
/// `DecimalError` beyond exact money.
mervane_shared::Decimal scheduleTotal(const QList<mervane_shared::AccountingDepreciationScheduleRow> &rows);
/// `scheduleTotal` with two decimals; beyond exact money the plain sum as `assetAmountText` writes it.
QString scheduleTotalText(const QList<mervane_shared::AccountingDepreciationScheduleRow> &rows);

} // namespace palvero
