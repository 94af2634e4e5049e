#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A currency of the company with its symbol and number of decimals.
struct AccountingCurrency final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString code{};
    std::optional<QString> symbol{};
    qint64 decimals = 2;
    bool active = true;
    bool isDefault = false;
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingCurrency> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
