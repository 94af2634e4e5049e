/*
 * Converts a product between its JSON record and the struct. Reading puts fixed defaults in place
 * of missing price, rate and active flag, so those members hold a usable value without a check;
 * writing then always includes them, while optional members appear only when set.
 */
#include "mervane_shared/models/accounting_product.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<AccountingProduct> AccountingProduct::fromJson(const Json &json)
{
    AccountingProduct product;
    product.id = readText(field(json, "id"));
    product.companyId = readText(field(json, "company_id", "id_companies"));
    product.sku = readTrimmedText(field(json, "sku"));
    product.name = readTrimmedTextOr(field(json, "name"));
    product.description = readText(field(json, "description"));
    product.unitCode = readTrimmedText(field(json, "unit_code"));
    product.unitPriceNet = readDoubleOr(field(json, "unit_price_net"), 0);
    // The 19 repeats the member's initialiser in the header; change both together, or a product
    // built in code and one read without a rate will differ.
    product.vatRate = readDoubleOr(field(json, "vat_rate"), 19);
    product.revenueAccount = readTrimmedText(field(json, "revenue_account"));
    product.active = isTrueOrNone(field(json, "active"));
    product.createdAt = readTimestamp(field(json, "created_at"));
    return product;
}

Json AccountingProduct::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "sku", sku);
    out["name"] = jsonText(name);
    putIfSet(out, "description", description);
    putIfSet(out, "unit_code", unitCode);
    out["unit_price_net"] = unitPriceNet;
    out["vat_rate"] = vatRate;
    putIfSet(out, "revenue_account", revenueAccount);
    out["active"] = active;
    // The converter takes a bare Timestamp, not an optional, so it deals only with a value that is
    // set.
    putIfSet(out, "created_at", createdAt,
             [](const Timestamp &at) { return jsonText(formatTimestamp(at)); });
    return out;
}

} // namespace mervane_shared
