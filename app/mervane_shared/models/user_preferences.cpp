/*
 * Carries a user's preferences as two JSON objects without looking at the keys inside, and makes
 * sure on reading and on writing that both really are objects.
 */
#include "mervane_shared/models/user_preferences.h"

#include "mervane_shared/models/json_readers.h"

#include <utility>

namespace mervane_shared {

namespace {

Json objectOrEmpty(const Json &value)
{
    return value.is_object() ? value : Json::object();
}

} // namespace

UserPreferences::UserPreferences(QString userId, Json prefs, Json lastState)
    : userId(std::move(userId)), prefs(std::move(prefs)), lastState(std::move(lastState))
{
}

std::optional<UserPreferences> UserPreferences::fromJson(const Json &json)
{
    return UserPreferences(readTextOr(field(json, "user_id", "id_users"), QString()),
                           objectOrEmpty(field(json, "prefs")),
                           objectOrEmpty(field(json, "last_state")));
}

Json UserPreferences::toJson() const
{
    Json out = Json::object();
    out["user_id"] = jsonText(userId);
    // Checked again on writing, because the fields are public and the constructor stores what it
    // is given: a null `prefs` goes out as {}.
    out["prefs"] = objectOrEmpty(prefs);
    out["last_state"] = objectOrEmpty(lastState);
    return out;
}

} // namespace mervane_shared
