#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A VAT return for one tax period. The backend computes every figure; the getters below read
/// them from `totals` on each call.
struct AccountingVatReturn final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    /// Read from "tax_period_id", else "id_tax_period".
    QString taxPeriodId;
    Json totals = Json::object();
    /// "draft" until submitted; `toJson` writes it trimmed, a blank one as "draft".
    QString status = QStringLiteral("draft");
    std::optional<Timestamp> submittedAt;
    /// Entered on submission.
    std::optional<QString> reference;
    std::optional<QString> fileStorageKey;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingVatReturn> fromJson(const Json &json);
    Json toJson() const;

    // Figures of `totals`.
    double totalNet() const;
    double totalTax() const;
    double totalGross() const;
    /// A JSON integer, or a text holding one; a decimal, anything else and none give 0.
    qint64 documentCount() const;
    /// The text as received (not trimmed); none when empty or blank.
    std::optional<QString> currency() const;
    /// VAT rate key to {"net", "tax", "gross"}.
    Json breakdown() const;
    /// Country key to such a breakdown.
    Json ossBreakdown() const;
};

} // namespace mervane_shared
