#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One account of the chart of accounts. `toJson` writes every key, none as null.
struct AccountingLedgerAccount final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    QString accountNo;
    QString name;
    QString accountType;
    bool active = true;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingLedgerAccount> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
