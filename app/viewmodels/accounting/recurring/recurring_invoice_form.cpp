/*
 * Carries a recurring invoice schedule into dialog values and back. The form is filled from an
 * existing schedule or from defaults, setPicked replaces the next run, and submit checks the
 * values and builds a fresh schedule from them. Blank required values may stand in the form until
 * submit refuses them.
 */
#include "viewmodels/accounting/recurring/recurring_invoice_form.h"

namespace palvero {

using mervane_shared::AccountingDocumentListRow;
using mervane_shared::AccountingRecurringInvoice;
using mervane_shared::Timestamp;

namespace {

// Blank counts as not chosen; a filled id is passed on unchanged, surrounding spaces included.
std::optional<QString> recurringChosen(const std::optional<QString> &id)
{
    return id && !id->trimmed().isEmpty() ? id : std::nullopt;
}

} // namespace

QString recurringTemplateLabel(const AccountingDocumentListRow &draft)
{
    // A missing number gives way to the id; a missing customer leaves the label ending in the
    // separator.
    return draft.number.value_or(draft.id) + QStringLiteral("  ·  ") + draft.customerName.value_or(QString());
}

RecurringInvoiceForm RecurringInvoiceForm::of(const std::optional<AccountingRecurringInvoice> &schedule,
                                              const QList<AccountingDocumentListRow> &drafts, const QDateTime &now)
{
    RecurringInvoiceForm form;
    if (schedule) {
        form.templateDocumentId = schedule->templateDocumentId;
        form.customerId = schedule->customerId;
        form.paymentAccountId = schedule->paymentAccountId;
        form.rrule = schedule->rrule;
        form.timezone = schedule->timezone;
        form.nextRunAt = schedule->nextRunAt;
        form.active = schedule->active;
    } else {
        form.rrule = QStringLiteral("FREQ=MONTHLY;INTERVAL=1");
        form.timezone = QStringLiteral("UTC");
        // The lead is 86,400 elapsed seconds: Monday 07:05 becomes Tuesday 07:05, unless the local
        // clock changes in between.
        form.nextRunAt = Timestamp(now.toLocalTime().addSecs(kNewScheduleLeadSeconds));
    }
    // Applies to an existing schedule with a blank template too. Without drafts the id stays
    // blank, which submit refuses.
    if (form.templateDocumentId.trimmed().isEmpty() && !drafts.isEmpty())
        form.templateDocumentId = drafts.first().id;
    return form;
}

void RecurringInvoiceForm::setPicked(const QDate &date, const QTime &time)
{
    // A pick is local time, also when the held value was UTC and its fields were confirmed as shown.
    nextRunAt = Timestamp::fromLocal(date, QTime(time.hour(), time.minute()));
}

RecurringInvoiceForm::Submitted RecurringInvoiceForm::submit(const std::optional<AccountingRecurringInvoice> &edited,
                                                             const RecordLanguage &language) const
{
    Submitted out;
    // The template is checked before the rule, so with both blank only its message appears.
    const QString templateId = templateDocumentId.trimmed();
    if (templateId.isEmpty()) {
        out.message = language.pick(QStringLiteral("Vorlagen-Dokument ist erforderlich"),
                                    QStringLiteral("Template document is required"));
        return out;
    }
    const QString rule = rrule.trimmed();
    if (rule.isEmpty()) {
        out.message = language.pick(QStringLiteral("RRULE ist erforderlich"), QStringLiteral("RRULE is required"));
        return out;
    }
    // Starts from an empty schedule instead of a copy of edited, so fields not set here, such as
    // customerName, are not carried over.
    AccountingRecurringInvoice schedule;
    if (edited) {
        schedule.id = edited->id;
        schedule.companyId = edited->companyId;
    }
    schedule.templateDocumentId = templateId;
    schedule.customerId = recurringChosen(customerId);
    schedule.paymentAccountId = recurringChosen(paymentAccountId);
    schedule.rrule = rule;
    schedule.timezone = AccountingRecurringInvoice::normalizedTimezone(timezone);
    schedule.nextRunAt = nextRunAt;
    schedule.active = active;
    out.schedule = schedule;
    return out;
}

} // namespace palvero
