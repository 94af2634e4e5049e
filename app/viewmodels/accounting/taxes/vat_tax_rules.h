#pragma once

// What the VAT and taxes page works out without widgets: its sections, the dialogs' starting
// values and save steps, the records it sends, and the labels and figures it shows.

#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_tax_code.h"
#include "mervane_shared/models/accounting_tax_period.h"
#include "mervane_shared/models/accounting_tax_rate.h"
#include "mervane_shared/models/accounting_vat_return.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace palvero::vat_taxes {

// ---- sections

constexpr int kSectionCount = 5;
/// Below 0 counts as 0, above 4 as 4.
int clampSection(int section);
/// "taxRates", "taxCodes", "taxPeriods", "vatReturns", "mossOss" for the clamped section.
QString sectionTitleKey(int section);

// ---- figures

/// Exactly two decimals with a point, from the value's shortest text (1.005 shows 1.01).
QString twoDecimals(double value);
/// A JSON value as received: a whole number without decimals, another number in its shortest
/// form with at least one decimal, a text unchanged; missing or null gives "0".
QString figureText(const Json &value);

// ---- tax rates

/// The rate as the dialog shows it: the shortest text with at least one decimal ("19.0").
QString rateFieldText(double rate);
/// A typed rate: trimmed, then a decimal number with a point and an optional sign and exponent;
/// an empty field is 0. None for any other text ("19,5", "19%"): saving it as 0 % would store
/// a rate the user did not type.
std::optional<double> parseRate(const QString &typed);
/// The trimmed text as a whole decimal number; none for an empty or other text.
std::optional<int> parseCountryId(const QString &typed);

struct TaxRateForm {
    QString code;
    QString name;
    QString rate;
    QString countryId;
    std::optional<QDate> validFrom;
    std::optional<QDate> validTo;
    bool isDefault = false;

    static TaxRateForm of(const std::optional<mervane_shared::AccountingTaxRate> &existing);
};

struct TaxRateDialogResult {
    QString code;
    QString name;
    double rate = 0;
    std::optional<int> countryId;
    std::optional<QDate> validFrom;
    std::optional<QDate> validTo;
    bool isDefault = false;
};

/// The dialog's save step: a result, or none with `rateInvalid` telling whether the rate field
/// shows its message (a blank code or name keeps the dialog open silently).
struct TaxRateSave {
    std::optional<TaxRateDialogResult> result;
    bool rateInvalid = false;
};
TaxRateSave saveTaxRate(const TaxRateForm &form);

/// The tax rate object sent on create and update: id and company id of the edited rate, its
/// active state (true for a new one), never a creation time.
Json taxRateToSend(const std::optional<mervane_shared::AccountingTaxRate> &existing,
                   const TaxRateDialogResult &result);

// ---- tax codes

/// Rate id to rate, rates without an id left out; of a repeated id the last one counts.
QHash<QString, mervane_shared::AccountingTaxRate> rateLookup(const QList<mervane_shared::AccountingTaxRate> &rates);
/// "DE19 (19.00%)" when the lookup has the code's rate, else the bare rate id.
QString taxCodeRateText(const mervane_shared::AccountingTaxCode &code,
                        const QHash<QString, mervane_shared::AccountingTaxRate> &lookup);
/// "DE19 · Umsatzsteuer (19.00%)".
QString rateChoiceLabel(const mervane_shared::AccountingTaxRate &rate);

struct TaxCodeForm {
    QString code;
    QString name;
    /// Empty for no choice; may name no listed rate (held until another is picked).
    QString taxRateId;
    QString outputAccount;
    QString inputAccount;

    /// An edited code's values; a new code starts on the first listed rate's id.
    static TaxCodeForm of(const std::optional<mervane_shared::AccountingTaxCode> &existing,
                          const QList<mervane_shared::AccountingTaxRate> &rates);
};

struct TaxCodeDialogResult {
    QString code;
    QString name;
    QString taxRateId;
    std::optional<QString> outputAccount;
    std::optional<QString> inputAccount;
};
/// None while the code, the name or the rate choice is blank.
std::optional<TaxCodeDialogResult> saveTaxCode(const TaxCodeForm &form);
Json taxCodeToSend(const std::optional<mervane_shared::AccountingTaxCode> &existing,
                   const TaxCodeDialogResult &result);

// ---- tax periods

/// "Monthly"/"Monatlich" and the like; any other word unchanged.
QString periodTypeLabel(const QString &type, bool english);
/// The type label, a blank, the year, "/" and the number: "Quarterly 2024/2".
QString periodName(const mervane_shared::AccountingTaxPeriod &period, bool english);
/// What a row's toggle sets: "closed" for an open period, "open" for every other.
QString toggledStatus(const QString &status);

struct TaxPeriodForm {
    QString type;
    QString year;
    QString number;
    QDate dateFrom;
    QDate dateTo;
    QString status;

    /// An edited period's values; a new one is a monthly period 1 over the whole year of `today`.
    static TaxPeriodForm of(const std::optional<mervane_shared::AccountingTaxPeriod> &existing, const QDate &today);
};

struct TaxPeriodDialogResult {
    QString type;
    int year = 0;
    int number = 1;
    QDate dateFrom;
    QDate dateTo;
    QString status;
};
/// Nothing is required: a year that is no whole number gives `today`'s year, a number 1.
TaxPeriodDialogResult saveTaxPeriod(const TaxPeriodForm &form, const QDate &today);
Json taxPeriodToSend(const std::optional<mervane_shared::AccountingTaxPeriod> &existing,
                     const TaxPeriodDialogResult &result);

// ---- VAT returns

/// The type as stored, the year, "/", the number and the days: "quarterly 2025/1 (2025-01-01–2025-03-31)".
QString periodLabel(const mervane_shared::AccountingTaxPeriod &period);
/// The label of the return's period among `periods` (of two with one id the later counts),
/// else the return's own period id.
QString returnPeriodText(const mervane_shared::AccountingVatReturn &vatReturn,
                         const QList<mervane_shared::AccountingTaxPeriod> &periods);
/// "yyyy-MM-ddTHH:mm:ss.zzz", microseconds when not zero, "Z" for UTC; empty for none.
QString submittedAtText(const mervane_shared::AccountingVatReturn &vatReturn);
/// A submitted return can be neither submitted again nor deleted.
bool isSubmitted(const mervane_shared::AccountingVatReturn &vatReturn);
/// The generate dialog's first choice: the first period's id (empty when it has none).
QString firstPeriodChoice(const QList<mervane_shared::AccountingTaxPeriod> &periods);
/// The keys after "company_id" of the generate request.
Json generateFields(const QString &taxPeriodId, const QString &currency, bool includeOss);
/// The keys after the id of the submit request: "reference" only when the trimmed text is not empty.
Json submitFields(const QString &reference);

// ---- breakdowns (VAT return details, OSS report)

struct BreakdownRow {
    QString key;
    QString net;
    QString tax;
    QString gross;
};
/// One row per member in the order received; a member that is no object shows "0" three times.
QList<BreakdownRow> breakdownRows(const Json &breakdown);
/// Country key to its rows, in the order received; a country that is no object has no rows.
QList<std::pair<QString, QList<BreakdownRow>>> countryBreakdowns(const Json &ossBreakdown);

// ---- OSS report

/// The current month of `today`: its first and its last day.
std::pair<QDate, QDate> monthOf(const QDate &today);

} // namespace palvero::vat_taxes
