/*
 * Maps sales documents, their lines and their list rows to and from JSON, and the status enum to
 * and from its wire words. Each reader starts from a default-built struct and overwrites it field
 * by field through the shared readers, so a record with gaps still comes back. A document reads
 * and writes its lines through the item type's own pair of methods. The document and the row keep
 * their status as text and do not call the enum functions, which stand apart for callers that need
 * the typed value. Totals are copied as they come and are not checked against the lines.
 */
#include "mervane_shared/models/accounting_document.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

namespace {

// A missing text stays missing, but a blank one stays set: "  " becomes an empty string, not an
// unset optional. Code that tests currency or language for presence must therefore test for
// emptiness too.
std::optional<QString> trimmedText(const Json &value)
{
    auto text = readText(value);
    if (text)
        *text = text->trimmed();
    return text;
}

// Indexed by the numeric value of AccountingDocumentStatus, so the order here must match the order
// of the enumerators: 0 is draft, 1 is finalized, 5 is canceled. An enumerator added or moved in
// the header needs the same change here, or valueName returns the wrong name.
constexpr const char *statusNames[] = {"draft", "finalized", "sent", "paid", "overdue", "canceled"};

} // namespace

// Compares one trimmed, lower-cased key with the wire words in turn, so " Paid " becomes "paid"
// and gives the paid value. The last return catches unknown words and an empty key alike, which
// means a caller cannot tell an unrecognised status from a real draft.
AccountingDocumentStatus accountingDocumentStatusFromDb(const std::optional<QString> &text)
{
    if (!text)
        return AccountingDocumentStatus::draft;
    const QString key = text->trimmed().toLower();
    if (key == QLatin1String("final"))
        return AccountingDocumentStatus::finalized;
    if (key == QLatin1String("sent"))
        return AccountingDocumentStatus::sent;
    if (key == QLatin1String("paid"))
        return AccountingDocumentStatus::paid;
    if (key == QLatin1String("overdue"))
        return AccountingDocumentStatus::overdue;
    if (key == QLatin1String("canceled"))
        return AccountingDocumentStatus::canceled;
    return AccountingDocumentStatus::draft;
}

QString toDbString(AccountingDocumentStatus status)
{
    // Only this value has a wire word that differs from its name: "final" on the wire, "finalized"
    // in the code. The others share the name table, so renaming an entry there also changes what
    // is sent.
    if (status == AccountingDocumentStatus::finalized)
        return QStringLiteral("final");
    return valueName(status);
}

QString valueName(AccountingDocumentStatus status)
{
    // The cast gives the table index, and there is no range check, so the status must be one of
    // the declared enumerators. For example, paid is 3 and picks the fourth name.
    return QString::fromLatin1(statusNames[static_cast<int>(status)]);
}

QString textForm(AccountingDocumentStatus status)
{
    return QStringLiteral("AccountingDocumentStatus.") + valueName(status);
}

// --- AccountingDocumentItem -------------------------------------------------------------------

std::optional<AccountingDocumentItem> AccountingDocumentItem::fromJson(const Json &json)
{
    AccountingDocumentItem item;
    item.id = readText(field(json, "id"));
    // A line without a usable position gets 1, the same as the member default, so several such
    // lines in one document share that position.
    item.position = readIntOr(field(json, "position"), 1);
    item.name = readTrimmedTextOr(field(json, "name"));
    item.description = readText(field(json, "description"));
    item.unit = readText(field(json, "unit"));
    // The amount members are filled by a helper that works on the item itself instead of being
    // listed here. A new amount field must be handled there or here, and its counterpart in toJson
    // as well.
    detail::readLineAmounts(item, json);
    item.projectId = readText(field(json, "project_id"));
    item.taskId = readText(field(json, "task_id"));
    item.revenueAccount = readText(field(json, "revenue_account"));
    item.costCenter = readText(field(json, "cost_center"));
    item.costUnit = readText(field(json, "cost_unit"));
    return item;
}

Json AccountingDocumentItem::toJson() const
{
    Json out = Json::object();
    // Writes the common part of the line from the whole item. The project, task, account and cost
    // keys that follow are put one by one, and each needs to keep the key name that fromJson
    // reads.
    detail::putLineFields(out, *this);
    putIfSet(out, "project_id", projectId);
    putIfSet(out, "task_id", taskId);
    putIfSet(out, "revenue_account", revenueAccount);
    putIfSet(out, "cost_center", costCenter);
    putIfSet(out, "cost_unit", costUnit);
    return out;
}

// --- AccountingDocument -----------------------------------------------------------------------

QString AccountingDocument::normalizedStatus(const QString &status)
{
    // Only the ends are trimmed and the case is kept: " Sent " gives "Sent", while "   " gives
    // "draft". Unknown words pass through unchanged, so a status this code does not know survives
    // reading and writing.
    const QString trimmed = status.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("draft") : trimmed;
}

std::optional<AccountingDocument> AccountingDocument::fromJson(const Json &json)
{
    AccountingDocument doc;
    doc.id = readText(field(json, "id"));
    // Where two key names are given, here and for year, series, no and number below, both belong
    // to reading only. toJson writes just the first, so a record read with "doc_year" goes out
    // with "year".
    doc.companyId = readText(field(json, "company_id", "id_companies"));
    doc.docType = readTrimmedTextOr(field(json, "doc_type"));
    // The fallback covers a status that cannot be read, and normalizedStatus covers one that is
    // present but blank. Both end as "draft", so the member is not empty after reading.
    doc.status =
        normalizedStatus(readTrimmedTextOr(field(json, "status"), QStringLiteral("draft")));
    doc.locked = isTrue(field(json, "locked"));
    doc.customerId = readText(field(json, "customer_id"));
    doc.relatedDocumentId = readText(field(json, "related_document_id"));
    doc.paymentAccountId = readText(field(json, "payment_account_id"));
    doc.currency = trimmedText(field(json, "currency"));
    doc.language = trimmedText(field(json, "language"));
    doc.paymentTermsDays = readInt(field(json, "payment_terms_days"));
    doc.issuedDate = readDate(field(json, "issued_date"));
    doc.dueDate = readDate(field(json, "due_date"));
    doc.serviceFrom = readDate(field(json, "service_from"));
    doc.serviceTo = readDate(field(json, "service_to"));
    doc.title = readText(field(json, "title"));
    doc.subject = readText(field(json, "subject"));
    doc.headerText = readText(field(json, "header_text"));
    doc.footerText = readText(field(json, "footer_text"));
    doc.externalNote = readText(field(json, "external_note"));
    doc.internalNote = readText(field(json, "internal_note"));
    doc.year = readInt(field(json, "year", "doc_year"));
    doc.series = readText(field(json, "series", "doc_series"));
    doc.no = readInt(field(json, "no", "doc_no"));
    doc.number = readText(field(json, "number", "doc_no_text"));
    // The totals are plain numbers, so a missing total becomes 0 and can no longer be told from a
    // real zero.
    doc.totalNet = readDoubleOr(field(json, "total_net"), 0);
    doc.totalTax = readDoubleOr(field(json, "total_tax"), 0);
    doc.totalGross = readDoubleOr(field(json, "total_gross"), 0);
    doc.taxBreakdown = readObject(field(json, "tax_breakdown"));
    const Json &items = field(json, "items");
    // Anything but an array leaves the list empty. Inside the array, elements that are not objects
    // are skipped and the others keep their order: an object, a null and an object give two lines.
    // Dereferencing the result is allowed because the item reader returns a value on every path.
    if (items.is_array()) {
        for (const Json &element : items) {
            if (element.is_object())
                doc.items.append(*AccountingDocumentItem::fromJson(element));
        }
    }
    return doc;
}

Json AccountingDocument::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["doc_type"] = jsonText(docType);
    // Normalised again because the member is public and may have been set to a blank or padded
    // text since it was read.
    out["status"] = jsonText(normalizedStatus(status));
    out["locked"] = locked;
    putIfSet(out, "customer_id", customerId);
    putIfSet(out, "related_document_id", relatedDocumentId);
    putIfSet(out, "payment_account_id", paymentAccountId);
    putIfSet(out, "currency", currency);
    putIfSet(out, "language", language);
    putIfSet(out, "payment_terms_days", paymentTermsDays, jsonInteger);
    putIfSet(out, "issued_date", issuedDate, jsonLocalMidnight);
    putIfSet(out, "due_date", dueDate, jsonLocalMidnight);
    putIfSet(out, "service_from", serviceFrom, jsonLocalMidnight);
    putIfSet(out, "service_to", serviceTo, jsonLocalMidnight);
    putIfSet(out, "title", title);
    putIfSet(out, "subject", subject);
    putIfSet(out, "header_text", headerText);
    putIfSet(out, "footer_text", footerText);
    putIfSet(out, "external_note", externalNote);
    putIfSet(out, "internal_note", internalNote);
    putIfSet(out, "year", year, jsonInteger);
    putIfSet(out, "series", series);
    putIfSet(out, "no", no, jsonInteger);
    putIfSet(out, "number", number);
    out["total_net"] = totalNet;
    out["total_tax"] = totalTax;
    out["total_gross"] = totalGross;
    // The member can hold any JSON value, so its kind is checked here and anything but an object
    // goes out as an empty object. Receivers can rely on the key being an object.
    out["tax_breakdown"] = taxBreakdown.is_object() ? taxBreakdown : Json::object();
    // Built as an array from the start, so a document without lines sends an empty array and not
    // null.
    Json lines = Json::array();
    for (const AccountingDocumentItem &item : items)
        lines.push_back(item.toJson());
    out["items"] = std::move(lines);
    return out;
}

// --- AccountingDocumentListRow ----------------------------------------------------------------

std::optional<AccountingDocumentListRow> AccountingDocumentListRow::fromJson(const Json &json)
{
    AccountingDocumentListRow row;
    row.id = readTrimmedTextOr(field(json, "id"));
    row.docType = readTrimmedTextOr(field(json, "doc_type"));
    // Unlike the whole document, the row does not pass its status through normalizedStatus,
    // neither here nor in toJson, so a blank status is not turned into "draft".
    row.status = readTrimmedTextOr(field(json, "status"));
    row.locked = isTrue(field(json, "locked"));
    // The camel-case key is accepted on reading only; toJson writes the snake-case one.
    row.relatedDocumentId = readText(field(json, "related_document_id", "relatedDocumentId"));
    row.number = readText(field(json, "number", "doc_no_text"));
    row.issuedDate = readDate(field(json, "issued_date"));
    row.customerId = readText(field(json, "customer_id"));
    row.customerName = readText(field(json, "customer_name"));
    row.currency = trimmedText(field(json, "currency"));
    row.totalGross = readDoubleOr(field(json, "total_gross"), 0);
    return row;
}

Json AccountingDocumentListRow::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["doc_type"] = jsonText(docType);
    out["status"] = jsonText(status);
    out["locked"] = locked;
    putIfSet(out, "related_document_id", relatedDocumentId);
    putIfSet(out, "number", number);
    putIfSet(out, "issued_date", issuedDate, jsonLocalMidnight);
    putIfSet(out, "customer_id", customerId);
    putIfSet(out, "customer_name", customerName);
    putIfSet(out, "currency", currency);
    out["total_gross"] = totalGross;
    return out;
}

} // namespace mervane_shared
