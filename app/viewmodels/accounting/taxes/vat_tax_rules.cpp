/*
 * Holds the rules behind the VAT and taxes page as functions without shared state. For rates,
 * codes and periods the data takes one path: a form is filled from a stored record or from
 * starting values, the save step turns its texts into a typed result, and the send step lays that
 * result over the identity of the stored record. The remaining functions turn records and reply
 * JSON into labels, figures and breakdown rows, mostly falling back to a raw id or "0" where
 * something is absent.
 */
#include "viewmodels/accounting/taxes/vat_tax_rules.h"

#include "toolkit/number_rule.h"

#include "mervane_shared/models/decimal.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace palvero::vat_taxes {

using mervane_shared::AccountingTaxCode;
using mervane_shared::AccountingTaxPeriod;
using mervane_shared::AccountingTaxRate;
using mervane_shared::AccountingVatReturn;
using mervane_shared::formatDate;

int clampSection(int section)
{
    return std::clamp(section, 0, kSectionCount - 1);
}

QString sectionTitleKey(int section)
{
    // The order is that of the section numbers. Raising kSectionCount without adding a key here
    // would leave a null entry, and so an empty title key.
    static const char *const keys[kSectionCount] = {"taxRates", "taxCodes", "taxPeriods", "vatReturns", "mossOss"};
    return QString::fromLatin1(keys[clampSection(section)]);
}

QString twoDecimals(double value)
{
    // NaN and the infinities have no decimal digits to round, so they are shown as zero.
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    // Going through Decimal rounds the number as it is written, not its binary value: 1.005 gives
    // 1.01 here, where reports::numberText gives 1.00.
    return mervane_shared::Decimal::fromDouble(value).toFixed(2);
}

QString figureText(const Json &value)
{
    if (mervane_shared::isNone(value))
        return QStringLiteral("0");
    return mervane_shared::textForm(value);
}

QString rateFieldText(double rate)
{
    // Uses the same number rule as parseRate, so a rate the dialog shows can be read back when it
    // is saved unchanged.
    return numberText(rate, NumberRule::shortest());
}

std::optional<double> parseRate(const QString &typed)
{
    // A point only: "19,5" is refused rather than read as some other rate.
    const NumberReading read = readNumber(typed, NumberRule::shortest().withComma(false));
    // Only an empty field becomes 0; with any other fault the value is none, which saveTaxRate
    // reports as an invalid rate.
    if (read.fault == NumberFault::empty)
        return 0.0;
    return read.value;
}

std::optional<int> parseCountryId(const QString &typed)
{
    const QString text = typed.trimmed();
    static const QRegularExpression whole(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    // The pattern sets no limit on length, so the conversion can still fail: "99999999999" matches
    // but exceeds an int and gives none.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

TaxRateForm TaxRateForm::of(const std::optional<AccountingTaxRate> &existing)
{
    if (!existing)
        return {QString(), QString(), rateFieldText(0), QString(), std::nullopt, std::nullopt, false};
    return {existing->code,
            existing->name,
            rateFieldText(existing->rate),
            existing->countryId ? QString::number(*existing->countryId) : QString(),
            existing->validFrom,
            existing->validTo,
            existing->isDefault};
}

TaxRateSave saveTaxRate(const TaxRateForm &form)
{
    TaxRateSave save;
    const std::optional<double> rate = parseRate(form.rate);
    // Set before the blank check, so a bad rate is reported even when the code or name is missing
    // too. With the rate "19,5" the result is none and rateInvalid is true; with a good rate and a
    // blank name the result is none and rateInvalid is false.
    save.rateInvalid = !rate;
    const QString code = form.code.trimmed();
    const QString name = form.name.trimmed();
    if (!rate || code.isEmpty() || name.isEmpty())
        return save;
    save.result = TaxRateDialogResult{code, name, *rate, parseCountryId(form.countryId), form.validFrom, form.validTo,
                                      form.isDefault};
    return save;
}

Json taxRateToSend(const std::optional<AccountingTaxRate> &existing, const TaxRateDialogResult &result)
{
    AccountingTaxRate rate;
    // The dialog does not carry these three, so they must come from the stored rate; otherwise an
    // edit would lose its id and reset its active state. A new rate keeps the model's defaults.
    if (existing) {
        rate.id = existing->id;
        rate.companyId = existing->companyId;
        rate.active = existing->active;
    }
    rate.code = result.code;
    rate.name = result.name;
    rate.rate = result.rate;
    rate.countryId = result.countryId;
    rate.validFrom = result.validFrom;
    rate.validTo = result.validTo;
    rate.isDefault = result.isDefault;
    return rate.toJson();
}

QHash<QString, AccountingTaxRate> rateLookup(const QList<AccountingTaxRate> &rates)
{
    QHash<QString, AccountingTaxRate> lookup;
    for (const AccountingTaxRate &rate : rates) {
        // An insert under a known key replaces the earlier rate, which is why the last of a
        // repeated id counts.
        if (rate.id && !rate.id->isEmpty())
            lookup.insert(*rate.id, rate);
    }
    return lookup;
}

QString taxCodeRateText(const AccountingTaxCode &code, const QHash<QString, AccountingTaxRate> &lookup)
{
    // A rate that is not in the lookup still leaves something to show, the id stored in the code.
    const auto rate = lookup.constFind(code.taxRateId);
    if (rate == lookup.constEnd())
        return code.taxRateId;
    return rate->code + QStringLiteral(" (") + twoDecimals(rate->rate) + QStringLiteral("%)");
}

QString rateChoiceLabel(const AccountingTaxRate &rate)
{
    return rate.code + QStringLiteral(" · ") + rate.name + QStringLiteral(" (") + twoDecimals(rate.rate) +
           QStringLiteral("%)");
}

TaxCodeForm TaxCodeForm::of(const std::optional<AccountingTaxCode> &existing, const QList<AccountingTaxRate> &rates)
{
    if (existing)
        return {existing->code, existing->name, existing->taxRateId, existing->outputTaxAccountNo.value_or(QString()),
                existing->inputTaxAccountNo.value_or(QString())};
    TaxCodeForm form;
    // With no rates, or a first rate without an id, the choice stays empty, and saveTaxCode
    // refuses it until one is picked.
    if (!rates.isEmpty())
        form.taxRateId = rates.first().id.value_or(QString());
    return form;
}

std::optional<TaxCodeDialogResult> saveTaxCode(const TaxCodeForm &form)
{
    const QString code = form.code.trimmed();
    const QString name = form.name.trimmed();
    const QString rateId = form.taxRateId.trimmed();
    // Only these three can hold back the save; the two account numbers may be left empty.
    if (code.isEmpty() || name.isEmpty() || rateId.isEmpty())
        return std::nullopt;
    return TaxCodeDialogResult{code, name, rateId, noneIfEmpty(form.outputAccount), noneIfEmpty(form.inputAccount)};
}

Json taxCodeToSend(const std::optional<AccountingTaxCode> &existing, const TaxCodeDialogResult &result)
{
    AccountingTaxCode code;
    // As with rates, the identity and active state are not part of the dialog's result and are
    // carried over from the stored code.
    if (existing) {
        code.id = existing->id;
        code.companyId = existing->companyId;
        code.active = existing->active;
    }
    code.code = result.code;
    code.name = result.name;
    code.taxRateId = result.taxRateId;
    code.outputTaxAccountNo = result.outputAccount;
    code.inputTaxAccountNo = result.inputAccount;
    return code.toJson();
}

QString periodTypeLabel(const QString &type, bool english)
{
    // The stored words are matched exactly, including case; a type not known here is shown as it
    // is rather than hidden.
    if (type == QLatin1String("monthly"))
        return english ? QStringLiteral("Monthly") : QStringLiteral("Monatlich");
    if (type == QLatin1String("quarterly"))
        return english ? QStringLiteral("Quarterly") : QStringLiteral("Vierteljährlich");
    if (type == QLatin1String("yearly"))
        return english ? QStringLiteral("Yearly") : QStringLiteral("Jährlich");
    return type;
}

QString periodName(const AccountingTaxPeriod &period, bool english)
{
    return periodTypeLabel(period.periodType, english) + u' ' + QString::number(period.periodYear) + u'/' +
           QString::number(period.periodNo);
}

QString toggledStatus(const QString &status)
{
    return status == QLatin1String("open") ? QStringLiteral("closed") : QStringLiteral("open");
}

TaxPeriodForm TaxPeriodForm::of(const std::optional<AccountingTaxPeriod> &existing, const QDate &today)
{
    if (!existing)
        return {QStringLiteral("monthly"), QString::number(today.year()), QStringLiteral("1"),
                QDate(today.year(), 1, 1), QDate(today.year(), 12, 31), QStringLiteral("open")};
    // An empty stored type or status gets the starting value of a new period, so saving the dialog
    // unchanged writes "monthly" or "open" into the record.
    return {existing->periodType.isEmpty() ? QStringLiteral("monthly") : existing->periodType,
            QString::number(existing->periodYear),
            QString::number(existing->periodNo),
            existing->dateFrom,
            existing->dateTo,
            existing->status.isEmpty() ? QStringLiteral("open") : existing->status};
}

TaxPeriodDialogResult saveTaxPeriod(const TaxPeriodForm &form, const QDate &today)
{
    // The range is checked on the 64-bit value before narrowing: a year typed as "3000000000"
    // gives today's year instead of a wrapped number.
    const auto whole = [](const QString &text, int fallback) {
        const std::optional<qint64> value = integerOf(text);
        return value && *value >= INT_MIN && *value <= INT_MAX ? int(*value) : fallback;
    };
    return {form.type.trimmed(), whole(form.year, today.year()), whole(form.number, 1), form.dateFrom, form.dateTo,
            form.status.trimmed()};
}

Json taxPeriodToSend(const std::optional<AccountingTaxPeriod> &existing, const TaxPeriodDialogResult &result)
{
    AccountingTaxPeriod period;
    // Only the identity is carried over; the status, unlike the active state of rates and codes,
    // comes from the dialog's result.
    if (existing) {
        period.id = existing->id;
        period.companyId = existing->companyId;
    }
    period.periodType = result.type;
    period.periodYear = result.year;
    period.periodNo = result.number;
    period.dateFrom = result.dateFrom;
    period.dateTo = result.dateTo;
    period.status = result.status;
    return period.toJson();
}

QString periodLabel(const AccountingTaxPeriod &period)
{
    return period.periodType + u' ' + QString::number(period.periodYear) + u'/' + QString::number(period.periodNo) +
           QStringLiteral(" (") + formatDate(period.dateFrom) + QChar(0x2013) + formatDate(period.dateTo) + u')';
}

QString returnPeriodText(const AccountingVatReturn &vatReturn, const QList<AccountingTaxPeriod> &periods)
{
    // Searching from the back makes the later of two equal ids win, the same choice rateLookup
    // makes. Periods with an empty id are skipped, so a return without a period id is not matched
    // to one of them.
    for (auto it = periods.crbegin(); it != periods.crend(); ++it) {
        if (it->id && !it->id->isEmpty() && *it->id == vatReturn.taxPeriodId)
            return periodLabel(*it);
    }
    return vatReturn.taxPeriodId;
}

QString submittedAtText(const AccountingVatReturn &vatReturn)
{
    return vatReturn.submittedAt ? mervane_shared::formatTimestamp(*vatReturn.submittedAt) : QString();
}

bool isSubmitted(const AccountingVatReturn &vatReturn)
{
    return vatReturn.status == QLatin1String("submitted");
}

QString firstPeriodChoice(const QList<AccountingTaxPeriod> &periods)
{
    return periods.isEmpty() ? QString() : periods.first().id.value_or(QString());
}

Json generateFields(const QString &taxPeriodId, const QString &currency, bool includeOss)
{
    Json fields = Json::object();
    fields["tax_period_id"] = taxPeriodId.toStdString();
    fields["currency"] = currency.toStdString();
    fields["include_oss"] = includeOss;
    return fields;
}

Json submitFields(const QString &reference)
{
    // Starts as an object because a default Json is null: without a reference the result is {} and
    // not null.
    Json fields = Json::object();
    const QString trimmed = reference.trimmed();
    if (!trimmed.isEmpty())
        fields["reference"] = trimmed.toStdString();
    return fields;
}

QList<BreakdownRow> breakdownRows(const Json &breakdown)
{
    QList<BreakdownRow> rows;
    if (!breakdown.is_object())
        return rows;
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it) {
        // The zeros are set first, so a member that is no object keeps its row. For "19": {"net":
        // 100, "tax": 19.0} the row reads "19", "100", "19.0" and, with gross absent, "0".
        BreakdownRow row{QString::fromStdString(it.key()), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
        if (it->is_object()) {
            const auto member = [&it](const char *key) {
                const auto found = it->find(key);
                return found == it->end() ? QStringLiteral("0") : figureText(*found);
            };
            row.net = member("net");
            row.tax = member("tax");
            row.gross = member("gross");
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<std::pair<QString, QList<BreakdownRow>>> countryBreakdowns(const Json &ossBreakdown)
{
    QList<std::pair<QString, QList<BreakdownRow>>> countries;
    if (!ossBreakdown.is_object())
        return countries;
    // A country whose value is no object is still listed, with an empty row list from
    // breakdownRows.
    for (auto it = ossBreakdown.begin(); it != ossBreakdown.end(); ++it)
        countries.append({QString::fromStdString(it.key()), breakdownRows(*it)});
    return countries;
}

std::pair<QDate, QDate> monthOf(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // Stepping back from the first of the next month copes with month lengths and the turn of the
    // year: 2024-02-10 gives 2024-02-01 to 2024-02-29, and a December day ends on the 31st.
    return {first, first.addMonths(1).addDays(-1)};
}

} // namespace palvero::vat_taxes
