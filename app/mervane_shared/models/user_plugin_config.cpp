/*
 * Reads and writes the configuration state of one module for one user. There is no `readStrictly`
 * here because the readers used are lenient and leave a field none instead of failing.
 * `User::fromJson` relies on this, as one failing entry would cost it the whole user.
 */
#include "mervane_shared/models/user_plugin_config.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<UserPluginConfig> UserPluginConfig::fromJson(const Json &json)
{
    UserPluginConfig config;
    config.id = readText(field(json, "id"));
    // The id is accepted under either key, here and for the plugin id, but `toJson` writes only
    // "user_id" and "plugin_id".
    config.userId = readText(field(json, "user_id", "id_users"));
    config.pluginId = readText(field(json, "plugin_id", "id_plugins"));
    config.isConfigured = isTrueOrNull(field(json, "is_configured"));
    config.configuredAt = readTimestamp(field(json, "configured_at"));
    config.createdAt = readTimestamp(field(json, "created_at"));
    return config;
}

Json UserPluginConfig::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "user_id", userId);
    putIfSet(out, "plugin_id", pluginId);
    putIfSet(out, "is_configured", isConfigured, [](bool flag) { return Json(flag); });
    putIfSet(out, "configured_at", configuredAt, record_support::timestampJson);
    putIfSet(out, "created_at", createdAt, record_support::timestampJson);
    return out;
}

} // namespace mervane_shared
