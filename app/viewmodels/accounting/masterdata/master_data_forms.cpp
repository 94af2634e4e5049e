/*
 * Decides what the master-data dialogs show on opening and what their save steps make of the typed
 * texts. A form function fills the texts from a record or from defaults; the matching submit
 * function trims and checks them, then returns either a new record or the message of the first
 * failed check. Submit functions need the same `existing` the dialog was opened with, as id and
 * company come from it. Unreadable whole numbers fall back to a default, while an unreadable
 * product price or rate refuses the save.
 */
#include "viewmodels/accounting/masterdata/master_data_forms.h"

#include "toolkit/number_rule.h"
#include "viewmodels/accounting/reports/report_values.h"


#include <cmath>
#include <limits>

namespace palvero {

using mervane_shared::AccountingCurrency;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;
using mervane_shared::NumberRange;

namespace master_data_local {

// Reads the entire trimmed text as one integer, so an empty text, "2.5" and a value beyond 64 bits
// all give none.
std::optional<qint64> wholeNumberOf(const QString &typed)
{
    bool ok = false;
    const qint64 value = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

/// A whole number above 0 that fits an int, else `fallback`.
int positiveOr(const QString &typed, int fallback)
{
    const std::optional<qint64> value = wholeNumberOf(typed);
    // The upper limit is tested before the narrowing cast, which could otherwise change the value:
    // "12" gives 12, while "0", "-3" and "3000000000" give the fallback.
    if (!value || *value <= 0 || *value > std::numeric_limits<int>::max())
        return fallback;
    return int(*value);
}

// Optional fields are stored as absent, not as empty texts.
std::optional<QString> noneIfBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace master_data_local

using namespace master_data_local;

// ---- currencies

CurrencyForm currencyFormFor(const std::optional<AccountingCurrency> &existing)
{
    // The values are positional and follow the member order of `CurrencyForm`; the last two are
    // `isDefault` (false) and `active` (true).
    if (!existing)
        return {QStringLiteral("EUR"), QStringLiteral("€"), QStringLiteral("2"), false, true};
    return {existing->code.trimmed(), existing->symbol.value_or(QStringLiteral("€")),
            QString::number(existing->decimals), existing->isDefault, existing->active};
}

qint64 currencyDecimalsOf(const QString &typed)
{
    // Nothing is rounded: "3" gives 3 and "-1" gives 0, but "3.9" is no whole number and gives 2.
    const std::optional<qint64> value = wholeNumberOf(typed);
    if (!value)
        return 2;
    return *value < 0 ? 0 : *value;
}

MasterDataSubmit<AccountingCurrency> submitCurrency(const CurrencyForm &form,
                                                    const std::optional<AccountingCurrency> &existing)
{
    // Upper-casing comes before the length check because it can lengthen a text ("ß" becomes
    // "SS"). " usd " passes as "USD"; only the length is checked, not whether such a currency
    // exists.
    const QString code = form.code.trimmed().toUpper();
    if (code.size() != 3)
        return QStringLiteral("code must be exactly 3 chars");
    AccountingCurrency currency;
    if (existing) {
        currency.id = existing->id;
        currency.companyId = existing->companyId;
    }
    currency.code = code;
    currency.symbol = noneIfBlank(form.symbol);
    currency.decimals = currencyDecimalsOf(form.decimals);
    currency.active = form.active;
    currency.isDefault = form.isDefault;
    return currency;
}

// ---- cost centers and cost units

std::optional<QString> codeNameError(const QString &code, const QString &name)
{
    // The code is judged first, so two blank fields report the code only.
    if (code.trimmed().isEmpty())
        return QStringLiteral("Code is required");
    if (name.trimmed().isEmpty())
        return QStringLiteral("Name is required");
    return std::nullopt;
}

// ---- number ranges

const QStringList &numberRangeDocTypes()
{
    static const QStringList types{QStringLiteral("invoice"),     QStringLiteral("offer"),
                                   QStringLiteral("credit_note"), QStringLiteral("storno"),
                                   QStringLiteral("estimate"),    QStringLiteral("sales_order"),
                                   QStringLiteral("delivery_note"), QStringLiteral("proforma_invoice")};
    return types;
}

NumberRangeForm numberRangeFormFor(const std::optional<NumberRange> &existing)
{
    // A new range keeps the model's own defaults for format, padding, start and reset policy; only
    // type and series are set here.
    NumberRange range;
    if (existing) {
        range = *existing;
    } else {
        range.docType = QStringLiteral("invoice");
        range.series = QStringLiteral("INV");
    }
    NumberRangeForm form;
    const QString docType = range.docType.trimmed();
    // The form has to hold a type from the list, so an unknown one is replaced on opening and
    // saved as "invoice" unless another is chosen.
    form.docType = numberRangeDocTypes().contains(docType) ? docType : QStringLiteral("invoice");
    form.series = range.series;
    form.format = range.format;
    form.padding = QString::number(range.padding);
    form.start = QString::number(range.startValue);
    form.resetPolicy = range.resetPolicy;
    form.isDefault = range.isDefault;
    form.active = range.active;
    return form;
}

MasterDataSubmit<NumberRange> submitNumberRange(const NumberRangeForm &form, const std::optional<NumberRange> &existing)
{
    const QString series = form.series.trimmed();
    if (series.isEmpty())
        return QStringLiteral("series is required");
    NumberRange range;
    if (existing) {
        range.id = existing->id;
        range.companyId = existing->companyId;
    }
    range.docType = form.docType.trimmed();
    range.series = series;
    range.resetPolicy = form.resetPolicy;
    const QString format = form.format.trimmed();
    // Clearing the format field is the way back to the standard format; an empty format is not
    // stored.
    range.format = format.isEmpty() ? QString::fromLatin1(NumberRange::kDefaultFormat) : format;
    // A padding of "0" or "abc" is stored as 6, "4" as 4; a start of "0" becomes 1.
    range.padding = positiveOr(form.padding, 6);
    range.startValue = positiveOr(form.start, 1);
    range.isDefault = form.isDefault;
    range.active = form.active;
    return range;
}

// ---- units

MasterDataSubmit<AccountingUnit> submitUnit(const QString &code, const QString &name, bool isDefault, bool active,
                                            const std::optional<AccountingUnit> &existing)
{
    // The checks trim copies only, which is why code and name are trimmed again when the record is
    // filled.
    if (code.trimmed().isEmpty())
        return QStringLiteral("code is required");
    if (name.trimmed().isEmpty())
        return QStringLiteral("name is required");
    AccountingUnit unit;
    if (existing) {
        unit.id = existing->id;
        unit.companyId = existing->companyId;
    }
    unit.code = code.trimmed();
    unit.name = name.trimmed();
    unit.isDefault = isDefault;
    unit.active = active;
    return unit;
}

// ---- products

// Far beyond any price the figure is written as the report pages write it ("1e+40"), not failed.
QString productPriceText(double price)
{
    // A price that is not finite has no decimal form and is shown as zero.
    return std::isfinite(price) ? reports::numberText(price, 2) : QStringLiteral("0.00");
}

QString productRateText(double rate)
{
    return std::isfinite(rate) ? reports::numberText(rate, 3) : QStringLiteral("0.000");
}

ProductForm productFormFor(const std::optional<AccountingProduct> &existing)
{
    // Positional as well: sku, name, description and unit code empty, then price, rate and an
    // empty revenue account.
    if (!existing)
        return {{}, {}, {}, {}, QStringLiteral("0.00"), QStringLiteral("19.000"), {}};
    return {existing->sku.value_or(QString()),         existing->name,
            existing->description.value_or(QString()), existing->unitCode.value_or(QString()),
            productPriceText(existing->unitPriceNet),  productRateText(existing->vatRate),
            existing->revenueAccount.value_or(QString())};
}

std::optional<double> productNumberOf(const QString &typed)
{
    return readNumber(typed, NumberRule::shortest()).value;
}

MasterDataSubmit<AccountingProduct> submitProduct(const ProductForm &form,
                                                  const std::optional<AccountingProduct> &existing,
                                                  const RecordLanguage &language)
{
    const QString name = form.name.trimmed();
    if (name.isEmpty())
        return language.pick(QStringLiteral("Name ist erforderlich"), QStringLiteral("Name is required"));
    // Rebuilds the texts the dialog opened with, to tell an untouched field from an edited one. A
    // stored price of 12.346 opens as "12.35": left alone, it is saved as 12.346, not as the
    // rounded text. Typing "12.350" differs as text and is read as 12.35.
    const ProductForm start = productFormFor(existing);
    const double storedPrice = existing ? existing->unitPriceNet : 0;
    const double storedRate = existing ? existing->vatRate : 19;
    const std::optional<double> price = form.price == start.price ? std::optional<double>(storedPrice)
                                                                  : productNumberOf(form.price);
    if (!price)
        return language.pick(QStringLiteral("Ungültiger Nettopreis"), QStringLiteral("Invalid net price"));
    const std::optional<double> rate = form.vatRate == start.vatRate ? std::optional<double>(storedRate)
                                                                     : productNumberOf(form.vatRate);
    if (!rate)
        return language.pick(QStringLiteral("Ungültiger USt-Satz"), QStringLiteral("Invalid VAT rate"));
    AccountingProduct product;
    if (existing) {
        product.id = existing->id;
        product.companyId = existing->companyId;
        // `ProductForm` has no active field, so the flag is carried over; without this line,
        // editing a product would reset it to the model's default.
        product.active = existing->active;
    }
    product.sku = noneIfBlank(form.sku);
    product.name = name;
    product.description = noneIfBlank(form.description);
    product.unitCode = noneIfBlank(form.unitCode);
    product.unitPriceNet = *price;
    product.vatRate = *rate;
    product.revenueAccount = noneIfBlank(form.revenueAccount);
    return product;
}

} // namespace palvero
