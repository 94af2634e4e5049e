#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace mervane_shared {

enum class AccountingSepaBatchType { creditTransfer, directDebit };

inline constexpr std::array<AccountingSepaBatchType, 2> kAccountingSepaBatchTypes{
    AccountingSepaBatchType::creditTransfer, AccountingSepaBatchType::directDebit};

/// The value whose wire text equals the trimmed, lower-cased text; none for anything else.
std::optional<AccountingSepaBatchType> accountingSepaBatchTypeFromDb(const std::optional<QString> &text);
/// The wire text: "credit_transfer", "direct_debit".
QString toDbString(AccountingSepaBatchType type);
/// The value name: "creditTransfer", "directDebit".
QString valueName(AccountingSepaBatchType type);
/// "AccountingSepaBatchType.creditTransfer" and the like.
QString textForm(AccountingSepaBatchType type);

/// The state of a batch; the wire text is the value name. The batch dialog offers them in this order.
enum class AccountingSepaBatchStatus { draft, generated, sent, accepted, rejected, executed };

inline constexpr std::array<AccountingSepaBatchStatus, 6> kAccountingSepaBatchStatuses{
    AccountingSepaBatchStatus::draft,    AccountingSepaBatchStatus::generated,
    AccountingSepaBatchStatus::sent,     AccountingSepaBatchStatus::accepted,
    AccountingSepaBatchStatus::rejected, AccountingSepaBatchStatus::executed};

/// The value named by the trimmed, lower-cased text; none for anything else.
std::optional<AccountingSepaBatchStatus> accountingSepaBatchStatusFromDb(const std::optional<QString> &text);
/// The value name, which is also the wire text.
QString valueName(AccountingSepaBatchStatus status);
/// "AccountingSepaBatchStatus.draft" and the like.
QString textForm(AccountingSepaBatchStatus status);

/// The credit transfers or direct debits of one payment account for one execution date. The
/// backend builds the SEPA file; the batch only carries its storage key, message id and digest.
/// Every key is written only when set.
struct AccountingSepaBatch final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<AccountingSepaBatchType> batchType;
    std::optional<AccountingSepaBatchStatus> status;
    std::optional<QString> paymentAccountId;
    std::optional<Timestamp> executionDate;
    std::optional<QString> messageId;
    std::optional<QString> fileStorageKey;
    /// SHA-256 digest of the file as text.
    std::optional<QString> checksumSha256;
    std::optional<QString> createdBy;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingSepaBatch> fromJson(const Json &json);
    Json toJson() const;
};

/// One transfer or debit of a batch. The amount keeps its JSON number kind; `fromJson` fails
/// when it is neither a number nor null. `status` and `error` are free texts of the item.
struct AccountingSepaBatchItem final {
    std::optional<QString> id;
    std::optional<QString> batchId;
    std::optional<QString> paymentId;
    std::optional<QString> customerId;
    std::optional<Json> amount;
    std::optional<QString> currency;
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyIban;
    std::optional<QString> counterpartyBic;
    std::optional<QString> endToEndId;
    /// The remittance text.
    std::optional<QString> purpose;
    std::optional<QString> status;
    std::optional<QString> error;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingSepaBatchItem> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
