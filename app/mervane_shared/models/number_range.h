#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace mervane_shared {

/// When a number range starts counting again; the number-range dialog offers them in this order.
enum class AccountingNumberResetPolicy { yearly, never };

inline constexpr std::array<AccountingNumberResetPolicy, 2> kAccountingNumberResetPolicies{
    AccountingNumberResetPolicy::yearly, AccountingNumberResetPolicy::never};

/// Trimmed, lower-cased "never" gives `never`; anything else, none included, `yearly`.
AccountingNumberResetPolicy accountingNumberResetPolicyFromDb(const std::optional<QString> &text);
/// The value name ("yearly", "never"), also its wire text.
QString valueName(AccountingNumberResetPolicy policy);
/// "AccountingNumberResetPolicy.yearly" and the like.
QString textForm(AccountingNumberResetPolicy policy);

/// The numbering rule of one document type and series.
struct NumberRange final {
    static constexpr const char *kDefaultFormat = "{SERIES}-{YYYY}-{NNNNNN}";

    std::optional<QString> id;
    std::optional<QString> companyId;
    QString docType;
    QString series;
    AccountingNumberResetPolicy resetPolicy = AccountingNumberResetPolicy::yearly;
    /// Only an absent or null key gives the default; an empty text stays empty.
    QString format = QString::fromLatin1(kDefaultFormat);
    int padding = 6;
    int startValue = 1;
    bool isDefault = false;
    bool active = true;
    std::optional<Timestamp> createdAt;

    static std::optional<NumberRange> fromJson(const Json &json);
    /// Leaves "id", "company_id" and "created_at" out when none; a new range goes out without id.
    Json toJson() const;
};

} // namespace mervane_shared
