#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/plugin.h"
#include "mervane_shared/models/user.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A company as the signed-in user sees it: its data, the user's role in it, whether it is the
/// user's default company, and optionally its members and modules.
///
/// Read strictly: a wrong kind in a field, or one member or module that fails, makes `fromJson`
/// give none.
struct Company final {
    std::optional<QString> companyId;
    std::optional<QString> companyName;
    /// None when "is_default" is absent; a present value counts only when it is JSON true.
    std::optional<bool> isDefault;
    std::optional<QString> companyAddress;
    std::optional<QString> companyEmail;
    std::optional<QString> companyPhone;
    std::optional<QString> taxId;
    std::optional<QString> vatId;
    std::optional<qint64> countryId;
    std::optional<QList<User>> member;
    /// The signed-in user's role in this company.
    std::optional<CompanyRole> companyRole;
    std::optional<QList<Plugin>> plugins;

    const std::optional<QString> &name() const { return companyName; }
    const std::optional<QString> &email() const { return companyEmail; }

    static std::optional<Company> fromJson(const Json &json);
    /// Leaves out none values and empty lists; modules are written before members.
    Json toJson() const;
};

} // namespace mervane_shared
