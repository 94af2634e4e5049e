#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

/// One asset of the fixed asset register. Depreciation is computed by the backend.
struct AccountingFixedAsset final {
    static constexpr const char *kStraightLine = "straight_line";

    std::optional<QString> id;
    std::optional<QString> companyId;
    /// The inventory number.
    QString assetNo;
    QString name;
    std::optional<QString> description;
    Timestamp acquisitionDate;
    double acquisitionCost = 0;
    /// The residual value at the end of the useful life.
    double salvageValue = 0;
    int usefulLifeMonths = 0;
    /// `toJson` writes it trimmed, a blank one as "straight_line".
    QString depreciationMethod = QString::fromLatin1(kStraightLine);
    std::optional<Timestamp> depreciationStartDate;
    std::optional<QString> expenseAccountNo;
    std::optional<QString> accumulatedDepreciationAccountNo;
    bool active = true;
    /// Set by the backend when the asset is disposed of.
    std::optional<Timestamp> disposedAt;
    std::optional<Timestamp> createdAt;

    /// An asset without number, name or readable acquisition date is still read, with the
    /// current local time as acquisition date and no description.
    static std::optional<AccountingFixedAsset> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
