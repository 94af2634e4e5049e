// A data folder seeded with --seed-size small: the company of real size at a tenth, signed in
// by its owner and a member, whose books hold as books made by hand must. PALVERO_SEED_SIZE=large
// runs the same checks once on the full size (not in CI: seeding it takes a while).
#include "tests/devserver/accounting_bookkeeping/books_client.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_large_company {

using books_client::BooksClient;
using books_client::cents;
using books_client::text;

// Both tests look at the books that one seeded server holds; the setup starts it and opens a
// client signed in as the owner.
class TstDevserverLargeCompany final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // Only the exact word "large" selects the full size; an unset or different value means
        // small.
        _large = qEnvironmentVariable("PALVERO_SEED_SIZE") == QLatin1String("large");
        _server = std::make_unique<DevServerProcess>(
            _dir.path(), QStringList{QStringLiteral("--seed-size"), _large ? QStringLiteral("large") : QStringLiteral("small")});
        // Has to be set before start(). It allows 900 seconds of silence per wait instead of the
        // usual 180.
        if (_large)
            _server->setStartTimeout(900'000);
        QVERIFY2(_server->start(), _server->output().constData());
        _client = std::make_unique<BooksClient>(*_server);
        QVERIFY(_client->open(QStringLiteral("inhaberin@nordwerk.palvero.example")));
    }

    void seedsTheCompanyForOwnerAndMember()
    {
        QCOMPARE(text(_client->get(QStringLiteral("company/list")).body["companies"][0], "company_name"), QStringLiteral("Nordwerk Bau GmbH"));
        const QString member = _server->login(QStringLiteral("lena.schmidt@nordwerk.palvero.example"), QStringLiteral("demo-werkstatt"));
        QVERIFY(!member.isEmpty());
        // Begins at 0, so a query that delivers no row fails the comparison below.
        int issued = 0;
        books_client::readStore(_dir.path(),
                                "SELECT COUNT(*) FROM accounting_json_documents d JOIN companies c ON c.id = d.company_id "
                                "WHERE c.name = 'Nordwerk Bau GmbH' AND d.collection = 'invoices'",
                                [&](const QStringList &row) { issued = row[0].toInt(); });
        QCOMPARE(issued, _large ? 6000 : 600);
    }

    void booksBalance()
    {
        // Added up as whole numbers, so the two sides can be compared exactly, without a rounding
        // tolerance.
        qint64 debit = 0, credit = 0;
        const Json trial = _client->query(QStringLiteral("reporting/trial-balance"),
                                          QStringLiteral("from=2000-01-01&to=") + QDate::currentDate().toString(Qt::ISODate))
                               .body["trial_balance"];
        for (const Json &row : trial) {
            debit += cents(row["debit_sum"]);
            credit += cents(row["credit_sum"]);
        }
        // An empty trial balance would give 0 on both sides and pass the comparison after it.
        QVERIFY(debit > 0);
        QCOMPARE(debit, credit);
        const QDate today = QDate::currentDate();
        // The balance must hold on past days too, not only at the end: today, 90 days ago, one
        // year ago and two years ago.
        for (const QDate &date : {today, today.addDays(-90), today.addYears(-1), today.addYears(-2)}) {
            const QString asOf = QStringLiteral("as_of=") + date.toString(Qt::ISODate);
            const Json sheet = _client->query(QStringLiteral("reporting/balance-sheet"), asOf).body["balance_sheet"];
            QCOMPARE(cents(sheet["totals"]["assets"]), cents(sheet["totals"]["liabilities_plus_equity"]));
            // Stays 0 when the sheet has no row for account 1400; the list of open receivables
            // must then add up to 0 as well.
            qint64 receivables = 0;
            for (const Json &row : sheet["rows"])
                if (text(row, "account_no") == QLatin1String("1400"))
                    receivables = cents(row["balance"]);
            // Two separate reports have to agree on the same day: the aged list by due items and
            // the account balance on the sheet.
            QCOMPARE(_client->agedTotal("aged-receivables", "aged_receivables", date), receivables);
        }
    }

private:
    QTemporaryDir _dir;
    bool _large = false;
    std::unique_ptr<DevServerProcess> _server;
    // Built from a reference to the server, so it is declared after it and destroyed before it.
    std::unique_ptr<BooksClient> _client;
};

} // namespace tst_devserver_large_company

QTEST_GUILESS_MAIN(tst_devserver_large_company::TstDevserverLargeCompany)
#include "tst_devserver_large_company.moc"
