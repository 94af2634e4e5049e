#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// Money moved from one payment account to another. The amount keeps its JSON number kind;
/// every key is written only when set. `fromJson` fails when "amount" is neither a number nor null.
struct AccountingTransfer final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> fromPaymentAccountId;
    std::optional<QString> toPaymentAccountId;
    std::optional<QString> currency;
    std::optional<Json> amount;
    std::optional<Timestamp> valueDate;
    std::optional<QString> reference;
    std::optional<QString> note;
    /// The payments the backend keeps on the source and the target account.
    std::optional<QString> fromPaymentId;
    std::optional<QString> toPaymentId;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingTransfer> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
