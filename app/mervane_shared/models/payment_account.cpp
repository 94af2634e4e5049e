/*
 * Reads, writes and labels payment accounts. One table ties each payment method to its wire text
 * and its value name, and both directions of the conversion draw on it. Nearly every field stays
 * optional from reading to writing, so a key that was none on input is left out again instead of
 * being sent with a default.
 */
#include "mervane_shared/models/payment_account.h"

#include "mervane_shared/models/json_readers.h"

namespace mervane_shared {

namespace {

struct MethodNames {
    PaymentMethodType value;
    const char *wire;
    const char *name;
};

// Rows must stand in the order of the `PaymentMethodType` enumerators, because `toDbString` and
// `valueName` use the enumerator's number as the index: `cash` is 4 and must find its row at index
// 4. A new enumerator needs its row at the same place. Only the search in
// `paymentMethodTypeFromDb` works in any order.
constexpr MethodNames methodNames[] = {
    {PaymentMethodType::bankTransfer, "bank_transfer", "bankTransfer"},
    {PaymentMethodType::sepaDd, "sepa_dd", "sepaDd"},
    {PaymentMethodType::paypal, "paypal", "paypal"},
    {PaymentMethodType::stripe, "stripe", "stripe"},
    {PaymentMethodType::cash, "cash", "cash"},
    {PaymentMethodType::other, "other", "other"},
};

// Converter for `putIfSet`, which calls it only for a flag that has a value; false is therefore
// written, and only an unset flag loses its key.
Json flag(bool value)
{
    return Json(value);
}

} // namespace

std::optional<PaymentMethodType> paymentMethodTypeFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString key = text->trimmed().toLower();
    for (const MethodNames &entry : methodNames) {
        if (key == QLatin1String(entry.wire))
            return entry.value;
    }
    // An unknown text gives none, not `other`, so such an account is written back without its
    // "method" key.
    return std::nullopt;
}

QString toDbString(PaymentMethodType method)
{
    return QString::fromLatin1(methodNames[static_cast<int>(method)].wire);
}

QString valueName(PaymentMethodType method)
{
    return QString::fromLatin1(methodNames[static_cast<int>(method)].name);
}

QString textForm(PaymentMethodType method)
{
    return QStringLiteral("PaymentMethodType.") + valueName(method);
}

std::optional<PaymentAccount> PaymentAccount::fromJson(const Json &json)
{
    PaymentAccount account;
    account.id = readText(field(json, "id"));
    account.companyId = readText(field(json, "company_id"));
    account.method = paymentMethodTypeFromDb(readText(field(json, "method")));
    account.name = readText(field(json, "name"));
    account.accountHolder = readText(field(json, "account_holder"));
    account.iban = readText(field(json, "iban"));
    account.bic = readText(field(json, "bic"));
    account.bankName = readText(field(json, "bank_name"));
    account.currency = readText(field(json, "currency"));
    account.referenceTemplate = readText(field(json, "reference_template"));
    account.providerName = readText(field(json, "provider_name"));
    account.providerRef = readText(field(json, "provider_ref"));
    // An empty object still counts as a payload and is written back as `{}`; any other kind of
    // value leaves the member unset.
    if (const Json &payload = field(json, "provider_payload"); payload.is_object())
        account.providerPayload = payload;
    account.ledgerAccountNo = readText(field(json, "ledger_account_no"));
    // Both flags keep three states, so "not stated" stays distinct from false and is not replaced
    // by a default here.
    account.isDefault = isTrueOrNull(field(json, "is_default"));
    account.active = isTrueOrNull(field(json, "active"));
    return account;
}

Json PaymentAccount::toJson() const
{
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "method", method,
             [](PaymentMethodType value) { return jsonText(toDbString(value)); });
    putIfSet(out, "name", name);
    putIfSet(out, "account_holder", accountHolder);
    putIfSet(out, "iban", iban);
    putIfSet(out, "bic", bic);
    putIfSet(out, "bank_name", bankName);
    putIfSet(out, "currency", currency);
    putIfSet(out, "reference_template", referenceTemplate);
    putIfSet(out, "provider_name", providerName);
    putIfSet(out, "provider_ref", providerRef);
    putIfSet(out, "provider_payload", providerPayload, [](const Json &payload) { return payload; });
    putIfSet(out, "is_default", isDefault, flag);
    putIfSet(out, "active", active, flag);
    putIfSet(out, "ledger_account_no", ledgerAccountNo);
    return out;
}

QString PaymentAccount::displayName() const
{
    // A name made only of blanks counts as no name and falls through to the composed label.
    const QString trimmedName = name.value_or(QString()).trimmed();
    if (!trimmedName.isEmpty())
        return trimmedName;
    // Turns the wire text into words, "bank_transfer" into "bank transfer".
    QString label = method ? toDbString(*method).replace(QLatin1Char('_'), QLatin1Char(' '))
                           : QStringLiteral("payment");
    const QString separator = QStringLiteral(" \u00B7 ");
    // The separator is added together with a part, so blank parts leave no stray dot: `sepaDd`
    // with bank name "Main Bank" and a blank IBAN gives "sepa dd · Main Bank".
    for (const auto &part : {bankName, iban}) {
        const QString trimmed = part.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            label += separator + trimmed;
    }
    return label;
}

} // namespace mervane_shared
