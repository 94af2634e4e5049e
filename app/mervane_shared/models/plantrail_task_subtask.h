#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A checklist item of a project task. Never fails to read; camelCase twins of five keys
/// ("taskId", "isDone", "createdAt", "updatedAt", "completedAt") are read but never written.
struct PlantrailTaskSubtask final {
    /// Trimmed.
    QString id;
    /// Trimmed.
    QString taskId;
    QString name;
    bool isDone = false;
    /// Order within the task.
    int position = 0;
    std::optional<Timestamp> createdAt;
    std::optional<Timestamp> updatedAt;
    std::optional<Timestamp> completedAt;
    std::optional<int> version;

    static std::optional<PlantrailTaskSubtask> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
