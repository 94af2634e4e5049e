/*
 * Converts recurring invoice schedules and their logged runs between JSON and structs. A run
 * points to its schedule through the recurring id, which is kept as text and not looked up. Both
 * readers replace a missing required time with the current one, and schedules pass their time zone
 * through one normalising function on reading and on writing.
 */
#include "mervane_shared/models/accounting_recurring_invoice.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

// Trims before testing, so a name of blanks counts as empty: "  " gives "UTC", while "
// Europe/Berlin " gives "Europe/Berlin". The name is not checked against the known zones. Applying
// it twice changes nothing, so a zone normalised on reading can pass through again on writing.
QString AccountingRecurringInvoice::normalizedTimezone(const QString &timezone)
{
    const QString trimmed = timezone.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("UTC") : trimmed;
}

std::optional<AccountingRecurringInvoice> AccountingRecurringInvoice::fromJson(const Json &json)
{
    AccountingRecurringInvoice schedule;
    schedule.id = readText(field(json, "id"));
    schedule.companyId = readText(field(json, "company_id", "id_companies"));
    schedule.templateDocumentId = readTrimmedTextOr(field(json, "template_document_id"));
    schedule.templateNumber = readText(field(json, "template_number"));
    schedule.customerId = readText(field(json, "customer_id"));
    schedule.customerName = readText(field(json, "customer_name"));
    schedule.paymentAccountId = readText(field(json, "payment_account_id"));
    schedule.paymentAccountName = readText(field(json, "payment_account_name"));
    schedule.rrule = readTrimmedTextOr(field(json, "rrule"));
    // Two fallbacks work together: the reader's "UTC" stands in for a missing key, and
    // normalizedTimezone catches text that is present but blank.
    schedule.timezone =
        normalizedTimezone(readTextOr(field(json, "timezone"), QStringLiteral("UTC")));
    // After reading, a filled-in time can't be told from a sent one, and toJson writes it like any
    // other. Two reads of the same record without the key can therefore give different values.
    schedule.nextRunAt = readTimestampOrNow(field(json, "next_run_at"));
    schedule.active = isTrueOrNone(field(json, "active"));
    schedule.createdAt = readTimestamp(field(json, "created_at"));
    return schedule;
}

Json AccountingRecurringInvoice::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    out["template_document_id"] = jsonText(templateDocumentId);
    putIfSet(out, "template_number", templateNumber);
    putIfSet(out, "customer_id", customerId);
    putIfSet(out, "customer_name", customerName);
    putIfSet(out, "payment_account_id", paymentAccountId);
    putIfSet(out, "payment_account_name", paymentAccountName);
    // The rule goes out even when empty, as do the template id and the zone, since these members
    // are not optional.
    out["rrule"] = jsonText(rrule);
    out["timezone"] = jsonText(normalizedTimezone(timezone));
    out["next_run_at"] = jsonTimestamp(nextRunAt);
    out["active"] = active;
    putIfSet(out, "created_at", createdAt, jsonTimestamp);
    return out;
}

std::optional<AccountingRecurringInvoiceRun>
AccountingRecurringInvoiceRun::fromJson(const Json &json)
{
    AccountingRecurringInvoiceRun run;
    run.id = readText(field(json, "id"));
    run.recurringId = readTrimmedTextOr(field(json, "recurring_id"));
    run.scheduledFor = readTimestampOrNow(field(json, "scheduled_for"));
    // Stays none when missing, in contrast to scheduledFor, so a run without an actual run time
    // remains recognisable.
    run.runAt = readTimestamp(field(json, "run_at"));
    // The text is trimmed but not matched against a list, so an unfamiliar status survives a round
    // trip. A blank one stays empty and does not become "created".
    run.status = readTrimmedTextOr(field(json, "status"), QStringLiteral("created"));
    run.documentId = readText(field(json, "document_id"));
    run.documentNumber = readText(field(json, "document_number"));
    run.error = readText(field(json, "error"));
    run.createdAt = readTimestamp(field(json, "created_at"));
    return run;
}

Json AccountingRecurringInvoiceRun::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    out["recurring_id"] = jsonText(recurringId);
    out["scheduled_for"] = jsonTimestamp(scheduledFor);
    putIfSet(out, "run_at", runAt, jsonTimestamp);
    out["status"] = jsonText(status);
    putIfSet(out, "document_id", documentId);
    putIfSet(out, "document_number", documentNumber);
    putIfSet(out, "error", error);
    putIfSet(out, "created_at", createdAt, jsonTimestamp);
    return out;
}

} // namespace mervane_shared
