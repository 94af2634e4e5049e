#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The vacation days one user is allowed in one year.
///
/// Gives none only when "user_email", "user_firstname" or "user_lastname" is present but no
/// text. "allowance_days" is the one place that accepts a decimal comma ("12,5").
struct VacationAllowance final {
    /// None when missing or blank.
    std::optional<QString> id;
    QString companyId;
    QString userId;
    /// The current local year when missing or no whole number.
    int year = 0;
    std::optional<double> allowanceDays;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> updatedAt;
    std::optional<QString> userEmail;
    std::optional<QString> userFirstname;
    std::optional<QString> userLastname;

    static std::optional<VacationAllowance> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
