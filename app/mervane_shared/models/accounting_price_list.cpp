/*
 * Converts price lists, their items and their customer assignments between JSON records and
 * structs. Each fromJson fills a fresh struct key by key; each toJson writes the plain members
 * unconditionally and the optional ones only when set. The structs are tied together by id text
 * alone: an item and an assignment both carry a price list id, and nothing here looks it up. No
 * state is shared, so the calls need no order.
 */
#include "mervane_shared/models/accounting_price_list.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<AccountingPriceList> AccountingPriceList::fromJson(const Json &json)
{
    AccountingPriceList list;
    list.id = readText(field(json, "id"));
    list.companyId = readText(field(json, "company_id", "id_companies"));
    list.name = readTrimmedTextOr(field(json, "name"));
    list.currency = readTrimmedTextOr(field(json, "currency"), QStringLiteral("EUR"));
    // The fallback above covers only an absent or null key; a currency of blanks trims to empty
    // text and would stay so. This check turns it into "EUR" as well.
    if (list.currency.isEmpty())
        list.currency = QStringLiteral("EUR");
    list.note = readText(field(json, "note"));
    list.active = isTrueOrNone(field(json, "active"));
    list.createdAt = readTimestamp(field(json, "created_at"));
    return list;
}

Json AccountingPriceList::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    // A company id read from "id_companies" goes out under "company_id", so a round trip can
    // rename the key.
    putIfSet(out, "company_id", companyId);
    out["name"] = jsonText(name);
    out["currency"] = jsonText(currency);
    putIfSet(out, "note", note);
    // Written in both states, because a false left out would look like a record that never had the
    // key.
    out["active"] = active;
    putIfSet(out, "created_at", createdAt, jsonTimestamp);
    return out;
}

std::optional<AccountingPriceListItem> AccountingPriceListItem::fromJson(const Json &json)
{
    AccountingPriceListItem item;
    item.id = readText(field(json, "id"));
    item.priceListId = readText(field(json, "price_list_id"));
    item.productId = readText(field(json, "product_id"));
    item.sku = readTrimmedText(field(json, "sku"));
    item.name = readTrimmedText(field(json, "name"));
    item.unitCode = readTrimmedText(field(json, "unit_code"));
    item.unitPriceNet = readDoubleOr(field(json, "unit_price_net"), 0);
    // Has no fallback, unlike the price: none must stay distinct from 0, which is a rate in its
    // own right.
    item.vatRate = readDouble(field(json, "vat_rate"));
    item.minQuantity = readDoubleOr(field(json, "min_quantity"), 1);
    item.validFrom = readDate(field(json, "valid_from"));
    item.validTo = readDate(field(json, "valid_to"));
    item.createdAt = readTimestamp(field(json, "created_at"));
    return item;
}

Json AccountingPriceListItem::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "price_list_id", priceListId);
    putIfSet(out, "product_id", productId);
    putIfSet(out, "sku", sku);
    putIfSet(out, "name", name);
    putIfSet(out, "unit_code", unitCode);
    // Price and quantity are plain doubles and go out even at their defaults: an item read from an
    // empty object writes unit_price_net 0 and min_quantity 1.
    out["unit_price_net"] = unitPriceNet;
    putIfSet(out, "vat_rate", vatRate, jsonDecimal);
    out["min_quantity"] = minQuantity;
    // Validity needs a different converter from created_at: it is a calendar day, not a point in
    // time.
    putIfSet(out, "valid_from", validFrom, jsonLocalMidnight);
    putIfSet(out, "valid_to", validTo, jsonLocalMidnight);
    putIfSet(out, "created_at", createdAt, jsonTimestamp);
    return out;
}

std::optional<AccountingCustomerPriceList> AccountingCustomerPriceList::fromJson(const Json &json)
{
    AccountingCustomerPriceList assignment;
    assignment.id = readText(field(json, "id"));
    assignment.customerId =
        readTrimmedTextOr(field(json, "customer_id", "id_accounting_customers"));
    assignment.priceListId = readTrimmedTextOr(field(json, "price_list_id"));
    // Unlike `active` of a price list, a missing flag counts as false, so an assignment is the
    // default only when the record says so.
    assignment.isDefault = isTrue(field(json, "is_default"));
    assignment.validFrom = readDate(field(json, "valid_from"));
    assignment.validTo = readDate(field(json, "valid_to"));
    assignment.createdAt = readTimestamp(field(json, "created_at"));
    return assignment;
}

Json AccountingCustomerPriceList::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    out["customer_id"] = jsonText(customerId);
    out["price_list_id"] = jsonText(priceListId);
    out["is_default"] = isDefault;
    putIfSet(out, "valid_from", validFrom, jsonLocalMidnight);
    putIfSet(out, "valid_to", validTo, jsonLocalMidnight);
    putIfSet(out, "created_at", createdAt, jsonTimestamp);
    return out;
}

} // namespace mervane_shared
