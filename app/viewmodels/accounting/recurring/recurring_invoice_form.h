#pragma once

// The values of the recurring invoice dialog and how they become the schedule it returns.

#include "mervane_shared/models/accounting_document.h"
#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <optional>

namespace palvero {

/// One entry of the template choice: "<number or id>  ·  <customer>".
QString recurringTemplateLabel(const mervane_shared::AccountingDocumentListRow &draft);

struct RecurringInvoiceForm {
    QString templateDocumentId;
    std::optional<QString> customerId;
    std::optional<QString> paymentAccountId;
    QString rrule;
    QString timezone;
    mervane_shared::Timestamp nextRunAt;
    bool active = true;

    static constexpr qint64 kNewScheduleLeadSeconds = 86'400;
    static constexpr qint64 kPickerRangeSeconds = 315'360'000;

    /// The schedule's values; a new schedule starts on the first draft, "FREQ=MONTHLY;INTERVAL=1",
    /// "UTC" and `now` plus one day.
    static RecurringInvoiceForm of(const std::optional<mervane_shared::AccountingRecurringInvoice> &schedule,
                                   const QList<mervane_shared::AccountingDocumentListRow> &drafts, const QDateTime &now);

    /// The date and time the user picked, as local time (minutes only).
    void setPicked(const QDate &date, const QTime &time);

    struct Submitted {
        std::optional<mervane_shared::AccountingRecurringInvoice> schedule;
        /// The transient message when the form cannot be saved.
        QString message;
    };
    /// The schedule to return: id and company id of `edited`, trimmed template and rule, the
    /// zone ("UTC" when blank); a blank template or rule gives its message instead.
    Submitted submit(const std::optional<mervane_shared::AccountingRecurringInvoice> &edited,
                     const RecordLanguage &language) const;
};

} // namespace palvero
