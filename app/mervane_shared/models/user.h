#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/plugin.h"
#include "mervane_shared/models/timestamp.h"
#include "mervane_shared/models/user_plugin_config.h"
#include "mervane_shared/models/user_preferences.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A user account: the signed-in user or a member of a company.
///
/// Read strictly: a wrong kind in a text or flag field, a "plugins" or "plugin_configs" that is
/// no list, or a module entry that fails makes `fromJson` give none.
struct User final {
    std::optional<QString> id;
    std::optional<QString> email;
    std::optional<QString> firstname;
    std::optional<QString> lastname;
    /// The bearer token that the sign-in and session-restore answers carry.
    std::optional<QString> token;
    std::optional<bool> verified;
    std::optional<bool> active;
    std::optional<QString> note;
    std::optional<QList<Plugin>> plugins;
    std::optional<CompanyRole> companyRole;
    /// Decides whether the mandatory onboarding runs.
    std::optional<bool> onboardingCompleted;
    std::optional<Timestamp> onboardingCompletedAt;
    std::optional<QList<UserPluginConfig>> pluginConfigs;
    std::optional<UserPreferences> preferences;

    static std::optional<User> fromJson(const Json &json);
    /// Leaves out none values and empty lists; "verified" and "active" are never written.
    Json toJson() const;
};

} // namespace mervane_shared
