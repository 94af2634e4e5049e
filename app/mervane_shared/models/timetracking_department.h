#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace mervane_shared {

/// A department of the time-tracking module with its location and members. Never fails to read.
struct TimetrackingDepartment final {
    QString id;
    QString companyId;
    /// None when missing or blank; kept untrimmed otherwise.
    std::optional<QString> locationId;
    std::optional<QString> locationName;
    QString name;
    QStringList userIds;
    int version = 1;

    static std::optional<TimetrackingDepartment> fromJson(const Json &json);
    /// Always all seven keys; the location fields are null when none.
    Json toJson() const;
};

} // namespace mervane_shared
