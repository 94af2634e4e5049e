#pragma once

// The values of the price list and item dialogs and how they turn into records, apart from the
// widgets that show them.

#include "mervane_shared/models/accounting_price_list.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_unit.h"
#include "toolkit/number_rule.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

/// The item dialog's number fields: "," read as the point, no exponent, exactly what is typed.
NumberRule priceListNumberRule();
/// The shortest text that reads back as `value`, in plain digits, always with a fraction (12.5, 1.0).
QString priceListDoubleText(double value);

/// The price list dialog's save: none while the trimmed name is empty. A blank currency is
/// "EUR"; a blank note none; id and company id come from `existing`.
std::optional<mervane_shared::AccountingPriceList>
priceListFromDialog(const std::optional<mervane_shared::AccountingPriceList> &existing, const QString &name,
                    const QString &currency, const QString &note, bool active);

/// One entry of the item dialog's product choice: a product with an id, "SKU — name" or its name.
struct PriceListProductChoice {
    QString id;
    QString label;
};
QList<PriceListProductChoice> priceListProductChoices(const QList<mervane_shared::AccountingProduct> &products);
/// The distinct non-empty unit codes, sorted by character code.
QStringList priceListUnitCodes(const QList<mervane_shared::AccountingUnit> &units);

/// What the item dialog holds while it is open.
struct PriceListItemForm {
    /// A field whose number text did not read.
    enum class Field { unitPrice, vatRate, minQuantity, validTo };

    std::optional<QString> productId;
    QString sku;
    QString name;
    QString unitCode;
    QString unitPrice;
    QString vatRate;
    QString minQuantity;
    std::optional<QDate> validFrom;
    std::optional<QDate> validTo;

    /// The fields of `existing`, or the blank form of a new item.
    static PriceListItemForm of(const std::optional<mervane_shared::AccountingPriceListItem> &existing);

    /// Fills the blank texts (never the minimum quantity or the dates) from the product with
    /// that id; the custom entry (none) and an unknown id fill nothing.
    void applyProductDefaults(const std::optional<QString> &id, const QList<mervane_shared::AccountingProduct> &products);

    struct Saved {
        /// None when the form cannot be saved.
        std::optional<mervane_shared::AccountingPriceListItem> item;
        /// The number fields that hold a text that is no number.
        QList<Field> invalid;
    };
    /// The item to send. A custom item needs a name (else nothing, silently); a number field
    /// that is blank takes its default (unit net 0, no VAT rate, minimum quantity 1), one that
    /// holds a text that does not read as a number ("," counts as ".") stops the save.
    Saved save(const std::optional<QString> &existingId) const;
};

} // namespace palvero
