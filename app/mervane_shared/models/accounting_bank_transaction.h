#pragma once

#include "mervane_shared/json.h"
#include "mervane_shared/models/timestamp.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace mervane_shared {

/// Where a bank statement line came from; the wire text is the value name.
enum class AccountingBankTxnSource { manual, import, api };

inline constexpr std::array<AccountingBankTxnSource, 3> kAccountingBankTxnSources{
    AccountingBankTxnSource::manual, AccountingBankTxnSource::import, AccountingBankTxnSource::api};

/// The value named by the trimmed, lower-cased text; none for anything else.
std::optional<AccountingBankTxnSource> accountingBankTxnSourceFromDb(const std::optional<QString> &text);
/// The value name, which is also the wire text.
QString valueName(AccountingBankTxnSource source);
/// "AccountingBankTxnSource.manual" and the like.
QString textForm(AccountingBankTxnSource source);

/// One line of a bank account's statement. Amounts keep their JSON number kind; every key is
/// written only when set. `fromJson` fails when "amount" or "running_balance" is neither a
/// number nor null.
struct AccountingBankTransaction final {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> paymentAccountId;
    std::optional<Timestamp> bookingDate;
    std::optional<Timestamp> valueDate;
    std::optional<QString> currency;
    std::optional<Json> amount;
    std::optional<QString> counterpartyName;
    std::optional<QString> counterpartyIban;
    std::optional<QString> counterpartyBic;
    std::optional<QString> reference;
    std::optional<QString> endToEndId;
    /// The bank's own reference of the line.
    std::optional<QString> bankRef;
    std::optional<QString> description;
    /// The balance after the line as the statement states it.
    std::optional<Json> runningBalance;
    std::optional<AccountingBankTxnSource> source;
    /// The line as an import or a bank interface delivered it; only ever a JSON object.
    std::optional<Json> rawPayload;
    std::optional<Timestamp> createdAt;

    static std::optional<AccountingBankTransaction> fromJson(const Json &json);
    Json toJson() const;
};

} // namespace mervane_shared
