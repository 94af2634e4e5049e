/*
 * Maps company roles to and from their texts. The words recognised on reading and those produced
 * by valueName must stay the same, or a written role would not read back.
 */
#include "mervane_shared/models/company_role.h"

namespace mervane_shared {

std::optional<CompanyRole> companyRoleFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    if (word == QLatin1String("owner"))
        return CompanyRole::owner;
    if (word == QLatin1String("admin"))
        return CompanyRole::admin;
    if (word == QLatin1String("user"))
        return CompanyRole::user;
    return std::nullopt;
}

QString valueName(CompanyRole role)
{
    switch (role) {
    case CompanyRole::owner:
        return QStringLiteral("owner");
    case CompanyRole::admin:
        return QStringLiteral("admin");
    case CompanyRole::user:
        return QStringLiteral("user");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast. Without a
    // default case, compilers can warn when a new role is not handled.
    return {};
}

QString textForm(CompanyRole role)
{
    return QStringLiteral("CompanyRole.") + valueName(role);
}

} // namespace mervane_shared
