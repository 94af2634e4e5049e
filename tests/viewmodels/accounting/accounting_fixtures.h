#pragma once

// Users, companies and sessions for the accounting tests.

#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "utils/permissions/accounting_permissions.h"

#include <QtCore/QMap>

namespace palvero::test {

/// A user whose module list holds the accounting entry with `perms` in map form (none: no entry).
inline mervane_shared::User accountingUser(const QString &id, std::optional<QMap<QString, bool>> perms = {},
                                           std::optional<Json> prefs = {})
{
    mervane_shared::User user = person(id, QStringLiteral("Jonas"), QStringLiteral("Keller"),
                                       id + QStringLiteral("@example.com"));
    if (perms) {
        mervane_shared::Plugin plugin;
        plugin.id = QString::fromLatin1(kAccountingPluginId);
        plugin.name = QStringLiteral("Accounting");
        Json map = Json::object();
        for (auto it = perms->begin(); it != perms->end(); ++it)
            map[it.key().toStdString()] = it.value();
        plugin.permissionMap = map;
        user.plugins = QList{plugin};
    }
    if (prefs)
        user.preferences = mervane_shared::UserPreferences(id, *prefs);
    return user;
}

/// Signs `user` in with the companies and selects the first.
inline void signIn(SessionState &session, const mervane_shared::User &user, const QList<mervane_shared::Company> &companies)
{
    session.setUser(user);
    session.setCompanies(companies);
    session.setSelectedCompany(companies.isEmpty() ? std::nullopt : std::optional(companies.first()));
}

inline QString permissionsPath()
{
    return QStringLiteral("/api/company/user-plugin-permissions");
}

} // namespace palvero::test
