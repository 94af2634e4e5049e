#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The header of one booking. `toJson` writes every key, none as null.
struct AccountingJournalEntry final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QDate entryDate;
    std::optional<QString> description;
    std::optional<QString> sourceType;
    std::optional<QString> sourceId;
    std::optional<QString> exportId;
    std::optional<Timestamp> exportedAt;
    std::optional<Timestamp> createdAt;
    std::optional<QString> journalId;

    static std::optional<AccountingJournalEntry> fromJson(const Json &json);
    Json toJson() const;
};

/// One line of a journal entry. Debit, credit and VAT rate keep the JSON number kind they
/// arrived with. `toJson` writes every key, none as null.
struct AccountingJournalLine final {
    std::optional<QString> id;
    std::optional<QString> entryId;
    QString accountNo;
    std::optional<QString> contraAccountNo;
    Json debit = 0;
    Json credit = 0;
    std::optional<Json> vatRate;
    std::optional<QString> taxKey;
    std::optional<QString> costCenter;
    std::optional<QString> costUnit;
    std::optional<QString> documentId;
    std::optional<QString> paymentId;
    std::optional<qint64> customerNo;
    /// Kept with its time as read; written as its date.
    std::optional<Timestamp> dueDate;
    std::optional<QString> bookingText;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingJournalLine> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
