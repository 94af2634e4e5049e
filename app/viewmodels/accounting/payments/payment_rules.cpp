/*
 * Holds the decisions behind the payments list and its dialog, without widgets. For the list it
 * builds the query, rejects unreadable records and turns each payment into cell texts, with
 * supplier names taken from an index rebuilt from the loaded suppliers. For the dialog,
 * initialPaymentForm turns a payment into editable text and paymentFromForm reads that text back,
 * giving a payment only when date, amount and fee all pass. The direction runs through all of
 * this: customers belong to incoming payments, suppliers and allocations to outgoing ones.
 */
#include "viewmodels/accounting/payments/payment_rules.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/payment_endpoints.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/supplier.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;

namespace payment_rules_local {

// Null reads as blank, so callers need a single isEmpty test for null and whitespace alike.
QString trimmedText(const Json &value)
{
    return value.is_null() ? QString() : mervane_shared::textForm(value).trimmed();
}

std::optional<QString> presentOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

} // namespace payment_rules_local

QueryEncoder::Params paymentListQuery(AccountingPaymentDirection direction, const std::optional<QString> &accountFilter)
{
    QueryEncoder::Params query{{QStringLiteral("direction"), mervane_shared::toDbString(direction)},
                               {QStringLiteral("limit"), QStringLiteral("200")}};
    // The parameter is added whenever a value is present, so "no filter" has to be passed as
    // nullopt, not as blank text.
    if (accountFilter)
        query.append({QStringLiteral("payment_account_id"), accountFilter->trimmed()});
    return query;
}

RecordPageParams paymentPageParams(RecordLanguage language, AccountingPaymentDirection direction,
                                   std::function<std::optional<QString>()> accountFilter)
{
    RecordPageParams params;
    params.endpoints = paymentEndpoints();
    params.language = std::move(language);
    params.listQuery = [direction, filter = std::move(accountFilter)] {
        // An empty std::function is allowed here and means no account filter.
        return paymentListQuery(direction, filter ? filter() : std::nullopt);
    };
    // An unreadable payment raises an error instead of being left out, so it cannot go missing
    // from the list unnoticed.
    params.checkRecord = [](const Json &record) {
        if (!AccountingPayment::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A payment could not be read"));
    };
    params.lookups = {paymentAccountsLookup(), suppliersLookup()};
    params.notifyEachLookup = true;
    return params;
}

void SupplierNameIndex::rebuild(const QList<Json> &suppliers)
{
    // Cleared first, so names from an earlier load do not linger. Suppliers that do not parse or
    // have no id are skipped, and nameOf then shows their id.
    _names.clear();
    _names.reserve(suppliers.size());
    for (const Json &supplier : suppliers) {
        const std::optional<mervane_shared::Supplier> read = mervane_shared::Supplier::fromJson(supplier);
        if (read && read->id && !_names.contains(*read->id))
            _names.insert(*read->id, read->displayName().trimmed());
    }
}

QString SupplierNameIndex::nameOf(const QString &id) const
{
    if (id.isEmpty())
        return emptyCell();
    // The id is matched exactly, which is why paymentCells trims it before asking.
    return _names.value(id, id);
}

QStringList paymentCells(const Json &payment, const AccountNameIndex &accounts, const SupplierNameIndex &suppliers)
{
    using namespace payment_rules_local;
    // A supplier id takes precedence over the counterparty name stored with the payment: " S1 "
    // looks up "S1", and only a blank id falls back to "counterparty_name".
    const QString supplier = trimmedText(field(payment, "supplier_id"));
    return {dateCell(field(payment, "paid_at")),
            numberCell(field(payment, "amount")),
            textCell(field(payment, "currency")),
            accounts.nameOf(field(payment, "payment_account_id")),
            textCell(field(payment, "payment_method")),
            supplier.isEmpty() ? textCell(field(payment, "counterparty_name")) : suppliers.nameOf(supplier),
            textCell(field(payment, "reference")),
            numberCell(field(payment, "fee_amount"))};
}

bool showsAllocations(AccountingPaymentDirection direction, const Json &payment)
{
    return direction == AccountingPaymentDirection::outFlow &&
           !payment_rules_local::trimmedText(field(payment, "supplier_id")).isEmpty();
}

std::optional<AllocationTarget> allocationTargetOf(AccountingPaymentDirection direction, const Json &payment)
{
    if (!showsAllocations(direction, payment))
        return std::nullopt;
    const Json &id = field(payment, "id");
    const QString paymentId = id.is_null() ? QString() : mervane_shared::textForm(id);
    // Trimming serves only this test. A payment without an id gives no target even where
    // showsAllocations is true, so callers must handle none.
    if (paymentId.trimmed().isEmpty())
        return std::nullopt;
    return AllocationTarget{paymentId, payment_rules_local::trimmedText(field(payment, "supplier_id"))};
}

PaymentForm initialPaymentForm(const std::optional<AccountingPayment> &existing, QDate today)
{
    using namespace payment_rules_local;
    PaymentForm form;
    // Today and EUR are set before the existing payment is looked at, so they also stand in for a
    // date or currency it lacks.
    form.paidAt = today.toString(Qt::ISODate);
    form.currency = QStringLiteral("EUR");
    if (!existing)
        return form;
    // The field holds the date alone: a payment made on 2024-03-05 at 14:30 shows "2024-03-05",
    // and the time of day does not enter the form.
    if (existing->paidAt)
        form.paidAt = existing->paidAt->date().toString(Qt::ISODate);
    if (existing->amount)
        form.amount = amountFieldText(*existing->amount);
    if (existing->currency)
        form.currency = existing->currency->trimmed();
    form.paymentMethod = trimmedOr(existing->paymentMethod);
    form.reference = trimmedOr(existing->reference);
    form.note = trimmedOr(existing->note);
    if (existing->feeAmount)
        form.feeAmount = amountFieldText(*existing->feeAmount);
    form.customerId = trimmedOr(existing->customerId);
    // The supplier id is held twice. paymentFromForm reads only this trimmed text, so a change to
    // `supplierId` reaches the saved payment only if `supplierIdText` is changed with it.
    form.supplierIdText = trimmedOr(existing->supplierId);
    form.externalId = trimmedOr(existing->externalId);
    form.counterpartyName = trimmedOr(existing->counterpartyName);
    form.counterpartyIban = trimmedOr(existing->counterpartyIban);
    form.counterpartyBic = trimmedOr(existing->counterpartyBic);
    form.endToEndId = trimmedOr(existing->endToEndId);
    form.accountId = existing->paymentAccountId;
    form.supplierId = existing->supplierId;
    return form;
}

std::optional<Json> readPaymentAmount(const QString &text)
{
    std::optional<Json> amount = readTransferAmount(text);
    // Written as "not above zero" so that a NaN would be refused too, which a test for <= 0 would
    // let through. "0" gives none, "0.01" passes. The double is used for the comparison only; the
    // value returned is the one readTransferAmount produced.
    if (amount && !(amount->get<double>() > 0))
        return std::nullopt;
    return amount;
}

std::optional<Json> readPaymentFee(const QString &text)
{
    std::optional<Json> fee = readTransferAmount(text);
    // Zero is a valid fee, so only values below it are refused: "0" passes, "-1" gives none.
    if (fee && fee->get<double>() < 0)
        return std::nullopt;
    return fee;
}

PaymentSave paymentFromForm(const std::optional<AccountingPayment> &existing, AccountingPaymentDirection direction,
                            const PaymentForm &form)
{
    using namespace payment_rules_local;
    PaymentSave save;
    const QString feeText = form.feeAmount.trimmed();
    std::optional<Json> fee;
    // A blank fee is no error: `fee` stays absent and the flag stays false.
    if (!feeText.isEmpty()) {
        fee = readPaymentFee(feeText);
        // A fee the user typed must not vanish from the saved payment without a word.
        save.feeInvalid = !fee;
    }
    const std::optional<mervane_shared::Timestamp> paidAt = mervane_shared::parseTimestamp(form.paidAt.trimmed());
    const std::optional<Json> amount = readPaymentAmount(form.amount);
    // The fee is judged before this exit, so its flag is reported even when the date or amount
    // fails as well. Fee "abc" with a blank amount returns no payment and feeInvalid true; a blank
    // fee with amount "0" returns no payment and feeInvalid false.
    if (!paidAt || !amount || save.feeInvalid)
        return save;

    // Built afresh, with only the two ids taken from the existing payment. A field that is not
    // assigned below is absent from the result, so a new form field needs its line here.
    AccountingPayment payment;
    if (existing) {
        payment.id = existing->id;
        payment.companyId = existing->companyId;
    }
    // Only the party that fits the direction is written. A customer id left in the form of an
    // outgoing payment is dropped, as is a supplier id in an incoming one.
    if (direction == AccountingPaymentDirection::inFlow)
        payment.customerId = presentOrNone(form.customerId);
    if (direction == AccountingPaymentDirection::outFlow)
        payment.supplierId = presentOrNone(form.supplierIdText);
    payment.paymentMethod = presentOrNone(form.paymentMethod);
    payment.currency = form.currency.trimmed();
    payment.amount = amount;
    payment.paidAt = paidAt;
    payment.reference = presentOrNone(form.reference);
    payment.externalId = presentOrNone(form.externalId);
    payment.note = presentOrNone(form.note);
    payment.direction = direction;
    // No choice and a blank id both end as no account.
    payment.paymentAccountId = form.accountId ? presentOrNone(*form.accountId) : std::nullopt;
    payment.counterpartyName = presentOrNone(form.counterpartyName);
    payment.counterpartyIban = presentOrNone(form.counterpartyIban);
    payment.counterpartyBic = presentOrNone(form.counterpartyBic);
    payment.endToEndId = presentOrNone(form.endToEndId);
    payment.feeAmount = fee;
    save.payment = std::move(payment);
    return save;
}

} // namespace palvero
