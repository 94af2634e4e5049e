#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// A tax code: ties a tax rate to its output (sales) and input (purchase) tax accounts.
struct AccountingTaxCode final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    /// Read from "code", else "tax_key"; written as "code".
    QString code;
    QString name;
    /// Read from "tax_rate_id", else "id_tax_rate"; written as "tax_rate_id".
    QString taxRateId;
    std::optional<QString> outputTaxAccountNo;
    std::optional<QString> inputTaxAccountNo;
    bool active = true;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingTaxCode> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
