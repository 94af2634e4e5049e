#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace mervane_shared {

/// A department of the company, as the company settings edit it. Never fails to read.
struct CompanyDepartment final {
    QString id;
    QString companyId;
    /// Trimmed; none when missing or blank.
    std::optional<QString> locationId;
    QString name;
    QStringList userIds;
    int version = 1;

    static std::optional<CompanyDepartment> fromJson(const Json &json);
    /// Always all six keys; "location_id" is null when none.
    Json toJson() const;
};

} // namespace mervane_shared
