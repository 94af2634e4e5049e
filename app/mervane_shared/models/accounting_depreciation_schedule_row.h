#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// The depreciation of one asset in one period, as the backend computed it.
struct AccountingDepreciationScheduleRow final {
    QString assetId;
    QString assetNo;
    QString assetName;
    /// 1 January 1970, local midnight, when the backend sends none.
    Timestamp periodStart;
    Timestamp periodEnd;
    double amount = 0;
    std::optional<QString> expenseAccountNo;
    std::optional<QString> accumulatedDepreciationAccountNo;

    static std::optional<AccountingDepreciationScheduleRow> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
