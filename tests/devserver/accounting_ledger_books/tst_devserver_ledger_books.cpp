/*
 * Runs a development server on a temporary data directory and checks its journal lines and opening
 * balances through requests. Setup logs in two users and finds two companies: the workshop, which
 * most requests name, and one the workshop's owner doesn't belong to. The tests then go through
 * get, lines and upsert, which send the owner's token unless another is given. One check also
 * reads the server's SQLite file directly, to see the postings behind the answers. The tests share
 * one server and its data, so each that stores or tries a balance uses a fiscal year of its own.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sqlite3.h>

namespace tst_devserver_ledger_books {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key, a JSON null and a value of another type all give an empty string, so callers can
// test for presence with isEmpty() but can't tell these cases apart.
QString textOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// Cents of a JSON amount as the server answers it (whole or with two decimals).
qint64 centsOf(const Json &amount)
{
    // Whole amounts are multiplied as integers, so 7 gives 700. Others are rounded after scaling,
    // so 100.5 gives 10050 and 9.99 gives 999 even if the product is off by a tiny binary
    // fraction.
    return amount.is_number_integer() ? amount.get<qint64>() * 100 : qRound64(amount.get<double>() * 100);
}

// Debit and credit come in as Json so that a row can send a whole number or a decimal unchanged.
// The ids and the creation time go out as null.
Json balanceLine(const char *account, Json debit, Json credit)
{
    return {{"id", nullptr}, {"opening_balance_id", nullptr}, {"account_no", account}, {"debit", std::move(debit)},
            {"credit", std::move(credit)}, {"cost_center", nullptr}, {"cost_unit", nullptr}, {"created_at", nullptr}};
}

// With the default null id the server has just the fiscal year to find a kept balance by. The
// blanks around the note are deliberate input: the replacing test expects it back trimmed.
Json header(int year, Json id = nullptr)
{
    return {{"id", std::move(id)}, {"company_id", nullptr}, {"fiscal_year", year},
            {"as_of", QDate(year, 1, 1).toString(Qt::ISODate).toStdString()}, {"note", " Vortrag "},
            {"created_at", nullptr}, {"created_by", nullptr}};
}

/// The postings the store's view lists for one source, as "date account debit/credit".
QStringList postingsOf(const QString &dataDir, const QString &source)
{
    // Starts as null so that the close at the end is harmless even if no handle was made;
    // sqlite3_close accepts null.
    sqlite3 *db = nullptr;
    QStringList postings;
    // The server was started on the same directory, so this is the file it is working with.
    const QByteArray file = QDir(dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    // Read-only access keeps the test from changing the server's store, and a missing file is
    // reported as an error instead of being created empty.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const char *sql = "SELECT posting_date, account_no, debit_cents, credit_cents FROM ledger_postings "
                          "WHERE source = ?1 ORDER BY posting_date, account_no";
        // The length -1 makes SQLite read the statement up to its terminating zero.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray wanted = source.toUtf8();
            // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT
            // makes SQLite take its own copy of the text.
            sqlite3_bind_text(stmt, 1, wanted.constData(), int(wanted.size()), SQLITE_TRANSIENT);
            // Each row becomes one line of text, with the amounts left in cents: a debit of
            // 24850.00 on account 1200 ends in "1200 2485000/0". Callers compare whole strings, so
            // a change of this format must be made there too.
            while (sqlite3_step(stmt) == SQLITE_ROW)
                postings << QStringLiteral("%1 %2 %3/%4")
                                .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                                     QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))))
                                .arg(sqlite3_column_int64(stmt, 2))
                                .arg(sqlite3_column_int64(stmt, 3));
        }
        // The statement has to go before the connection, since sqlite3_close refuses to close
        // while one is still open. Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(stmt);
    }
    // A handle can exist even after a failed open, so closing stands outside the success branch.
    sqlite3_close(db);
    // A failed open or prepare gives the same empty list as a source without postings. Both uses
    // demand at least one posting, so such a failure makes the test fail.
    return postings;
}

} // namespace


// The directory is declared before the server, and members are destroyed in reverse order, so the
// server object goes first even without cleanupTestCase.
class TestDevServerLedgerBooks final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    // Filled once by initTestCase and then just read. The test slots have no other source for the
    // token and the company ids.
    QString _owner, _companyId, _otherCompanyId;

    // An empty token stands for the owner, so a request as someone else needs a token that isn't
    // empty.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    // The filters are put directly behind the company id, so a text that isn't empty must start
    // with "&".
    Json lines(const QString &filters)
    {
        const DevReply answer = get(QStringLiteral("accounting/journal-lines/list?company_id=%1%2").arg(_companyId, filters));
        if (answer.status != 200)
            qWarning() << answer.status << answer.body.dump().c_str();
        return answer.body["lines"];
    }
    // The company is always the workshop; the caller chooses the balance's head, its lines and the
    // user.
    DevReply upsert(Json head, Json balanceLines, const QString &token = {})
    {
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"opening_balance", std::move(head)},
                           {"lines", std::move(balanceLines)}};
        return _server->call("POST", QStringLiteral("accounting/opening-balances/upsert"), body,
                             token.isEmpty() ? _owner : token);
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them if it fails. The order matters: the
    // server must run before the logins, and the owner's token must be set before get is used
    // without one.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        const QString member = _server->login(kMember, kPassword);
        const Json companies = get(QStringLiteral("company/list")).body["companies"];
        // The workshop is found by its name, so the seed must keep that name.
        for (const Json &company : companies) {
            if (company.value("company_name", std::string()) == "Hoffmann Werkstatt GmbH")
                _companyId = textOf(company, "company_id");
        }
        const Json memberCompanies = get(QStringLiteral("company/list"), member).body["companies"];
        // Any company of the member that isn't the workshop will do; with several, the last one
        // listed is kept. The membership test depends on the owner not belonging to it.
        for (const Json &company : memberCompanies) {
            if (textOf(company, "company_id") != _companyId)
                _otherCompanyId = textOf(company, "company_id");
        }
        // An empty id would turn later requests into questions about no company, so the run stops
        // here instead.
        QVERIFY(!_companyId.isEmpty() && !_otherCompanyId.isEmpty());
    }
    // Lets go of the server while the temporary directory still exists.
    void cleanupTestCase() { _server.reset(); }

    void seedHoldsThisYearsBalancedOpeningBalance()
    {
        const Json list = get(QStringLiteral("accounting/opening-balances/list?company_id=") + _companyId)
                              .body["opening_balances"];
        const int year = QDate::currentDate().year();
        // Points into list, which therefore has to stay alive and unchanged until the last use.
        const Json *seeded = nullptr;
        for (const Json &balance : list) {
            if (balance["fiscal_year"] == year)
                seeded = &balance;
        }
        // QVERIFY leaves the slot when it fails, so the dereferences below aren't reached with a
        // null pointer.
        QVERIFY(seeded);
        QCOMPARE(textOf(*seeded, "as_of"), QDate(year, 1, 1).toString(Qt::ISODate));
        const DevReply full = get(QStringLiteral("accounting/opening-balances/get?company_id=%1&opening_balance_id=%2")
                                      .arg(_companyId, textOf(*seeded, "id")));
        QCOMPARE(full.status, 200);
        // The sums are kept in whole cents so that debit and credit can be compared exactly,
        // without drift from adding decimals.
        qint64 debit = 0;
        qint64 credit = 0;
        QStringList accounts;
        for (const Json &line : full.body["lines"]) {
            debit += centsOf(line["debit"]);
            credit += centsOf(line["credit"]);
            accounts << textOf(line, "account_no");
        }
        QCOMPARE(debit, credit);
        for (const char *account : {"1200", "1000", "1400", "1600", "0800", "0860"})
            QVERIFY2(accounts.contains(QString::fromLatin1(account)), account);
        // The lines post on the as-of date beside the journal's own lines.
        const QString asOf = QDate(year, 1, 1).toString(Qt::ISODate);
        // 2485000 cents is a debit of 24850.00 on account 1200, with nothing on the credit side.
        QVERIFY(postingsOf(_data.path(), QStringLiteral("opening_balance")).contains(asOf + QStringLiteral(" 1200 2485000/0")));
        QVERIFY(!postingsOf(_data.path(), QStringLiteral("journal_entry")).isEmpty());
    }

    // Takes the unfiltered list as the reference and then applies one kind of filter at a time.
    // Most results are checked both for not being empty and for holding just matching lines, since
    // an empty answer would pass the loop unseen.
    void linesFollowEveryFilter()
    {
        const Json all = lines(QString());
        QVERIFY(all.size() >= 10);
        // Together with the ten names below, the count shows that a line has these fields and no
        // others.
        QCOMPARE(all[0].size(), std::size_t(10));
        for (const char *key : {"id", "entry_id", "entry_date", "journal_id", "account_no", "debit", "credit",
                                "cost_center", "cost_unit", "booking_text"})
            QVERIFY2(all[0].contains(key), key);
        // Newest first, with equal dates allowed. ISO dates sort as text in the order of time, so
        // comparing strings is enough.
        for (std::size_t i = 1; i < all.size(); ++i)
            QVERIFY(textOf(all[i - 1], "entry_date") >= textOf(all[i], "entry_date"));

        // Exported entries (last month's) drop out when asked.
        const Json fresh = lines(QStringLiteral("&include_exported=false"));
        // Fewer lines, but not none: the seed must hold both exported and open entries for this to
        // prove anything.
        QVERIFY(!fresh.empty() && fresh.size() < all.size());
        const Json entries = get(QStringLiteral("accounting/journal-entries/list?company_id=") + _companyId).body["entries"];
        // A line doesn't carry the export time itself, so it is traced to its entry through
        // entry_id.
        for (const Json &line : fresh) {
            for (const Json &entry : entries) {
                if (entry["id"] == line["entry_id"])
                    QVERIFY(entry["exported_at"].is_null());
            }
        }

        const Json bank = lines(QStringLiteral("&account_no=1200"));
        QVERIFY(!bank.empty());
        for (const Json &line : bank)
            QCOMPARE(textOf(line, "account_no"), QStringLiteral("1200"));
        // 120 is the beginning of 1200, so an empty answer shows that the account must match as a
        // whole.
        QVERIFY(lines(QStringLiteral("&account_no=120")).empty());

        const Json workshop = lines(QStringLiteral("&cost_center=KST-WER"));
        QVERIFY(!workshop.empty());
        for (const Json &line : workshop)
            QCOMPARE(textOf(line, "cost_center"), QStringLiteral("KST-WER"));
        QVERIFY(!lines(QStringLiteral("&cost_unit=P-2024-01")).empty());

        // The first line has the newest date. Using it as both start and end shows that both
        // bounds are inclusive.
        const QString day = textOf(all[0], "entry_date");
        const Json sameDay = lines(QStringLiteral("&from_date=%1&to_date=%1").arg(day));
        QVERIFY(!sameDay.empty());
        for (const Json &line : sameDay)
            QCOMPARE(textOf(line, "entry_date"), day);
        QCOMPARE(lines(QStringLiteral("&limit=3")).size(), std::size_t(3));
        // A date that isn't in ISO form is answered with an error instead of being ignored, which
        // would quietly return the unfiltered list.
        QCOMPARE(get(QStringLiteral("accounting/journal-lines/list?company_id=%1&from_date=01.02.2026").arg(_companyId)).status,
                 400);
    }

    void upsertWithoutIdForAKeptYearReplacesItsLines()
    {
        // Braces around objects build a JSON array. Both sides are 100.50, and the null id lets
        // the server create the balance for 2020.
        const DevReply created = upsert(header(2020), Json{balanceLine("1200", 100.5, 0), balanceLine("0800", 0, 100.5)});
        QCOMPARE(created.status, 200);
        const QString id = textOf(created.body["opening_balance"], "id");
        QCOMPARE(textOf(created.body["opening_balance"], "note"), QStringLiteral("Vortrag"));
        // Same year, again without an id, and balanced at 7 + 3 = 10. The answer must carry the
        // first id, so the year decides which balance is meant.
        const DevReply again = upsert(header(2020), Json{balanceLine("1000", 7, 0), balanceLine("1200", 3, 0),
                                                         balanceLine("0800", 0, 10)});
        QCOMPARE(again.status, 200);
        QCOMPARE(textOf(again.body["opening_balance"], "id"), id);
        const Json stored = get(QStringLiteral("accounting/opening-balances/get?company_id=%1&opening_balance_id=%2")
                                    .arg(_companyId, id))
                                .body["lines"];
        // Three lines, not five: the two of the first call are gone. Account 1000 comes first as
        // it was sent; sorting by account would put 0800 there.
        QCOMPARE(stored.size(), std::size_t(3));
        QCOMPARE(textOf(stored[0], "account_no"), QStringLiteral("1000"));
        QCOMPARE(stored[0]["debit"], Json(7));
        QVERIFY(textOf(stored[0], "opening_balance_id") == id);

        const Json list = get(QStringLiteral("accounting/opening-balances/list?company_id=") + _companyId)
                              .body["opening_balances"];
        // Strictly falling years also mean that no year appears twice. Starting at 1 keeps an
        // empty list from underflowing the unsigned index.
        for (std::size_t i = 1; i < list.size(); ++i)
            QVERIFY(list[i - 1]["fiscal_year"].get<int>() > list[i]["fiscal_year"].get<int>());

        // Removes the year 2020 again, so later tests find the store without it; the following
        // request confirms that it is gone.
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/opening-balances/delete?company_id=%1&opening_balance_id=%2")
                                             .arg(_companyId, id), Json::object(), _owner)
                     .status,
                 200);
        QCOMPARE(get(QStringLiteral("accounting/opening-balances/get?company_id=%1&opening_balance_id=%2").arg(_companyId, id))
                     .status,
                 404);
    }

    // Each row breaks the rule in its name. Apart from the first, the rows have equal totals on
    // both sides, so a check of the sums alone wouldn't refuse them.
    void upsertRefusesBrokenBalances_data()
    {
        QTest::addColumn<Json>("lines");
        // The sides differ by one cent, 10.00 against 9.99.
        QTest::newRow("unbalanced") << Json{balanceLine("1200", 10, 0), balanceLine("0800", 0, 9.99)};
        // The totals agree at 10, so the refusal has to come from looking at each line: one has
        // both sides filled, the other neither.
        QTest::newRow("both sides") << Json{balanceLine("1200", 10, 10), balanceLine("0800", 0, 0)};
        QTest::newRow("negative") << Json{balanceLine("1200", -10, 0), balanceLine("0800", 0, -10)};
        // 0.004 would round to 0 cents on both sides and look balanced, so the decimals must be
        // checked before rounding.
        QTest::newRow("three decimals") << Json{balanceLine("1200", 0.004, 0), balanceLine("0800", 0, 0.004)};
        QTest::newRow("unknown account") << Json{balanceLine("9999", 10, 0), balanceLine("0800", 0, 10)};
        // Zero equals zero, so an empty list needs a refusal of its own.
        QTest::newRow("no lines") << Json::array();
    }
    // Runs once per row. Besides the 400 it makes sure that nothing was kept for 2019, a year the
    // other tests don't use.
    void upsertRefusesBrokenBalances()
    {
        QFETCH(Json, lines);
        const DevReply answer = upsert(header(2019), lines);
        QCOMPARE(answer.status, 400);
        QVERIFY(answer.body["error"].is_string());
        const Json list = get(QStringLiteral("accounting/opening-balances/list?company_id=") + _companyId)
                              .body["opening_balances"];
        for (const Json &balance : list)
            QVERIFY(balance["fiscal_year"] != 2019);
    }

    // The id x is a mere filler: membership has to be decided first, so the answer is 403 whether
    // or not such a balance exists. The upsert path has no place for the company, which travels in
    // the body.
    void everyPathAsksForMembership_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("lines") << QByteArray("GET") << QStringLiteral("accounting/journal-lines/list?company_id=%1");
        QTest::newRow("list") << QByteArray("GET") << QStringLiteral("accounting/opening-balances/list?company_id=%1");
        QTest::newRow("get") << QByteArray("GET")
                             << QStringLiteral("accounting/opening-balances/get?company_id=%1&opening_balance_id=x");
        QTest::newRow("delete") << QByteArray("DELETE")
                                << QStringLiteral("accounting/opening-balances/delete?company_id=%1&opening_balance_id=x");
        QTest::newRow("upsert") << QByteArray("POST") << QStringLiteral("accounting/opening-balances/upsert");
    }
    void everyPathAsksForMembership()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The workshop's owner is no member of the other company.
        const Json body = {{"company_id", _otherCompanyId.toStdString()},
                           {"opening_balance", header(2018)},
                           {"lines", Json{balanceLine("1200", 1, 0), balanceLine("0800", 0, 1)}}};
        // The same body goes with each method. Its balance is even, 1 against 1, so a refusal
        // can't be blamed on the amounts.
        const DevReply answer = _server->call(method, path.arg(_otherCompanyId), body, _owner);
        QCOMPARE(answer.status, 403);
        QVERIFY(answer.body["error"].is_string());
    }
};

} // namespace tst_devserver_ledger_books

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_devserver_ledger_books::TestDevServerLedgerBooks)
#include "tst_devserver_ledger_books.moc"
