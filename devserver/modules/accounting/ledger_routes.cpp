// The general ledger: chart of accounts, journals, and journal entries with their lines, in typed
// tables. Amounts are kept as whole cents read from each number's shortest text, so an entry
// balances exactly when its debit and credit cents agree. An exported entry is frozen.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/json_text_writer.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/modules/accounting/ledger_postings.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace devserver::accounting_ledger {

namespace {

// Fixed-width UTC text with milliseconds, so comparing created_at as text orders rows by time. The
// entry and line lists rely on this when they sort by it.
std::string ledgerNow()
{
    return str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// The handlers below take their company id from here or from ledgerCompanyOfBody, so the
// membership check runs before any of their statements. Use this one where the parameters come in
// the query string, as for the lists and deletes.
QString ledgerCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// The counterpart for requests that carry a JSON body. The company id sits at the top level of the
// body, next to the nested object that ledgerObject fetches.
QString ledgerCompanyOfBody(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// Returns a reference into `body`, not a copy, so the result is valid only while the body lives.
// The callers pass call.body, which outlasts their use of it.
const Json &ledgerObject(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_object())
        badRequest(key, "must be an object");
    return *it;
}

/// A JSON boolean; absent or null gives `fallback`.
bool ledgerFlag(const Json &record, const char *key, bool fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return fallback;
    // Nothing is converted: 1 or the text "true" is refused rather than read as a flag.
    if (!it->is_boolean())
        badRequest(key, "must be true or false");
    return it->get<bool>();
}

// A missing field, an empty text and one of spaces only all count as not given. The trimmed text
// is what gets stored and compared, so " 1200 " and "1200" are the same account number.
QString ledgerRequiredTrimmed(const Json &record, const char *key)
{
    const QString text = optionalText(record, key).value_or(QString()).trimmed();
    if (text.isEmpty())
        badRequest(key, "is required");
    return text;
}

// Blank text becomes nullopt, so an optional column never receives an empty or space-only text
// from a request and readers need to tell apart only a value and null.
std::optional<QString> ledgerOptionalTrimmed(const Json &record, const char *key)
{
    const QString text = optionalText(record, key).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Just the exact text "true" brings inactive rows in; "1" or "TRUE" leaves them out without an
// error.
bool ledgerIncludeInactive(const ApiCall &call)
{
    return call.query("include_inactive") == QLatin1String("true");
}

/// Whole cents of a money number: 400 unless it is a finite, non-negative number with at most
/// two decimals.
qint64 ledgerCents(const Json &line, const char *key)
{
    // An absent or null side counts as zero, so a line may send its debit alone. checkedLines
    // decides afterwards whether a zero is acceptable.
    const auto it = line.find(key);
    if (it == line.end() || it->is_null())
        return 0;
    if (it->is_number_integer()) {
        // An unsigned JSON number can exceed the signed range and would turn negative in a plain
        // cast. Capping it at 10^12 first keeps it positive, and the capped value then fails the
        // size check below.
        const long long whole = it->is_number_unsigned()
                                    ? static_cast<long long>(std::min<unsigned long long>(
                                          it->get<unsigned long long>(), 1000000000000ULL))
                                    : it->get<long long>();
        if (whole < 0)
            badRequest(key, "must not be negative");
        if (whole >= 1000000000000LL)
            badRequest(key, "is too large");
        // The bound above keeps this product under 10^14, far inside 64 bits, which also leaves
        // ample room for summing the lines of an entry.
        return whole * 100;
    }
    if (!it->is_number_float())
        badRequest(key, "must be a number");
    const double value = it->get<double>();
    if (!std::isfinite(value) || std::fabs(value) >= 1e12)
        badRequest(key, "must be a finite amount");
    // Negative zero passes this test, since it is not less than zero; the fabs below drops its
    // sign, so the text never starts with a minus.
    if (value < 0)
        badRequest(key, "must not be negative");
    // The shortest fixed-point text that reads back as the number: "10.5", "0.1", "3".
    std::array<char, 64> buffer{};
    // The digits are taken from text because binary arithmetic drifts: 1.15 * 100 gives a little
    // under 115 and would truncate to 114. Fixed format rules out exponents, so 0.0000001 shows
    // its seven decimals and is refused below. A number too tiny for the 64 characters, such as
    // 1e-100, ends in the error branch instead.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                         std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        badRequest(key, "must be a finite amount");
    const std::string text(buffer.data(), end);
    // For 10.5 the whole part is "10" and the fraction "5", padded to "50", giving 10 * 100 + 50 =
    // 1050 cents. A value of 3.0 prints as "3" without a point; its empty fraction becomes "00"
    // and the result is 300.
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (fraction.size() > 2)
        badRequest(key, "must have at most two decimals");
    fraction.resize(2, '0');
    return std::stoll(whole) * 100 + std::stoll(fraction);
}

// The way back from cents to a JSON number. 300 cents answer as the integer 3 and 1050 cents as
// 10.5, so whole amounts carry no decimal part.
Json ledgerAmount(qint64 cents)
{
    if (cents % 100 == 0)
        return cents / 100;
    return static_cast<double>(cents) / 100.0;
}

// ---- schema

void createSchema(Database &db)
{
    // The unique pair backs up the check in accountNumberTaken. cash_report is outside what the
    // account routes read or write: accounts created there take the default 0, and an update
    // leaves the stored value alone.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_accounts (id TEXT PRIMARY KEY, company_id TEXT NOT "
            "NULL, "
            "account_no TEXT NOT NULL, name TEXT NOT NULL, account_type TEXT NOT NULL, active "
            "INTEGER NOT NULL, "
            "cash_report INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, UNIQUE (company_id, "
            "account_no))");
    // The table enforces unique codes per company but not the rule of one active default journal.
    // That rule lives in checkSingleDefault alone, so any new code that writes active or
    // is_default has to call it.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_journals (id TEXT PRIMARY KEY, company_id TEXT NOT "
            "NULL, "
            "code TEXT NOT NULL, name TEXT NOT NULL, description TEXT, active INTEGER NOT NULL, "
            "is_default INTEGER NOT NULL, created_at TEXT NOT NULL, UNIQUE (company_id, code))");
    // A filled exported_at is what freezes an entry. source_type and source_id tie an entry to the
    // document that posted it and may both be null for one booked by hand. No foreign key leads to
    // the lines or the journal, so the code has to keep them in step itself.
    db.exec(
        "CREATE TABLE IF NOT EXISTS ledger_entries (id TEXT PRIMARY KEY, company_id TEXT NOT NULL, "
        "entry_date TEXT NOT NULL, description TEXT, source_type TEXT, source_id TEXT, export_id "
        "TEXT, "
        "exported_at TEXT, created_at TEXT NOT NULL, journal_id TEXT)");
    db.exec("CREATE INDEX IF NOT EXISTS ledger_entries_by_company ON ledger_entries (company_id, "
            "entry_date)");
    // The journal's list in its order, answered from the index alone.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_entries_listed ON ledger_entries (company_id, entry_date, created_at, "
            "id, journal_id, description, source_type, source_id, export_id, exported_at)");
    // The entries one document posted, found without reading the company's whole journal: a
    // narrower key alone loses to the covering index above and every repost scanned it.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_entries_by_source_id ON ledger_entries (company_id, source_type, "
            "source_id, id)");
    // company_id and entry_date repeat what the entry holds, so that lines can be filtered by
    // company and day from their own indexes. The copies must follow the entry: changing an
    // entry's date without rewriting its lines would make listLines filter and sort by the old
    // day. Accounts are referred to by number, not by id.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_lines (id TEXT PRIMARY KEY, entry_id TEXT NOT NULL, "
            "company_id TEXT NOT NULL, entry_date TEXT NOT NULL, position INTEGER NOT NULL, "
            "account_no TEXT NOT NULL, "
            "contra_account_no TEXT, debit_cents INTEGER NOT NULL, credit_cents INTEGER NOT NULL, "
            "vat_rate REAL, "
            "tax_key TEXT, cost_center TEXT, cost_unit TEXT, document_id TEXT, payment_id TEXT, "
            "customer_no INTEGER, "
            "due_date TEXT, booking_text TEXT, created_at TEXT NOT NULL)");
    db.exec(
        "CREATE INDEX IF NOT EXISTS ledger_lines_by_date ON ledger_lines (company_id, entry_date)");
    db.exec("CREATE INDEX IF NOT EXISTS ledger_lines_by_account ON ledger_lines (company_id, "
            "account_no)");
    // Gives linesOf its rows already in line order and also serves the deletes by entry.
    db.exec(
        "CREATE INDEX IF NOT EXISTS ledger_lines_by_entry ON ledger_lines (entry_id, position)");
}

// ---- ledger accounts

Json accountRow(const Statement &row)
{
    // Columns are read by position, so the SELECT lists in storedAccount and listAccounts must
    // both keep exactly this order.
    return {{"id", str(row.text(0))},           {"company_id", str(row.text(1))},
            {"account_no", str(row.text(2))},   {"name", str(row.text(3))},
            {"account_type", str(row.text(4))}, {"active", row.integer(5) != 0},
            {"created_at", str(row.text(6))}};
}

// The company is part of the condition, so the id of another company's account finds nothing and
// the callers answer it like an unknown one.
std::optional<Json> storedAccount(Store &store, const QString &companyId, const QString &id)
{
    Statement row = store.db().prepare("SELECT id, company_id, account_no, name, account_type, "
                                       "active, created_at FROM ledger_accounts "
                                       "WHERE company_id = ?1 AND id = ?2");
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        return std::nullopt;
    return accountRow(row);
}

// `exceptId` leaves out the account being written, so an update that keeps its number does not
// collide with itself. For a new account the fresh id matches no row and the number is compared
// with the company's whole chart.
bool accountNumberTaken(Store &store, const QString &companyId, const QString &accountNo,
                        const QString &exceptId)
{
    Statement row = store.db().prepare(
        "SELECT 1 FROM ledger_accounts WHERE company_id = ?1 AND account_no = ?2 AND id <> ?3");
    row.bind(1, companyId).bind(2, accountNo).bind(3, exceptId);
    return row.step();
}

// A number counts as used on either side, as the posted account or as the contra account.
// updateAccount and deleteAccount both depend on this, because a line holds nothing but the number
// to find its account again.
bool accountInUse(Store &store, const QString &companyId, const QString &accountNo)
{
    Statement row = store.db().prepare("SELECT 1 FROM ledger_lines WHERE company_id = ?1 AND "
                                       "(account_no = ?2 OR contra_account_no = ?2) LIMIT 1");
    row.bind(1, companyId).bind(2, accountNo);
    return row.step();
}

Json listAccounts(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    Statement rows = call.store.db().prepare(
        "SELECT id, company_id, account_no, name, account_type, active, created_at FROM "
        "ledger_accounts "
        "WHERE company_id = ?1 AND (?2 = 1 OR active = 1) ORDER BY account_no, id");
    // Binding 1 makes the first half of the condition true for every row; binding 0 leaves only
    // `active = 1` to decide.
    rows.bind(1, companyId).bind(2, qint64(ledgerIncludeInactive(call) ? 1 : 0));
    Json list = Json::array();
    while (rows.step())
        list.push_back(accountRow(rows));
    return {{"ledger_accounts", std::move(list)}};
}

/// Writes the account under `id` (new or replacing the stored one) and answers it.
Json writeAccount(Store &store, const QString &companyId, const QString &id, const Json &sent,
                  bool fallbackActive, const QString &createdAt)
{
    const QString accountNo = ledgerRequiredTrimmed(sent, "account_no");
    const QString name = ledgerRequiredTrimmed(sent, "name");
    const QString type =
        ledgerOptionalTrimmed(sent, "account_type").value_or(QStringLiteral("asset"));
    const bool active = ledgerFlag(sent, "active", fallbackActive);
    // Asking first turns a clash into a 409 with a readable message instead of a failed statement
    // on the table's unique constraint.
    if (accountNumberTaken(store, companyId, accountNo, id))
        throw ApiFailure(409, "An account with this number already exists");
    // The conflict branch is the update path. It leaves out company_id, created_at and
    // cash_report, so an existing account keeps all three whatever is bound here.
    Statement write = store.db().prepare(
        "INSERT INTO ledger_accounts (id, company_id, account_no, name, account_type, active, "
        "created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO UPDATE SET account_no = "
        "excluded.account_no, "
        "name = excluded.name, account_type = excluded.account_type, active = excluded.active");
    write.bind(1, id)
        .bind(2, companyId)
        .bind(3, accountNo)
        .bind(4, name)
        .bind(5, type)
        .bind(6, qint64(active ? 1 : 0));
    write.bind(7, createdAt);
    write.run();
    // The dereference needs the row to belong to `companyId`. A new account is inserted under it,
    // and updateAccount has already looked up the id within the company before calling.
    return *storedAccount(store, companyId, id);
}

Json createAccount(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    // The id is fresh, so the insert branch of writeAccount applies, and the account starts active
    // unless the request says otherwise.
    const Json account =
        writeAccount(call.store, companyId, newId(), ledgerObject(call.body, "ledger_account"),
                     true, QString::fromStdString(ledgerNow()));
    return {{"ledger_account", account}};
}

Json storedAccountOr404(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> stored = storedAccount(store, companyId, id);
    if (!stored)
        throw ApiFailure(404, "Ledger account not found");
    return std::move(*stored);
}

Json updateAccount(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    const QString id = requiredText(call.body, "ledger_account_id");
    const Json stored = storedAccountOr404(call.store, companyId, id);
    const Json &sent = ledgerObject(call.body, "ledger_account");
    // The number of an account that lines already post to stays as it is.
    const QString newNo = optionalText(sent, "account_no").value_or(QString()).trimmed();
    const QString oldNo = QString::fromStdString(stored["account_no"].get<std::string>());
    // Lines keep the account number as text, so renumbering a used account would leave them
    // pointing at a number that is not in the chart. Changing the name, type or active flag stays
    // possible. A request without a number compares as empty and therefore counts as a change here
    // too.
    if (newNo != oldNo && accountInUse(call.store, companyId, oldNo))
        throw ApiFailure(409, "The account number is used by postings");
    const Json account =
        writeAccount(call.store, companyId, id, sent, stored["active"].get<bool>(),
                     QString::fromStdString(stored["created_at"].get<std::string>()));
    return {{"ledger_account", account}};
}

Json setAccountActive(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    const QString id = requiredText(call.body, "ledger_account_id");
    storedAccountOr404(call.store, companyId, id);
    // Here the flag is mandatory, unlike in writeAccount, where a missing one falls back: with
    // nothing else in the request there would be nothing to do.
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    Statement write = call.store.db().prepare(
        "UPDATE ledger_accounts SET active = ?1 WHERE company_id = ?2 AND id = ?3");
    write.bind(1, qint64(active->get<bool>() ? 1 : 0)).bind(2, companyId).bind(3, id);
    write.run();
    // Read again after the write, so the answer shows the row as it is now stored.
    return {{"ledger_account", storedAccountOr404(call.store, companyId, id)}};
}

Json deleteAccount(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    const QString id = call.requiredQuery("ledger_account_id");
    // Besides the 404, this lookup supplies the account number, which the usage check needs
    // because lines do not know the account's id.
    const Json stored = storedAccountOr404(call.store, companyId, id);
    if (accountInUse(call.store, companyId,
                     QString::fromStdString(stored["account_no"].get<std::string>())))
        throw ApiFailure(409, "The account is used by postings");
    Statement remove =
        call.store.db().prepare("DELETE FROM ledger_accounts WHERE company_id = ?1 AND id = ?2");
    remove.bind(1, companyId).bind(2, id);
    remove.run();
    return Json::object();
}

// ---- journals

Json journalRow(const Statement &row)
{
    // The column order here is shared by the SELECTs of storedJournal and listJournals; a column
    // added to one must be added to all three places.
    const std::optional<QString> description = row.optionalText(4);
    return {{"id", str(row.text(0))},
            {"company_id", str(row.text(1))},
            {"code", str(row.text(2))},
            {"name", str(row.text(3))},
            {"description", textOrNull(description)},
            {"active", row.integer(5) != 0},
            {"is_default", row.integer(6) != 0},
            {"created_at", str(row.text(7))}};
}

std::optional<Json> storedJournal(Store &store, const QString &companyId, const QString &id)
{
    Statement row = store.db().prepare("SELECT id, company_id, code, name, description, active, "
                                       "is_default, created_at FROM ledger_journals "
                                       "WHERE company_id = ?1 AND id = ?2");
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        return std::nullopt;
    return journalRow(row);
}

Json storedJournalOr404(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> stored = storedJournal(store, companyId, id);
    if (!stored)
        throw ApiFailure(404, "Journal not found");
    return std::move(*stored);
}

/// 409 when the journal would be a second active default of the company.
void checkSingleDefault(Store &store, const QString &companyId, const QString &id, bool active,
                        bool isDefault)
{
    // Only a journal that is both active and default can clash. Several inactive journals may
    // therefore carry the default flag at once, which is why switching one on has to come through
    // this check as well.
    if (!active || !isDefault)
        return;
    Statement row = store.db().prepare("SELECT 1 FROM ledger_journals WHERE company_id = ?1 AND id "
                                       "<> ?2 AND active = 1 AND is_default = 1");
    row.bind(1, companyId).bind(2, id);
    if (row.step())
        throw ApiFailure(409, "Another active journal is already the default");
}

Json listJournals(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    Statement rows = call.store.db().prepare(
        "SELECT id, company_id, code, name, description, active, is_default, created_at FROM "
        "ledger_journals "
        "WHERE company_id = ?1 AND (?2 = 1 OR active = 1) ORDER BY code, id");
    rows.bind(1, companyId).bind(2, qint64(ledgerIncludeInactive(call) ? 1 : 0));
    Json list = Json::array();
    while (rows.step())
        list.push_back(journalRow(rows));
    return {{"journals", std::move(list)}};
}

// Serves both create and update; the fallbacks carry the difference. A new journal defaults to
// active and not default, while an existing one keeps its stored flags. Code and name must be sent
// each time, and a description left out is written as none.
Json writeJournal(Store &store, const QString &companyId, const QString &id, const Json &sent,
                  bool fallbackActive, bool fallbackDefault, const QString &createdAt)
{
    const QString code = ledgerRequiredTrimmed(sent, "code");
    const QString name = ledgerRequiredTrimmed(sent, "name");
    const std::optional<QString> description = ledgerOptionalTrimmed(sent, "description");
    const bool active = ledgerFlag(sent, "active", fallbackActive);
    const bool isDefault = ledgerFlag(sent, "is_default", fallbackDefault);
    // Compares the trimmed code within the company and skips the journal's own row, so saving a
    // journal under its present code passes.
    Statement taken = store.db().prepare(
        "SELECT 1 FROM ledger_journals WHERE company_id = ?1 AND code = ?2 AND id <> ?3");
    taken.bind(1, companyId).bind(2, code).bind(3, id);
    if (taken.step())
        throw ApiFailure(409, "A journal with this code already exists");
    // The default is never moved over automatically. To make another journal the default, the
    // present one must first lose its flag or be deactivated, otherwise the request ends in a 409
    // before anything is written.
    checkSingleDefault(store, companyId, id, active, isDefault);
    // As with accounts, company_id and created_at are missing from the update part and keep their
    // first values.
    Statement write = store.db().prepare(
        "INSERT INTO ledger_journals (id, company_id, code, name, description, active, is_default, "
        "created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (id) DO UPDATE SET code = "
        "excluded.code, "
        "name = excluded.name, description = excluded.description, active = excluded.active, "
        "is_default = excluded.is_default");
    write.bind(1, id).bind(2, companyId).bind(3, code).bind(4, name).bind(5, description);
    write.bind(6, qint64(active ? 1 : 0)).bind(7, qint64(isDefault ? 1 : 0)).bind(8, createdAt);
    write.run();
    return *storedJournal(store, companyId, id);
}

Json createJournal(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    return {
        {"journal", writeJournal(call.store, companyId, newId(), ledgerObject(call.body, "journal"),
                                 true, false, QString::fromStdString(ledgerNow()))}};
}

// Unlike an account's number, a journal's code may change while entries use it, because entries
// hold the journal's id.
Json updateJournal(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    const QString id = requiredText(call.body, "journal_id");
    const Json stored = storedJournalOr404(call.store, companyId, id);
    return {
        {"journal", writeJournal(call.store, companyId, id, ledgerObject(call.body, "journal"),
                                 stored["active"].get<bool>(), stored["is_default"].get<bool>(),
                                 QString::fromStdString(stored["created_at"].get<std::string>()))}};
}

Json setJournalActive(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    const QString id = requiredText(call.body, "journal_id");
    const Json stored = storedJournalOr404(call.store, companyId, id);
    const auto active = call.body.find("active");
    if (active == call.body.end() || !active->is_boolean())
        badRequest("active", "must be true or false");
    // Deactivating passes at once. Activating matters when the stored journal still carries the
    // default flag: with journal A active as the default, an inactive B that is also flagged
    // cannot be switched on until A gives way.
    checkSingleDefault(call.store, companyId, id, active->get<bool>(),
                       stored["is_default"].get<bool>());
    Statement write = call.store.db().prepare(
        "UPDATE ledger_journals SET active = ?1 WHERE company_id = ?2 AND id = ?3");
    write.bind(1, qint64(active->get<bool>() ? 1 : 0)).bind(2, companyId).bind(3, id);
    write.run();
    return {{"journal", storedJournalOr404(call.store, companyId, id)}};
}

Json deleteJournal(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    const QString id = call.requiredQuery("journal_id");
    storedJournalOr404(call.store, companyId, id);
    // Entries name their journal by id and no foreign key guards it, so this query is what keeps a
    // delete from leaving entries with a journal that no longer exists.
    Statement used = call.store.db().prepare(
        "SELECT 1 FROM ledger_entries WHERE company_id = ?1 AND journal_id = ?2");
    used.bind(1, companyId).bind(2, id);
    if (used.step())
        throw ApiFailure(409, "The journal is used by postings");
    Statement remove =
        call.store.db().prepare("DELETE FROM ledger_journals WHERE company_id = ?1 AND id = ?2");
    remove.bind(1, companyId).bind(2, id);
    remove.run();
    return Json::object();
}

// ---- journal entries

Json entryRow(const Statement &row)
{
    // Built field by field from the stored text: lists of every entry make many of these.
    const auto orNull = [&](int column) {
        // Takes the stored UTF-8 text as it is, and a null column stays in the answer as an
        // explicit null, so each entry has the same keys.
        std::optional<std::string> text = row.optionalUtf8(column);
        return text ? Json(std::move(*text)) : Json(nullptr);
    };
    Json entry = Json::object();
    entry["id"] = row.utf8(0);
    entry["company_id"] = row.utf8(1);
    entry["entry_date"] = row.utf8(2);
    entry["description"] = orNull(3);
    entry["source_type"] = orNull(4);
    entry["source_id"] = orNull(5);
    entry["export_id"] = orNull(6);
    entry["exported_at"] = orNull(7);
    entry["created_at"] = row.utf8(8);
    entry["journal_id"] = orNull(9);
    return entry;
}

// Selects the columns in the order entryRow reads them. Upsert and delete also use this lookup to
// decide whether an entry may be changed, so exported_at and source_type have to stay in the list.
std::optional<Json> storedEntry(Store &store, const QString &companyId, const QString &id)
{
    Statement row = store.db().prepare(
        "SELECT id, company_id, entry_date, description, source_type, source_id, export_id, "
        "exported_at, "
        "created_at, journal_id FROM ledger_entries WHERE company_id = ?1 AND id = ?2");
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        return std::nullopt;
    return entryRow(row);
}

// Has no company condition of its own. The callers pass an entry id they have already found, or
// just written, under the caller's company, and a new caller has to do the same.
Json linesOf(Store &store, const QString &entryId)
{
    Statement rows = store.db().prepare("SELECT id, entry_id, account_no, contra_account_no, "
                                        "debit_cents, credit_cents, vat_rate, tax_key, "
                                        "cost_center, cost_unit, document_id, payment_id, "
                                        "customer_no, due_date, booking_text, created_at "
                                        "FROM ledger_lines WHERE entry_id = ?1 ORDER BY position");
    rows.bind(1, entryId);
    Json lines = Json::array();
    while (rows.step()) {
        // Kept optional so that a rate of 0 and no rate at all remain different in the answer.
        const std::optional<double> vat = rows.optionalReal(6);
        // Read as text only to find out whether the column is null; the number itself comes from
        // the integer read below.
        const std::optional<QString> customer = rows.optionalText(12);
        lines.push_back({{"id", str(rows.text(0))},
                         {"entry_id", str(rows.text(1))},
                         {"account_no", str(rows.text(2))},
                         {"contra_account_no", textOrNull(rows.optionalText(3))},
                         {"debit", ledgerAmount(rows.integer(4))},
                         {"credit", ledgerAmount(rows.integer(5))},
                         {"vat_rate", vat ? Json(*vat) : Json()},
                         {"tax_key", textOrNull(rows.optionalText(7))},
                         {"cost_center", textOrNull(rows.optionalText(8))},
                         {"cost_unit", textOrNull(rows.optionalText(9))},
                         {"document_id", textOrNull(rows.optionalText(10))},
                         {"payment_id", textOrNull(rows.optionalText(11))},
                         {"customer_no", customer ? Json(rows.integer(12)) : Json()},
                         {"due_date", textOrNull(rows.optionalText(13))},
                         {"booking_text", textOrNull(rows.optionalText(14))},
                         {"created_at", str(rows.text(15))}});
    }
    return lines;
}

/// A company's whole list runs to tens of thousands of entries: written straight into its JSON
/// text, with the keys of `entryRow`.
ApiAnswer listEntries(const ApiCall &call)
{
    using namespace json_text;
    const QString companyId = ledgerCompanyOfQuery(call);
    const QString journalId = call.query("journal_id");
    // An empty ?2 switches the journal filter off, which also lets entries without a journal
    // through; with an id given, a null journal_id never matches. The index ledger_entries_listed
    // holds all ten selected columns, and reading it backwards yields this order, so neither the
    // table nor a sort is needed.
    Statement rows = call.store.db().prepare("SELECT id, company_id, entry_date, description, "
                                             "source_type, source_id, export_id, exported_at, "
                                             "created_at, journal_id FROM ledger_entries WHERE "
                                             "company_id = ?1 AND (?2 = '' OR journal_id = ?2) "
                                             "ORDER BY entry_date DESC, created_at DESC, id DESC");
    rows.bind(1, companyId).bind(2, journalId);
    // The names are matched to the selected columns by position, and the inner loop runs to a
    // fixed 10. A new column must be added to the SELECT, to this array, to the loop bound and to
    // entryRow.
    static const char *const keys[] = {"id",        "company_id",  "entry_date",  "description", "source_type",
                                       "source_id", "export_id",   "exported_at", "created_at",  "journal_id"};
    QByteArray out;
    // Reserves 1 MiB up front, so a long list does not copy its text again and again while it
    // grows.
    out.reserve(1 << 20);
    out.append("{\"entries\":[");
    // Each entry after the first brings its own leading comma, so there is no trailing one to
    // remove, and a company without entries still gets a well-formed empty list.
    for (bool first = true; rows.step(); first = false) {
        out.append(first ? "{" : ",{");
        for (int column = 0; column < 10; ++column) {
            if (column > 0)
                out.append(',');
            out.append('"').append(keys[column]).append("\":");
            appendColumnText(out, rows, column);
        }
        out.append('}');
    }
    out.append("]}");
    // The Json member stays empty because the body is already finished text; the content type
    // therefore has to be named here.
    return {200, Json(), std::move(out), {{"Content-Type", "application/json"}}};
}

Json getEntry(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    const QString id = call.requiredQuery("entry_id");
    // The company is checked through the entry first; only then are the lines read, since linesOf
    // looks them up by entry id alone.
    std::optional<Json> entry = storedEntry(call.store, companyId, id);
    if (!entry)
        throw ApiFailure(404, "Journal entry not found");
    return {{"entry", std::move(*entry)}, {"lines", linesOf(call.store, id)}};
}

/// An entry already handed to the tax adviser's export.
void refuseExported(const Json &entry)
{
    if (!entry["exported_at"].is_null())
        throw ApiFailure(409, "The entry has been exported and cannot be changed");
}

/// An entry a document posted is that document's: changed by hand, the ledger would no longer
/// agree with the documents, and the document's next posting would replace it anyway.
void refusePosted(const Json &entry)
{
    // An entry with no source, or with a source type of the caller's own that no document uses,
    // passes and stays editable by hand.
    const std::optional<QString> source = optionalText(entry, "source_type");
    if (source && accounting_postings::isPostingSource(*source))
        throw ApiFailure(409, "The entry was posted by a document and cannot be changed by hand");
}

// One line after checking, with amounts in cents, on its way to writeLines. Lines from
// checkedLines have exactly one side above zero and known accounts; seedEntry fills the struct
// directly and has to supply such values itself. Unset optionals are fields the request did not
// give.
struct CheckedLine {
    QString accountNo;
    std::optional<QString> contraAccountNo;
    qint64 debit = 0;
    qint64 credit = 0;
    std::optional<double> vatRate;
    std::optional<QString> taxKey, costCenter, costUnit, documentId, paymentId;
    std::optional<qint64> customerNo;
    std::optional<QString> dueDate, bookingText;
};

// The active flag is not asked for, so an entry on an account that has since been deactivated can
// still be saved again.
bool accountKnown(Store &store, const QString &companyId, const QString &accountNo)
{
    Statement row = store.db().prepare(
        "SELECT 1 FROM ledger_accounts WHERE company_id = ?1 AND account_no = ?2");
    row.bind(1, companyId).bind(2, accountNo);
    return row.step();
}

// Checks the whole list and returns it without writing anything, so upsertEntry can refuse a bad
// request before it opens its transaction. The first fault found ends the request.
QList<CheckedLine> checkedLines(Store &store, const QString &companyId, const Json &body)
{
    const auto sent = body.find("lines");
    if (sent == body.end() || !sent->is_array())
        badRequest("lines", "must be a list");
    QList<CheckedLine> lines;
    qint64 debit = 0;
    qint64 credit = 0;
    for (const Json &element : *sent) {
        if (!element.is_object())
            badRequest("lines", "must hold objects");
        CheckedLine line;
        line.accountNo = ledgerRequiredTrimmed(element, "account_no");
        if (!accountKnown(store, companyId, line.accountNo))
            throw ApiFailure(400, "Unknown account " + str(line.accountNo));
        line.contraAccountNo = ledgerOptionalTrimmed(element, "contra_account_no");
        if (line.contraAccountNo && !accountKnown(store, companyId, *line.contraAccountNo))
            throw ApiFailure(400, "Unknown account " + str(*line.contraAccountNo));
        line.debit = ledgerCents(element, "debit");
        line.credit = ledgerCents(element, "credit");
        // The two comparisons are equal when both sides are filled or both are zero, and either
        // case is refused. A debit of 1050 with a credit of 0 gives true against false and passes.
        // Negative amounts cannot reach this point, as ledgerCents refuses them.
        if ((line.debit > 0) == (line.credit > 0))
            throw ApiFailure(400, "Each line must have either debit or credit");
        const auto vat = element.find("vat_rate");
        if (vat != element.end() && !vat->is_null()) {
            if (!vat->is_number())
                badRequest("vat_rate", "must be a number");
            line.vatRate = vat->get<double>();
        }
        const auto customer = element.find("customer_no");
        if (customer != element.end() && !customer->is_null()) {
            // A number written with a decimal point, such as 12.0, is refused too, since it is
            // parsed as a floating-point value.
            if (!customer->is_number_integer())
                badRequest("customer_no", "must be a whole number");
            line.customerNo = customer->get<qint64>();
        }
        line.taxKey = ledgerOptionalTrimmed(element, "tax_key");
        line.costCenter = ledgerOptionalTrimmed(element, "cost_center");
        line.costUnit = ledgerOptionalTrimmed(element, "cost_unit");
        line.documentId = ledgerOptionalTrimmed(element, "document_id");
        line.paymentId = ledgerOptionalTrimmed(element, "payment_id");
        line.dueDate = ledgerOptionalTrimmed(element, "due_date");
        line.bookingText = ledgerOptionalTrimmed(element, "booking_text");
        debit += line.debit;
        credit += line.credit;
        lines.append(line);
    }
    // The totals are whole cents, so equality is exact and needs no tolerance. An empty list would
    // balance at 0 = 0; the line count is what refuses it.
    if (lines.size() < 2 || debit != credit)
        throw ApiFailure(400, "Entry must be balanced");
    return lines;
}

QString checkedEntryDate(const Json &entry)
{
    const QString text = optionalText(entry, "entry_date").value_or(QString());
    // Only the first ten characters are read, so a full timestamp is accepted and its time and
    // zone are ignored. The day is taken as written, with no shift to another time zone.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        badRequest("entry_date", "must be a date");
    // Stored in the yyyy-MM-dd form, whose text order is also date order; the range filters and
    // the sorting of the lists compare it as text.
    return date.toString(Qt::ISODate);
}

// Replaces the entry's lines as a whole instead of matching old with new, so the line ids and
// their created_at change with every save and are no lasting reference. Run it inside the
// transaction that writes the entry, as upsertEntry does, because between the delete and the last
// insert the entry is incomplete.
void writeLines(Store &store, const QString &companyId, const QString &entryId,
                const QString &entryDate, const QList<CheckedLine> &lines)
{
    Statement clear = store.db().prepare("DELETE FROM ledger_lines WHERE entry_id = ?1");
    clear.bind(1, entryId);
    clear.run();
    // Taken once before the loop, so all lines of one save share the same time.
    const QString now = QString::fromStdString(ledgerNow());
    // Numbers the lines from 0 in the order they were sent. linesOf and listLines sort by this, as
    // the random order of ids or equal timestamps could not restore it.
    qint64 position = 0;
    for (const CheckedLine &line : lines) {
        Statement insert =
            store.db().prepare("INSERT INTO ledger_lines (id, entry_id, company_id, entry_date, "
                               "position, account_no, contra_account_no, "
                               "debit_cents, credit_cents, vat_rate, tax_key, cost_center, "
                               "cost_unit, document_id, payment_id, "
                               "customer_no, due_date, booking_text, created_at) VALUES (?1, ?2, "
                               "?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                               "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
        insert.bind(1, newId())
            .bind(2, entryId)
            .bind(3, companyId)
            .bind(4, entryDate)
            .bind(5, position++);
        insert.bind(6, line.accountNo)
            .bind(7, line.contraAccountNo)
            .bind(8, line.debit)
            .bind(9, line.credit);
        insert.bindReal(10, line.vatRate)
            .bind(11, line.taxKey)
            .bind(12, line.costCenter)
            .bind(13, line.costUnit);
        insert.bind(14, line.documentId).bind(15, line.paymentId);
        if (line.customerNo)
            insert.bind(16, *line.customerNo);
        else
            insert.bindNull(16);
        insert.bind(17, line.dueDate).bind(18, line.bookingText).bind(19, now);
        insert.run();
    }
}

Json upsertEntry(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfBody(call);
    const Json &sent = ledgerObject(call.body, "entry");
    // The lines sit next to the entry in the body, not inside it, so the whole body is passed on.
    const QList<CheckedLine> lines = checkedLines(call.store, companyId, call.body);
    const QString entryDate = checkedEntryDate(sent);
    std::optional<QString> id = optionalText(sent, "id");
    // A form that sends an empty id for a new entry is treated as sending none, and a new id is
    // drawn below.
    if (id && id->isEmpty())
        id.reset();
    // A sent id has to exist in this company already, so callers cannot choose ids for new
    // entries. The lookup is also needed because the upsert below matches on the id alone and
    // would otherwise update an entry of another company.
    if (id) {
        const std::optional<Json> stored = storedEntry(call.store, companyId, *id);
        if (!stored)
            throw ApiFailure(404, "Journal entry not found");
        refuseExported(*stored);
        refusePosted(*stored);
    }
    const std::optional<QString> sourceType = ledgerOptionalTrimmed(sent, "source_type");
    // A hand-booked entry under a posting's source would be taken for, and replaced by, it.
    if (sourceType && accounting_postings::isPostingSource(*sourceType))
        badRequest("source_type", "is kept for the documents' postings");
    const QString entryId = id.value_or(newId());
    const std::optional<QString> journalId = ledgerOptionalTrimmed(sent, "journal_id");
    // The entry and its lines are written as one unit: saved separately, a failure in between
    // could leave a new date or source on the entry over its former lines.
    call.store.db().transaction([&] {
        // On an update created_at is not touched, so an edited entry keeps its place among the
        // entries of the same day. company_id and the export columns are left out as well.
        Statement write = call.store.db().prepare(
            "INSERT INTO ledger_entries (id, company_id, entry_date, description, source_type, "
            "source_id, created_at, "
            "journal_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (id) DO UPDATE SET "
            "entry_date = excluded.entry_date, description = excluded.description, "
            "source_type = excluded.source_type, source_id = excluded.source_id, journal_id = "
            "excluded.journal_id");
        write.bind(1, entryId)
            .bind(2, companyId)
            .bind(3, entryDate)
            .bind(4, ledgerOptionalTrimmed(sent, "description"));
        write.bind(5, sourceType)
            .bind(6, ledgerOptionalTrimmed(sent, "source_id"));
        write.bind(7, QString::fromStdString(ledgerNow())).bind(8, journalId);
        write.run();
        writeLines(call.store, companyId, entryId, entryDate, lines);
    });
    // The answer is read back from the tables, so it carries the new line ids and the amounts as
    // they were stored.
    return {{"entry", *storedEntry(call.store, companyId, entryId)},
            {"lines", linesOf(call.store, entryId)}};
}

Json deleteEntry(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    const QString id = call.requiredQuery("entry_id");
    const std::optional<Json> stored = storedEntry(call.store, companyId, id);
    if (!stored)
        throw ApiFailure(404, "Journal entry not found");
    // Both refusals come before the first delete: an exported entry must stay as it was handed
    // over, and a document's posting goes away only through its document.
    refuseExported(*stored);
    refusePosted(*stored);
    call.store.db().transaction([&] {
        // The schema has no cascade, so the lines are deleted explicitly. The statement names no
        // company, which is sound only because the entry was found under the caller's company
        // above.
        Statement lines = call.store.db().prepare("DELETE FROM ledger_lines WHERE entry_id = ?1");
        lines.bind(1, id);
        lines.run();
        Statement entry =
            call.store.db().prepare("DELETE FROM ledger_entries WHERE company_id = ?1 AND id = ?2");
        entry.bind(1, companyId).bind(2, id);
        entry.run();
    });
    return Json::object();
}

// ---- journal lines

constexpr qint64 kLedgerLinesLimit = 500;

/// A "yyyy-MM-dd" filter of the lines list; empty when not given.
QString ledgerDayFilter(const ApiCall &call, const char *key)
{
    const QString text = call.query(key).trimmed();
    if (text.isEmpty())
        return {};
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        badRequest(key, "must be a date");
    // Written out again in the stored form, because the filter compares it with entry_date as
    // text.
    return day.toString(Qt::ISODate);
}

/// The booked lines of a company, newest entry first and in line order within an entry. Only
/// the fixed clauses of the filters that are given enter the statement, so the account and
/// date indexes of the lines table serve them; every value is bound.
Json listLines(const ApiCall &call)
{
    const QString companyId = ledgerCompanyOfQuery(call);
    // Without a limit the maximum applies. A larger wish is cut down quietly, so 1000 gives 500
    // lines, while 0, a negative number or text is a 400.
    qint64 limit = kLedgerLinesLimit;
    if (const QString sent = call.query("limit"); !sent.isEmpty()) {
        bool ok = false;
        limit = sent.toLongLong(&ok);
        if (!ok || limit < 1)
            badRequest("limit", "must be a positive whole number");
        limit = std::min(limit, kLedgerLinesLimit);
    }
    // Pairs a fixed piece of SQL with the value sent for its one placeholder. Text from the
    // request belongs in `value` only and never in `clause`.
    struct Filter {
        const char *clause;
        QString value;
    };
    // The order of this array fixes the order of the placeholders. All values are read here, so a
    // malformed date is refused before a statement is built. Both day bounds are inclusive.
    const std::array<Filter, 6> filters{{
        {" AND e.journal_id = ?", call.query("journal_id").trimmed()},
        {" AND l.account_no = ?", call.query("account_no").trimmed()},
        {" AND l.cost_center = ?", call.query("cost_center").trimmed()},
        {" AND l.cost_unit = ?", call.query("cost_unit").trimmed()},
        {" AND l.entry_date >= ?", ledgerDayFilter(call, "from_date")},
        {" AND l.entry_date <= ?", ledgerDayFilter(call, "to_date")},
    }};
    std::string sql = "SELECT l.id, l.entry_id, l.entry_date, e.journal_id, l.account_no, l.debit_cents, "
                      "l.credit_cents, l.cost_center, l.cost_unit, l.booking_text FROM ledger_lines l "
                      "JOIN ledger_entries e ON e.id = l.entry_id WHERE l.company_id = ?";
    // Exported lines are listed by default; only the exact text "false" hides them.
    if (call.query("include_exported") == QLatin1String("false"))
        sql += " AND e.exported_at IS NULL";
    for (const Filter &filter : filters) {
        if (!filter.value.isEmpty())
            sql += filter.clause;
    }
    // The entry id comes before the position so that two entries with the same day and creation
    // time do not have their lines mixed. The limit counts lines, not entries, so the last entry
    // listed may be cut off in the middle.
    sql += " ORDER BY l.entry_date DESC, e.created_at DESC, e.id DESC, l.position LIMIT ?";
    Statement rows = call.store.db().prepare(sql.c_str());
    // The placeholders are unnumbered, so the binds must follow the text: company, then the
    // filters in use, then the limit. Given just account_no and from_date, they get 2 and 3 and
    // the limit gets 4. This loop must skip exactly the filters that the loop above skipped.
    int index = 1;
    rows.bind(index++, companyId);
    for (const Filter &filter : filters) {
        if (!filter.value.isEmpty())
            rows.bind(index++, filter.value);
    }
    rows.bind(index, limit);
    Json list = Json::array();
    while (rows.step()) {
        list.push_back({{"id", str(rows.text(0))},
                        {"entry_id", str(rows.text(1))},
                        {"entry_date", str(rows.text(2))},
                        {"journal_id", textOrNull(rows.optionalText(3))},
                        {"account_no", str(rows.text(4))},
                        {"debit", ledgerAmount(rows.integer(5))},
                        {"credit", ledgerAmount(rows.integer(6))},
                        {"cost_center", textOrNull(rows.optionalText(7))},
                        {"cost_unit", textOrNull(rows.optionalText(8))},
                        {"booking_text", textOrNull(rows.optionalText(9))}});
    }
    return {{"lines", std::move(list)}};
}

// ---- demo data

struct SeedAccount {
    const char *no;
    const char *name;
    const char *type;
    bool active;
    // Goes into cash_report, the column the account routes do not set.
    bool cashReport;
};

// Plain inserts without a conflict clause: seeding a company that already has one of these numbers
// fails on the unique constraint, so the chart has to be free of them beforehand.
void seedAccounts(Store &store, const QString &companyId,
                  std::initializer_list<SeedAccount> accounts)
{
    for (const SeedAccount &account : accounts) {
        Statement insert =
            store.db().prepare("INSERT INTO ledger_accounts (id, company_id, account_no, name, "
                               "account_type, active, cash_report, "
                               "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.bind(1, newId()).bind(2, companyId).bind(3, QString::fromUtf8(account.no));
        insert.bind(4, QString::fromUtf8(account.name)).bind(5, QString::fromUtf8(account.type));
        insert.bind(6, qint64(account.active ? 1 : 0)).bind(7, qint64(account.cashReport ? 1 : 0));
        insert.bind(8, QString::fromStdString(ledgerNow()));
        insert.run();
    }
}

// Writes the row directly and skips checkSingleDefault, so the seed itself must name no more than
// one active default per company. The returned id is what seedEntry needs to file its entries.
QString seedJournal(Store &store, const QString &companyId, const char *code, const char *name,
                    bool active, bool isDefault)
{
    const QString id = newId();
    Statement insert = store.db().prepare("INSERT INTO ledger_journals (id, company_id, code, "
                                          "name, description, active, is_default, created_at) "
                                          "VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?7)");
    insert.bind(1, id)
        .bind(2, companyId)
        .bind(3, QString::fromUtf8(code))
        .bind(4, QString::fromUtf8(name));
    insert.bind(5, qint64(active ? 1 : 0))
        .bind(6, qint64(isDefault ? 1 : 0))
        .bind(7, QString::fromStdString(ledgerNow()));
    insert.run();
    return id;
}

struct SeedLine {
    const char *account;
    // Whole cents, so 180000 stands for 1800.00; exactly one of the two sides is filled in each
    // line below.
    qint64 debit;
    qint64 credit;
    const char *text;
};

// Goes past checkedLines: neither the balance nor the accounts are verified, so the figures in
// seed have to add up and use numbers seeded for that company. The source columns stay null, which
// makes these entries count as booked by hand, not posted by a document.
void seedEntry(Store &store, const QString &companyId, const QString &journalId, const QDate &date,
               const char *description, bool exported, std::initializer_list<SeedLine> seedLines)
{
    const QString id = newId();
    const QDate booked = std::min(date, QDate::currentDate()); // no demo booking lies ahead
    const QString day = booked.toString(Qt::ISODate);
    // Built from the year and month only, so all exported demo entries of one month share a single
    // export id, as if handed over together.
    const std::optional<QString> exportId =
        exported ? std::optional<QString>(QStringLiteral("EXTF-") +
                                          date.toString(QStringLiteral("yyyyMM")))
                 : std::nullopt;
    // Lands on the 5th of the following month at 09:00 UTC: the 7th plus a month is the 7th again,
    // and -7 + 5 takes two days off. The seeded days go no further than the 27th, so adding the
    // month never has to shorten the day.
    const std::optional<QString> exportedAt =
        exported ? std::optional<QString>(
                       QDateTime(date.addMonths(1).addDays(-date.day() + 5), QTime(9, 0), Qt::UTC)
                           .toString(Qt::ISODateWithMs))
                 : std::nullopt;
    Statement insert = store.db().prepare("INSERT INTO ledger_entries (id, company_id, entry_date, "
                                          "description, export_id, exported_at, created_at, "
                                          "journal_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, id).bind(2, companyId).bind(3, day).bind(4, QString::fromUtf8(description));
    insert.bind(5, exportId)
        .bind(6, exportedAt)
        .bind(7, QString::fromStdString(ledgerNow()))
        .bind(8, journalId);
    insert.run();
    QList<CheckedLine> lines;
    for (const SeedLine &seedLine : seedLines) {
        CheckedLine line;
        line.accountNo = QString::fromUtf8(seedLine.account);
        line.debit = seedLine.debit;
        line.credit = seedLine.credit;
        line.bookingText = QString::fromUtf8(seedLine.text);
        lines.append(line);
    }
    // Passes the capped day, not `date`, so the lines carry the same day as their entry.
    writeLines(store, companyId, id, day, lines);
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    // The accounts come first because the entries refer to them by number. One of them is
    // inactive, so the lists differ visibly with and without include_inactive.
    seedAccounts(
        store, workshop,
        {{"0420", "Technische Anlagen und Maschinen", "asset", true, false},
         {"0800", "Gezeichnetes Kapital", "equity", true, false},
         {"1000", "Kasse", "asset", true, true},
         {"1200", "Bank", "asset", true, true},
         {"1400", "Forderungen aus Lieferungen und Leistungen", "asset", true, false},
         {"1571", "Abziehbare Vorsteuer 7 %", "asset", true, false},
         {"1576", "Abziehbare Vorsteuer 19 %", "asset", true, false},
         {"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "liability", true, false},
         {"1771", "Umsatzsteuer 7 %", "liability", true, false},
         {"1776", "Umsatzsteuer 19 %", "liability", true, false},
         {"1800", "Privatentnahmen", "equity", true, false},
         {"3400", "Wareneingang 19 % Vorsteuer", "expense", true, false},
         {"4120", "Gehälter", "expense", true, false},
         {"4210", "Miete", "expense", true, false},
         {"4360", "Versicherungen", "expense", true, false},
         {"4520", "Kfz-Versicherungen", "expense", false, false},
         {"4530", "Laufende Kfz-Betriebskosten", "expense", true, false},
         {"4930", "Bürobedarf", "expense", true, false},
         {"8300", "Erlöse 7 % USt", "revenue", true, false},
         {"8400", "Erlöse 19 % USt", "revenue", true, false}});
    const QString general = seedJournal(store, workshop, "ALLG", "Allgemein", true, true);
    const QString bank = seedJournal(store, workshop, "BANK", "Bank", true, false);
    const QString cash = seedJournal(store, workshop, "KASSE", "Kasse", true, false);
    // The id is dropped because no entry uses this journal. Being unused and inactive, it can be
    // deleted and shows up only when inactive journals are asked for.
    seedJournal(store, workshop, "ALT", "Altbestand 2024", false, false);

    // Steps back to the first of the month: on the 17th this adds 1 - 17 = -16 days.
    const QDate thisMonth = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    // Books the same set for last month and this one. Last month's entries are marked exported and
    // refuse changes, while this month's stay editable. Days of this month that are still ahead
    // are pulled back to today by seedEntry.
    for (const QDate &month : {thisMonth.addMonths(-1), thisMonth}) {
        const bool exported = month < thisMonth;
        seedEntry(store, workshop, bank, month.addDays(2), "Miete Werkstatt", exported,
                  {{"4210", 180000, 0, "Miete"}, {"1200", 0, 180000, "Miete"}});
        // 5000.00 net plus 19 % VAT of 950.00 makes the receivable of 5950.00, or 500000 + 95000 =
        // 595000 cents.
        seedEntry(store, workshop, general, month.addDays(6), "Ausgangsrechnung Reparatur",
                  exported,
                  {{"1400", 595000, 0, "Rechnung"},
                   {"8400", 0, 500000, "Reparatur"},
                   {"1776", 0, 95000, "USt 19 %"}});
        seedEntry(store, workshop, general, month.addDays(9), "Materialeinkauf", exported,
                  {{"3400", 100000, 0, "Material"},
                   {"1576", 19000, 0, "VSt 19 %"},
                   {"1600", 0, 119000, "Lieferant"}});
        // Worked back from 100.00 paid in cash: 84.03 net and 15.97 VAT at 19 %, where the exact
        // tax of 15.9657 is rounded to the cent so that 8403 + 1597 = 10000.
        seedEntry(store, workshop, cash, month.addDays(12), "Büromaterial bar", exported,
                  {{"4930", 8403, 0, "Papier, Toner"},
                   {"1576", 1597, 0, "VSt 19 %"},
                   {"1000", 0, 10000, "Kasse"}});
        // Pays exactly the 595000 cents of the invoice above, so the receivables account returns
        // to zero for the month. The supplier's 119000 on 1600 has no such counterpart and stays
        // open.
        seedEntry(store, workshop, bank, month.addDays(15), "Zahlungseingang Kunde", exported,
                  {{"1200", 595000, 0, "Überweisung"}, {"1400", 0, 595000, "Ausgleich"}});
        seedEntry(store, workshop, bank, month.addDays(24), "Löhne und Gehälter", exported,
                  {{"4120", 380000, 0, "Gehälter"}, {"1200", 0, 380000, "Überweisung"}});
        // 19 % of 12000 is 2280 without a remainder, and together they give the 14280 drawn from
        // the bank.
        seedEntry(store, workshop, bank, month.addDays(26), "Tankrechnung Transporter", exported,
                  {{"4530", 12000, 0, "Diesel"},
                   {"1576", 2280, 0, "VSt 19 %"},
                   {"1200", 0, 14280, "Lastschrift"}});
    }

    const QString keller = demo.secondCompanyId;
    // A much smaller chart for the second company. Its numbers and the journal code ALLG repeat
    // those of the first, which works because both are unique per company only.
    seedAccounts(store, keller,
                 {{"1000", "Kasse", "asset", true, true},
                  {"1200", "Bank", "asset", true, true},
                  {"4210", "Miete", "expense", true, false},
                  {"8400", "Erlöse 19 % USt", "revenue", true, false}});
    const QString kellerGeneral = seedJournal(store, keller, "ALLG", "Allgemein", true, true);
    seedEntry(store, keller, kellerGeneral, thisMonth.addDays(1), "Miete Lager", false,
              {{"4210", 65000, 0, "Miete"}, {"1200", 0, 65000, "Miete"}});
}

// Initialising this constant performs the registration at program start, so no other code has to
// call it. Handlers that return Json stand in the third place of a route; listEntries returns a
// finished ApiAnswer, so its third place is null and it takes the fourth.
const bool registered = registerDevModule({
    "accounting_ledger",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/ledger-accounts/list", &listAccounts},
        {"POST", "accounting/ledger-accounts/create", &createAccount},
        {"PUT", "accounting/ledger-accounts/update", &updateAccount},
        {"POST", "accounting/ledger-accounts/set-active", &setAccountActive},
        {"DELETE", "accounting/ledger-accounts/delete", &deleteAccount},
        {"GET", "accounting/journals/list", &listJournals},
        {"POST", "accounting/journals/create", &createJournal},
        {"PUT", "accounting/journals/update", &updateJournal},
        {"POST", "accounting/journals/set-active", &setJournalActive},
        {"DELETE", "accounting/journals/delete", &deleteJournal},
        {"GET", "accounting/journal-entries/list", nullptr, &listEntries},
        {"GET", "accounting/journal-entries/get", &getEntry},
        {"POST", "accounting/journal-entries/upsert", &upsertEntry},
        {"DELETE", "accounting/journal-entries/delete", &deleteEntry},
        {"GET", "accounting/journal-lines/list", &listLines},
    },
});

} // namespace

// Opens the file-local parser to other code, so that line amounts are read there with the same
// limits, the same two-decimal rule and the same 400 answers as in upsertEntry.
qint64 ledgerLineCents(const Json &line, const char *key)
{
    return ledgerCents(line, key);
}

// Pairs with ledgerLineCents, so an amount read by one and written by the other comes back as the
// same number.
Json ledgerLineAmount(qint64 cents)
{
    return ledgerAmount(cents);
}

// Answers for one company's chart only and, like accountKnown behind it, counts inactive accounts
// as existing.
bool ledgerAccountExists(Store &store, const QString &companyId, const QString &accountNo)
{
    return accountKnown(store, companyId, accountNo);
}

} // namespace devserver::accounting_ledger
