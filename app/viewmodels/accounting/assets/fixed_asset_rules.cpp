/*
 * Holds the calculations and conversions behind the fixed asset dialog and the depreciation
 * schedule, as free functions without shared state. fixedAssetFormFor() turns an asset into
 * editable text and buildFixedAsset() turns the text back into an asset or a message; both use
 * assetAmountText(), which is how an untouched amount is recognised. Money is worked out in exact
 * decimals, and the two text functions fall back to plain doubles when a DecimalError is thrown.
 * The month helpers give the schedule request its first and last day.
 */
#include "viewmodels/accounting/assets/fixed_asset_rules.h"

#include "toolkit/number_rule.h"
#include "utils/query_encoder.h"
#include "viewmodels/accounting/ledger/ledger_money.h"
#include "viewmodels/accounting/reports/report_values.h"

#include <cmath>
#include <limits>

namespace palvero {

using mervane_shared::AccountingDepreciationScheduleRow;
using mervane_shared::AccountingFixedAsset;
using mervane_shared::Decimal;
using mervane_shared::Timestamp;

namespace {

// Fraction digits kept of (cost − salvage) before the division: far below a cent, so the
// rounding to cents is that of the exact quotient.
constexpr int kAssetQuotientDigits = 8;

/// The fixed-point text of a decimal as an integer of 10^-digits units.
__int128 assetScaledUnits(const Decimal &value, int digits)
{
    // Only digits and the minus sign are read and the point is skipped: -12.5 with two digits is
    // the text -12.50, which gives 1250 and then -1250.
    const QString text = value.toFixed(digits);
    __int128 units = 0;
    bool negative = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('-'))
            negative = true;
        else if (c.isDigit())
            units = units * 10 + c.digitValue();
    }
    return negative ? -units : units;
}

/// A typed amount as the dialog reads it: trimmed, "," as ".", the whole text a finite number.
std::optional<double> assetTypedNumber(const QString &typed)
{
    return readNumber(typed, NumberRule::shortest()).value;
}

std::optional<QString> assetOptionalText(const QString &typed)
{
    const QString text = typed.trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

LedgerListEndpoints fixedAssetsEndpoints()
{
    return {QStringLiteral("fixed-assets"), QStringLiteral("fixed_assets"), QStringLiteral("fixed_asset"),
            QStringLiteral("fixed_asset_id"), LedgerListEndpoints::DeleteForm::query,
            {{QStringLiteral("limit"), QStringLiteral("500")}}};
}

Json fixedAssetDisposal(const QDate &day)
{
    // The chosen day is sent as midnight without a zone: 5 March 2024 becomes
    // 2024-03-05T00:00:00.000.
    return {{"disposed_at", (day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000")).toStdString()}};
}

Decimal monthlyDepreciation(double cost, double salvage, int months)
{
    // Without a positive life there is nothing to divide by, so the amount is zero.
    if (months <= 0)
        return Decimal();
    const __int128 units =
        assetScaledUnits(Decimal::fromDouble(cost) - Decimal::fromDouble(salvage), kAssetQuotientDigits);
    // The units are 10^-8 and the result is in cents, 10^-2, so the divisor takes six more factors
    // of ten. A cost of 1000 less a salvage value of 100 over 36 months is 90,000,000,000 units
    // divided by 36,000,000, which is 2500 cents.
    __int128 divisor = months;
    for (int i = 2; i < kAssetQuotientDigits; ++i)
        divisor *= 10;
    const __int128 magnitude = units < 0 ? -units : units;
    // Adding half the divisor before the integer division rounds halves up. 0.01 over 2 months is
    // 1,000,000 units with a divisor of 2,000,000: (2,000,000 + 2,000,000) / 4,000,000 gives 1
    // cent. Working on the magnitude makes negative amounts round away from zero in the same way.
    const __int128 cents = (2 * magnitude + divisor) / (2 * divisor);
    // The cast below would cut off a larger value; monthlyDepreciationText catches this error and
    // shows the plain quotient instead.
    if (cents > std::numeric_limits<qint64>::max())
        throw mervane_shared::DecimalError("monthly amount out of range");
    const Decimal result = Decimal(static_cast<qint64>(cents)).shiftedRight(2);
    // The sign returns here: a salvage value above the cost gives a negative monthly amount.
    return units < 0 ? Decimal() - result : result;
}

QString monthlyDepreciationText(double cost, double salvage, int months)
{
    try {
        return moneyText(monthlyDepreciation(cost, salvage, months));
    } catch (const mervane_shared::DecimalError &) { // beyond exact money: the plain quotient
        // months is positive here, since monthlyDepreciation returns zero for other lives before
        // doing any arithmetic that could throw.
        return reports::numberText((cost - salvage) / months);
    }
}

QString assetAmountText(double value)
{
    // buildFixedAsset compares the form's text with this output, so the form must be filled with
    // the same function, or each untouched amount would count as edited.
    return reports::numberText(value);
}

QString assetDateOnly(const Timestamp &value)
{
    return value.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString assetDateOnlyOrDash(const std::optional<Timestamp> &value)
{
    return value ? assetDateOnly(*value) : QStringLiteral("—");
}

FixedAssetForm fixedAssetFormFor(const std::optional<AccountingFixedAsset> &existing, const QDate &today)
{
    FixedAssetForm form;
    // A new asset starts with today as its acquisition date and the form's own defaults elsewhere.
    form.acquisitionDate = today;
    if (!existing)
        return form;
    form.assetNo = existing->assetNo;
    form.name = existing->name;
    form.description = existing->description.value_or(QString());
    form.acquisitionCost = assetAmountText(existing->acquisitionCost);
    form.salvageValue = assetAmountText(existing->salvageValue);
    form.usefulLifeMonths = QString::number(existing->usefulLifeMonths);
    form.expenseAccount = existing->expenseAccountNo.value_or(QString());
    form.accumulatedAccount = existing->accumulatedDepreciationAccountNo.value_or(QString());
    form.acquisitionDate = existing->acquisitionDate.date();
    if (existing->depreciationStartDate)
        form.depreciationStartDate = existing->depreciationStartDate->date();
    form.active = existing->active;
    return form;
}

QString fixedAssetFillMessage()
{
    return QStringLiteral("Please fill Asset No, Name, Acquisition cost, Life (months).");
}

std::variant<AccountingFixedAsset, QString> buildFixedAsset(const FixedAssetForm &form,
                                                            const std::optional<AccountingFixedAsset> &existing)
{
    const QString assetNo = form.assetNo.trimmed();
    const QString name = form.name.trimmed();
    bool lifeOk = false;
    // The whole text must be an integer: "36" is taken, while "36.5" or an empty field clears
    // lifeOk.
    const int months = form.usefulLifeMonths.trimmed().toInt(&lifeOk);

    // An untouched amount keeps the stored value: its two-decimal text would round it.
    std::optional<double> cost;
    if (existing && form.acquisitionCost == assetAmountText(existing->acquisitionCost))
        cost = existing->acquisitionCost;
    else
        cost = assetTypedNumber(form.acquisitionCost);
    // The server takes a life of at most a hundred years.
    constexpr int kMaxLifeMonths = 1200;
    // Lives from 1 to 1200 months pass. The required fields share one message, so the caller is
    // not told which of them failed.
    if (assetNo.isEmpty() || name.isEmpty() || !lifeOk || months <= 0 || months > kMaxLifeMonths || !cost)
        return fixedAssetFillMessage();

    // An empty salvage value is saved as 0; one that does not read is refused like the cost, so
    // that a typo never stands for nothing.
    double salvage = 0.0;
    if (existing && form.salvageValue == assetAmountText(existing->salvageValue)) {
        salvage = existing->salvageValue;
    } else if (!form.salvageValue.trimmed().isEmpty()) {
        const std::optional<double> typed = assetTypedNumber(form.salvageValue);
        if (!typed)
            return fixedAssetFillMessage();
        salvage = *typed;
    }

    AccountingFixedAsset asset;
    if (existing) {
        // The form has no fields for these three, so an edit has to carry them over from the
        // stored asset; otherwise saving would lose its identity and disposal date.
        asset.id = existing->id;
        asset.companyId = existing->companyId;
        asset.disposedAt = existing->disposedAt;
    }
    asset.assetNo = assetNo;
    asset.name = name;
    // A field left blank or holding only spaces is stored as none, not as an empty text.
    asset.description = assetOptionalText(form.description);
    asset.acquisitionDate = Timestamp::fromLocal(form.acquisitionDate);
    asset.acquisitionCost = *cost;
    asset.salvageValue = salvage;
    asset.usefulLifeMonths = months;
    asset.depreciationMethod = QString::fromLatin1(AccountingFixedAsset::kStraightLine);
    // A form without a start date leaves it unset, even when the existing asset had one, so
    // clearing the field clears the stored date.
    if (form.depreciationStartDate)
        asset.depreciationStartDate = Timestamp::fromLocal(*form.depreciationStartDate);
    asset.expenseAccountNo = assetOptionalText(form.expenseAccount);
    asset.accumulatedDepreciationAccountNo = assetOptionalText(form.accumulatedAccount);
    asset.active = form.active;
    return asset;
}

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate lastOfMonth(const QDate &month)
{
    // Going to the first day before adding a month avoids the clamping of short months. 31 January
    // 2024 becomes 1 January, then 1 February, then 31 January; 10 February 2024 ends at 29
    // February.
    return firstOfMonth(month).addMonths(1).addDays(-1);
}

QString scheduleMonthLabel(const QDate &month)
{
    // The month is padded to two digits, so March 2024 reads Month: 2024-03.
    return QStringLiteral("Month: %1-%2").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

QString scheduleListPath(const QString &companyId, const QDate &month, bool includeInactive)
{
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    // Any day of the month will do: 15 March 2024 asks for 2024-03-01 to 2024-03-31.
    return QueryEncoder::withQuery(QStringLiteral("accounting/depreciation-schedules/list"),
                                   {{QStringLiteral("company_id"), companyId},
                                    {QStringLiteral("from_date"), firstOfMonth(month).toString(dateFormat)},
                                    {QStringLiteral("to_date"), lastOfMonth(month).toString(dateFormat)},
                                    {QStringLiteral("include_inactive"),
                                     includeInactive ? QStringLiteral("true") : QStringLiteral("false")}});
}

Decimal scheduleTotal(const QList<AccountingDepreciationScheduleRow> &rows)
{
    Decimal total;
    for (const AccountingDepreciationScheduleRow &row : rows)
        total += Decimal::fromDouble(row.amount);
    return total;
}

QString scheduleTotalText(const QList<AccountingDepreciationScheduleRow> &rows)
{
    try {
        return moneyText(scheduleTotal(rows));
    } catch (const mervane_shared::DecimalError &) { // beyond exact money: the plain sum
        // Starts again from zero over all rows, as the decimal sum was abandoned partway.
        double total = 0;
        for (const AccountingDepreciationScheduleRow &row : rows)
            total += row.amount;
        return reports::numberText(total);
    }
}

} // namespace palvero
