#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace mervane_shared {

/// The state of a bank reconciliation; the wire text is the value name.
enum class AccountingReconciliationStatus { open, closed };

inline constexpr std::array<AccountingReconciliationStatus, 2> kAccountingReconciliationStatuses{
    AccountingReconciliationStatus::open, AccountingReconciliationStatus::closed};

/// The value named by the trimmed, lower-cased text; none for anything else.
std::optional<AccountingReconciliationStatus> accountingReconciliationStatusFromDb(const std::optional<QString> &text);
/// The value name, which is also the wire text.
QString valueName(AccountingReconciliationStatus status);
/// "AccountingReconciliationStatus.open" and the like.
QString textForm(AccountingReconciliationStatus status);

/// The reconciliation of one payment account for one period; every key is written only when set.
struct AccountingBankReconciliation final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> paymentAccountId;
    std::optional<Timestamp> periodFrom;
    std::optional<Timestamp> periodTo;
    std::optional<AccountingReconciliationStatus> status;
    std::optional<Timestamp> openedAt;
    std::optional<Timestamp> closedAt;
    /// User ids.
    std::optional<QString> openedBy;
    std::optional<QString> closedBy;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingBankReconciliation> fromJson(const Json &json);
    Json toJson() const;
};

/// One bank transaction matched to one payment within a reconciliation. The matched amount
/// keeps its JSON number kind; `fromJson` fails when it is neither a number nor null.
struct AccountingBankReconciliationMatch final {
    std::optional<QString> id;
    std::optional<QString> reconciliationId;
    std::optional<QString> bankTransactionId;
    std::optional<QString> paymentId;
    std::optional<Json> matchedAmount;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingBankReconciliationMatch> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
