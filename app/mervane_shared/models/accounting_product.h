#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A product or service whose values price-list items take over as their defaults.
struct AccountingProduct final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    std::optional<QString> sku{};
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> unitCode{};
    double unitPriceNet = 0;
    double vatRate = 19;
    std::optional<QString> revenueAccount{};
    bool active = true;
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingProduct> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
