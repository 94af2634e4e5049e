/*
 * Converts purchase documents, their lines and their list rows between JSON and plain structs.
 * Reading is lenient: unlike the records built inside readStrictly, no path here returns none, and
 * gaps are filled with defaults or left as unset optionals. A document read passes each object in
 * "items" to the line reader, and writing goes back through each line's toJson. Amounts and totals
 * are carried as received and are not recalculated from one another. Some keys are read under two
 * names but written under the first only, so a round trip can rename them.
 */
#include "mervane_shared/models/purchase_document.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

namespace {

// A non-empty text that is then trimmed: blanks give an empty text, not none.
std::optional<QString> readNonEmptyTrimmed(const Json &value)
{
    // Emptiness is judged before trimming, so the order of these two steps decides the result: "
    // EUR " becomes "EUR", while a text of two blanks passes the check and ends as a set but empty
    // text.
    auto text = readNonEmptyText(value);
    if (text)
        *text = text->trimmed();
    return text;
}

} // namespace

// Every line field has a fallback, so an empty object still yields a line: position 1, quantity 1,
// VAT rate 19, and 0 for the other amounts.
std::optional<PurchaseDocumentItem> PurchaseDocumentItem::fromJson(const Json &json)
{
    PurchaseDocumentItem item;
    item.id = readNonEmptyText(field(json, "id"));
    // A number outside the int range counts as unreadable and also gives 1. With 3000000000, which
    // is above 2147483647, narrowToInt returns none and the fallback applies.
    item.position = detail::readIntFieldOr(field(json, "position"), 1);
    item.name = readTrimmedTextOr(field(json, "name"));
    item.description = readNonEmptyText(field(json, "description"));
    item.unit = readNonEmptyText(field(json, "unit"));
    // The template assigns the amounts by member name, so renaming quantity, vatRate or a similar
    // member here must be matched in the shared helper and in the other item types that use it.
    detail::readLineAmounts(item, json);
    item.productId = readNonEmptyText(field(json, "product_id"));
    item.expenseAccount = readNonEmptyText(field(json, "expense_account"));
    item.costCenter = readNonEmptyText(field(json, "cost_center"));
    item.costUnit = readNonEmptyText(field(json, "cost_unit"));
    return item;
}

Json PurchaseDocumentItem::toJson() const
{
    Json out = Json::object();
    // Writes the id, position, texts and amounts shared with other line types; only the four
    // purchasing keys are added below. A new shared field belongs in the helper, a purchase-only
    // one here.
    detail::putLineFields(out, *this);
    putIfSet(out, "product_id", productId);
    putIfSet(out, "expense_account", expenseAccount);
    putIfSet(out, "cost_center", costCenter);
    putIfSet(out, "cost_unit", costUnit);
    return out;
}

std::optional<PurchaseDocument> PurchaseDocument::fromJson(const Json &json)
{
    using detail::readIntField;
    PurchaseDocument doc;
    doc.id = readNonEmptyText(field(json, "id"));
    // The second name is another key for the same value. toJson writes only "company_id", and the
    // same holds for year, series, no and number further down.
    doc.companyId = readNonEmptyText(field(json, "company_id", "id_companies"));
    doc.docType = readTrimmedTextOr(field(json, "doc_type"));
    // Two defaults work together: the reader's fallback covers a status it cannot supply, and
    // statusOrDraft covers one that is blank after trimming. " " therefore gives "draft" and "
    // paid " gives "paid".
    doc.status = detail::statusOrDraft(readTrimmedTextOr(field(json, "status"), QStringLiteral("draft")));
    doc.locked = isTrue(field(json, "locked"));
    doc.supplierId = readNonEmptyText(field(json, "supplier_id"));
    doc.currency = readNonEmptyTrimmed(field(json, "currency"));
    doc.language = readNonEmptyTrimmed(field(json, "language"));
    // Kept optional so that a term of 0 days stays distinct from no term at all; toJson writes the
    // 0 and leaves out the missing one.
    doc.paymentTermsDays = readIntField(field(json, "payment_terms_days"));
    doc.issuedDate = readTimestamp(field(json, "issued_date"));
    doc.dueDate = readTimestamp(field(json, "due_date"));
    doc.serviceFrom = readTimestamp(field(json, "service_from"));
    doc.serviceTo = readTimestamp(field(json, "service_to"));
    doc.title = readNonEmptyText(field(json, "title"));
    doc.subject = readNonEmptyText(field(json, "subject"));
    doc.headerText = readNonEmptyText(field(json, "header_text"));
    doc.footerText = readNonEmptyText(field(json, "footer_text"));
    doc.externalNote = readNonEmptyText(field(json, "external_note"));
    doc.internalNote = readNonEmptyText(field(json, "internal_note"));
    doc.year = readIntField(field(json, "year", "doc_year"));
    doc.series = readNonEmptyText(field(json, "series", "doc_series"));
    doc.no = readIntField(field(json, "no", "doc_no"));
    doc.number = readNonEmptyText(field(json, "number", "doc_no_text"));
    doc.totalNet = readDoubleOr(field(json, "total_net"), 0);
    doc.totalTax = readDoubleOr(field(json, "total_tax"), 0);
    doc.totalGross = readDoubleOr(field(json, "total_gross"), 0);
    doc.taxBreakdown = readObject(field(json, "tax_breakdown"));
    const Json &items = field(json, "items");
    // Anything but a list leaves items empty instead of failing the document.
    if (items.is_array()) {
        for (const Json &element : items) {
            // Entries that are no objects are dropped, so [{...}, null, 5] yields one line.
            // Positions come from each line's own "position" key, not from its place in the list.
            if (!element.is_object())
                continue;
            if (auto item = PurchaseDocumentItem::fromJson(element))
                doc.items.append(std::move(*item));
        }
    }
    return doc;
}

Json PurchaseDocument::toJson() const
{
    using detail::putValueIfSet;
    using detail::putTimestampIfSet;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["doc_type"] = jsonText(docType);
    // Normalized again because status is a public member that code can set to a blank text after
    // reading.
    out["status"] = jsonText(detail::statusOrDraft(status));
    out["locked"] = locked;
    putIfSet(out, "supplier_id", supplierId);
    putIfSet(out, "currency", currency);
    putIfSet(out, "language", language);
    putValueIfSet(out, "payment_terms_days", paymentTermsDays);
    putTimestampIfSet(out, "issued_date", issuedDate);
    putTimestampIfSet(out, "due_date", dueDate);
    putTimestampIfSet(out, "service_from", serviceFrom);
    putTimestampIfSet(out, "service_to", serviceTo);
    putIfSet(out, "title", title);
    putIfSet(out, "subject", subject);
    putIfSet(out, "header_text", headerText);
    putIfSet(out, "footer_text", footerText);
    putIfSet(out, "external_note", externalNote);
    putIfSet(out, "internal_note", internalNote);
    putValueIfSet(out, "year", year);
    putIfSet(out, "series", series);
    putValueIfSet(out, "no", no);
    putIfSet(out, "number", number);
    // Totals are written as held, even when 0; changing items does not update them, so code that
    // edits lines has to set these three as well.
    out["total_net"] = totalNet;
    out["total_tax"] = totalTax;
    out["total_gross"] = totalGross;
    // Code that builds a document may leave the breakdown as null; it always goes out as an object.
    out["tax_breakdown"] = taxBreakdown.is_object() ? taxBreakdown : Json::object();
    // Present even without lines, in which case it is an empty list.
    out["items"] = record_support::recordListJson(items);
    return out;
}

std::optional<PurchaseDocumentListRow> PurchaseDocumentListRow::fromJson(const Json &json)
{
    PurchaseDocumentListRow row;
    // The row holds these three as plain texts, so a missing value becomes an empty one. A missing
    // status is not turned into "draft" here, unlike in the full document.
    row.id = readNonEmptyText(field(json, "id")).value_or(QString());
    row.docType = readNonEmptyText(field(json, "doc_type")).value_or(QString());
    row.status = readNonEmptyText(field(json, "status")).value_or(QString());
    row.locked = isTrue(field(json, "locked"));
    row.number = readNonEmptyText(field(json, "number", "doc_no_text"));
    row.issuedDate = readNonEmptyText(field(json, "issued_date"));
    row.currency = readNonEmptyTrimmed(field(json, "currency"));
    row.totalGross = readDoubleOr(field(json, "total_gross"), 0);
    row.supplierId = readNonEmptyText(field(json, "supplier_id"));
    row.supplierName = readNonEmptyText(field(json, "supplier_name"));
    return row;
}

Json PurchaseDocumentListRow::toJson() const
{
    Json out = Json::object();
    // Written even when empty, since plain texts have no unset state; the optional fields below
    // are left out instead.
    out["id"] = jsonText(id);
    out["doc_type"] = jsonText(docType);
    out["status"] = jsonText(status);
    out["locked"] = locked;
    putIfSet(out, "number", number);
    putIfSet(out, "issued_date", issuedDate);
    putIfSet(out, "currency", currency);
    out["total_gross"] = totalGross;
    putIfSet(out, "supplier_id", supplierId);
    putIfSet(out, "supplier_name", supplierName);
    return out;
}

} // namespace mervane_shared
