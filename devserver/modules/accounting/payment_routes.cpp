// Payment accounts, payment terms and transfers between accounts, kept as JSON documents
// (document_store.h). An update stores the record it is sent in place of the old one and keeps
// only what the clients never send (a provider payload, a transfer's payment ids, the creation
// time), so a field the user emptied is gone. Each company has at most one default account,
// never an inactive one, and at most one default payment term. A transfer posts from the
// sending account's ledger account to the receiving one's.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/accounting_access.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>

namespace devserver::accounting_payments {

using accounting::bodyObject;
using accounting::managedCompanyOfBody;
using accounting::managedCompanyOfQuery;
using accounting::memberCompanyOfQuery;
using accounting::utcNowText;
using accounting_store::DocumentStore;
using accounting_store::textOf;

namespace {

// payment_flow_routes.cpp reads the same collection by this name to check and find accounts, so
// the two names must stay equal.
DocumentStore accounts(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("payment-accounts"));
}

DocumentStore terms(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("payment-terms"));
}

DocumentStore transfers(Store &store)
{
    return DocumentStore(store.db(), QStringLiteral("transfers"));
}

// A missing or null flag counts as active, so a record stored without one is still listed. Only
// false, or a value that is no boolean, makes a document inactive.
bool isActive(const Json &document)
{
    const auto it = document.find("active");
    return it == document.end() || it->is_null() || (it->is_boolean() && it->get<bool>());
}

// The opposite reading to isActive: a missing, null or non-boolean flag is not a default. Only an
// explicit true makes one.
bool isDefault(const Json &document)
{
    const auto it = document.find("is_default");
    return it != document.end() && it->is_boolean() && it->get<bool>();
}

/// The stored document that an update replaces; 404 when there is none.
Json storedOrNotFound(const DocumentStore &store, const QString &companyId, const QString &id, const char *what)
{
    // The store answers with an optional; it is unwrapped here so that the handlers can go on with
    // a document that surely exists.
    std::optional<Json> stored = store.get(companyId, id);
    if (!stored)
        throw ApiFailure(404, std::string(what) + " not found");
    return std::move(*stored);
}

/// `sent` in place of `stored`, with the server's keys and those the clients never carry kept.
Json replaced(const Json &stored, Json sent, std::initializer_list<const char *> kept)
{
    // The id and company come from the stored document, whatever the client sent. Both must be
    // present there, since reading a missing key of a constant Json object is undefined.
    sent["id"] = stored["id"];
    sent["company_id"] = stored["company_id"];
    // Erasing before copying means that a kept key follows the stored document in both cases: its
    // value is restored if it has one, and the client's value is dropped if it has none.
    for (const char *key : kept) {
        sent.erase(key);
        const auto it = stored.find(key);
        if (it != stored.end())
            sent[key] = *it;
    }
    return sent;
}

// Serves accounts and terms alike; `key` is the name under which the response carries the list.
Json listOf(const DocumentStore &store, const QString &companyId, bool withInactive, const char *key)
{
    Json list = Json::array();
    for (Json &document : store.list(companyId)) {
        if (withInactive || isActive(document))
            list.push_back(std::move(document));
    }
    return {{key, std::move(list)}};
}

/// Clears the default mark of every other document of the company.
void keepOnlyDefault(DocumentStore &store, const QString &companyId, const QString &id)
{
    // Only documents that carry the mark are written again; the rest stay untouched. The document
    // with this id is skipped, so its own mark is left as the caller stored it.
    for (Json &document : store.list(companyId)) {
        const QString other = textOf(document, "id");
        if (other == id || !isDefault(document))
            continue;
        document["is_default"] = false;
        store.put(companyId, other, document);
    }
}

// ---- payment accounts

constexpr const char *kMethods[] = {"bank_transfer", "sepa_dd", "paypal", "stripe", "cash", "other"};
// Fields named here can't be changed through an update, because replaced() drops the client's
// value for them. The id and company are missing from the list since replaced() restores those
// itself.
constexpr std::initializer_list<const char *> kAccountKept = {"provider_payload", "created_at"};

// Not a pure check: it may clear the default mark, so callers have to run it before they store the
// account, and on the same object.
void checkAccount(Json &account)
{
    // A missing method or one that is no text becomes an empty string, which matches no known
    // method and is refused by the same test.
    const auto method = account.find("method");
    const std::string wire = method != account.end() && method->is_string() ? method->get<std::string>() : std::string();
    if (std::find_if(std::begin(kMethods), std::end(kMethods), [&wire](const char *known) { return wire == known; }) ==
        std::end(kMethods))
        badRequest("method", "must be one of bank_transfer, sepa_dd, paypal, stripe, cash, other");
    // Null is let through for both flags; isDefault then reads it as false and isActive as true.
    for (const char *flagKey : {"is_default", "active"}) {
        const auto it = account.find(flagKey);
        if (it != account.end() && !it->is_boolean() && !it->is_null())
            badRequest(flagKey, "must be true or false");
    }
    // An inactive account is never the default.
    if (!isActive(account))
        account["is_default"] = false;
}

// The common end of every account write. The account is stored first, then the others lose their
// mark. Storing one that is not the default promotes no other, so a company may end up without a
// default.
Json storeAccount(Store &store, const QString &companyId, const Json &account)
{
    DocumentStore stored = accounts(store);
    const QString id = textOf(account, "id");
    stored.put(companyId, id, account);
    if (isDefault(account))
        keepOnlyDefault(stored, companyId, id);
    // Read back from the store, so the response shows the record as it was kept.
    return *stored.get(companyId, id);
}

Json listAccounts(const ApiCall &call)
{
    const QString companyId = memberCompanyOfQuery(call);
    // Only the exact text "true" includes inactive accounts; "1" or "True" leaves them out.
    return listOf(accounts(call.store), companyId, call.query("include_inactive") == QLatin1String("true"),
                  "payment_accounts");
}

Json createAccount(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    Json account = bodyObject(call.body, "payment_account");
    checkAccount(account);
    // Server fields are set after the client's record was taken, so that values it may have sent
    // for them are overwritten.
    account["id"] = str(newId());
    account["company_id"] = str(companyId);
    account["created_at"] = utcNowText();
    return storeAccount(call.store, companyId, account);
}

Json updateAccount(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_account_id");
    const Json stored = storedOrNotFound(accounts(call.store), companyId, id, "Payment account");
    // Merged first and checked second, so the rules apply to the very record that gets stored. An
    // update that sends active as false therefore also loses its default mark.
    Json account = replaced(stored, bodyObject(call.body, "payment_account"), kAccountKept);
    checkAccount(account);
    return storeAccount(call.store, companyId, account);
}

Json setAccountActive(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_account_id");
    // Null is refused here, although checkAccount lets it pass: the flag is the whole point of
    // this call and must be an explicit true or false.
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    Json account = storedOrNotFound(accounts(call.store), companyId, id, "Payment account");
    // Switching an account off takes its default mark away. Switching it on again does not bring
    // the mark back.
    account["active"] = active->get<bool>();
    if (!active->get<bool>())
        account["is_default"] = false;
    return storeAccount(call.store, companyId, account);
}

Json setAccountDefault(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_account_id");
    Json account = storedOrNotFound(accounts(call.store), companyId, id, "Payment account");
    // An inactive account is refused rather than switched on silently. With a missing or null flag
    // it counts as active and may become the default.
    if (!isActive(account))
        throw ApiFailure(409, "An inactive payment account cannot be the default");
    // The previous default loses its mark inside storeAccount, through keepOnlyDefault.
    account["is_default"] = true;
    return storeAccount(call.store, companyId, account);
}

// ---- payment terms

constexpr std::initializer_list<const char *> kTermKept = {"created_at"};

// Changes nothing, unlike checkAccount. A name made of spaces alone counts as missing.
void checkTerm(const Json &term)
{
    if (textOf(term, "name").trimmed().isEmpty())
        badRequest("name", "is required");
    // The test looks at how the number was written: 30 passes, while 30.0 is held as a
    // floating-point value and refused. Missing and null both pass.
    const auto days = term.find("days_net");
    if (days != term.end() && !days->is_null() && !days->is_number_integer())
        badRequest("days_net", "must be a whole number");
    const auto discountDays = term.find("discount_days");
    if (discountDays != term.end() && !discountDays->is_null() && !discountDays->is_number_integer())
        badRequest("discount_days", "must be a whole number");
    // The discount rate may have a fraction, such as 2.5, unlike the day counts above.
    const auto percent = term.find("discount_percent");
    if (percent != term.end() && !percent->is_null() && !percent->is_number())
        badRequest("discount_percent", "must be a number");
}

// Works as storeAccount does: store, then clear the mark of the others if this term is the
// default, then answer with the stored record.
Json storeTerm(Store &store, const QString &companyId, const Json &term)
{
    DocumentStore stored = terms(store);
    const QString id = textOf(term, "id");
    stored.put(companyId, id, term);
    if (isDefault(term))
        keepOnlyDefault(stored, companyId, id);
    return *stored.get(companyId, id);
}

Json listTerms(const ApiCall &call)
{
    const QString companyId = memberCompanyOfQuery(call);
    return listOf(terms(call.store), companyId, call.query("include_inactive") == QLatin1String("true"), "payment_terms");
}

Json createTerm(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    Json term = bodyObject(call.body, "payment_term");
    checkTerm(term);
    term["id"] = str(newId());
    term["company_id"] = str(companyId);
    term["created_at"] = utcNowText();
    return storeTerm(call.store, companyId, term);
}

Json updateTerm(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_term_id");
    // A missing term ends with 404 before the sent record is looked at.
    const Json stored = storedOrNotFound(terms(call.store), companyId, id, "Payment term");
    Json term = replaced(stored, bodyObject(call.body, "payment_term"), kTermKept);
    checkTerm(term);
    return storeTerm(call.store, companyId, term);
}

Json deleteTerm(const ApiCall &call)
{
    const QString companyId = managedCompanyOfQuery(call);
    // The result of remove tells whether the term existed, so no lookup is needed beforehand.
    if (!terms(call.store).remove(companyId, call.requiredQuery("payment_term_id")))
        throw ApiFailure(404, "Payment term not found");
    return {{"ok", true}};
}

Json setTermActive(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_term_id");
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    Json term = storedOrNotFound(terms(call.store), companyId, id, "Payment term");
    // Only the flag changes. The default mark stays as it was, whereas an account loses it when
    // switched off.
    term["active"] = active->get<bool>();
    return storeTerm(call.store, companyId, term);
}

Json setTermDefault(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "payment_term_id");
    Json term = storedOrNotFound(terms(call.store), companyId, id, "Payment term");
    // No check of the active flag here, unlike setAccountDefault; storeTerm takes the mark from
    // the previous default.
    term["is_default"] = true;
    return storeTerm(call.store, companyId, term);
}

// ---- transfers

constexpr std::initializer_list<const char *> kTransferKept = {"from_payment_id", "to_payment_id", "created_at"};

/// The value date as the dialog writes it: an ISO-8601 date or date-time; none when absent.
std::optional<QDateTime> transferDate(const Json &transfer)
{
    // Absent and null mean "no date" and are fine; any other value has to parse or the request is
    // refused. This makes the function both a reader for the list and a check for writes.
    const auto valueDate = transfer.find("value_date");
    if (valueDate == transfer.end() || valueDate->is_null())
        return std::nullopt;
    // A value that is no text becomes an empty one, which fails both attempts below and so ends in
    // the same refusal.
    const QString text = valueDate->is_string() ? QString::fromStdString(valueDate->get<std::string>()).trimmed() : QString();
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text that is no date-time gets a second try as a plain day, which then stands for the
    // start of that day in local time.
    if (!at.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            at = day.startOfDay();
    }
    if (!at.isValid())
        badRequest("value_date", "must be an ISO-8601 date or date-time");
    return at;
}

void checkTransfer(Store &store, const QString &companyId, const Json &transfer)
{
    // Both ends must name an account of this company; the message names the key that failed.
    for (const char *key : {"from_payment_account_id", "to_payment_account_id"}) {
        const QString id = textOf(transfer, key);
        if (id.isEmpty() || !accounts(store).get(companyId, id))
            badRequest(key, "names no payment account of this company");
    }
    // Compared after both ids were found to exist, so two empty ids are reported as missing
    // accounts rather than as equal ones.
    if (textOf(transfer, "from_payment_account_id") == textOf(transfer, "to_payment_account_id"))
        badRequest("to_payment_account_id", "must differ from the account the money leaves");
    const auto amount = transfer.find("amount");
    if (amount == transfer.end() || !amount->is_number())
        badRequest("amount", "must be a number");
    // Tested in cents, the unit postings are made in. The direction of a transfer lies in its two
    // accounts, so a negative amount is refused.
    if (accounting_postings::centsOf(*amount) <= 0)
        badRequest("amount", "must be above zero");
    if (textOf(transfer, "currency").trimmed().isEmpty())
        badRequest("currency", "must be a non-empty text");
    // Called only for its refusal of an unreadable date; the parsed value is not needed here.
    transferDate(transfer);
}

Json listTransfers(const ApiCall &call)
{
    const QString companyId = memberCompanyOfQuery(call);
    int limit = 200;
    const QString limitText = call.query("limit");
    if (!limitText.isEmpty()) {
        bool ok = false;
        limit = limitText.toInt(&ok);
        if (!ok || limit < 1 || limit > 1000)
            badRequest("limit", "must be a whole number from 1 to 1000");
    }
    QList<Json> rows = transfers(call.store).list(companyId);
    // Newest value date first, by the instant each text names; transfers stored before dates
    // were checked and hold none last.
    const auto instant = [](const Json &transfer) {
        // transferDate throws on a text it cannot read. Caught here, one such stored transfer
        // sorts as undated instead of failing the whole list.
        try {
            return transferDate(transfer).value_or(QDateTime());
        } catch (const ApiFailure &) {
            return QDateTime();
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const Json &a, const Json &b) {
        // Instants are compared, not texts: 2026-03-05T23:30:00Z is later than
        // 2026-03-06T00:30:00+02:00, which is 22:30 UTC on the 5th, though its text sorts lower.
        // Two undated transfers count as equal and keep their stored order.
        const QDateTime x = instant(a), y = instant(b);
        if (x.isValid() != y.isValid())
            return x.isValid();
        return x > y;
    });
    Json list = Json::array();
    // The limit is applied to the sorted rows, so what falls away is the oldest or undated.
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
        list.push_back(std::move(rows[i]));
    return {{"transfers", std::move(list)}};
}

Json createTransfer(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    Json transfer = bodyObject(call.body, "transfer");
    checkTransfer(call.store, companyId, transfer);
    // A new transfer starts without payment ids, and its creation time is set just below; values
    // sent by the client for these keys are dropped.
    for (const char *key : kTransferKept)
        transfer.erase(key);
    transfer["id"] = str(newId());
    transfer["company_id"] = str(companyId);
    transfer["created_at"] = utcNowText();
    // Document and posting share one transaction, so a posting that fails does not leave a
    // transfer without one.
    call.store.db().transaction([&] {
        transfers(call.store).put(companyId, textOf(transfer, "id"), transfer);
        accounting_postings::postTransfer(call.store, companyId, transfer);
    });
    return transfer;
}

Json updateTransfer(const ApiCall &call)
{
    const QString companyId = managedCompanyOfBody(call);
    const QString id = requiredText(call.body, "transfer_id");
    const Json stored = storedOrNotFound(transfers(call.store), companyId, id, "Transfer");
    // The payment ids and creation time survive the update; everything else comes from the client,
    // and the merged record is then checked like a new one.
    Json transfer = replaced(stored, bodyObject(call.body, "transfer"), kTransferKept);
    checkTransfer(call.store, companyId, transfer);
    call.store.db().transaction([&] {
        transfers(call.store).put(companyId, id, transfer);
        // Booked from the new record under the same transfer id, since accounts, amount or date
        // may all have changed.
        accounting_postings::postTransfer(call.store, companyId, transfer);
    });
    return transfer;
}

Json deleteTransfer(const ApiCall &call)
{
    const QString companyId = managedCompanyOfQuery(call);
    const QString id = call.requiredQuery("transfer_id");
    // The posting is removed only after the transfer was found and deleted; for an unknown id the
    // throw leaves the transaction before the postings are touched.
    call.store.db().transaction([&] {
        if (!transfers(call.store).remove(companyId, id))
            throw ApiFailure(404, "Transfer not found");
        accounting_postings::removePosting(call.store, companyId, QString::fromLatin1(accounting_postings::kTransferSource), id);
    });
    return {{"ok", true}};
}

void createSchema(Database &db)
{
    DocumentStore::createSchema(db);
}

// ---- demo data (after the invoices' seed, which brings a first bank account and a till)

Json account(const QString &companyId, const char *method, const char *name, bool isDefault_, bool active)
{
    // Builds only the fields that all demo accounts share; the seed adds IBAN, holder or provider
    // afterwards. The parameter's underscore keeps it apart from the function isDefault.
    return {{"id", str(newId())}, {"company_id", str(companyId)}, {"method", method}, {"name", name},
            {"currency", "EUR"},  {"is_default", isDefault_},      {"active", active}, {"created_at", utcNowText()}};
}

// Discount fields are not part of this, so terms without a discount simply lack them.
Json term(const QString &companyId, const char *name, int daysNet, bool isDefault_, bool active)
{
    return {{"id", str(newId())}, {"company_id", str(companyId)}, {"name", name}, {"days_net", daysNet},
            {"is_default", isDefault_}, {"active", active}, {"created_at", utcNowText()}};
}

// Takes the two account documents themselves, which must already have their ids. The date is
// written as midnight of the day, a form that transferDate can read back.
Json transfer(const QString &companyId, const Json &from, const Json &to, double amount, int daysAgo,
              const char *reference)
{
    const QDate day = QDate::currentDate().addDays(-daysAgo);
    return {{"id", str(newId())},
            {"company_id", str(companyId)},
            {"from_payment_account_id", from["id"]},
            {"to_payment_account_id", to["id"]},
            {"currency", "EUR"},
            {"amount", amount},
            {"value_date", str(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"))},
            {"reference", reference},
            {"created_at", utcNowText()}};
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    DocumentStore accountStore = accounts(store);
    // payment_flow_routes.cpp looks up this account and the till by their names to hang its demo
    // statement lines on them, so both names have to match there.
    Json house = account(workshop, "bank_transfer", "Geschäftskonto Hausbank", true, true);
    house["account_holder"] = "Hoffmann Werkstatt GmbH";
    house["bank_name"] = "Volksbank Musterstadt";
    house["iban"] = "DE89 3704 0044 0532 0130 00";
    house["bic"] = "COBADEFFXXX";
    Json debit = account(workshop, "sepa_dd", "Lastschriftkonto", false, true);
    debit["account_holder"] = "Hoffmann Werkstatt GmbH";
    debit["iban"] = "DE12 5001 0517 0648 4898 90";
    debit["reference_template"] = "Rechnung {number}";
    Json till = account(workshop, "cash", "Barkasse Werkstatt", false, true);
    till["ledger_account_no"] = "1000";
    Json online = account(workshop, "paypal", "Online-Zahlungen", false, true);
    online["provider_name"] = "PayPal";
    online["provider_ref"] = "zahlungen@hoffmann-werkstatt.example";
    // The one inactive account, so that the list differs with and without include_inactive.
    Json old = account(workshop, "bank_transfer", "Altes Girokonto", false, false);
    old["account_holder"] = "Hoffmann Werkstatt GmbH";
    old["iban"] = "DE44 1001 0010 0123 4567 89";
    for (const Json &entry : {house, debit, till, online, old})
        accountStore.put(workshop, textOf(entry, "id"), entry);
    // The direct puts above clear no other marks. An account the invoices' seed left as the
    // default gives way to this one here.
    keepOnlyDefault(accountStore, workshop, textOf(house, "id"));

    DocumentStore termStore = terms(store);
    // The discount fields are added by hand, and the text repeats their values: 30 days net, 2 %
    // within 10 days. All three have to be changed together.
    Json skonto = term(workshop, "2 % Skonto 10 Tage, 30 netto", 30, false, true);
    skonto["discount_percent"] = 2.0;
    skonto["discount_days"] = 10;
    skonto["text_template"] = "Zahlbar innerhalb von 30 Tagen netto, bei Zahlung innerhalb von 10 Tagen mit 2 % Skonto.";
    // Only "Net 14" is marked as default, since these puts, unlike storeTerm, would not clear a
    // second mark.
    for (const Json &entry : {term(workshop, "Net 14", 14, true, true), skonto, term(workshop, "Sofort fällig", 0, false, true),
                              term(workshop, "Net 60 (alt)", 60, false, false)})
        termStore.put(workshop, textOf(entry, "id"), entry);

    // One transfer each way between bank account and till. Both amounts are positive; the order of
    // the accounts says where the money goes.
    for (const Json &entry : {transfer(workshop, house, till, 300.0, 9, "Wechselgeld Kasse"),
                              transfer(workshop, till, house, 1250.0, 2, "Einzahlung Tageseinnahmen")})
        transfers(store).put(workshop, textOf(entry, "id"), entry);
}

// Named to seed after "accounting_invoices".
const bool registered = registerDevModule({
    "accounting_payments",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/payment-accounts/list", &listAccounts},
        {"POST", "accounting/payment-accounts/create", &createAccount},
        {"PUT", "accounting/payment-accounts/update", &updateAccount},
        {"POST", "accounting/payment-accounts/set-active", &setAccountActive},
        {"POST", "accounting/payment-accounts/set-default", &setAccountDefault},
        {"GET", "accounting/payment-terms/list", &listTerms},
        {"POST", "accounting/payment-terms/create", &createTerm},
        {"PUT", "accounting/payment-terms/update", &updateTerm},
        {"DELETE", "accounting/payment-terms/delete", &deleteTerm},
        {"POST", "accounting/payment-terms/set-active", &setTermActive},
        {"POST", "accounting/payment-terms/set-default", &setTermDefault},
        {"GET", "accounting/transfers/list", &listTransfers},
        {"POST", "accounting/transfers/create", &createTransfer},
        {"PUT", "accounting/transfers/update", &updateTransfer},
        {"DELETE", "accounting/transfers/delete", &deleteTransfer},
    },
});

} // namespace

} // namespace devserver::accounting_payments
