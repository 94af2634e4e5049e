/*
 * Reads and writes an invoice together with its lines. Lines are converted by their own type, with
 * amounts and common line fields handled by helpers in the detail namespace. Totals are carried as
 * they arrive and are not recomputed from the lines, so code that changes a line has to update
 * them itself. Reading is lenient except for the shape of the line list, which alone is raised as
 * an error in this code.
 */
#include "mervane_shared/models/invoice.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

// Always returns a value, and Invoice::fromJson relies on that when it dereferences the result
// unchecked. Adding an empty return here means changing that caller too.
std::optional<InvoiceItem> InvoiceItem::fromJson(const Json &json)
{
    InvoiceItem item;
    item.id = readText(field(json, "id"));
    // A fractional position is cut, not rounded: 2.7 reads as 2. Text such as "2.7" is no integer
    // and gives 0.
    item.position = readIntOr(field(json, "position"), 0);
    item.name = readTextOr(field(json, "name"));
    item.description = readText(field(json, "description"));
    item.unit = readText(field(json, "unit"));
    detail::readLineAmounts(item, json);
    item.projectId = readText(field(json, "project_id"));
    item.taskId = readText(field(json, "task_id"));
    return item;
}

Json InvoiceItem::toJson() const
{
    Json out = Json::object();
    detail::putLineFields(out, *this);
    putIfSet(out, "project_id", projectId);
    putIfSet(out, "task_id", taskId);
    return out;
}

std::optional<Invoice> Invoice::fromJson(const Json &json)
{
    // The lambda lets a ReadError thrown anywhere inside leave the whole read at once; the caller
    // then gets an empty result instead of half an invoice.
    return readStrictly([&] {
        const Json &items = field(json, "items");
        // Checked before any field is read. A missing or null list is accepted and gives an
        // invoice without lines.
        if (!isNone(items) && !items.is_array())
            throw ReadError("invoice items are not a list");

        Invoice invoice;
        invoice.id = readText(field(json, "id"));
        invoice.companyId = readText(field(json, "company_id"));
        invoice.customerId = readText(field(json, "customer_id"));
        invoice.buyerName = readText(field(json, "buyer_name"));
        invoice.number = readText(field(json, "number"));
        invoice.series = readText(field(json, "series"));
        invoice.year = readInt(field(json, "year"));
        invoice.no = readInt(field(json, "no"));
        invoice.status = accountingDocumentStatusFromDb(readText(field(json, "status")));
        invoice.locked = isTrue(field(json, "locked"));
        invoice.hasStorno = isTrue(field(json, "has_storno"));
        invoice.stornoDocumentId = readText(field(json, "storno_document_id"));
        // The fallback applies just to null or a missing key; an empty string is kept as the
        // currency. The language below follows the same rule.
        invoice.currency = readTextOr(field(json, "currency"), QStringLiteral("EUR"));
        invoice.language = readTextOr(field(json, "language"), QStringLiteral("de-DE"));
        // Unreadable text falls back to 14 days, while 0 is a valid term and is kept.
        invoice.paymentTermsDays = readIntOr(field(json, "payment_terms_days"), 14);
        invoice.issuedDate = readDate(field(json, "issued_date"));
        invoice.dueDate = readDate(field(json, "due_date"));
        invoice.serviceFrom = readDate(field(json, "service_from"));
        invoice.serviceTo = readDate(field(json, "service_to"));
        invoice.title = readText(field(json, "title"));
        invoice.subject = readText(field(json, "subject"));
        invoice.headerText = readText(field(json, "header_text"));
        invoice.footerText = readText(field(json, "footer_text"));
        invoice.externalNote = readText(field(json, "external_note"));
        invoice.internalNote = readText(field(json, "internal_note"));
        invoice.paymentAccountId = readText(field(json, "payment_account_id"));
        invoice.documentTemplateId = readText(field(json, "document_template_id"));
        invoice.totalNet = readDoubleOr(field(json, "total_net"), 0);
        invoice.totalTax = readDoubleOr(field(json, "total_tax"), 0);
        invoice.totalGross = readDoubleOr(field(json, "total_gross"), 0);
        // Unlike a sales document, an invoice does not decode a breakdown sent as text.
        const Json &breakdown = field(json, "tax_breakdown");
        invoice.taxBreakdown = breakdown.is_object() ? breakdown : Json::object();
        if (items.is_array()) {
            // Elements that are not objects are skipped silently, so the list can end up shorter
            // than the one received. The order of the rest is kept.
            for (const Json &element : items) {
                if (element.is_object())
                    invoice.items.append(*InvoiceItem::fromJson(element));
            }
        }
        return invoice;
    });
}

Json Invoice::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "customer_id", customerId);
    putIfSet(out, "buyer_name", buyerName);
    putIfSet(out, "number", number);
    putIfSet(out, "series", series);
    putIfSet(out, "year", year, jsonInteger);
    putIfSet(out, "no", no, jsonInteger);
    out["status"] = jsonText(toDbString(status));
    out["locked"] = locked;
    // Written just when true. Reading treats a missing key as false, so the value survives a round
    // trip.
    if (hasStorno)
        out["has_storno"] = true;
    putIfSet(out, "storno_document_id", stornoDocumentId);
    out["currency"] = jsonText(currency);
    out["language"] = jsonText(language);
    out["payment_terms_days"] = paymentTermsDays;
    putIfSet(out, "issued_date", issuedDate, jsonDate);
    putIfSet(out, "due_date", dueDate, jsonDate);
    putIfSet(out, "service_from", serviceFrom, jsonDate);
    putIfSet(out, "service_to", serviceTo, jsonDate);
    putIfSet(out, "title", title);
    putIfSet(out, "subject", subject);
    putIfSet(out, "header_text", headerText);
    putIfSet(out, "footer_text", footerText);
    putIfSet(out, "external_note", externalNote);
    putIfSet(out, "internal_note", internalNote);
    putIfSet(out, "payment_account_id", paymentAccountId);
    putIfSet(out, "document_template_id", documentTemplateId);
    out["total_net"] = totalNet;
    out["total_tax"] = totalTax;
    out["total_gross"] = totalGross;
    // The field can hold any JSON value in memory, so its kind is checked again to make sure an
    // object goes out.
    out["tax_breakdown"] = taxBreakdown.is_object() ? taxBreakdown : Json::object();
    // Starting from an explicit array makes an invoice without lines write [] rather than null.
    Json lines = Json::array();
    for (const InvoiceItem &item : items)
        lines.push_back(item.toJson());
    out["items"] = std::move(lines);
    return out;
}

} // namespace mervane_shared
