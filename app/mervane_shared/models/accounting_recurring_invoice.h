#pragma once

// Schedules that the backend runs to make invoices from a draft invoice, and the runs it logged.
// The recurrence rule is kept as text; the client never expands it.

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

struct AccountingRecurringInvoice final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString templateDocumentId{};
    /// Number of the template document, as the backend sends it beside the id.
    std::optional<QString> templateNumber{};
    std::optional<QString> customerId{};
    std::optional<QString> customerName{};
    std::optional<QString> paymentAccountId{};
    std::optional<QString> paymentAccountName{};
    QString rrule{};
    QString timezone = QStringLiteral("UTC");
    Timestamp nextRunAt{};
    bool active = true;
    std::optional<Timestamp> createdAt{};

    /// A zone name trimmed, a blank one replaced by "UTC". `toJson` applies it too, so a
    /// schedule built field by field sends the zone it would have had when read.
    static QString normalizedTimezone(const QString &timezone);

    /// Never empty. A missing or unreadable "next_run_at" gives the time of reading.
    static std::optional<AccountingRecurringInvoice> fromJson(const Json &json);
    Json toJson() const;
};

struct AccountingRecurringInvoiceRun final {
    std::optional<QString> id{};
    QString recurringId{};
    Timestamp scheduledFor{};
    std::optional<Timestamp> runAt{};
    /// The backend's text; "created" only when the key is absent or null.
    QString status = QStringLiteral("created");
    std::optional<QString> documentId{};
    std::optional<QString> documentNumber{};
    std::optional<QString> error{};
    std::optional<Timestamp> createdAt{};

    /// Never empty. A missing or unreadable "scheduled_for" gives the time of reading.
    static std::optional<AccountingRecurringInvoiceRun> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
