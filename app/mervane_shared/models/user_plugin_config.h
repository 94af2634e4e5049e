#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// Whether the user has completed the configuration of one module. Never fails to read.
struct UserPluginConfig final {
    std::optional<QString> id;
    std::optional<QString> userId;
    std::optional<QString> pluginId;
    std::optional<bool> isConfigured;
    std::optional<Timestamp> configuredAt;
    std::optional<Timestamp> createdAt;

    static std::optional<UserPluginConfig> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
