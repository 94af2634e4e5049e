/*
 * Reads and writes booking headers and booking lines as two separate JSON records. The header does
 * not hold its lines; a line points to its header through the entry id, and putting them together
 * is up to the caller. Nothing here checks that debit and credit balance.
 */
#include "mervane_shared/models/accounting_journal_entry.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

std::optional<AccountingJournalEntry> AccountingJournalEntry::fromJson(const Json &json)
{
    AccountingJournalEntry entry;
    entry.id = readText(field(json, "id"));
    entry.companyId = readText(field(json, "company_id", "id_companies"));
    // The entry date is not optional, so a record without a readable one is given today's date and
    // goes out with it when written back.
    entry.entryDate = readDateOrToday(field(json, "entry_date"));
    entry.description = readText(field(json, "description"));
    entry.sourceType = readText(field(json, "source_type"));
    entry.sourceId = readText(field(json, "source_id"));
    entry.exportId = readText(field(json, "export_id"));
    entry.exportedAt = readTimestamp(field(json, "exported_at"));
    entry.createdAt = readTimestamp(field(json, "created_at"));
    entry.journalId = readText(field(json, "journal_id"));
    return entry;
}

Json AccountingJournalEntry::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["company_id"] = textOrNull(companyId);
    out["entry_date"] = jsonText(formatDate(entryDate));
    out["description"] = textOrNull(description);
    out["source_type"] = textOrNull(sourceType);
    out["source_id"] = textOrNull(sourceId);
    out["export_id"] = textOrNull(exportId);
    out["exported_at"] = timestampOrNull(exportedAt);
    out["created_at"] = timestampOrNull(createdAt);
    out["journal_id"] = textOrNull(journalId);
    return out;
}

std::optional<AccountingJournalLine> AccountingJournalLine::fromJson(const Json &json)
{
    AccountingJournalLine line;
    line.id = readText(field(json, "id"));
    line.entryId = readText(field(json, "entry_id"));
    line.accountNo = readTextOr(field(json, "account_no"));
    line.contraAccountNo = readText(field(json, "contra_account_no"));
    // Held as JSON numbers and not as double, so that 100 is written back as 100 and not 100.0. A
    // missing side becomes the integer 0, which means a one-sided line reads as, say, debit 100
    // and credit 0.
    line.debit = readNumOr(field(json, "debit"), Json(0));
    line.credit = readNumOr(field(json, "credit"), Json(0));
    // Left unset when missing, unlike debit and credit, so that no rate and a rate of 0 stay
    // apart; toJson writes the first as null and the second as 0.
    line.vatRate = readNum(field(json, "vat_rate"));
    line.taxKey = readText(field(json, "tax_key"));
    line.costCenter = readText(field(json, "cost_center"));
    line.costUnit = readText(field(json, "cost_unit"));
    line.documentId = readText(field(json, "document_id"));
    line.paymentId = readText(field(json, "payment_id"));
    line.customerNo = readInt(field(json, "customer_no"));
    // Read as a full timestamp but written as a date, so a time of day in the input is lost after
    // one round trip.
    line.dueDate = readTimestamp(field(json, "due_date"));
    line.bookingText = readText(field(json, "booking_text"));
    line.createdAt = readTimestamp(field(json, "created_at"));
    return line;
}

Json AccountingJournalLine::toJson() const
{
    using namespace detail;
    using namespace record_support;
    Json out = Json::object();
    out["id"] = textOrNull(id);
    out["entry_id"] = textOrNull(entryId);
    out["account_no"] = jsonText(accountNo);
    out["contra_account_no"] = textOrNull(contraAccountNo);
    out["debit"] = debit;
    out["credit"] = credit;
    out["vat_rate"] = numberOrNull(vatRate);
    out["tax_key"] = textOrNull(taxKey);
    out["cost_center"] = textOrNull(costCenter);
    out["cost_unit"] = textOrNull(costUnit);
    out["document_id"] = textOrNull(documentId);
    out["payment_id"] = textOrNull(paymentId);
    // Both branches are wrapped in Json because the conditional operator needs a common type, and
    // a plain number and nullptr have none.
    out["customer_no"] = customerNo ? Json(*customerNo) : Json(nullptr);
    // The date fields of the timestamp as held, with no zone conversion.
    out["due_date"] = dueDate ? jsonText(formatDate(dueDate->date())) : Json(nullptr);
    out["booking_text"] = textOrNull(bookingText);
    out["created_at"] = timestampOrNull(createdAt);
    return out;
}

} // namespace mervane_shared
