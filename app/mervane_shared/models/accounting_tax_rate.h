#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A VAT rate with its validity.
struct AccountingTaxRate final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString code;
    QString name;
    /// Percent; read from "rate", else "rate_percent", and always written as "rate".
    double rate = 0;
    std::optional<int> countryId;
    std::optional<QDate> validFrom;
    std::optional<QDate> validTo;
    bool active = true;
    bool isDefault = false;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingTaxRate> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
