#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A unit of measure of document lines.
struct AccountingUnit final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    QString code{};
    QString name{};
    bool active = true;
    bool isDefault = false;
    std::optional<Timestamp> createdAt{};

    /// Never empty.
    static std::optional<AccountingUnit> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
