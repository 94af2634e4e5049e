/*
 * Supplies a record page for bank transactions with its query, record check and source labels, and
 * turns the typed form into a transaction. The page parameters hold closures that run later, when
 * the list is requested or a record is checked. On the form side, initialBankTxnForm gives the
 * starting texts and bankTransactionFromForm returns either a complete transaction or none, with
 * flags for optional fields that were filled in but unreadable.
 */
#include "viewmodels/accounting/payments/bank_transaction_rules.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/payment_endpoints.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

namespace palvero {

using mervane_shared::AccountingBankTransaction;
using mervane_shared::AccountingBankTxnSource;

namespace bank_rules_local {

// Gives the trimmed text, or none when only whitespace was typed, so blank fields aren't stored as
// empty strings.
std::optional<QString> presentOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace bank_rules_local

// Asks for at most 200 records. A missing or blank filter adds no account parameter, so the list
// isn't narrowed to an empty account.
QueryEncoder::Params bankTransactionListQuery(const std::optional<QString> &accountFilter)
{
    QueryEncoder::Params query{{QStringLiteral("limit"), QStringLiteral("200")}};
    const QString account = accountFilter.value_or(QString()).trimmed();
    if (!account.isEmpty())
        query.append({QStringLiteral("payment_account_id"), account});
    return query;
}

RecordPageParams bankTransactionPageParams(RecordLanguage language, std::function<std::optional<QString>()> accountFilter)
{
    RecordPageParams params;
    params.endpoints = bankTransactionEndpoints();
    params.language = std::move(language);
    // The filter is called for each query, so a changed choice takes effect on the next load
    // without new parameters. An empty function counts as no filter, because calling it would
    // throw.
    params.listQuery = [filter = std::move(accountFilter)] {
        return bankTransactionListQuery(filter ? filter() : std::nullopt);
    };
    // Throws on an unreadable record, so it is reported as an error and not passed over silently.
    params.checkRecord = [](const Json &record) {
        if (!AccountingBankTransaction::fromJson(record))
            throw AccountingJsonError(QStringLiteral("A bank transaction could not be read"));
    };
    params.lookups = {paymentAccountsLookup()};
    return params;
}

// "Import" and "api" read the same in both languages, so only the manual source goes through pick.
QString bankSourceLabel(const std::optional<AccountingBankTxnSource> &source, const RecordLanguage &language)
{
    if (!source)
        return emptyCell();
    switch (*source) {
    case AccountingBankTxnSource::manual:
        return language.pick(QStringLiteral("Manuell"), QStringLiteral("Manual"));
    case AccountingBankTxnSource::import:
        return QStringLiteral("Import");
    case AccountingBankTxnSource::api:
        return QStringLiteral("api");
    }
    return emptyCell();
}

// A JSON null is mapped to none before conversion, so textForm isn't asked to make a text of it.
QString bankSourceCell(const Json &source, const RecordLanguage &language)
{
    const std::optional<QString> text =
        source.is_null() ? std::nullopt : std::optional<QString>(mervane_shared::textForm(source));
    return bankSourceLabel(mervane_shared::accountingBankTxnSourceFromDb(text), language);
}

// The date is written as ISO text, year first, because the form holds strings and the save parses
// them back. Fields not set here keep the form's defaults.
BankTxnForm initialBankTxnForm(QDate today)
{
    BankTxnForm form;
    form.bookingDate = today.toString(Qt::ISODate);
    form.currency = QStringLiteral("EUR");
    return form;
}

// The two optional fields are read first: blank is fine and leaves them absent, while a filled
// field that can't be read sets its flag. Both are looked at before any return, so two bad fields
// are flagged together.
BankTxnSave bankTransactionFromForm(const BankTxnForm &form)
{
    using namespace bank_rules_local;
    BankTxnSave save;
    std::optional<mervane_shared::Timestamp> valueDate;
    if (const QString text = form.valueDate.trimmed(); !text.isEmpty()) {
        valueDate = mervane_shared::parseTimestamp(text);
        save.valueDateInvalid = !valueDate;
    }
    std::optional<Json> balance;
    if (const QString text = form.runningBalance.trimmed(); !text.isEmpty()) {
        balance = readTransferAmount(text);
        save.runningBalanceInvalid = !balance;
    }
    const std::optional<mervane_shared::Timestamp> bookingDate = mervane_shared::parseTimestamp(form.bookingDate.trimmed());
    const std::optional<Json> amount = readTransferAmount(form.amount);
    const QString currency = form.currency.trimmed();
    const std::optional<QString> account = form.accountId ? presentOrNone(*form.accountId) : std::nullopt;
    // Booking date, amount, currency and account are required, but have no flag here. With one of
    // them missing, the result has no transaction and possibly no flag either, so callers must
    // test the transaction itself.
    if (save.valueDateInvalid || save.runningBalanceInvalid || !bookingDate || !amount || currency.isEmpty() || !account)
        return save;

    AccountingBankTransaction transaction;
    transaction.paymentAccountId = account;
    transaction.bookingDate = bookingDate;
    transaction.valueDate = valueDate;
    transaction.currency = currency;
    transaction.amount = amount;
    transaction.counterpartyName = presentOrNone(form.counterpartyName);
    transaction.counterpartyIban = presentOrNone(form.counterpartyIban);
    transaction.counterpartyBic = presentOrNone(form.counterpartyBic);
    transaction.reference = presentOrNone(form.reference);
    transaction.endToEndId = presentOrNone(form.endToEndId);
    transaction.bankRef = presentOrNone(form.bankRef);
    transaction.description = presentOrNone(form.description);
    transaction.runningBalance = balance;
    transaction.source = form.source;
    // A typed transaction has no payload from elsewhere, so an empty object is set explicitly in
    // its place.
    transaction.rawPayload = Json::object();
    save.transaction = std::move(transaction);
    return save;
}

} // namespace palvero
