#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A cost center of the ledger: a code and a name.
struct AccountingCostCenter final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString code;
    QString name;
    bool active = true;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingCostCenter> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
