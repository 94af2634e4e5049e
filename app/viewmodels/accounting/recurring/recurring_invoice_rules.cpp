/*
 * Sets up the requests of the recurring invoice page and words its rows.
 * recurringInvoicePageParams hands the page controller its endpoints, list filter and lookups; the
 * title and subtitle functions turn schedules and runs into display text through a shared blank
 * test and date format; recurringSwitchRecord prepares the record sent when a schedule is switched
 * on or off. The functions keep no state of their own, and texts that differ by language take it
 * as an argument.
 */
#include "viewmodels/accounting/recurring/recurring_invoice_rules.h"

#include "api/accounting/record_endpoints.h"
#include "mervane_shared/models/json_readers.h"

namespace palvero {

using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::AccountingRecurringInvoiceRun;
using mervane_shared::Timestamp;

namespace {

bool recurringFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

QString recurringTwo(int value)
{
    // Pads to two digits: 7 becomes "07", 12 stays "12".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

RecordPageParams recurringInvoicePageParams(RecordLanguage language, std::function<bool()> includeInactive)
{
    RecordPageParams params;
    // These strings fill RecordEndpoints by position, so their order matters: the last three are
    // the create, update and delete paths the view model reads back by name.
    params.endpoints = {QStringLiteral("accounting/recurring-invoices/list"),
                        QStringLiteral("recurring_invoices"),
                        QStringLiteral("recurring_id"),
                        QStringLiteral("recurring_invoice"),
                        QStringLiteral("accounting/recurring-invoices/create"),
                        QStringLiteral("accounting/recurring-invoices/update"),
                        QStringLiteral("accounting/recurring-invoices/delete")};
    params.language = std::move(language);
    params.listQuery = [includeInactive = std::move(includeInactive)] {
        // An empty callback counts as false; the parameter is sent in either case.
        const bool all = includeInactive && includeInactive();
        return QueryEncoder::Params{
            {QStringLiteral("include_inactive"), all ? QStringLiteral("true") : QStringLiteral("false")}};
    };
    // The order must match RecurringLookup, whose values the view model uses as indexes: customers
    // 0, payment accounts 1, draft invoices 2.
    params.lookups = {{QStringLiteral("accounting/customers/list"), QStringLiteral("customers"), {}},
                      paymentAccountsLookup(),
                      {QStringLiteral("accounting/documents/list"),
                       QStringLiteral("documents"),
                       {{QStringLiteral("doc_type"), QStringLiteral("invoice")},
                        {QStringLiteral("status"), QStringLiteral("draft")},
                        {QStringLiteral("limit"), QStringLiteral("200")}}}};
    params.lookupFailureStops = true;
    return params;
}

QString recurringDateTimeText(const Timestamp &value)
{
    const QDate date = value.dateTime().date();
    const QTime time = value.dateTime().time();
    return QString::number(date.year()) + u'-' + recurringTwo(date.month()) + u'-' + recurringTwo(date.day()) + u' ' +
           recurringTwo(time.hour()) + u':' + recurringTwo(time.minute());
}

QString recurringRowTitle(const AccountingRecurringInvoice &schedule, const RecordLanguage &language)
{
    const QString shown = recurringFilled(schedule.templateNumber) ? *schedule.templateNumber : schedule.templateDocumentId;
    return language.pick(QStringLiteral("Vorlage"), QStringLiteral("Template")) + QStringLiteral(": ") + shown;
}

QString recurringRowSubtitle(const AccountingRecurringInvoice &schedule, const RecordLanguage &language)
{
    QStringList parts;
    // A blank name drops the whole part, label and separator included, since join puts " · " only
    // between parts that are present.
    if (recurringFilled(schedule.customerName))
        parts.append(language.pick(QStringLiteral("Kunde"), QStringLiteral("Customer")) + QStringLiteral(": ") +
                     *schedule.customerName);
    parts.append(language.pick(QStringLiteral("Nächster Lauf"), QStringLiteral("Next run")) + QStringLiteral(": ") +
                 recurringDateTimeText(schedule.nextRunAt));
    parts.append(QStringLiteral("TZ: ") + schedule.timezone);
    parts.append(QStringLiteral("RRULE: ") + schedule.rrule);
    return parts.join(QStringLiteral(" · "));
}

QString recurringRunTitle(const AccountingRecurringInvoiceRun &run)
{
    // QString::toUpper ignores the locale, so the status reads the same in both languages.
    return recurringDateTimeText(run.scheduledFor) + QStringLiteral("  ·  ") + run.status.toUpper();
}

QString recurringRunSubtitle(const AccountingRecurringInvoiceRun &run, const RecordLanguage &language)
{
    QStringList parts;
    if (recurringFilled(run.documentNumber))
        parts.append(language.pick(QStringLiteral("Belege"), QStringLiteral("Docs")) + QStringLiteral(": ") +
                     *run.documentNumber);
    if (recurringFilled(run.error))
        parts.append(language.pick(QStringLiteral("Fehler"), QStringLiteral("Error")) + QStringLiteral(": ") + *run.error);
    return parts.join(QStringLiteral(" · "));
}

Json recurringSwitchRecord(const Json &listed, bool active)
{
    const AccountingRecurringInvoice read = AccountingRecurringInvoice::fromJson(listed).value_or(AccountingRecurringInvoice{});
    // A whole copy of read would also bring templateNumber and customerName, so the fields are
    // taken over one by one.
    AccountingRecurringInvoice schedule;
    schedule.id = read.id;
    schedule.companyId = read.companyId;
    schedule.templateDocumentId = read.templateDocumentId;
    schedule.customerId = read.customerId;
    schedule.paymentAccountId = read.paymentAccountId;
    schedule.rrule = read.rrule;
    schedule.timezone = read.timezone;
    schedule.nextRunAt = read.nextRunAt;
    schedule.active = active;
    Json record = schedule.toJson();
    // nextRunAt is not optional, so read cannot show whether the list carried a time. The raw
    // field is tested instead, and the key is dropped when it holds none, leaving toJson's value
    // unsent.
    if (!mervane_shared::readTimestamp(mervane_shared::field(listed, "next_run_at")))
        record.erase("next_run_at");
    return record;
}

} // namespace palvero
