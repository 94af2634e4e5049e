/*
 * Turns price lists and their items into dialog values and back into records. An item form starts
 * from PriceListItemForm::of, may have its blank texts filled by applyProductDefaults, and is read
 * by save, which leaves the form unchanged and can be called again after a correction. The number
 * fields stay text until save, which reads them with the same rule that wrote them. The remaining
 * functions supply the dialogs' choices and the price list record.
 */
#include "viewmodels/accounting/pricelists/price_list_item_form.h"

#include "mervane_shared/models/json_readers.h"


#include <algorithm>
#include <cmath>

namespace palvero {

using mervane_shared::AccountingPriceList;
using mervane_shared::AccountingPriceListItem;
using mervane_shared::AccountingProduct;
using mervane_shared::AccountingUnit;

namespace {

std::optional<QString> priceListNonEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Blank is kept apart from invalid because save gives a blank field its default but refuses to
// save an invalid one.
enum class NumberRead { blank, number, invalid };

// Writes value only when the result is number; otherwise the caller's variable keeps what it held.
NumberRead priceListReadNumber(const QString &text, double &value)
{
    const NumberReading read = readNumber(text, priceListNumberRule());
    if (read.fault == NumberFault::empty)
        return NumberRead::blank;
    if (!read.ok())
        return NumberRead::invalid;
    value = *read.value;
    return NumberRead::number;
}

} // namespace

NumberRule priceListNumberRule()
{
    return NumberRule::shortest();
}

QString priceListDoubleText(double value)
{
    return numberText(value, priceListNumberRule());
}

std::optional<AccountingPriceList> priceListFromDialog(const std::optional<AccountingPriceList> &existing,
                                                       const QString &name, const QString &currency,
                                                       const QString &note, bool active)
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return std::nullopt;
    AccountingPriceList list;
    if (existing) {
        list.id = existing->id;
        list.companyId = existing->companyId;
    }
    list.name = trimmedName;
    const QString trimmedCurrency = currency.trimmed();
    list.currency = trimmedCurrency.isEmpty() ? QStringLiteral("EUR") : trimmedCurrency;
    list.note = priceListNonEmpty(note);
    list.active = active;
    return list;
}

QList<PriceListProductChoice> priceListProductChoices(const QList<AccountingProduct> &products)
{
    QList<PriceListProductChoice> choices;
    for (const AccountingProduct &product : products) {
        // A product without a usable id could not be stored as an item's productId, so it is not
        // offered.
        if (!product.id || product.id->trimmed().isEmpty())
            continue;
        // A SKU "A1" and the name "Bolt" give "A1 — Bolt". Trimming is only for the test; the id
        // and label keep their text, and applyProductDefaults compares ids exactly.
        const bool withSku = product.sku && !product.sku->trimmed().isEmpty();
        choices.append({*product.id, withSku ? *product.sku + QStringLiteral(" — ") + product.name : product.name});
    }
    return choices;
}

QStringList priceListUnitCodes(const QList<AccountingUnit> &units)
{
    QStringList codes;
    for (const AccountingUnit &unit : units) {
        // The comparison is case-sensitive, so "kg" and "KG" both stay, and the sort below puts
        // "KG" first.
        if (!unit.code.isEmpty() && !codes.contains(unit.code))
            codes.append(unit.code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

PriceListItemForm PriceListItemForm::of(const std::optional<AccountingPriceListItem> &existing)
{
    PriceListItemForm form;
    // A new item starts with blank number fields, which save turns into its defaults.
    if (!existing)
        return form;
    form.productId = existing->productId;
    form.sku = existing->sku.value_or(QString());
    form.name = existing->name.value_or(QString());
    form.unitCode = existing->unitCode.value_or(QString());
    form.unitPrice = priceListDoubleText(existing->unitPriceNet);
    form.minQuantity = priceListDoubleText(existing->minQuantity);
    // A missing rate stays blank, while a stored rate of 0 shows as "0.0"; save keeps the two
    // apart in the same way.
    form.vatRate = existing->vatRate ? priceListDoubleText(*existing->vatRate) : QString();
    form.validFrom = existing->validFrom;
    form.validTo = existing->validTo;
    return form;
}

// Does not set productId, which is left to the caller.
void PriceListItemForm::applyProductDefaults(const std::optional<QString> &id, const QList<AccountingProduct> &products)
{
    if (!id)
        return;
    // id holds a value at this point, so a product without an id cannot match. The first match
    // wins.
    const auto product = std::find_if(products.begin(), products.end(),
                                      [&id](const AccountingProduct &candidate) { return candidate.id == id; });
    if (product == products.end())
        return;
    // Only blank fields are written, which protects typed text. Values filled from one product
    // therefore also stay when another is applied afterwards.
    const auto fill = [](QString &field, const QString &value) {
        if (field.trimmed().isEmpty())
            field = value;
    };
    fill(sku, product->sku.value_or(QString()));
    fill(name, product->name);
    fill(unitCode, product->unitCode.value_or(QString()));
    // A product rate of 0 fills in "0.0", so save sends a rate of 0 rather than none.
    fill(vatRate, priceListDoubleText(product->vatRate));
    fill(unitPrice, priceListDoubleText(product->unitPriceNet));
}

PriceListItemForm::Saved PriceListItemForm::save(const std::optional<QString> &existingId) const
{
    Saved saved;
    const std::optional<QString> product =
        productId && !productId->trimmed().isEmpty() ? productId : std::optional<QString>();
    const std::optional<QString> trimmedName = priceListNonEmpty(name);
    // Returns with no item and no invalid fields, which sets this case apart from a number that
    // does not read.
    if (!product && !trimmedName)
        return saved;
    AccountingPriceListItem item;
    item.id = existingId;
    item.productId = product;
    item.sku = priceListNonEmpty(sku);
    item.name = trimmedName;
    item.unitCode = priceListNonEmpty(unitCode);
    // Shared by the three reads below. This works because value is used only in the number cases,
    // where the read has just written it.
    double value = 0;
    // An invalid field does not end the save early, so one call collects all the bad fields: "abc"
    // as price and "x" as quantity are reported together.
    switch (priceListReadNumber(unitPrice, value)) {
    case NumberRead::blank: item.unitPriceNet = 0; break;
    case NumberRead::number: item.unitPriceNet = value; break;
    case NumberRead::invalid: saved.invalid.append(Field::unitPrice); break;
    }
    switch (priceListReadNumber(vatRate, value)) {
    case NumberRead::blank: item.vatRate.reset(); break;
    case NumberRead::number: item.vatRate = value; break;
    case NumberRead::invalid: saved.invalid.append(Field::vatRate); break;
    }
    switch (priceListReadNumber(minQuantity, value)) {
    case NumberRead::blank: item.minQuantity = 1; break;
    case NumberRead::number: item.minQuantity = value; break;
    case NumberRead::invalid: saved.invalid.append(Field::minQuantity); break;
    }
    // Equal dates pass the check below, as does a period with only one end set.
    item.validFrom = validFrom;
    item.validTo = validTo;
    // The server refuses a period that ends before it starts.
    if (validFrom && validTo && *validTo < *validFrom)
        saved.invalid.append(Field::validTo);
    // The item is handed out only when no field was refused, so one with a skipped number never
    // reaches the caller.
    if (saved.invalid.isEmpty())
        saved.item = item;
    return saved;
}

} // namespace palvero
