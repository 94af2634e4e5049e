#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A payment term: days until the net amount is due and an optional early-payment discount.
struct PaymentTerm final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString name;
    int daysNet = 14;
    std::optional<double> discountPercent;
    std::optional<int> discountDays;
    /// The payment text that documents print.
    std::optional<QString> textTemplate;
    bool isDefault = false;
    bool active = true;
    std::optional<Timestamp> createdAt;

    static std::optional<PaymentTerm> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
