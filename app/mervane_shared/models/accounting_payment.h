#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace mervane_shared {

/// Whether money comes in, goes out, or moves between the company's own accounts.
enum class AccountingPaymentDirection { inFlow, outFlow, transfer };

inline constexpr std::array<AccountingPaymentDirection, 3> kAccountingPaymentDirections{
    AccountingPaymentDirection::inFlow, AccountingPaymentDirection::outFlow,
    AccountingPaymentDirection::transfer};

/// The value whose wire text equals the trimmed, lower-cased text; none for anything else.
std::optional<AccountingPaymentDirection> accountingPaymentDirectionFromDb(const std::optional<QString> &text);
/// The wire text: "in", "out", "transfer".
QString toDbString(AccountingPaymentDirection direction);
/// The value name: "inFlow", "outFlow", "transfer".
QString valueName(AccountingPaymentDirection direction);
/// "AccountingPaymentDirection.inFlow" and the like.
QString textForm(AccountingPaymentDirection direction);

/// A payment in or out of a payment account. Amounts keep the JSON number kind they came with;
/// every key is written only when set. `fromJson` fails when an amount is neither a number nor null.
struct AccountingPayment final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    /// The customer of an incoming payment.
    std::optional<QString> customerId;
    /// The supplier of an outgoing payment.
    std::optional<QString> supplierId;
    std::optional<QString> paymentMethod;
    std::optional<QString> currency;
    std::optional<Json> amount;
    std::optional<Timestamp> paidAt;
    std::optional<QString> reference;
    std::optional<QString> externalId;
    std::optional<QString> note;
    std::optional<AccountingPaymentDirection> direction;
    std::optional<QString> paymentAccountId;
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyIban;
    std::optional<QString> counterpartyBic;
    /// The SEPA end-to-end reference.
    std::optional<QString> endToEndId;
    std::optional<QString> bankTransactionId;
    std::optional<Json> feeAmount;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingPayment> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
