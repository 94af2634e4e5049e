// The financial reports of the development backend: every figure from the one journal, on the
// seed and on a random store of 50,000 lines, and the documents' postings reaching them.
#include "tests/devserver/accounting_reports/random_ledger.h"
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cmath>
#include <cstring>
#include <tuple>

namespace {

// Checks the accounting reports of two server processes, each on its own temporary directory: one
// keeps the seeded store, the other also receives 50,000 random journal lines. Tests with a
// `store` column fetch a report through report() and recompute its totals in whole cents, so they
// hold for whatever figures the journal contains. The remaining tests use the seeded server only;
// some book documents there through post() and compare the figures before and after. Qt Test runs
// the slots in the order of declaration and the stores are never reset, so bookings of one slot
// are visible to the later ones.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

QString textOf(const Json &value, const char *key)
{
    // A missing key, a null and a number all come back as an empty string, so callers can compare
    // the result without checking the type first. The nameless result row of the balance sheet,
    // for example, reads as an empty account number.
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// Cents of an amount as the server answers it (whole, or with up to two decimals).
qint64 cents(const Json &amount)
{
    // Comparing whole cents keeps binary fractions out of the sums. A product such as 1234.05 *
    // 100 may land just below 123405, so it is rounded and not truncated. The amount has to be a
    // number: get<double>() throws on null, which is what a missing row or field ends in.
    return amount.is_number_integer() ? amount.get<qint64>() * 100 : std::llround(amount.get<double>() * 100);
}

/// The row of the account in a report's rows, or null.
Json rowOf(const Json &rows, const char *accountNo)
{
    // Returns a copy of the first match, so the result stays valid after the report it came from
    // is gone.
    for (const Json &row : rows)
        if (textOf(row, "account_no") == QLatin1String(accountNo))
            return row;
    // Callers that only ask whether an account was posted test this null with is_null(). Callers
    // that read an amount from the row need the account to exist, because cents() throws on the
    // null they would get.
    return Json();
}

} // namespace

class TestDevServerFinancialReports final : public QObject {
    Q_OBJECT
    QTemporaryDir _seedData, _randomData;
    // Declared after the temporary directories, so the processes are destroyed before their
    // directories are removed, even if cleanupTestCase() has not reset them.
    std::unique_ptr<DevServerProcess> _seeded, _random;
    QString _owner, _randomOwner, _member, _workshop, _randomWorkshop;

    // Any name other than "random" selects the seeded server. ownerOf() and companyOf() decide the
    // same way, so process, token and company id always belong together; a third store would need
    // a branch in all three.
    DevServerProcess &server(const QString &store) { return store == u"random" ? *_random : *_seeded; }
    QString ownerOf(const QString &store) const { return store == u"random" ? _randomOwner : _owner; }
    QString companyOf(const QString &store) const { return store == u"random" ? _randomWorkshop : _workshop; }

    // The path must not bring a query of its own, and `query` must start with "&", because it is
    // appended right after the company id. Path "balance-sheet" with "&as_of=2025-12-31" becomes
    // accounting/reporting/balance-sheet?company_id=<id>&as_of=2025-12-31.
    DevReply report(const QString &store, const char *path, const QString &query = {})
    {
        return server(store).call("GET",
                                  QStringLiteral("accounting/reporting/%1?company_id=%2%3")
                                      .arg(QLatin1String(path), companyOf(store), query),
                                  QByteArray(), ownerOf(store));
    }
    // Books on the seeded store as its owner, with the company id added to the caller's body. The
    // Qt Test check macros leave a function with a plain return and so cannot be used in one that
    // returns Json. A refusal is therefore only logged, and its error body goes back to the
    // caller, whose next check has to notice it.
    Json post(const char *path, Json body)
    {
        body["company_id"] = _workshop.toStdString();
        const DevReply reply = _seeded->call("POST", QLatin1String(path), body, _owner);
        if (reply.status != 200)
            qWarning() << path << reply.status << reply.body.dump().c_str();
        return reply.body;
    }

    // Finds the company by its name, so the order of the list does not matter. An empty result
    // means that it is not there, which initTestCase() turns into a failure.
    static QString workshopOf(DevServerProcess &process, const QString &token)
    {
        // The list is copied out because the reply is a temporary. A loop directly over
        // body["companies"] would hold a reference into a reply that has already been destroyed.
        const Json companies = process.call("GET", QStringLiteral("company/list"), QByteArray(), token).body["companies"];
        for (const Json &company : companies)
            if (company.value("company_name", std::string()) == "Hoffmann Werkstatt GmbH")
                return textOf(company, "company_id");
        return {};
    }

    // Gives a test one row per store. The quoted row name is only the label in the test output;
    // the value behind it is what QFETCH reads and server() compares.
    static void addStores()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("seed") << QStringLiteral("seed");
        QTest::newRow("random 50,000 lines") << QStringLiteral("random");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A check that fails in this slot keeps Qt Test from running any test function, so the
        // tests can rely on the processes, tokens and company ids set here.
        QVERIFY(_seedData.isValid() && _randomData.isValid());
        _seeded = std::make_unique<DevServerProcess>(_seedData.path());
        _random = std::make_unique<DevServerProcess>(_randomData.path());
        _seeded->launch();
        _random->launch();
        QVERIFY2(_seeded->start(), _seeded->output().constData());
        QVERIFY2(_random->start(), _random->output().constData());
        _owner = _seeded->login(kOwner, kPassword);
        _member = _seeded->login(kMember, kPassword);
        _randomOwner = _random->login(kOwner, kPassword);
        _workshop = workshopOf(*_seeded, _owner);
        _randomWorkshop = workshopOf(*_random, _randomOwner);
        QVERIFY(!_workshop.isEmpty() && !_randomWorkshop.isEmpty() && !_member.isEmpty());
        // This has to follow the login, since the SQL needs the company id of the random server.
        // It books 50000 / 2 = 25,000 entries, each with one debit and one credit line of the same
        // amount and day. SQLite draws other numbers on every run, so tests on this store can
        // check relations between figures but no fixed amounts.
        QVERIFY(_random->writeStore(randomLedgerSql(_randomWorkshop, 50000).toUtf8()));
    }
    void cleanupTestCase()
    {
        _seeded.reset();
        _random.reset();
    }

    void trialBalanceDebitsEqualCredits_data()
    {
        addStores();
    }
    void trialBalanceDebitsEqualCredits()
    {
        QFETCH(QString, store);
        // Covers an open range, one closed on both sides and one with only an end. The random days
        // run from 2024-01-01 to 2027-01-04 (offsets 0 to 1099), so the closed range cuts through
        // them at both ends.
        for (const QString &range : {QString(), QStringLiteral("&from=2025-02-01&to=2025-11-30"),
                                     QStringLiteral("&to=") + QDate::currentDate().toString(Qt::ISODate)}) {
            const DevReply reply = report(store, "trial-balance", range);
            QCOMPARE(reply.status, 200);
            const Json &rows = reply.body["trial_balance"];
            // Only the open range must have rows. With a narrower one the seeded store may have
            // none, and the sums then agree as 0 and 0.
            if (range.isEmpty())
                QVERIFY(!rows.empty());
            qint64 debit = 0, credit = 0;
            QString previous;
            for (const Json &row : rows) {
                // The balance is debit less credit for every type of account, so an account with
                // 100.00 on the credit side only shows -100.00.
                QCOMPARE(cents(row["balance"]), cents(row["debit_sum"]) - cents(row["credit_sum"]));
                // Strictly greater, so the rows are sorted and no account appears twice. Because
                // `previous` starts empty, a first row without an account number fails here too.
                QVERIFY(textOf(row, "account_no") > previous);
                previous = textOf(row, "account_no");
                debit += cents(row["debit_sum"]);
                credit += cents(row["credit_sum"]);
            }
            // Both lines of a random entry have the same day, so a range takes in the whole entry
            // or none of it, and the sums stay equal wherever it is cut.
            QCOMPARE(debit, credit);
        }
    }

    void balanceSheetBalancesOnAnyDate_data()
    {
        addStores();
    }
    void balanceSheetBalancesOnAnyDate()
    {
        QFETCH(QString, store);
        // The first day lies before all random entries and the last one after them; the others
        // fall in between, in the middle and at the end of a year. A sheet without any random
        // posting has to balance just as a full one does.
        for (const char *asOf : {"1999-12-31", "2024-06-30", "2025-12-31", "2026-03-15", "9999-12-31"}) {
            const DevReply reply = report(store, "balance-sheet", QStringLiteral("&as_of=") + QLatin1String(asOf));
            QCOMPARE(reply.status, 200);
            const Json &totals = reply.body["balance_sheet"]["totals"];
            // This can only hold if the result of the year so far counts as equity. A sale of
            // 100.00 raises the assets at once, while its other side sits on a revenue account,
            // which is no balance sheet account.
            QCOMPARE(cents(totals["assets"]), cents(totals["liabilities_plus_equity"]));
            QCOMPARE(cents(totals["liabilities_plus_equity"]), cents(totals["liabilities"]) + cents(totals["equity"]));
            qint64 assets = 0;
            int results = 0;
            for (const Json &row : reply.body["balance_sheet"]["rows"]) {
                // Only the asset total is added up again from the rows. Liabilities and equity are
                // checked through their sum, which has to equal the assets.
                if (textOf(row, "account_type") == u"asset")
                    assets += cents(row["balance"]);
                if (row["account_no"].is_null())
                    ++results;
            }
            QCOMPARE(assets, cents(totals["assets"]));
            // Exactly one such row is expected for every date, including 1999-12-31, so the row
            // has to be present even when there is no result to show.
            QCOMPARE(results, 1); // the unclosed result, an equity row without number
        }
    }

    void netProfitIsRevenueLessExpense_data()
    {
        addStores();
    }
    void netProfitIsRevenueLessExpense()
    {
        QFETCH(QString, store);
        // No end is given, so random entries dated after today count as well.
        const DevReply reply = report(store, "profit-loss", QStringLiteral("&from=2024-01-01"));
        QCOMPARE(reply.status, 200);
        const Json &statement = reply.body["profit_loss"];
        qint64 revenue = 0, expense = 0;
        for (const Json &row : statement["rows"]) {
            const bool isRevenue = textOf(row, "account_type") == u"revenue";
            QVERIFY(isRevenue || textOf(row, "account_type") == u"expense");
            // Net is credit less debit for both types, so an expense has a negative net. Rent of
            // 1,234.05 on the debit side gives -123405, and subtracting that below adds 123405 to
            // the expense, which the totals report as a positive figure.
            const qint64 net = cents(row["credit_sum"]) - cents(row["debit_sum"]);
            QCOMPARE(cents(row["net"]), net);
            if (isRevenue)
                revenue += net;
            else
                expense -= net;
        }
        // Random entries debit and credit the same accounts by chance, so on that store either sum
        // may be negative. The seeded store must have real revenue and expense, or the comparisons
        // below could pass on zeros.
        if (store == u"seed")
            QVERIFY(revenue > 0 && expense > 0);
        QCOMPARE(cents(statement["totals"]["revenue"]), revenue);
        QCOMPARE(cents(statement["totals"]["expense"]), expense);
        QCOMPARE(cents(statement["totals"]["net_profit"]), revenue - expense);
    }

    void cashFlowNetsEachDay_data()
    {
        addStores();
    }
    void cashFlowNetsEachDay()
    {
        QFETCH(QString, store);
        const DevReply reply = report(store, "cash-flow");
        QCOMPARE(reply.status, 200);
        const Json &flow = reply.body["cash_flow"];
        QVERIFY(!flow["rows"].empty());
        qint64 inflow = 0, outflow = 0;
        QString previous;
        for (const Json &row : flow["rows"]) {
            // ISO dates sort as text in calendar order. Strictly greater means one row per day,
            // with all movements of that day already combined.
            QVERIFY(textOf(row, "date") > previous);
            previous = textOf(row, "date");
            // The column gives the direction and neither amount carries a sign; only the net may
            // be negative. Inflow of 100.00 and outflow of 250.00 give a net of -150.00.
            QVERIFY(cents(row["inflow"]) >= 0 && cents(row["outflow"]) >= 0);
            QCOMPARE(cents(row["net"]), cents(row["inflow"]) - cents(row["outflow"]));
            inflow += cents(row["inflow"]);
            outflow += cents(row["outflow"]);
        }
        QCOMPARE(cents(flow["totals"]["inflow"]), inflow);
        QCOMPARE(cents(flow["totals"]["outflow"]), outflow);
        QCOMPARE(cents(flow["totals"]["net"]), inflow - outflow);
    }

    // Every posting of a range is a line of the ledger, in date order: summed by account they are
    // the trial balance of the same range.
    void generalLedgerHoldsEveryPostingOfTheTrialBalance_data()
    {
        addStores();
    }
    void generalLedgerHoldsEveryPostingOfTheTrialBalance()
    {
        QFETCH(QString, store);
        for (const QString &range : {QString(), QStringLiteral("&from=2025-02-01&to=2025-11-30")}) {
            const DevReply ledger = report(store, "general-ledger", range);
            QCOMPARE(ledger.status, 200);
            QMap<QString, std::pair<qint64, qint64>> sums;
            QString previous;
            for (const Json &line : ledger.body["lines"]) {
                // Equal dates are allowed here, unlike in the cash flow, because the lines of one
                // entry share their day.
                QVERIFY(textOf(line, "entry_date") >= previous);
                previous = textOf(line, "entry_date");
                QVERIFY(line["debit"].is_number() && line["credit"].is_number());
                // operator[] inserts a pair of zeros for an account seen for the first time, and
                // the references then add straight into the map.
                auto &[debit, credit] = sums[textOf(line, "account_no")];
                debit += cents(line["debit"]);
                credit += cents(line["credit"]);
            }
            const Json rows = report(store, "trial-balance", range).body["trial_balance"];
            // Catches an account that has ledger lines but no trial balance row, which the loop
            // below would never visit.
            QCOMPARE(qsizetype(rows.size()), sums.size());
            for (const Json &row : rows) {
                // value() answers 0 and 0 for an account without ledger lines, so a trial balance
                // row with sums but no postings fails in the comparisons.
                const auto [debit, credit] = sums.value(textOf(row, "account_no"));
                QCOMPARE(debit, cents(row["debit_sum"]));
                QCOMPARE(credit, cents(row["credit_sum"]));
            }
        }
    }

    void generalLedgerWritesTextsAndAmountsAsStored()
    {
        // The two texts hold what a JSON writer has to escape: quotes, backslashes, the control
        // characters with a short escape, and \x01 and \x1f, which have none. Umlauts and the euro
        // sign add UTF-8 sequences of two and three bytes.
        const std::string description = "Miete \"März\"\\Büro\n2. Zeile\t€ \x01";
        const std::string booking = "Zeile \"1\" \\ \b\f\r\x1f Grüße";
        post("accounting/journal-entries/upsert",
             {{"entry", {{"entry_date", "2026-06-15"}, {"description", description}}},
              {"lines", Json::array({{{"account_no", "4210"}, {"debit", 1234.05}, {"credit", 0}, {"booking_text", booking}},
                                     {{"account_no", "1200"}, {"debit", 0}, {"credit", 1234.05}}})}});
        // The same day as start and end must still find the entry, so both limits are inclusive.
        const DevReply ledger = report(QStringLiteral("seed"), "general-ledger", QStringLiteral("&from=2026-06-15&to=2026-06-15"));
        QCOMPARE(ledger.status, 200);
        Json rent, bank;
        for (const Json &line : ledger.body["lines"]) {
            // Other entries may share the day, so the description picks out this one. Its two
            // lines are then told apart by their account.
            if (line["entry_description"] == description)
                (line["account_no"] == "4210" ? rent : bank) = line;
        }
        QVERIFY2(!rent.is_null() && !bank.is_null(), ledger.body.dump().c_str());
        QCOMPARE(QString::fromStdString(rent["booking_text"].get<std::string>()), QString::fromStdString(booking));
        QCOMPARE(textOf(rent, "account_name"), QStringLiteral("Miete"));
        QCOMPARE(rent["entry_id"], bank["entry_id"]);
        // Compares the written number and not its value: 1234.05 must come back without trailing
        // digits. A whole amount must be an integer, so the line below would refuse 0.0.
        QCOMPARE(rent["debit"].dump(), std::string("1234.05"));
        QVERIFY(rent["credit"].is_number_integer() && rent["credit"] == 0);
        // The bank line was sent without a booking text, which has to be reported as null and not
        // as an empty string.
        QVERIFY(bank["booking_text"].is_null());
        QCOMPARE(cents(bank["credit"]), 123405);
        // The list of entries, written the same way, gives the entry back as stored.
        const DevReply list = _seeded->call(
            "GET", QStringLiteral("accounting/journal-entries/list?company_id=") + _workshop, QByteArray(), _owner);
        QCOMPARE(list.status, 200);
        Json listed;
        for (const Json &entry : list.body["entries"])
            if (entry["id"] == rent["entry_id"])
                listed = entry;
        QCOMPARE(QString::fromStdString(listed.value("description", std::string())), QString::fromStdString(description));
        QCOMPARE(textOf(listed, "entry_date"), QStringLiteral("2026-06-15"));
        // Reading a missing key of a non-const Json inserts a null, so is_null() alone would also
        // accept an answer without "exported_at". contains() has to come first.
        QVERIFY(listed.contains("exported_at") && listed["exported_at"].is_null() && listed["journal_id"].is_null());
    }

    void generalLedgerFiltersOneAccountInBookingOrder()
    {
        const DevReply all = report(QStringLiteral("seed"), "general-ledger");
        QCOMPARE(all.status, 200);
        const DevReply bank = report(QStringLiteral("seed"), "general-ledger", QStringLiteral("&account_no=1200"));
        const Json &lines = bank.body["lines"];
        // Fewer lines than the unfiltered ledger shows that the filter left something out; the
        // loop shows that only the requested account remained.
        QVERIFY(!lines.empty() && lines.size() < all.body["lines"].size());
        QString previous;
        for (const Json &line : lines) {
            QCOMPARE(textOf(line, "account_no"), QStringLiteral("1200"));
            QCOMPARE(textOf(line, "account_name"), QStringLiteral("Bank"));
            QVERIFY(textOf(line, "entry_date") >= previous);
            previous = textOf(line, "entry_date");
        }
        // The opening balance leads the year with its note as the description.
        QCOMPARE(textOf(lines[0], "entry_description"), QStringLiteral("Saldenvortrag aus dem Vorjahr"));
        // "120" is the beginning of "1200", so an empty answer shows that the number is matched as
        // a whole and not as a prefix.
        QVERIFY(report(QStringLiteral("seed"), "general-ledger", QStringLiteral("&account_no=120")).body["lines"].empty());
    }

    void seededDocumentsArePosted()
    {
        // Every seeded kind of document books on its accounts.
        const Json rows = report(QStringLiteral("seed"), "trial-balance").body["trial_balance"];
        for (const char *account : {"1400", "8400", "1776", "8125", "1600", "1576", "1590", "4210", "4964"})
            QVERIFY2(!rowOf(rows, account).is_null(), account);
        QStringList sources;
        const Json ledger = report(QStringLiteral("seed"), "general-ledger").body["lines"];
        // Only the first word of each description is kept, since that is where the kind of
        // document stands; whatever follows it is left out of the comparison.
        for (const Json &line : ledger)
            sources << textOf(line, "entry_description").section(QLatin1Char(' '), 0, 0);
        for (const char *kind : {"Ausgangsrechnung", "Zahlungseingang", "Storno", "Bankbewegung"})
            QVERIFY2(sources.contains(QLatin1String(kind)), kind);
    }

    void aFinalizedInvoiceReachesLedgerProfitLossAndTrialBalance()
    {
        // Reads both reports afresh on each call and returns cents, so two calls can be
        // subtracted. Accounts 8400, 1400 and 1200 need a row already, because cents() throws on a
        // missing one.
        const auto figures = [this] {
            const Json tb = report(QStringLiteral("seed"), "trial-balance").body["trial_balance"];
            const Json pl = report(QStringLiteral("seed"), "profit-loss").body["profit_loss"]["totals"];
            return std::tuple(cents(rowOf(tb, "8400")["credit_sum"]), cents(rowOf(tb, "1400")["balance"]),
                              cents(rowOf(tb, "1200")["balance"]), cents(pl["revenue"]));
        };
        // The starting point for every comparison below. Only differences are checked, so seeded
        // documents and bookings left by earlier slots do not matter.
        const auto [revenueCredit, receivables, bank, revenue] = figures();
        const Json customer =
            _seeded->call("GET", QStringLiteral("accounting/customers/list?company_id=") + _workshop, QByteArray(), _owner)
                .body["customers"][0];
        const QString day = QDate::currentDate().toString(Qt::ISODate);
        const Json draft = post("accounting/invoices/create",
                                {{"invoice", {{"customer_id", customer["id"]}, {"issued_date", day.toStdString()},
                                              {"items", Json::array({{{"name", "Wartung"}, {"quantity", 3}, {"unit", "h"},
                                                                      {"unit_price_net", 33.35}, {"vat_rate", 19}}})}}}});
        const Json invoice = post("accounting/invoices/finalize", {{"invoice_id", draft["id"]}});
        QCOMPARE(textOf(invoice, "status"), QStringLiteral("final"));
        // 3 x 33.35 = 100.05 net, 19.01 VAT, 119.06 gross.
        {
            const auto [credit, open, cash, earned] = figures();
            // VAT is 19 % of 100.05 = 19.0095, rounded to 19.01. Revenue takes the net amount
            // only, while the receivable takes the gross one.
            QCOMPARE(credit - revenueCredit, 10005);
            QCOMPARE(open - receivables, 11906);
            // Finalizing creates a claim and moves no money, so the bank must stay where it was
            // until the invoice is marked as paid.
            QCOMPARE(cash, bank);
            QCOMPARE(earned - revenue, 10005);
        }
        // arg() replaces both places of %1, which makes the range this one day.
        const Json lines = report(QStringLiteral("seed"), "general-ledger",
                                  QStringLiteral("&from=%1&to=%1&account_no=1400").arg(day))
                               .body["lines"];
        Json posted;
        for (const Json &line : lines)
            if (textOf(line, "booking_text") == QStringLiteral("Rechnung ") + textOf(invoice, "number"))
                posted = line;
        QVERIFY2(!posted.is_null(), lines.dump().c_str());
        QCOMPARE(cents(posted["debit"]), 11906);
        QCOMPARE(textOf(posted, "entry_date"), day);

        // Paid once it was sent, as the invoice list offers it.
        post("accounting/invoices/send-email", {{"invoice_id", draft["id"]}});
        post("accounting/invoices/mark-paid", {{"invoice_id", draft["id"]}});
        {
            const auto [credit, open, cash, earned] = figures();
            // The payment moves 119.06 from the receivables to the bank and leaves the revenue
            // alone, since the invoice has already been counted as earned.
            QCOMPARE(open, receivables);
            QCOMPARE(cash - bank, 11906);
            QCOMPARE(earned - revenue, 10005);
        }
        // The cancellation is sent without items, yet it has to take back the full amount, so its
        // figures must come from the related invoice.
        const Json storno = post("accounting/documents/create",
                                 {{"document", {{"doc_type", "storno"}, {"customer_id", customer["id"]},
                                                {"related_document_id", draft["id"]}, {"issued_date", day.toStdString()},
                                                {"items", Json::array()}}}});
        post("accounting/documents/finalize", {{"document_id", storno["id"]}});
        {
            const auto [credit, open, cash, earned] = figures();
            QCOMPARE(earned, revenue);
            // Counted from the start, the receivable went up by 11906 with the invoice, down by
            // 11906 with the payment and down by 11906 again with the cancellation, which leaves
            // -11906.
            QCOMPARE(open - receivables, -11906); // the payment stays; the cancelled claim is reversed
        }
    }

    void bankLinesPostAndTheirDeleteRemovesThePosting()
    {
        const auto clearing = [this] {
            return cents(rowOf(report(QStringLiteral("seed"), "trial-balance").body["trial_balance"], "1590")["balance"]);
        };
        const qint64 before = clearing();
        QString account;
        const Json accounts =
            _seeded->call("GET", QStringLiteral("accounting/payment-accounts/list?company_id=") + _workshop, QByteArray(), _owner)
                .body["payment_accounts"];
        // The loop does not stop at a match, so with several bank transfer accounts the last one
        // is used.
        for (const Json &candidate : accounts)
            if (textOf(candidate, "method") == u"bank_transfer")
                account = textOf(candidate, "id");
        const Json line = post("accounting/bank-transactions/create",
                               {{"bank_transaction", {{"payment_account_id", account.toStdString()}, {"source", "manual"},
                                                      {"raw_payload", Json::object()},
                                                      {"booking_date", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                                      {"amount", 250.4}, {"counterparty_name", "Test"}}}});
        // Money coming in is booked on the credit side of 1590, and the balance is debit less
        // credit, so 250.40 received lowers it by 25040.
        QCOMPARE(clearing() - before, -25040);
        QCOMPARE(_seeded->call("DELETE", QStringLiteral("accounting/bank-transactions/delete?company_id=%1&bank_transaction_id=%2")
                                             .arg(_workshop, textOf(line, "id")),
                               Json::object(), _owner)
                     .status,
                 200);
        QCOMPARE(clearing(), before);
    }

    void ecSalesListAndIntrastatShowTheSalesToOtherMemberStates()
    {
        // These are fixed figures of the seeded store, read after other slots have booked on it. A
        // test placed above this one that sells to another member state could change the counts
        // and totals.
        const Json sales = report(QStringLiteral("seed"), "ec-sales-list").body["ec_sales_list"]["rows"];
        QCOMPARE(sales.size(), std::size_t(2));
        QCOMPARE(textOf(sales[0], "country"), QStringLiteral("AT"));
        QCOMPARE(textOf(sales[0], "vat_id"), QStringLiteral("ATU12345678"));
        QCOMPARE(textOf(sales[0], "customer_name"), QStringLiteral("Alpenland Gastrotechnik GmbH"));
        QCOMPARE(sales[0]["invoice_count"], Json(1));
        QCOMPARE(cents(sales[0]["total_net"]), 71700);
        QCOMPARE(textOf(sales[1], "country"), QStringLiteral("NL"));
        // Goods lines only: the Austrian invoice's hours are a service.
        const Json goods = report(QStringLiteral("seed"), "intrastat").body["intrastat"]["rows"];
        QCOMPARE(goods.size(), std::size_t(2));
        QCOMPARE(textOf(goods[0], "country"), QStringLiteral("AT"));
        // The Austrian invoice has 717.00 net in the sales list and 462.00 here; the difference of
        // 255.00 is the service that this report leaves out.
        QCOMPARE(cents(goods[0]["total_net"]), 46200);
        QCOMPARE(goods[0]["total_quantity"].get<double>(), 12.0);
        QCOMPARE(goods[1]["total_quantity"].get<double>(), 47.5);
        // A range that begins tomorrow must be empty in both reports, which shows that each of
        // them applies the start date.
        const QString tomorrow = QStringLiteral("&from=") + QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QVERIFY(report(QStringLiteral("seed"), "ec-sales-list", tomorrow).body["ec_sales_list"]["rows"].empty());
        QVERIFY(report(QStringLiteral("seed"), "intrastat", tomorrow).body["intrastat"]["rows"].empty());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asMember");
        QTest::addColumn<int>("status");
        // The two reports as of a day get a valid date, so that the member's request is refused
        // for the missing right and not for a missing parameter.
        const char *const paths[] = {"trial-balance", "general-ledger", "profit-loss", "balance-sheet?as_of=2026-01-31",
                                     "cash-flow", "aged-receivables?as_of=2026-01-31", "ec-sales-list", "intrastat"};
        for (const char *path : paths) {
            // A path that already has a query continues with "&", any other starts one with "?".
            // The two-argument arg() fills %1 and %2 and leaves %3 in the text for refusals() to
            // replace.
            const QString withCompany = QStringLiteral("accounting/reporting/%1%2company_id=%3")
                                            .arg(QLatin1String(path), QLatin1String(std::strchr(path, '?') ? "&" : "?"));
            QTest::newRow(path) << withCompany << true << 403;
        }
        QTest::newRow("from no date") << QStringLiteral("accounting/reporting/trial-balance?company_id=%3&from=31.01.2026")
                                      << false << 400;
        // Written in the right form, but 30 February does not exist, so checking the pattern of
        // the date would not be enough.
        QTest::newRow("to no date") << QStringLiteral("accounting/reporting/cash-flow?company_id=%3&to=2026-02-30") << false
                                    << 400;
        QTest::newRow("balance sheet without as_of") << QStringLiteral("accounting/reporting/balance-sheet?company_id=%3")
                                                     << false << 400;
        QTest::newRow("no company") << QStringLiteral("accounting/reporting/profit-loss") << false << 400;
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(bool, asMember);
        QFETCH(int, status);
        // The row without a company has no %3 and is sent as it stands.
        const QString resolved = path.contains(QLatin1String("%3")) ? QString(path).replace(QLatin1String("%3"), _workshop) : path;
        const DevReply reply = _seeded->call("GET", resolved, QByteArray(), asMember ? _member : _owner);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.body.contains("error"));
    }
};

QTEST_GUILESS_MAIN(TestDevServerFinancialReports)
#include "tst_devserver_financial_reports.moc"
