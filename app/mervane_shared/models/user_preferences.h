#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The user's preferences kept on the server. The modules own the keys inside `prefs` (each
/// under its own map); this record carries them untouched.
struct UserPreferences final {
    explicit UserPreferences(QString userId = {}, Json prefs = Json::object(),
                             Json lastState = Json::object());

    QString userId;
    Json prefs;
    Json lastState;

    /// Never fails; a "prefs" or "last_state" that is no object gives an empty object.
    static std::optional<UserPreferences> fromJson(const Json &json);
    /// Always exactly "user_id", "prefs" and "last_state".
    Json toJson() const;
};

} // namespace mervane_shared
