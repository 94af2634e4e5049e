#pragma once

// The dialog rules of the master-data pages (currencies, cost centers and units, number ranges,
// units of measure, products): what a dialog starts with and what its save step makes of the
// typed texts. No widget: the dialogs hold the texts, these functions judge them.

#include "mervane_shared/models/accounting_currency.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/number_range.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

namespace palvero {

/// A save step's outcome: the record built, or the message that refuses the texts.
template <typename Record>
using MasterDataSubmit = std::variant<Record, QString>;

// ---- currencies

struct CurrencyForm {
    QString code;
    QString symbol;
    QString decimals;
    bool isDefault = false;
    bool active = true;
};

/// A new currency starts as "EUR", "€", 2; an edited one with its values, and "€" for the
/// symbol when it has none.
CurrencyForm currencyFormFor(const std::optional<mervane_shared::AccountingCurrency> &existing);
/// Trimmed, fully upper-cased, exactly three UTF-16 units, else "code must be exactly 3 chars".
MasterDataSubmit<mervane_shared::AccountingCurrency>
submitCurrency(const CurrencyForm &form, const std::optional<mervane_shared::AccountingCurrency> &existing);
/// Not a whole number: 2; negative: 0.
qint64 currencyDecimalsOf(const QString &typed);

// ---- cost centers and cost units

/// Trimmed code and name; "Code is required" before "Name is required".
std::optional<QString> codeNameError(const QString &code, const QString &name);

// ---- number ranges

/// The document types a range may belong to, in the drop-down's order.
const QStringList &numberRangeDocTypes();

struct NumberRangeForm {
    QString docType;
    QString series;
    QString format;
    QString padding;
    QString start;
    mervane_shared::AccountingNumberResetPolicy resetPolicy = mervane_shared::AccountingNumberResetPolicy::yearly;
    bool isDefault = false;
    bool active = true;
};

/// Defaults "invoice", "INV", the standard format, 6, 1; an unknown doc type opens as "invoice".
NumberRangeForm numberRangeFormFor(const std::optional<mervane_shared::NumberRange> &existing);
/// "series is required" for a blank series; padding and start fall back to 6 and 1 when not a
/// whole number or not above 0; a blank format gives the standard one.
MasterDataSubmit<mervane_shared::NumberRange>
submitNumberRange(const NumberRangeForm &form, const std::optional<mervane_shared::NumberRange> &existing);

// ---- units

/// "code is required", then "name is required" (English only).
MasterDataSubmit<mervane_shared::AccountingUnit> submitUnit(const QString &code, const QString &name, bool isDefault,
                                                            bool active,
                                                            const std::optional<mervane_shared::AccountingUnit> &existing);

// ---- products

struct ProductForm {
    QString sku;
    QString name;
    QString description;
    QString unitCode;
    QString price;
    QString vatRate;
    QString revenueAccount;
};

/// Price with 2 and rate with 3 decimals; a new product reads "0.00" and "19.000".
ProductForm productFormFor(const std::optional<mervane_shared::AccountingProduct> &existing);
/// A typed number: trimmed, "," read as ".", then a finite decimal number; none otherwise.
std::optional<double> productNumberOf(const QString &typed);
/// Checks in order name, price, rate (texts in the page's language). A price or rate whose text
/// still equals its starting text keeps the stored value, so opening and saving changes nothing.
MasterDataSubmit<mervane_shared::AccountingProduct>
submitProduct(const ProductForm &form, const std::optional<mervane_shared::AccountingProduct> &existing,
              const RecordLanguage &language);
/// "12.50", "19.000": rounded half away from zero, a point, no grouping.
QString productPriceText(double price);
QString productRateText(double rate);

} // namespace palvero
