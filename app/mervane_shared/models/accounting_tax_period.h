#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A VAT period ("monthly", "quarterly", "yearly"); status "open", "closed" or "submitted".
/// None of these texts is checked.
struct AccountingTaxPeriod final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    /// Read from "period_type", else "kind".
    QString periodType;
    /// The year of `dateFrom` when the backend sends none.
    int periodYear = 0;
    int periodNo = 1;
    /// Today when the backend sends none.
    QDate dateFrom;
    /// `dateFrom` when the backend sends none.
    QDate dateTo;
    /// "open" only when absent; a blank status stays empty.
    QString status = QStringLiteral("open");
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingTaxPeriod> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
