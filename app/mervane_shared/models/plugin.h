#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One permission of a module. Read strictly: id and key are required texts.
struct PluginPermission final {
    QString permissionId;
    QString permissionKey;
    std::optional<QString> description;

    static std::optional<PluginPermission> fromJson(const Json &json);
    Json toJson() const;
};

/// A module of the company with its permission keys. Read strictly: id and name are required.
///
/// "permissions" arrives in one of two shapes; the reader keeps the shape it met so that it is
/// written back the same way. An object fills `permissionMap`, a list fills `permissionList`.
struct Plugin final {
    QString id;
    QString name;
    std::optional<QList<PluginPermission>> permissionList;
    /// Permission key to flag (JSON booleans), in the order received.
    std::optional<Json> permissionMap;

    static std::optional<Plugin> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
