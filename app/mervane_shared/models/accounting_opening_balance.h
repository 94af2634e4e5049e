#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The header of the opening balances of one fiscal year. `toJson` writes every key, none as null.
struct AccountingOpeningBalance final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    int fiscalYear = 0;
    QDate asOf;
    std::optional<QString> note;
    std::optional<Timestamp> createdAt;
    std::optional<QString> createdBy;

    static std::optional<AccountingOpeningBalance> fromJson(const Json &json);
    Json toJson() const;
};

/// The opening balance of one account; debit and credit keep their JSON number kind.
/// `toJson` writes every key, none as null.
struct AccountingOpeningBalanceLine final {
    std::optional<QString> id;
    std::optional<QString> openingBalanceId;
    QString accountNo;
    Json debit = 0;
    Json credit = 0;
    std::optional<QString> costCenter;
    std::optional<QString> costUnit;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingOpeningBalanceLine> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
