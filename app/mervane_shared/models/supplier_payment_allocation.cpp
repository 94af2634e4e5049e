/*
 * Reads and writes the link between a payment and a purchase document, with the amount it settles;
 * the read is strict, so a rejected value fails the whole record.
 */
#include "mervane_shared/models/supplier_payment_allocation.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

std::optional<SupplierPaymentAllocation> SupplierPaymentAllocation::fromJson(const Json &json)
{
    return readStrictly([&] {
        SupplierPaymentAllocation allocation;
        allocation.id = readText(field(json, "id"));
        allocation.paymentId = readTextOr(field(json, "payment_id"));
        allocation.purchaseDocumentId = readTextOr(field(json, "purchase_document_id"));
        const auto amount = strictNumOrNull(field(json, "amount"));
        // A null amount is read as 0 and goes back out as 0, not as null.
        allocation.amount = amount ? numToDouble(*amount) : 0.0;
        return allocation;
    });
}

Json SupplierPaymentAllocation::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    // Both ids are written even when empty.
    out["payment_id"] = jsonText(paymentId);
    out["purchase_document_id"] = jsonText(purchaseDocumentId);
    out["amount"] = amount;
    return out;
}

} // namespace mervane_shared
