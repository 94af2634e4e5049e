// Opening balances of the general ledger: one header per company and fiscal year with its
// balanced lines, kept as whole cents like the journal lines. The lines post on the balance's
// as-of date: the view "ledger_postings" lists them beside the journal lines, so that reports
// read both the same way.
#include "devserver/dev_module.h"
#include "devserver/modules/accounting/ledger_line_checks.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

namespace devserver::accounting_opening_balances {

namespace {

std::string openingNow()
{
    return str(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// The tables and indexes are created only where missing, so running this on an existing store
// keeps its data.
void createSchema(Database &db)
{
    // The UNIQUE pair holds a company to one balance per fiscal year. upsertBalance looks for a
    // clash beforehand to answer it with 409 instead of a database error.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_opening_balances (id TEXT PRIMARY KEY, company_id TEXT NOT NULL, "
            "fiscal_year INTEGER NOT NULL, as_of TEXT NOT NULL, note TEXT, created_at TEXT NOT NULL, "
            "created_by TEXT, UNIQUE (company_id, fiscal_year))");
    // Company and date repeat the header's values so that the view can read the lines without a
    // join. They stay in step because each save of a header rewrites its lines. No foreign key
    // ties the two tables, so deleting a header does not remove its lines by itself.
    db.exec("CREATE TABLE IF NOT EXISTS ledger_opening_balance_lines (id TEXT PRIMARY KEY, "
            "opening_balance_id TEXT NOT NULL, company_id TEXT NOT NULL, as_of TEXT NOT NULL, "
            "position INTEGER NOT NULL, account_no TEXT NOT NULL, debit_cents INTEGER NOT NULL, "
            "credit_cents INTEGER NOT NULL, cost_center TEXT, cost_unit TEXT, created_at TEXT NOT NULL)");
    // Fits linesOfBalance, which selects by balance and sorts by position.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_opening_lines_by_balance ON ledger_opening_balance_lines "
            "(opening_balance_id, position)");
    // For reading a company's lines by date, as a report over a period does.
    db.exec("CREATE INDEX IF NOT EXISTS ledger_opening_lines_by_date ON ledger_opening_balance_lines "
            "(company_id, as_of)");
    // Every posting of the ledger, journal lines and opening balance lines alike, on its date.
    // Replaced on every start, so that a store of an older server gets the current columns.
    db.exec("DROP VIEW IF EXISTS ledger_postings");
    // The second SELECT is matched to the first by position, and the names come from the first, so
    // a new column must go to the same place in both. The source column tells which table
    // source_id refers to. Opening balance lines have no booking text and give NULL.
    db.exec("CREATE VIEW ledger_postings AS "
            "SELECT company_id, entry_date AS posting_date, account_no, debit_cents, credit_cents, cost_center, "
            "cost_unit, 'journal_entry' AS source, entry_id AS source_id, position, booking_text, created_at "
            "FROM ledger_lines "
            "UNION ALL SELECT company_id, as_of, account_no, debit_cents, credit_cents, cost_center, cost_unit, "
            "'opening_balance', opening_balance_id, position, NULL, created_at FROM ledger_opening_balance_lines");
}

// Used by list, get and delete; membership is checked before the company id is used for any query.
QString openingCompanyOfQuery(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return companyId;
}

// Reads by column number in the order of kHeaderColumns; adding or moving a column there means
// renumbering here.
Json headerRow(const Statement &row)
{
    return {{"id", str(row.text(0))},
            {"company_id", str(row.text(1))},
            {"fiscal_year", row.integer(2)},
            {"as_of", str(row.text(3))},
            {"note", textOrNull(row.optionalText(4))},
            {"created_at", str(row.text(5))},
            {"created_by", textOrNull(row.optionalText(6))}};
}

// Ends in a space so that callers can append their WHERE clause directly.
constexpr const char *kHeaderColumns = "SELECT id, company_id, fiscal_year, as_of, note, created_at, created_by "
                                       "FROM ledger_opening_balances ";

// Both company and id must match, so the id of another company's balance finds nothing.
std::optional<Json> storedHeader(Store &store, const QString &companyId, const QString &id)
{
    Statement row = store.db().prepare(
        (std::string(kHeaderColumns) + "WHERE company_id = ?1 AND id = ?2").c_str());
    row.bind(1, companyId).bind(2, id);
    if (!row.step())
        return std::nullopt;
    return headerRow(row);
}

// The table's UNIQUE pair allows one row at most, so a single step is enough.
std::optional<QString> headerIdOfYear(Store &store, const QString &companyId, qint64 fiscalYear)
{
    Statement row = store.db().prepare(
        "SELECT id FROM ledger_opening_balances WHERE company_id = ?1 AND fiscal_year = ?2");
    row.bind(1, companyId).bind(2, fiscalYear);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

// Selects by balance id alone, without the company. Both callers first fetch the header through
// storedHeaderOr404, which ties the id to the company; a new caller has to do the same.
Json linesOfBalance(Store &store, const QString &balanceId)
{
    Statement rows = store.db().prepare("SELECT id, opening_balance_id, account_no, debit_cents, credit_cents, "
                                        "cost_center, cost_unit, created_at FROM ledger_opening_balance_lines "
                                        "WHERE opening_balance_id = ?1 ORDER BY position");
    rows.bind(1, balanceId);
    Json lines = Json::array();
    while (rows.step()) {
        // Amounts leave as ledgerLineAmount returns them, not as the stored cents. The position
        // only orders the list and is not part of the answer.
        lines.push_back({{"id", str(rows.text(0))},
                         {"opening_balance_id", str(rows.text(1))},
                         {"account_no", str(rows.text(2))},
                         {"debit", accounting_ledger::ledgerLineAmount(rows.integer(3))},
                         {"credit", accounting_ledger::ledgerLineAmount(rows.integer(4))},
                         {"cost_center", textOrNull(rows.optionalText(5))},
                         {"cost_unit", textOrNull(rows.optionalText(6))},
                         {"created_at", str(rows.text(7))}});
    }
    return lines;
}

// Headers alone, latest fiscal year first; the lines come with getBalance. A company without
// balances gets an empty list, not a 404.
Json listBalances(const ApiCall &call)
{
    const QString companyId = openingCompanyOfQuery(call);
    Statement rows = call.store.db().prepare(
        (std::string(kHeaderColumns) + "WHERE company_id = ?1 ORDER BY fiscal_year DESC").c_str());
    rows.bind(1, companyId);
    Json list = Json::array();
    while (rows.step())
        list.push_back(headerRow(rows));
    return {{"opening_balances", std::move(list)}};
}

// Turns a missing header into the end of the request, for reading, updating and deleting alike.
Json storedHeaderOr404(Store &store, const QString &companyId, const QString &id)
{
    std::optional<Json> header = storedHeader(store, companyId, id);
    if (!header)
        throw ApiFailure(404, "Opening balance not found");
    return std::move(*header);
}

Json getBalance(const ApiCall &call)
{
    const QString companyId = openingCompanyOfQuery(call);
    const QString id = call.requiredQuery("opening_balance_id");
    // Comes before the lines are read, so an unknown id ends in 404 instead of an answer with an
    // empty list.
    Json header = storedHeaderOr404(call.store, companyId, id);
    return {{"opening_balance", std::move(header)}, {"lines", linesOfBalance(call.store, id)}};
}

// A line after its checks. Amounts are whole cents, 125000 standing for 1250.00, and exactly one
// of the two is above zero once checkedOpeningLines has passed it.
struct OpeningLine {
    QString accountNo;
    qint64 debit = 0;
    qint64 credit = 0;
    std::optional<QString> costCenter;
    std::optional<QString> costUnit;
};

// Missing and blank text both become nullopt, so the rest of the code tells "no value" from a
// value in one way.
std::optional<QString> openingTrimmed(const Json &object, const char *key)
{
    const QString text = optionalText(object, key).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

/// The journal entries' line rules: a known account, one side above zero, no negative amount,
/// at most two decimals, and debit and credit totals that agree.
QList<OpeningLine> checkedOpeningLines(Store &store, const QString &companyId, const Json &body)
{
    // A missing list and an empty one are both refused, so an upsert cannot be used to strip a
    // balance of its lines.
    const auto sent = body.find("lines");
    if (sent == body.end() || !sent->is_array())
        badRequest("lines", "must be a list");
    if (sent->empty())
        badRequest("lines", "must not be empty");
    QList<OpeningLine> lines;
    // Totals are summed in integers, which makes the comparison at the end exact: 0.10 and 0.20
    // count as 10 + 20 and equal 30, where fractions in floating point might miss.
    qint64 debit = 0;
    qint64 credit = 0;
    for (const Json &element : *sent) {
        if (!element.is_object())
            badRequest("lines", "must hold objects");
        OpeningLine line;
        line.accountNo = openingTrimmed(element, "account_no").value_or(QString());
        if (line.accountNo.isEmpty())
            badRequest("account_no", "is required");
        // Looked up within the company, so an account number that only another company uses is
        // unknown here.
        if (!accounting_ledger::ledgerAccountExists(store, companyId, line.accountNo))
            throw ApiFailure(400, "Unknown account " + str(line.accountNo));
        line.debit = accounting_ledger::ledgerLineCents(element, "debit");
        line.credit = accounting_ledger::ledgerLineCents(element, "credit");
        // One comparison covers both mistakes: with two amounts both sides are true, with none
        // both are false. 500 in debit and 0 in credit give true and false and pass.
        if ((line.debit > 0) == (line.credit > 0))
            throw ApiFailure(400, "Each line must have either debit or credit");
        line.costCenter = openingTrimmed(element, "cost_center");
        line.costUnit = openingTrimmed(element, "cost_unit");
        debit += line.debit;
        credit += line.credit;
        lines.append(line);
    }
    // Judged over the whole list, as single lines are one-sided by rule. Nothing has been written
    // by then, so an unbalanced list leaves the stored balance as it was.
    if (debit != credit)
        throw ApiFailure(400, "Opening balance must be balanced");
    return lines;
}

// The bounds keep the year to at most four digits; a year sent as text or as a fraction answers
// 400.
qint64 checkedFiscalYear(const Json &header)
{
    const auto it = header.find("fiscal_year");
    if (it == header.end() || !it->is_number_integer())
        badRequest("fiscal_year", "must be a whole number");
    const qint64 year = it->get<qint64>();
    if (year < 1 || year > 9999)
        badRequest("fiscal_year", "must be a year");
    return year;
}

// A missing date becomes an empty text, which is no valid day and answers 400 like a malformed
// one.
QString checkedAsOf(const Json &header)
{
    const QString text = optionalText(header, "as_of").value_or(QString());
    // The first ten characters are enough, so a timestamp such as "2025-01-01T00:00:00Z" is taken
    // as 2025-01-01. Writing the day out again in ISO form gives the column one format, in which
    // text order is date order.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid())
        badRequest("as_of", "must be a date");
    return day.toString(Qt::ISODate);
}

// Replaces the lines as a whole instead of matching old ones to new. Each save therefore gives the
// lines new ids and a new created_at. A failure between the delete and the last insert would lose
// lines, hence the need for the surrounding transaction.
void writeOpeningLines(Store &store, const QString &companyId, const QString &balanceId, const QString &asOf,
                       const QList<OpeningLine> &lines)
{
    Statement clear = store.db().prepare("DELETE FROM ledger_opening_balance_lines WHERE opening_balance_id = ?1");
    clear.bind(1, balanceId);
    clear.run();
    const QString now = QString::fromStdString(openingNow());
    // Counts from 0 in the order of the list, so the lines come back as they were sent.
    qint64 position = 0;
    for (const OpeningLine &line : lines) {
        Statement insert = store.db().prepare(
            "INSERT INTO ledger_opening_balance_lines (id, opening_balance_id, company_id, as_of, position, "
            "account_no, debit_cents, credit_cents, cost_center, cost_unit, created_at) VALUES (?1, ?2, ?3, ?4, "
            "?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        insert.bind(1, newId()).bind(2, balanceId).bind(3, companyId).bind(4, asOf).bind(5, position++);
        insert.bind(6, line.accountNo).bind(7, line.debit).bind(8, line.credit);
        insert.bind(9, line.costCenter).bind(10, line.costUnit).bind(11, now);
        insert.run();
    }
}

/// Writes the header under `id` (new, or replacing the stored one's year, date and note) and
/// puts `lines` in place of its former lines. The caller holds the transaction.
void writeBalance(Store &store, const QString &companyId, const QString &id, qint64 fiscalYear, const QString &asOf,
                  const std::optional<QString> &note, const std::optional<QString> &createdBy,
                  const QList<OpeningLine> &lines)
{
    // On a known id only year, date and note change; company, created_at and created_by keep their
    // first values. The conflict clause covers the id alone: a new id for a year already taken
    // still breaks the UNIQUE pair, which is why the caller settles the id beforehand.
    Statement write = store.db().prepare(
        "INSERT INTO ledger_opening_balances (id, company_id, fiscal_year, as_of, note, created_at, created_by) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO UPDATE SET fiscal_year = excluded.fiscal_year, "
        "as_of = excluded.as_of, note = excluded.note");
    write.bind(1, id).bind(2, companyId).bind(3, fiscalYear).bind(4, asOf).bind(5, note);
    // Time and creator take effect on a first insert and are ignored when the row exists.
    write.bind(6, QString::fromStdString(openingNow())).bind(7, createdBy);
    write.run();
    writeOpeningLines(store, companyId, id, asOf, lines);
}

// Checks the whole request, decides which balance it means, then writes header and lines together.
// The checks come first so that bad input is refused before a transaction is opened.
Json upsertBalance(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    const auto headerIt = call.body.find("opening_balance");
    if (headerIt == call.body.end() || !headerIt->is_object())
        badRequest("opening_balance", "must be an object");
    const Json &header = *headerIt;
    const qint64 fiscalYear = checkedFiscalYear(header);
    const QString asOf = checkedAsOf(header);
    const QList<OpeningLine> lines = checkedOpeningLines(call.store, companyId, call.body);
    // Needed in both branches below: as a possible clash when an id was sent, as the target when
    // none was.
    const std::optional<QString> sameYear = headerIdOfYear(call.store, companyId, fiscalYear);
    std::optional<QString> id = openingTrimmed(header, "id");
    if (id) {
        // An id that is sent must already exist in this company; clients cannot choose the id of a
        // new balance.
        storedHeaderOr404(call.store, companyId, *id);
        // A balance may move to a free year. Moving the one of 2023 to 2024 answers 409 if 2024
        // has a balance of its own, and passes if it has none.
        if (sameYear && *sameYear != *id)
            throw ApiFailure(409, "Another opening balance is kept for this fiscal year");
    } else {
        // A balance sent without an id for a year that has one updates that one.
        id = sameYear;
    }
    // Still empty here means no id was sent and the year is free, so a new balance is created. The
    // id is fixed before the transaction because the answer below needs it too.
    const QString balanceId = id.value_or(newId());
    // Header and lines are written in one transaction, so that the lines' copy of the date cannot
    // differ from the header's after a failure.
    call.store.db().transaction([&] {
        writeBalance(call.store, companyId, balanceId, fiscalYear, asOf, openingTrimmed(header, "note"), call.callerId,
                     lines);
    });
    // Read back from the store, so the answer shows the kept created_at and created_by of an
    // updated balance and the new ids of its lines.
    return {{"opening_balance", storedHeaderOr404(call.store, companyId, balanceId)},
            {"lines", linesOfBalance(call.store, balanceId)}};
}

Json deleteBalance(const ApiCall &call)
{
    const QString companyId = openingCompanyOfQuery(call);
    const QString id = call.requiredQuery("opening_balance_id");
    // Deleting no rows is no error in SQL, so the 404 has to come from here. It also ties the id
    // to the company, which the delete of the lines does not check.
    storedHeaderOr404(call.store, companyId, id);
    call.store.db().transaction([&] {
        // The lines go in the same transaction as their header; left behind, they would still show
        // up in ledger_postings.
        Statement lines = call.store.db().prepare("DELETE FROM ledger_opening_balance_lines WHERE opening_balance_id = ?1");
        lines.bind(1, id);
        lines.run();
        Statement header = call.store.db().prepare("DELETE FROM ledger_opening_balances WHERE company_id = ?1 AND id = ?2");
        header.bind(1, companyId).bind(2, id);
        header.run();
    });
    return Json::object();
}

// ---- demo data

void seedCarriedForwardAccount(Store &store, const QString &companyId)
{
    // OR IGNORE leaves an existing row alone if the insert would break a unique key. The account
    // is needed for the last of the demo opening lines.
    Statement insert = store.db().prepare(
        "INSERT OR IGNORE INTO ledger_accounts (id, company_id, account_no, name, account_type, active, cash_report, "
        "created_at) VALUES (?1, ?2, '0860', 'Gewinnvortrag vor Verwendung', 'equity', 1, 0, ?3)");
    insert.bind(1, newId()).bind(2, companyId).bind(3, QString::fromStdString(openingNow()));
    insert.run();
}

/// Cost centers and cost units on some of the ledger's demo bookings.
void seedCostAssignments(Store &store, const QString &companyId)
{
    // A null costUnit stands for a booking without a cost unit. The codes match those of the
    // master data's demo records.
    struct Assignment {
        const char *account;
        const char *costCenter;
        const char *costUnit;
    };
    for (const Assignment &assignment : {Assignment{"4210", "KST-WER", nullptr},
                                         Assignment{"3400", "KST-WER", "P-2024-02"},
                                         Assignment{"4530", "KST-MON", "P-2024-01"},
                                         Assignment{"4120", "KST-VER", nullptr},
                                         Assignment{"4930", "KST-VER", nullptr}}) {
        // Applies to every journal line of the account in this company, not to a single booking.
        Statement update = store.db().prepare(
            "UPDATE ledger_lines SET cost_center = ?1, cost_unit = ?2 WHERE company_id = ?3 AND account_no = ?4");
        update.bind(1, QString::fromUtf8(assignment.costCenter));
        // A missing unit is bound as NULL so that the column reads as not assigned.
        if (assignment.costUnit)
            update.bind(2, QString::fromUtf8(assignment.costUnit));
        else
            update.bindNull(2);
        update.bind(3, companyId).bind(4, QString::fromUtf8(assignment.account));
        update.run();
    }
}

void seed(Store &store, const DemoCompany &demo)
{
    const QString workshop = demo.companyId;
    // The account and the cost assignments go in before the balance; both rely on the ledger's
    // tables being there.
    seedCarriedForwardAccount(store, workshop);
    seedCostAssignments(store, workshop);
    // The current year, so that the demo balance falls into the fiscal year in which the server is
    // started.
    const int year = QDate::currentDate().year();
    // In cents, debit before credit. These lines bypass checkedOpeningLines, so they must be
    // balanced by hand: 2485000 + 125000 + 833000 in debit and 595000 + 2500000 + 348000 in credit
    // both come to 3443000. Changing one amount means changing another.
    const QList<OpeningLine> lines{
        {QStringLiteral("1200"), 2485000, 0, std::nullopt, std::nullopt},
        {QStringLiteral("1000"), 125000, 0, std::nullopt, std::nullopt},
        {QStringLiteral("1400"), 833000, 0, std::nullopt, std::nullopt},
        {QStringLiteral("1600"), 0, 595000, std::nullopt, std::nullopt},
        {QStringLiteral("0800"), 0, 2500000, std::nullopt, std::nullopt},
        {QStringLiteral("0860"), 0, 348000, std::nullopt, std::nullopt},
    };
    // Dated the first of January, so the opening amounts come before or on the same day as any
    // booking of that year.
    writeBalance(store, workshop, newId(), year, QDate(year, 1, 1).toString(Qt::ISODate),
                 QStringLiteral("Saldenvortrag aus dem Vorjahr"), demo.ownerId, lines);
}

// Runs at program start. The handlers are plain functions here, one for each path, unlike the
// table-driven routes of the master data.
const bool registered = registerDevModule({
    // Named after the ledger so that its accounts and bookings exist when it seeds.
    "accounting_ledger_opening_balances",
    &createSchema,
    &seed,
    {
        {"GET", "accounting/opening-balances/list", &listBalances},
        {"GET", "accounting/opening-balances/get", &getBalance},
        {"POST", "accounting/opening-balances/upsert", &upsertBalance},
        {"DELETE", "accounting/opening-balances/delete", &deleteBalance},
    },
});

} // namespace

} // namespace devserver::accounting_opening_balances
