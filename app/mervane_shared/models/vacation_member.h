#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/company_role.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One member row of the vacation administration, with allowance and working-time settings.
///
/// Gives none only when "year" is present but no JSON number (a numeric text included).
struct VacationMember final {
    QString userId;
    QString email;
    QString firstname;
    QString lastname;
    /// `user` when missing or unknown.
    CompanyRole companyRole = CompanyRole::user;
    std::optional<double> allowanceDays;
    /// The current local year when missing.
    int year = 0;
    std::optional<double> monthlyWorkHours;
    /// Always 5, 6 or 7.
    int workdaysPerWeek = 5;

    static std::optional<VacationMember> fromJson(const Json &json);
    /// Always all nine keys; the two decimals are null when none.
    Json toJson() const;

    /// Trimmed first and last name joined by a blank; the e-mail when both are blank.
    QString displayName() const;
};

} // namespace mervane_shared
