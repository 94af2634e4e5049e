#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace mervane_shared {

enum class PaymentMethodType { bankTransfer, sepaDd, paypal, stripe, cash, other };

/// Trims and lower-cases the text and matches it against the wire strings; none otherwise.
std::optional<PaymentMethodType> paymentMethodTypeFromDb(const std::optional<QString> &text);
/// "bank_transfer", "sepa_dd", "paypal", "stripe", "cash" or "other".
QString toDbString(PaymentMethodType method);
/// The value's name ("bankTransfer", "sepaDd", ...).
QString valueName(PaymentMethodType method);
/// "PaymentMethodType." followed by the value's name.
QString textForm(PaymentMethodType method);

/// An account or channel through which the company is paid or pays.
struct PaymentAccount final {
    std::optional<QString> id{};
    std::optional<QString> companyId{};
    std::optional<PaymentMethodType> method{};
    std::optional<QString> name{};
    std::optional<QString> accountHolder{};
    std::optional<QString> iban{};
    std::optional<QString> bic{};
    std::optional<QString> bankName{};
    std::optional<QString> currency{};
    std::optional<QString> referenceTemplate{};
    std::optional<QString> providerName{};
    std::optional<QString> providerRef{};
    /// Only ever a JSON object; a payload sent as text is not decoded.
    std::optional<Json> providerPayload{};
    std::optional<QString> ledgerAccountNo{};
    std::optional<bool> isDefault{};
    std::optional<bool> active{};

    /// Never empty.
    static std::optional<PaymentAccount> fromJson(const Json &json);
    /// Keys in field order, except "ledger_account_no", which comes last.
    Json toJson() const;

    /// The trimmed name; without one, the method (or "payment") with bank name and IBAN where
    /// present, joined by " · ".
    QString displayName() const;
};

} // namespace mervane_shared
