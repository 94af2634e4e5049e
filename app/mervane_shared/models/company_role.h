#pragma once

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A user's role in a company.
enum class CompanyRole { owner, admin, user };

/// Trimmed, lower-cased "owner", "admin" or "user"; anything else (a dotted "CompanyRole.admin"
/// included) and none give none.
std::optional<CompanyRole> companyRoleFromString(const std::optional<QString> &text);
/// The value name as written in JSON ("owner", "admin", "user").
QString valueName(CompanyRole role);
/// The text form some screens compare against: "CompanyRole.owner" and so on.
QString textForm(CompanyRole role);

} // namespace mervane_shared
