/*
 * Maps a user account to and from JSON, including the nested modules, module configurations and
 * preferences. Reading runs in one `readStrictly` call: an error thrown while a nested list is
 * read ends the whole read with none, so callers do not get a half-filled user. Writing leaves out
 * what is none or an empty list, so the output can hold fewer keys than the object that was read.
 */
#include "mervane_shared/models/user.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

namespace {

// Unlike the module list, elements that are no objects are skipped here rather than fatal.
std::optional<QList<UserPluginConfig>> readPluginConfigs(const Json &value)
{
    // Absent is kept apart from an empty list: the first gives none, the second a list with no
    // entries.
    if (isNone(value))
        return std::nullopt;
    // The error is meant for the `readStrictly` call in `User::fromJson`, so this helper has to be
    // called from inside it.
    if (!value.is_array())
        throw ReadError("\"plugin_configs\" is not a list");
    QList<UserPluginConfig> configs;
    for (const Json &element : value) {
        // `UserPluginConfig::fromJson` gives a record even for an empty object, so a list such as
        // [{}, 5] yields one config.
        if (element.is_object())
            configs.append(record_support::requireRecord<UserPluginConfig>(element, "plugin_configs"));
    }
    return configs;
}

} // namespace

std::optional<User> User::fromJson(const Json &json)
{
    return readStrictly([&] {
        User user;
        user.id = strictTextOrNull(field(json, "id"));
        user.email = strictTextOrNull(field(json, "email"));
        user.firstname = strictTextOrNull(field(json, "firstname"));
        user.lastname = strictTextOrNull(field(json, "lastname"));
        user.token = strictTextOrNull(field(json, "token"));
        user.verified = strictBoolOrNull(field(json, "verified"));
        user.active = strictBoolOrNull(field(json, "active"));
        user.note = strictTextOrNull(field(json, "note"));
        user.plugins = record_support::strictRecordList<Plugin>(field(json, "plugins"), "plugins");
        // Done in two steps: the strict read fails the user when the role is present but no text,
        // and only then is the word mapped to a role.
        user.companyRole = companyRoleFromString(strictTextOrNull(field(json, "company_role")));
        user.onboardingCompleted = isTrueOrNull(field(json, "onboarding_completed"));
        user.onboardingCompletedAt = readTimestamp(field(json, "onboarding_completed_at"));
        user.pluginConfigs = readPluginConfigs(field(json, "plugin_configs"));
        // `UserPreferences::fromJson` never gives none, so without this check a user with no
        // preferences would look like one with empty preferences. A value that is no object is
        // passed over here and does not fail the user.
        if (const Json &preferences = field(json, "preferences"); preferences.is_object())
            user.preferences = UserPreferences::fromJson(preferences);
        return user;
    });
}

Json User::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "email", email);
    putIfSet(out, "firstname", firstname);
    putIfSet(out, "lastname", lastname);
    putIfSet(out, "token", token);
    putIfSet(out, "note", note);
    putIfSet(out, "company_role", companyRole,
             [](CompanyRole role) { return jsonText(valueName(role)); });
    // The optional is tested before it is dereferenced; none and an empty list both leave the key
    // out.
    if (plugins && !plugins->isEmpty())
        out["plugins"] = record_support::recordListJson(*plugins);
    // What counts is whether a value is set, not whether it is true: false is written, so it stays
    // distinct from none.
    putIfSet(out, "onboarding_completed", onboardingCompleted, [](bool flag) { return Json(flag); });
    putIfSet(out, "onboarding_completed_at", onboardingCompletedAt, record_support::timestampJson);
    // An empty list does not survive a round trip: its key is left out, and `readPluginConfigs`
    // gives none for an absent key.
    if (pluginConfigs && !pluginConfigs->isEmpty())
        out["plugin_configs"] = record_support::recordListJson(*pluginConfigs);
    putIfSet(out, "preferences", preferences,
             [](const UserPreferences &prefs) { return prefs.toJson(); });
    return out;
}

} // namespace mervane_shared
