/*
 * Converts a VAT return between JSON and its struct and gives typed access to the figures inside
 * it. The figures stay together as one JSON object, so entries that no getter knows are still
 * written back. Reading and writing both normalise the status, because the public field can be
 * changed in between.
 */
#include "mervane_shared/models/accounting_vat_return.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingVatReturn> AccountingVatReturn::fromJson(const Json &json)
{
    AccountingVatReturn vatReturn;
    vatReturn.id = readText(field(json, "id"));
    vatReturn.companyId = readText(field(json, "company_id", "id_companies"));
    vatReturn.taxPeriodId = readTrimmedTextOr(field(json, "tax_period_id", "id_tax_period"));
    vatReturn.totals = readObject(field(json, "totals"));
    // Trimming comes first, so a status of only spaces is already empty here and ends as "draft".
    vatReturn.status = detail::statusOrDraft(readTrimmedTextOr(field(json, "status")));
    vatReturn.submittedAt = readTimestamp(field(json, "submitted_at"));
    vatReturn.reference = readText(field(json, "reference"));
    vatReturn.fileStorageKey = readText(field(json, "file_storage_key"));
    vatReturn.createdAt = readTimestamp(field(json, "created_at"));
    return vatReturn;
}

Json AccountingVatReturn::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["tax_period_id"] = jsonText(taxPeriodId);
    // The public field may have been set to something other than an object; an empty object is
    // then written in its place.
    out["totals"] = totals.is_object() ? totals : Json::object();
    out["status"] = jsonText(detail::statusOrDraft(status));
    putTimestampIfSet(out, "submitted_at", submittedAt);
    putIfSet(out, "reference", reference);
    putIfSet(out, "file_storage_key", fileStorageKey);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

// A missing figure and a real 0 look the same here; a caller that must tell them apart has to look
// into `totals`.
double AccountingVatReturn::totalNet() const { return readDoubleOr(field(totals, "total_net"), 0); }
double AccountingVatReturn::totalTax() const { return readDoubleOr(field(totals, "total_tax"), 0); }
double AccountingVatReturn::totalGross() const
{
    return readDoubleOr(field(totals, "total_gross"), 0);
}

qint64 AccountingVatReturn::documentCount() const
{
    return readWholeIntOr(field(totals, "document_count"), 0);
}

// Unlike the numeric getters this supplies no default, so the caller decides what to show when no
// currency was sent.
std::optional<QString> AccountingVatReturn::currency() const
{
    return readNonBlankText(field(totals, "currency"));
}

// Returned by value: changing the result does not change `totals`.
Json AccountingVatReturn::breakdown() const { return readObject(field(totals, "breakdown")); }
Json AccountingVatReturn::ossBreakdown() const { return readObject(field(totals, "oss_breakdown")); }

} // namespace mervane_shared
