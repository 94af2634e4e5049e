// Recurring invoice schedules and their runs. A schedule names a draft invoice as its template
// and a recurrence rule; the runner below makes a draft invoice for every occurrence that has
// come due, on each read of the schedules or runs and once a minute. Run times are kept as
// instants; a time written without a zone is the wall clock of the schedule's own time zone,
// and the schedule and its runs give their times back on that wall clock.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/invoice_document_rows.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace devserver::accounting_recurring {

using accounting::requireAnyAccountingKey;
using accounting_store::DocumentStore;
using accounting_store::computeTotals;
using accounting_store::customerName;
using accounting_store::textOf;

namespace {

/// At most this many occurrences of one schedule are made in one pass.
constexpr int kMaxRunsPerPass = 12;

// The collection name is repeated as a literal in the SQL of runDueEverywhere, so both must change
// together or the minute pass finds no companies.
DocumentStore schedules(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("recurring-invoices"));
}

DocumentStore runs(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("recurring-invoice-runs"));
}

DocumentStore invoices(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("invoices"));
}

DocumentStore customers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("customers"));
}

// Either key is enough here, so a caller who may write invoices can also read schedules and runs
// without holding the read key.
void requireRead(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.read", "accounting.invoices.write"});
}

void requireWrite(const ApiCall &call, const QString &companyId)
{
    requireAnyAccountingKey(call.store, call.callerId, companyId, {"accounting.invoices.write"});
}

// The text is in UTC with milliseconds and always in the same layout, so comparing two of these
// texts as strings orders them by time. listRuns sorts its runs that way.
QString utcText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// ---- the rule

struct RecurrenceRule {
    // Held in upper case. It stays empty until a FREQ part is read, and parseRule refuses an empty
    // value after its loop, which is how a rule without FREQ is caught.
    QString freq;
    int interval = 1;
    // Counts occurrences from the rule's anchor, failed runs included. Without a value the rule
    // has no such end.
    std::optional<int> count;
    // The last instant at which an occurrence may still fall. runDue switches a schedule off only
    // when the next occurrence is later than this, not when it is equal.
    std::optional<QDateTime> until;
};

// Reads UNTIL as an instant, or gives nothing when the text fits neither form. A bare date covers
// the whole day in the schedule's zone: 20250331 in Europe/Berlin ends at 23:59:59 there, which is
// 21:59:59 UTC, so an occurrence at 08:00 that day still counts.
std::optional<QDateTime> untilOf(const QString &text, const QTimeZone &zone)
{
    if (text.size() == 8) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (day.isValid())
            return QDateTime(day, QTime(23, 59, 59), zone);
        return std::nullopt;
    }
    // The pattern below has no place for a zone, so the Z is cut off first and remembered. The
    // parsed date and time are then placed in UTC or in the schedule's zone without shifting the
    // digits. Only a capital Z is recognised.
    const bool utc = text.endsWith(u'Z');
    const QString bare = utc ? text.chopped(1) : text;
    QDateTime at = QDateTime::fromString(bare, QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!at.isValid())
        return std::nullopt;
    return utc ? QDateTime(at.date(), at.time(), Qt::UTC) : QDateTime(at.date(), at.time(), zone);
}

/// FREQ (DAILY, WEEKLY, MONTHLY, YEARLY), INTERVAL >= 1, optional COUNT >= 1 and UNTIL; any
/// other part answers 400 rather than be ignored.
RecurrenceRule parseRule(const QString &text, const QTimeZone &zone)
{
    RecurrenceRule rule;
    // Empty parts are skipped, so a trailing semicolon does no harm. When a part is given twice,
    // the later one wins. An empty text passes through the loop untouched and fails at the FREQ
    // check.
    for (const QString &part : text.trimmed().split(u';', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed().toUpper();
        const QString value = part.section(u'=', 1).trimmed();
        bool ok = false;
        if (key == u"FREQ") {
            rule.freq = value.toUpper();
        } else if (key == u"INTERVAL") {
            // toInt gives 0 and clears ok on text that is no number. An interval below 1 must not
            // get through, because occurrence multiplies by it and a zero would put each
            // occurrence on the anchor, so a due schedule would never move forward.
            rule.interval = value.toInt(&ok);
            if (!ok || rule.interval < 1)
                badRequest("rrule", "INTERVAL must be a whole number of at least 1");
        } else if (key == u"COUNT") {
            rule.count = value.toInt(&ok);
            if (!ok || *rule.count < 1)
                badRequest("rrule", "COUNT must be a whole number of at least 1");
        } else if (key == u"UNTIL") {
            rule.until = untilOf(value, zone);
            if (!rule.until)
                badRequest("rrule", "UNTIL must be yyyyMMdd or yyyyMMddTHHmmss[Z]");
        } else {
            badRequest("rrule", "may hold only FREQ, INTERVAL, COUNT and UNTIL");
        }
    }
    static const QStringList frequencies{QStringLiteral("DAILY"), QStringLiteral("WEEKLY"), QStringLiteral("MONTHLY"),
                                         QStringLiteral("YEARLY")};
    // Catches a missing FREQ as well as an unknown one. The last branch of occurrence treats
    // whatever is left as yearly and depends on this check.
    if (!frequencies.contains(rule.freq))
        badRequest("rrule", "FREQ must be DAILY, WEEKLY, MONTHLY or YEARLY");
    return rule;
}

// An empty or unknown zone name falls back to UTC, so callers get a valid zone and need no error
// path of their own.
QTimeZone zoneOf(const Json &schedule)
{
    const QTimeZone zone(textOf(schedule, "timezone").trimmed().toUtf8());
    return zone.isValid() ? zone : QTimeZone::utc();
}

/// Occurrence `index` counted from the anchor, on the wall clock of the zone (a monthly rule
/// from 31 January gives the last day of shorter months, and returns to the 31st).
QDateTime occurrence(const QDateTime &anchor, const RecurrenceRule &rule, const QTimeZone &zone, int index)
{
    // Steps are added on the wall clock so that the local hour survives a clock change. A weekly
    // rule anchored at 2025-03-24 08:00 in Berlin (07:00 UTC) gives 2025-03-31 08:00 there, which
    // is 06:00 UTC.
    const QDateTime wall = anchor.toTimeZone(zone);
    // The distance is measured from the anchor and not from the previous occurrence, as repeated
    // steps would carry a shortened month forward. With INTERVAL=2 and index 3 a monthly rule
    // moves six months at once. Index 0 is the anchor itself.
    const int steps = rule.interval * index;
    QDateTime next;
    if (rule.freq == u"DAILY")
        next = wall.addDays(steps);
    else if (rule.freq == u"WEEKLY")
        next = wall.addDays(qint64(steps) * 7);
    else if (rule.freq == u"MONTHLY")
        next = wall.addMonths(steps);
    else
        next = wall.addYears(steps);
    return next.toUTC();
}

/// An ISO-8601 instant as written: with a zone it is that instant, without one it is read on
/// the server's clock (only the schedule's own times pass through `instantIn`).
std::optional<QDateTime> instantOf(const Json &value)
{
    // Null and other values that are not strings give no instant, so callers can pass a missing
    // key read as null.
    if (!value.is_string())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(QString::fromStdString(value.get<std::string>()).trimmed(), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

/// A schedule's time: a text without zone is the wall clock of the schedule's time zone.
std::optional<QDateTime> instantIn(const Json &value, const QTimeZone &zone)
{
    const std::optional<QDateTime> at = instantOf(value);
    // Qt marks a text that had neither Z nor an offset as local time, which is how a zoneless text
    // is told apart here. Its digits are then placed in the given zone instead of being converted:
    // 2025-07-01T08:00:00 in Europe/Berlin becomes 06:00 UTC.
    if (!at || at->timeSpec() != Qt::LocalTime)
        return at;
    return QDateTime(at->date(), at->time(), zone);
}

/// A schedule's time as the client shows it: the wall clock of the schedule's zone, without a
/// zone designator.
Json wallClockText(const QDateTime &at, const QTimeZone &zone)
{
    // The layout must stay fixed, milliseconds included, because scheduleFields compares a
    // client's text with this one to recognise a time sent back unchanged.
    return str(at.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// ---- the runner

/// One occurrence: a draft copied from the template, issued on the run's day in the zone.
Json runOnce(Store &store, const QString &companyId, const Json &schedule, const QDateTime &scheduledFor,
             const QDateTime &now)
{
    // The record is begun before the checks so that a failed run carries the same keys as a good
    // one. Failures are returned in it and not thrown, which lets runDue store them and go on to
    // the next occurrence.
    Json run = {{"id", str(newId())},
                {"recurring_id", schedule["id"]},
                {"scheduled_for", str(utcText(scheduledFor))},
                {"run_at", str(utcText(now))},
                {"created_at", str(utcText(now))}};
    const std::optional<Json> templateInvoice = invoices(store).get(companyId, textOf(schedule, "template_document_id"));
    if (!templateInvoice) {
        run["status"] = "failed";
        run["error"] = "Template invoice not found";
        return run;
    }
    Json invoice = *templateInvoice;
    // The copy must not take over the template's number or its finalising, cancellation and
    // payment details, since it starts as a fresh draft.
    for (const char *key : {"number", "series", "year", "no", "has_storno", "storno_document_id", "finalized_at", "paid_amount", "paid_at",
                            "unpaid_status", "paid_by_bank_transaction_id"})
        invoice.erase(key);
    // A customer named by the schedule replaces the template's. Without one, the copy keeps the
    // customer of the template.
    const QString customerId = textOf(schedule, "customer_id");
    if (!customerId.isEmpty())
        invoice["customer_id"] = str(customerId);
    // Looked up at the time of the run, so buyer_name follows the customer's present record and a
    // customer deleted since then makes the run fail.
    const std::optional<Json> customer = customers(store).get(companyId, textOf(invoice, "customer_id"));
    if (!customer) {
        run["status"] = "failed";
        run["error"] = "Customer not found";
        return run;
    }
    // The day comes from the scheduled time and not from the present, so an occurrence made late
    // still bears its own date. An instant of 2025-03-31 22:30 UTC is 00:30 on 1 April in Berlin,
    // and the invoice is issued on 2025-04-01.
    const QDate day = scheduledFor.toTimeZone(zoneOf(schedule)).date();
    invoice["id"] = str(newId());
    invoice["status"] = "draft";
    invoice["locked"] = false;
    invoice["buyer_name"] = str(customerName(*customer));
    invoice["issued_date"] = str(day.toString(Qt::ISODate));
    // Without payment terms on the template 14 days apply, so an invoice issued on 2025-04-01
    // falls due on 2025-04-15.
    invoice["due_date"] = str(day.addDays(invoice.value("payment_terms_days", 14)).toString(Qt::ISODate));
    invoice["recurring_id"] = schedule["id"];
    if (invoice.contains("items") && invoice["items"].is_array()) {
        // Line ids belong to the template's lines; dropping them keeps the copy from sharing them.
        for (Json &line : invoice["items"]) {
            if (line.is_object())
                line.erase("id");
        }
    }
    computeTotals(invoice);
    invoices(store).put(companyId, textOf(invoice, "id"), invoice);
    run["status"] = "created";
    run["document_id"] = invoice["id"];
    // The number was erased from the copy above, so this is null unless computeTotals sets one.
    run["document_number"] = invoice.contains("number") ? invoice["number"] : Json(nullptr);
    return run;
}

/// Makes every due occurrence of the company's active schedules; a schedule whose COUNT or
/// UNTIL is reached is switched off.
void runDue(Store &store, const QString &companyId)
{
    // Taken once, so all schedules in the pass are measured against the same instant and their
    // runs share one run_at.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The invoices, their run records and the advanced schedule are written in one transaction. If
    // an invoice were kept without the new next_run_at, the next pass would make the same
    // occurrence again.
    store.db().transaction([&] {
        DocumentStore stored = schedules(store);
        // Each schedule is a copy, because it is changed below and put back whole. One that is
        // skipped with continue is left as stored.
        for (Json schedule : stored.list(companyId)) {
            if (!schedule.value("active", true))
                continue;
            const QTimeZone zone = zoneOf(schedule);
            RecurrenceRule rule;
            try {
                rule = parseRule(textOf(schedule, "rrule"), zone);
            } catch (const ApiFailure &) { // a rule stored before it was checked; it never runs
                continue;
            }
            // A missing key reads as null here and gives no instant, so a schedule without a
            // readable next run or anchor is passed over.
            std::optional<QDateTime> next = instantIn(schedule["next_run_at"], zone);
            const std::optional<QDateTime> anchor = instantIn(schedule["rule_anchor"], zone);
            if (!next || !anchor || *next > now)
                continue;
            // The number of occurrences already made is also the index of the one now pending: 0
            // stands for the anchor, 1 for the first step after it.
            int index = schedule.value("occurrences", 0);
            if (rule.count && index >= *rule.count)
                continue; // ran its course; switched on again by a store written before this was checked
            bool active = true;
            // Catches up on missed occurrences oldest first. What exceeds the limit stays due,
            // since next_run_at is still in the past: a daily schedule with 30 due gets 12 in this
            // pass, 12 in the next and 6 in the third.
            for (int made = 0; active && *next <= now && made < kMaxRunsPerPass; ++made) {
                const Json run = runOnce(store, companyId, schedule, *next, now);
                runs(store).put(companyId, textOf(run, "id"), run);
                // A failed run advances the index too, so a missing template or customer uses up
                // the occurrence and is not tried again for it.
                ++index;
                next = occurrence(*anchor, rule, zone, index);
                // Tested after each run against the occurrence that would follow. A monthly rule
                // with COUNT=3 from 31 January runs on 31 January, the last day of February and 31
                // March; the index is then 3 and the schedule goes off.
                if ((rule.count && index >= *rule.count) || (rule.until && *next > *rule.until))
                    active = false;
            }
            schedule["occurrences"] = index;
            // Saved even when the schedule has just ended. It then names the first occurrence that
            // was not made, which scheduleFields compares with UNTIL when someone switches the
            // schedule on again.
            schedule["next_run_at"] = str(utcText(*next));
            schedule["active"] = active;
            stored.put(companyId, textOf(schedule, "id"), schedule);
        }
    });
}

void runDueEverywhere(Store &store)
{
    auto rows = store.db().prepare(
        "SELECT DISTINCT company_id FROM accounting_json_documents WHERE collection = 'recurring-invoices'");
    QStringList companies;
    // The names are read to the end before any company is run, so the query is not still stepping
    // through the table while runDue writes to it.
    while (rows.step())
        companies.append(rows.text(0));
    for (const QString &companyId : companies)
        runDue(store, companyId);
}

// ---- the routes

/// Keys only the server keeps: how far the rule has run from where it was last set.
constexpr const char *kInternalFields[] = {"rule_anchor", "occurrences"};

// Shapes a schedule for the client. The argument is a copy, so the dropped keys and the added
// names affect only the answer and are never stored; the names are looked up anew on each read and
// are null when the record is gone.
Json listed(Store &store, const QString &companyId, Json schedule)
{
    for (const char *key : kInternalFields)
        schedule.erase(key);
    // A time that cannot be read is left as it stands.
    if (const std::optional<QDateTime> next = instantIn(schedule["next_run_at"], zoneOf(schedule)))
        schedule["next_run_at"] = wallClockText(*next, zoneOf(schedule));
    const std::optional<Json> templateInvoice = invoices(store).get(companyId, textOf(schedule, "template_document_id"));
    schedule["template_number"] = templateInvoice && templateInvoice->contains("number") ? (*templateInvoice)["number"] : Json(nullptr);
    const std::optional<Json> customer = customers(store).get(companyId, textOf(schedule, "customer_id"));
    schedule["customer_name"] = customer ? Json(str(customerName(*customer))) : Json(nullptr);
    const std::optional<Json> account =
        DocumentStore(store.db(), QStringLiteral("payment-accounts")).get(companyId, textOf(schedule, "payment_account_id"));
    schedule["payment_account_name"] = account ? (*account)["name"] : Json(nullptr);
    return schedule;
}

Json listSchedules(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    // Runs before the list is read, so the answer shows the advanced next_run_at. A schedule that
    // ends in this very pass is already inactive and is left out unless include_inactive is true.
    runDue(call.store, companyId);
    const bool withInactive = call.query("include_inactive") == QLatin1String("true");
    Json list = Json::array();
    for (Json &schedule : schedules(call.store).list(companyId)) {
        if (withInactive || schedule.value("active", true))
            list.push_back(listed(call.store, companyId, std::move(schedule)));
    }
    return {{"recurring_invoices", std::move(list)}};
}

/// The schedule's own fields from a client's record, checked against the company's data. The
/// template is checked only when it is new or changed, so an old schedule can still be
/// switched off after its template was finalised.
Json scheduleFields(Store &store, const QString &companyId, const Json &record, const std::optional<Json> &current)
{
    // Holds just the keys to be written. On an update, next_run_at, rule_anchor and occurrences
    // are left out when the stored values are to stay.
    Json fields = Json::object();
    const QString templateId = requiredText(record, "template_document_id").trimmed();
    if (!current || textOf(*current, "template_document_id") != templateId) {
        const std::optional<Json> invoice = invoices(store).get(companyId, templateId);
        if (!invoice || textOf(*invoice, "status") != QLatin1String("draft"))
            badRequest("template_document_id", "names no draft invoice of this company");
    }
    fields["template_document_id"] = str(templateId);
    const std::optional<QString> customerId = optionalText(record, "customer_id");
    if (customerId && !customers(store).get(companyId, *customerId))
        badRequest("customer_id", "names no customer of this company");
    // Null means that runOnce takes the customer from the template.
    fields["customer_id"] = customerId ? Json(str(*customerId)) : Json(nullptr);
    const std::optional<QString> accountId = optionalText(record, "payment_account_id");
    if (accountId && !DocumentStore(store.db(), QStringLiteral("payment-accounts")).get(companyId, *accountId))
        badRequest("payment_account_id", "names no payment account of this company");
    fields["payment_account_id"] = accountId ? Json(str(*accountId)) : Json(nullptr);
    const QString timezone = optionalText(record, "timezone").value_or(QString()).trimmed();
    // Must be set before the rule and the times are read, because zoneOf(fields) takes the zone
    // from here for a date-only UNTIL and a zoneless next run.
    fields["timezone"] = str(timezone.isEmpty() ? QStringLiteral("UTC") : timezone);
    const QString rrule = requiredText(record, "rrule").trimmed();
    // Called only for its checks; the rule is stored as text and parsed again on each pass.
    parseRule(rrule, zoneOf(fields));
    fields["rrule"] = str(rrule);
    // A new schedule needs a start, so a missing one is treated as null and refused below. An
    // update may leave it out and keep the stored time.
    if (record.contains("next_run_at") || !current) {
        const Json next = record.contains("next_run_at") ? record["next_run_at"] : Json(nullptr);
        std::optional<QDateTime> at = instantIn(next, zoneOf(fields));
        // The next run sent back as it was listed is the stored instant, whatever the zone now.
        if (current) {
            const std::optional<QDateTime> stored = instantIn((*current)["next_run_at"], zoneOf(*current));
            // Take a stored 07:00 UTC in January, listed as 08:00 for Berlin. Sent back together
            // with a change of zone to UTC, the text would otherwise read as 08:00 UTC, move the
            // run by an hour and restart the count.
            if (stored && (next == wallClockText(*stored, zoneOf(*current)) || next == (*current)["next_run_at"]))
                at = stored;
        }
        if (!at)
            badRequest("next_run_at", "must be an ISO-8601 date-time");
        // Kept as the instant; the client's zoneless text is the schedule's wall clock.
        fields["next_run_at"] = str(utcText(*at));
    }
    const auto active = record.find("active");
    if (active != record.end() && !active->is_null() && !active->is_boolean())
        badRequest("active", "must be true or false");
    // A missing or null value counts as true on updates as well, so a client that wants a schedule
    // to stay off has to send false each time.
    fields["active"] = active == record.end() || active->is_null() || active->get<bool>();
    // A changed rule or start counts again from the new start; an edit that keeps both keeps
    // the count and the anchor, so COUNT and the day of month hold across edits.
    const auto sameInstant = [&](const Json &a, const Json &b) {
        // Each side is read in the zone it was written for. The second one dereferences current,
        // so this may be called only when a stored schedule exists; the order of the tests below
        // sees to that.
        const std::optional<QDateTime> x = instantIn(a, zoneOf(fields)), y = instantIn(b, zoneOf(*current));
        return x && y && *x == *y;
    };
    // The rule is compared as text, so adding INTERVAL=1 to a rule that lacked it restarts the
    // count although the dates are the same. A change of zone alone does not restart it: the
    // anchor instant stays and later occurrences follow the new wall clock.
    const bool restarted = !current || textOf(*current, "rrule") != rrule ||
                           (fields.contains("next_run_at") && !sameInstant(fields["next_run_at"], (*current)["next_run_at"]));
    if (restarted) {
        // When only the rule changed, the pending run becomes the new anchor, so the new rule
        // starts there and not at the old start.
        const Json next = fields.contains("next_run_at") ? fields["next_run_at"] : (*current)["next_run_at"];
        fields["rule_anchor"] = str(utcText(*instantIn(next, zoneOf(fields))));
        fields["occurrences"] = 0;
    } else if (fields["active"].get<bool>() && !current->value("active", true)) {
        // Reached only when an inactive schedule is switched on with rule and start unchanged.
        // With COUNT=3 and three occurrences made it answers 409. The UNTIL test is needed because
        // runDue looks at UNTIL only after making an occurrence and would make one beyond the end.
        const RecurrenceRule rule = parseRule(rrule, zoneOf(fields));
        const std::optional<QDateTime> next = instantIn((*current)["next_run_at"], zoneOf(*current));
        const bool counted = rule.count && current->value("occurrences", 0) >= *rule.count;
        const bool ended = rule.until && next && *next > *rule.until;
        if (counted || ended)
            throw ApiFailure(409, "The schedule has run its course; change its rule or start to run it again");
    }
    return fields;
}

// Returns a reference into the body, so the body must outlive its use.
const Json &scheduleIn(const Json &body)
{
    const auto it = body.find("recurring_invoice");
    if (it == body.end() || !it->is_object())
        badRequest("recurring_invoice", "must be an object");
    return *it;
}

Json createSchedule(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireWrite(call, companyId);
    Json schedule = {{"id", str(newId())}, {"company_id", str(companyId)}};
    // With no current schedule, scheduleFields insists on a start and sets the anchor and a count
    // of zero, which runDue needs to run the schedule at all.
    schedule.update(scheduleFields(call.store, companyId, scheduleIn(call.body), std::nullopt));
    schedule["created_at"] = str(utcText(QDateTime::currentDateTimeUtc()));
    schedules(call.store).put(companyId, textOf(schedule, "id"), schedule);
    // A start in the past is not run here; the next read or the minute pass makes it.
    return listed(call.store, companyId, schedule);
}

Json updateSchedule(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString id = requiredText(call.body, "recurring_id");
    requireWrite(call, companyId);
    const std::optional<Json> current = schedules(call.store).get(companyId, id);
    if (!current)
        throw ApiFailure(404, "Recurring invoice not found");
    // The stored schedule is passed along so that unchanged times, templates and counts are
    // recognised; without it each edit would count as a new start.
    const Json fields = scheduleFields(call.store, companyId, scheduleIn(call.body), current);
    return listed(call.store, companyId, *schedules(call.store).update(companyId, id, fields));
}

Json deleteSchedule(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString id = call.requiredQuery("recurring_id");
    requireWrite(call, companyId);
    if (!schedules(call.store).get(companyId, id))
        throw ApiFailure(404, "Recurring invoice not found");
    // Removes the runs and the schedule together, so no run is left pointing at a schedule that is
    // gone. Invoices already made are kept, along with their recurring_id.
    call.store.db().transaction([&] {
        DocumentStore runStore = runs(call.store);
        for (const Json &run : runStore.list(companyId)) {
            if (textOf(run, "recurring_id") == id)
                runStore.remove(companyId, textOf(run, "id"));
        }
        schedules(call.store).remove(companyId, id);
    });
    return {{"ok", true}};
}

Json listRuns(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    const QString id = call.requiredQuery("recurring_id");
    requireRead(call, companyId);
    const std::optional<Json> schedule = schedules(call.store).get(companyId, id);
    if (!schedule)
        throw ApiFailure(404, "Recurring invoice not found");
    // Placed after the lookup, so an unknown id is answered with 404 before anything is made. It
    // runs all due schedules of the company, not just this one.
    runDue(call.store, companyId);
    // The schedule was read before the pass, but only its zone is used from here on, and runDue
    // does not change that.
    const QTimeZone zone = zoneOf(*schedule);
    QList<Json> found;
    for (Json &run : runs(call.store).list(companyId)) {
        if (textOf(run, "recurring_id") == id)
            found.append(std::move(run));
    }
    // Newest first. The sort must come before the times are turned into wall clock text, because
    // that text repeats an hour when clocks go back and would no longer follow the order of the
    // instants.
    std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &b) {
        return textOf(a, "scheduled_for") > textOf(b, "scheduled_for");
    });
    Json list = Json::array();
    for (Json &run : found) {
        if (const std::optional<QDateTime> at = instantIn(run["scheduled_for"], zone))
            run["scheduled_for"] = wallClockText(*at, zone);
        list.push_back(std::move(run));
    }
    return {{"runs", std::move(list)}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the invoices, whose drafts the schedules take as templates)

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    std::optional<Json> garage, bakery, fischer;
    for (const Json &customer : customers(store).list(workshop)) {
        if (textOf(customer, "company_name") == QStringLiteral("Autohaus Krüger KG"))
            garage = customer;
        if (textOf(customer, "company_name") == QStringLiteral("Bäckerei Schulze GmbH"))
            bakery = customer;
        if (textOf(customer, "last_name") == QStringLiteral("Fischer"))
            fischer = customer;
    }
    // Without all three customers nothing is seeded, as the schedules below refer to their ids.
    if (!garage || !bakery || !fischer)
        return;
    // The schedules take the seeded drafts as templates, so the seed adds no invoice of its own.
    std::optional<Json> bakeryDraft, fischerDraft, garageInvoice;
    // Takes the first match for each customer. The garage's invoice must not be a draft, since it
    // stands as the result of a past run and not as a template.
    for (const Json &invoice : invoices(store).list(workshop)) {
        const bool draft = textOf(invoice, "status") == QLatin1String("draft");
        const QString customerId = textOf(invoice, "customer_id");
        if (draft && customerId == textOf(*bakery, "id") && !bakeryDraft)
            bakeryDraft = invoice;
        if (draft && customerId == textOf(*fischer, "id") && !fischerDraft)
            fischerDraft = invoice;
        if (!draft && customerId == textOf(*garage, "id") && !garageInvoice)
            garageInvoice = invoice;
    }
    if (!bakeryDraft || !fischerDraft)
        return;
    const QDate today = QDate::currentDate();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Due at the first start: the first read of the schedules makes its run.
    const QDateTime due = now.addSecs(-3600);
    const QString monthlyId = newId();
    // The template belongs to one customer and the schedule names another, so its runs show the
    // replacement of the customer in runOnce. Anchor, next run and a count of zero match what
    // scheduleFields writes for a new schedule.
    schedules(store).put(workshop, monthlyId,
                         {{"id", str(monthlyId)},
                          {"company_id", str(workshop)},
                          {"template_document_id", (*bakeryDraft)["id"]},
                          {"customer_id", (*garage)["id"]},
                          {"payment_account_id", nullptr},
                          {"rrule", "FREQ=MONTHLY;INTERVAL=1"},
                          {"timezone", "Europe/Berlin"},
                          {"next_run_at", str(utcText(due))},
                          {"active", true},
                          {"rule_anchor", str(utcText(due))},
                          {"occurrences", 0},
                          {"created_at", str(utcText(due.addMonths(-3)))}});
    // The past runs lie before the anchor and are history for display only; they are not part of
    // the occurrences count, which starts at 0.
    const QDateTime lastMonth = due.addMonths(-1);
    runs(store).put(workshop, newId(),
                    {{"id", str(newId())},
                     {"recurring_id", str(monthlyId)},
                     {"scheduled_for", str(utcText(lastMonth))},
                     {"run_at", str(utcText(lastMonth.addSecs(40)))},
                     {"status", "created"},
                     {"document_id", garageInvoice ? (*garageInvoice)["id"] : Json(nullptr)},
                     {"document_number", garageInvoice ? (*garageInvoice)["number"] : Json(nullptr)},
                     {"created_at", str(utcText(lastMonth.addSecs(40)))}});
    const QDateTime twoMonthsAgo = due.addMonths(-2);
    // Like a failed run from runOnce, this one has an error and no document keys.
    runs(store).put(workshop, newId(),
                    {{"id", str(newId())},
                     {"recurring_id", str(monthlyId)},
                     {"scheduled_for", str(utcText(twoMonthsAgo))},
                     {"run_at", str(utcText(twoMonthsAgo.addSecs(40)))},
                     {"status", "failed"},
                     {"error", "Customer not found"},
                     {"created_at", str(utcText(twoMonthsAgo.addSecs(40)))}});

    {
        const QString weeklyId = newId();
        const QDateTime nextWeek = QDateTime(today.addDays(7), QTime(8, 0), QTimeZone("Europe/Berlin")).toUTC();
        // Inactive, so the runner passes it over and the list shows it only with include_inactive.
        // Its start is at 08:00 Berlin time a week ahead, stored as the matching UTC instant.
        schedules(store).put(workshop, weeklyId,
                             {{"id", str(weeklyId)},
                              {"company_id", str(workshop)},
                              {"template_document_id", (*fischerDraft)["id"]},
                              {"customer_id", (*fischer)["id"]},
                              {"payment_account_id", nullptr},
                              {"rrule", "FREQ=WEEKLY;INTERVAL=1"},
                              {"timezone", "Europe/Berlin"},
                              {"next_run_at", str(utcText(nextWeek))},
                              {"active", false},
                              {"rule_anchor", str(utcText(nextWeek))},
                              {"occurrences", 0},
                              {"created_at", str(utcText(now.addMonths(-1)))}});
    }
}

// Named to seed after "accounting_invoices" and "accounting_records_customers".
const bool registered = registerDevModule({
    "accounting_recurring_invoices",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/recurring-invoices/list", &listSchedules},
        {"POST", "accounting/recurring-invoices/create", &createSchedule},
        {"PUT", "accounting/recurring-invoices/update", &updateSchedule},
        {"DELETE", "accounting/recurring-invoices/delete", &deleteSchedule},
        {"GET", "accounting/recurring-invoices/runs/list", &listRuns},
    },
    nullptr,
    {},
    &runDueEverywhere,
});

} // namespace

// Gives the company's invoices as short document rows, in the order the store lists them. It
// stands outside the unnamed namespace so that other source files can call it.
Json invoiceDocumentRows(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireRead(call, companyId);
    int limit = 200;
    if (!call.query("limit").isEmpty()) {
        bool ok = false;
        limit = call.query("limit").toInt(&ok);
        if (!ok || limit < 1)
            badRequest("limit", "must be a whole number of at least 1");
        // A larger request is lowered without an error: 500 gives at most 200 rows, the same as no
        // limit at all.
        limit = std::min(limit, 200);
    }
    // Statuses are matched exactly, without trimming, so a space after a comma keeps that status
    // from matching. An empty filter lets all invoices through.
    const QStringList statuses = call.query("status").split(u',', Qt::SkipEmptyParts);
    Json rows = Json::array();
    for (const Json &invoice : invoices(call.store).list(companyId)) {
        // Counts the rows taken and not the invoices looked at, so those dropped by the status
        // filter do not use up the limit.
        if (int(rows.size()) >= limit)
            break;
        if (!statuses.isEmpty() && !statuses.contains(textOf(invoice, "status")))
            continue;
        Json row = {{"doc_type", "invoice"}};
        for (const char *key : {"id", "status", "locked", "number", "issued_date", "customer_id", "currency", "total_gross"}) {
            // A key the invoice lacks is left out of the row and not sent as null; customer_name
            // below is likewise absent when the customer is not found.
            if (invoice.contains(key))
                row[key] = invoice[key];
        }
        const std::optional<Json> customer = customers(call.store).get(companyId, textOf(invoice, "customer_id"));
        if (customer)
            row["customer_name"] = str(customerName(*customer));
        rows.push_back(std::move(row));
    }
    return {{"documents", std::move(rows)}, {"next_cursor", nullptr}};
}

} // namespace devserver::accounting_recurring
