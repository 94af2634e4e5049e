#pragma once

// What the recurring invoice page shows and sends, apart from its widgets.

#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <functional>

namespace palvero {

/// The lookups of the recurring invoice page, in the order they load.
enum RecurringLookup { kRecurringCustomers = 0, kRecurringPaymentAccounts = 1, kRecurringDrafts = 2 };

/// The schedules as records; customers, payment accounts and the first 200 draft invoices as
/// lookups. `includeInactive` is read at each list load.
RecordPageParams recurringInvoicePageParams(RecordLanguage language, std::function<bool()> includeInactive);

/// "2025-03-09 07:05": the value's own fields, UTC shown as UTC, local as local.
QString recurringDateTimeText(const mervane_shared::Timestamp &value);

/// "Vorlage: <number>", the template id when the number is blank.
QString recurringRowTitle(const mervane_shared::AccountingRecurringInvoice &schedule, const RecordLanguage &language);
/// Customer (when named), next run, time zone and rule, joined by " · ".
QString recurringRowSubtitle(const mervane_shared::AccountingRecurringInvoice &schedule, const RecordLanguage &language);
/// "<scheduled for>  ·  <STATUS>".
QString recurringRunTitle(const mervane_shared::AccountingRecurringInvoiceRun &run);
/// Document number and error (each when not blank) joined by " · "; empty without either.
QString recurringRunSubtitle(const mervane_shared::AccountingRecurringInvoiceRun &run, const RecordLanguage &language);

/// What the active switch sends for a listed schedule: its own fields with the new state and
/// none of the joined names. A next run the list did not carry readably is left out, so the
/// switch never moves the schedule to the moment it was read.
Json recurringSwitchRecord(const Json &listed, bool active);

} // namespace palvero
