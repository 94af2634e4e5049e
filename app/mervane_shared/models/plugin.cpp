/*
 * Reads and writes plugins with their permissions, which come either as an object of flags by key
 * or as a list of permission records. Reading fills one of the two members according to the shape,
 * and writing restores that shape. A `ReadError` from a required text makes the whole record an
 * empty optional.
 */
#include "mervane_shared/models/plugin.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_support.h"

namespace mervane_shared {

std::optional<PluginPermission> PluginPermission::fromJson(const Json &json)
{
    // No error target is passed, so a caller learns that the read failed but not why.
    return readStrictly([&] {
        PluginPermission permission;
        permission.permissionId = strictText(field(json, "permission_id"));
        permission.permissionKey = strictText(field(json, "permission_key"));
        permission.description = strictTextOrNull(field(json, "description"));
        return permission;
    });
}

Json PluginPermission::toJson() const
{
    Json out = Json::object();
    out["permission_id"] = jsonText(permissionId);
    out["permission_key"] = jsonText(permissionKey);
    putIfSet(out, "description", description);
    return out;
}

std::optional<Plugin> Plugin::fromJson(const Json &json)
{
    return readStrictly([&] {
        Plugin plugin;
        plugin.id = strictText(field(json, "id"));
        plugin.name = strictText(field(json, "name"));
        const Json &permissions = field(json, "permissions");
        // Each entry is reduced to a plain boolean by `isTrue`, so the stored map holds no other
        // kind of value.
        if (permissions.is_object()) {
            Json map = Json::object();
            for (auto it = permissions.begin(); it != permissions.end(); ++it)
                map[it.key()] = isTrue(it.value());
            plugin.permissionMap = std::move(map);
        } else {
            // Whatever is not an object takes this path, an absent key included.
            plugin.permissionList =
                record_support::strictRecordList<PluginPermission>(permissions, "permissions");
        }
        return plugin;
    });
}

Json Plugin::toJson() const
{
    Json out = Json::object();
    out["id"] = jsonText(id);
    out["name"] = jsonText(name);
    // A filled map wins over a list; when neither has entries the key is left out, so a plugin
    // read with `{}` is written without "permissions".
    if (permissionMap && permissionMap->is_object() && !permissionMap->empty())
        out["permissions"] = *permissionMap;
    else if (permissionList && !permissionList->isEmpty())
        out["permissions"] = record_support::recordListJson(*permissionList);
    return out;
}

} // namespace mervane_shared
