/*
 * Carries transfers from backend JSON to table cells, and between stored records and the dialog's
 * texts. An AccountNameIndex has to be rebuilt from the loaded accounts before transferCells runs,
 * or the cells show account ids instead of names. Amounts pass through amountFieldRule in both
 * directions, and they stay JSON numbers so that whole and decimal values remain distinct. The
 * supplier allocations read their amount here too, without the above-zero test that
 * transferFromForm applies.
 */
#include "viewmodels/accounting/payments/transfer_rules.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/payment_endpoints.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace palvero {

using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;

RecordPageParams transferPageParams(RecordLanguage language)
{
    RecordPageParams params;
    params.endpoints = transferEndpoints();
    params.language = std::move(language);
    params.listQuery = []() -> QueryEncoder::Params { return {{QStringLiteral("limit"), QStringLiteral("200")}}; };
    // The parsed transfer is thrown away; the call serves only to reject an unreadable record. The
    // cells are later built from the JSON itself.
    params.checkRecord = [](const Json &record) {
        if (!AccountingTransfer::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A transfer could not be read"));
    };
    params.lookups = {paymentAccountsLookup()};
    return params;
}

void AccountNameIndex::rebuild(const QList<Json> &accounts)
{
    // Clearing first drops the names of accounts that are no longer in the lookup.
    _names.clear();
    _names.reserve(accounts.size());
    for (const Json &account : accounts) {
        const std::optional<PaymentAccount> read = PaymentAccount::fromJson(account);
        // An account that does not read or has no id is skipped without an error; transfers that
        // refer to it show the id.
        if (read && read->id && !_names.contains(*read->id))
            _names.insert(*read->id, read->displayName());
    }
}

QString AccountNameIndex::nameOf(const Json &id) const
{
    // A null id and one that is blank after trimming both end as the empty cell.
    const QString wanted = id.is_null() ? QString() : mervane_shared::textForm(id).trimmed();
    if (wanted.isEmpty())
        return emptyCell();
    return _names.value(wanted, wanted);
}

QStringList transferCells(const Json &transfer, const AccountNameIndex &accounts)
{
    return {dateCell(field(transfer, "value_date")),
            numberCell(field(transfer, "amount")),
            textCell(field(transfer, "currency")),
            accounts.nameOf(field(transfer, "from_payment_account_id")),
            accounts.nameOf(field(transfer, "to_payment_account_id")),
            textCell(field(transfer, "reference"))};
}

TransferForm initialTransferForm(const std::optional<AccountingTransfer> &existing, QDate today)
{
    TransferForm form;
    // Today and "EUR" are set before the existing transfer is looked at, so they also stand in for
    // a stored transfer that lacks a date or currency.
    form.valueDate = today.toString(Qt::ISODate);
    form.currency = QStringLiteral("EUR");
    if (!existing)
        return form;
    form.fromId = existing->fromPaymentAccountId;
    form.toId = existing->toPaymentAccountId;
    if (existing->valueDate)
        form.valueDate = existing->valueDate->date().toString(Qt::ISODate);
    if (existing->amount)
        form.amount = amountFieldText(*existing->amount);
    if (existing->currency)
        form.currency = existing->currency->trimmed();
    form.reference = existing->reference.value_or(QString()).trimmed();
    form.note = existing->note.value_or(QString()).trimmed();
    return form;
}

NumberRule amountFieldRule()
{
    // The shortest rule reads a comma as the decimal point, so that has to be switched off here.
    return NumberRule::shortest().withComma(false);
}

QString amountFieldText(const Json &amount)
{
    // Must come before the general number test, which is true for integers as well. Writing the
    // digits directly avoids a double, which cannot hold every whole number above 2^53, such as
    // 9007199254740993.
    if (amount.is_number_integer())
        return QString::fromStdString(amount.dump());
    if (amount.is_number()) {
        NumberRule rule = amountFieldRule();
        // Lifts the rule's forced ".0", so a stored 100.0 shows as "100" while 12.5 stays "12.5".
        // Saved again unchanged, "100" is sent as a whole number.
        rule.minDecimals = 0;
        return numberText(amount.get<double>(), rule);
    }
    return textCell(amount);
}

std::optional<Json> readTransferAmount(const QString &text)
{
    return readAmount(text, amountFieldRule());
}

std::optional<Json> readTransferAmountAboveZero(const QString &text)
{
    std::optional<Json> amount = readTransferAmount(text);
    // get<double> covers both number kinds, so "0" and "0.0" are refused alike.
    if (amount && !(amount->get<double>() > 0))
        return std::nullopt;
    return amount;
}

std::optional<Json> readAmount(const QString &text, const NumberRule &rule)
{
    const NumberReading read = readNumber(text, rule);
    if (!read.ok())
        return std::nullopt;
    // Typed without a point it stays a whole number on the wire, with one ("0.0") a decimal.
    if (!text.contains(u'.'))
        return Json(read.digits.toLongLong());
    return Json(*read.value);
}

namespace transfer_rules_local {

std::optional<QString> presentOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool chosen(const std::optional<QString> &id)
{
    return id && !id->isEmpty();
}

} // namespace transfer_rules_local

std::optional<AccountingTransfer> transferFromForm(const std::optional<AccountingTransfer> &existing,
                                                   const TransferForm &form)
{
    const std::optional<mervane_shared::Timestamp> valueDate = mervane_shared::parseTimestamp(form.valueDate.trimmed());
    const std::optional<Json> amount = readTransferAmountAboveZero(form.amount);
    const QString currency = form.currency.trimmed();
    // One failing field rejects the whole form, and the result does not tell which one it was.
    if (!valueDate || !amount || currency.isEmpty() || !transfer_rules_local::chosen(form.fromId) || !transfer_rules_local::chosen(form.toId))
        return std::nullopt;
    AccountingTransfer transfer;
    if (existing) {
        transfer.id = existing->id;
        transfer.companyId = existing->companyId;
    }
    transfer.fromPaymentAccountId = form.fromId;
    transfer.toPaymentAccountId = form.toId;
    transfer.currency = currency;
    // Keeps the JSON number as read, so "100" goes out whole and "100.0" as a decimal.
    transfer.amount = amount;
    transfer.valueDate = valueDate;
    // A reference or note of spaces only becomes none rather than an empty text.
    transfer.reference = transfer_rules_local::presentOrNone(form.reference);
    transfer.note = transfer_rules_local::presentOrNone(form.note);
    return transfer;
}

} // namespace palvero
