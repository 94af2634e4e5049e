/*
 * Maps payments to and from JSON, and the payment direction to and from its wire word. Reading
 * runs inside a strict wrapper, and the direction is parsed from text to the enum on the way in
 * and turned back by toDbString on the way out. Optional members without a value have their keys
 * left out instead of being sent as null.
 */
#include "mervane_shared/models/accounting_payment.h"

#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/record_field_helpers.h"

namespace mervane_shared {

// Tries each listed direction and compares its wire word, so toDbString is the one place where the
// words are defined. " OUT " becomes "out" and gives outFlow. An unknown word gives no value and
// not a default. The words must stay lower case, as the input is lower-cased first.
std::optional<AccountingPaymentDirection> accountingPaymentDirectionFromDb(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = text->trimmed().toLower();
    for (const auto direction : kAccountingPaymentDirections) {
        if (word == toDbString(direction))
            return direction;
    }
    return std::nullopt;
}

QString toDbString(AccountingPaymentDirection direction)
{
    switch (direction) {
    case AccountingPaymentDirection::inFlow:
        return QStringLiteral("in");
    case AccountingPaymentDirection::outFlow:
        return QStringLiteral("out");
    // Leaves the switch for the return at the end, which also serves as the result for a value
    // without a case. A new direction needs its own case here, or it would be written as
    // "transfer".
    case AccountingPaymentDirection::transfer:
        break;
    }
    return QStringLiteral("transfer");
}

// Gives the name used in code, which differs from the wire word for two directions: "inFlow"
// against "in" and "outFlow" against "out". Text from here is not meant for
// accountingPaymentDirectionFromDb, which would not recognise "inFlow".
QString valueName(AccountingPaymentDirection direction)
{
    switch (direction) {
    case AccountingPaymentDirection::inFlow:
        return QStringLiteral("inFlow");
    case AccountingPaymentDirection::outFlow:
        return QStringLiteral("outFlow");
    case AccountingPaymentDirection::transfer:
        break;
    }
    return QStringLiteral("transfer");
}

QString textForm(AccountingPaymentDirection direction)
{
    return QStringLiteral("AccountingPaymentDirection.") + valueName(direction);
}

std::optional<AccountingPayment> AccountingPayment::fromJson(const Json &json)
{
    // The fields are read in a lambda and its result goes through readStrictly, so callers should
    // test the returned optional before using it.
    return readStrictly([&] {
        AccountingPayment payment;
        payment.id = readText(field(json, "id"));
        payment.companyId = readText(field(json, "company_id"));
        payment.customerId = readText(field(json, "customer_id"));
        payment.supplierId = readText(field(json, "supplier_id"));
        payment.paymentMethod = readText(field(json, "payment_method"));
        payment.currency = readText(field(json, "currency"));
        // Amount and fee stay optional, so a payment without an amount is not mistaken for one of
        // 0.
        payment.amount = strictNumOrNull(field(json, "amount"));
        payment.paidAt = readTimestamp(field(json, "paid_at"));
        payment.reference = readText(field(json, "reference"));
        payment.externalId = readText(field(json, "external_id"));
        payment.note = readText(field(json, "note"));
        payment.direction = accountingPaymentDirectionFromDb(readText(field(json, "direction")));
        payment.paymentAccountId = readText(field(json, "payment_account_id"));
        payment.counterpartyName = readText(field(json, "counterparty_name"));
        payment.counterpartyIban = readText(field(json, "counterparty_iban"));
        payment.counterpartyBic = readText(field(json, "counterparty_bic"));
        payment.endToEndId = readText(field(json, "end_to_end_id"));
        payment.bankTransactionId = readText(field(json, "bank_transaction_id"));
        payment.feeAmount = strictNumOrNull(field(json, "fee_amount"));
        payment.createdAt = readTimestamp(field(json, "created_at"));
        return payment;
    });
}

Json AccountingPayment::toJson() const
{
    using namespace detail;
    Json out = Json::object();
    putIfSet(out, "id", id);
    putIfSet(out, "company_id", companyId);
    putIfSet(out, "customer_id", customerId);
    putIfSet(out, "supplier_id", supplierId);
    putIfSet(out, "payment_method", paymentMethod);
    putIfSet(out, "currency", currency);
    putNumberIfSet(out, "amount", amount);
    putTimestampIfSet(out, "paid_at", paidAt);
    putIfSet(out, "reference", reference);
    putIfSet(out, "external_id", externalId);
    putIfSet(out, "note", note);
    // Written by hand because the enum must first become its wire word. A direction that was not
    // recognised on reading is unset, so its key is missing here and the original word is not sent
    // back.
    if (direction)
        out["direction"] = jsonText(toDbString(*direction));
    putIfSet(out, "payment_account_id", paymentAccountId);
    putIfSet(out, "counterparty_name", counterpartyName);
    putIfSet(out, "counterparty_iban", counterpartyIban);
    putIfSet(out, "counterparty_bic", counterpartyBic);
    putIfSet(out, "end_to_end_id", endToEndId);
    putIfSet(out, "bank_transaction_id", bankTransactionId);
    putNumberIfSet(out, "fee_amount", feeAmount);
    putTimestampIfSet(out, "created_at", createdAt);
    return out;
}

} // namespace mervane_shared
