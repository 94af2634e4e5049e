// The dashboard's reports and lists of the development backend over its seed.
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cmath>

namespace tst_devserver_reporting {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty QString for an absent key or a value of another type, so a missing field shows up
// in a comparison or an isEmpty() check instead of as an exception.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The local date as yyyy-MM-dd, read anew at each call. The reports take their from, to and as_of
// values in this form.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

class TestDevServerReporting final : public QObject {
    Q_OBJECT
private:
    // Must stay above the server: members are destroyed in reverse order, so the directory goes
    // last.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _member, _workshop;

    // An empty token stands for the owner, so slots name a token only when they act as the member.
    // The owner's login therefore has to come before the first call.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    // Opens the query string, so whatever is appended to it starts with '&'.
    QString company() const { return QStringLiteral("?company_id=") + _workshop; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // On failure the message is what the server printed, and Qt Test skips the remaining
        // slots.
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        // The first company in the owner's list serves all the slots below.
        _workshop = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_owner.isEmpty() && !_member.isEmpty() && !_workshop.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void reportsNeedTheReportsKey()
    {
        // Dates and company are valid, so the 403 can only concern the member's rights and not the
        // parameters.
        const QString from = QDate::currentDate().addDays(-30).toString(Qt::ISODate);
        const DevReply refused = get(QStringLiteral("accounting/reporting/profit-loss") + company() +
                                         QStringLiteral("&from=%1&to=%2").arg(from, today()),
                                     _member);
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.body.contains("error"));
        QCOMPARE(get(QStringLiteral("accounting/reporting/aged-receivables") + company() + QStringLiteral("&as_of=") + today(),
                     _member)
                     .status,
                 403);
    }

    void profitLossHoldsRevenueLessStornosAndTheExpenses()
    {
        // The window moves with the current date and ends today.
        const QString from = QDate::currentDate().addDays(-90).toString(Qt::ISODate);
        const DevReply reply = get(QStringLiteral("accounting/reporting/profit-loss") + company() +
                                   QStringLiteral("&from=%1&to=%2").arg(from, today()));
        QCOMPARE(reply.status, 200);
        const Json &report = reply.body["profit_loss"];
        double revenue = 0, expense = 0;
        QStringList accounts;
        for (const Json &row : report["rows"]) {
            // Any type but revenue is taken as an expense. Its net is negative, so subtracting it
            // gives a positive sum: a row of -120.50 adds 120.50.
            if (text(row, "account_type") == u"revenue")
                revenue += row["net"].get<double>();
            else
                expense -= row["net"].get<double>();
            accounts << text(row, "account_no");
        }
        QVERIFY(revenue > 0);
        QVERIFY(expense > 0); // expense rows net credit less debit, so they read negative
        // Adding doubles leaves tiny remainders, so the sum is brought back to whole cents: 0.1 +
        // 0.2 times 100 rounds to 30 and gives 0.3.
        QCOMPARE(report["totals"]["expense"].get<double>(), std::round(expense * 100) / 100);
        QVERIFY(accounts.contains(QStringLiteral("8400")));
        // Checks that these accounts have a row at all; their amounts count only through the
        // totals. The message names the missing account.
        for (const char *account : {"4210", "3400", "4530", "4964"})
            QVERIFY2(accounts.contains(QLatin1String(account)), account);
        // QCOMPARE compares doubles with a small relative tolerance, which absorbs the remainder
        // left in this unrounded sum.
        QCOMPARE(report["totals"]["revenue"].get<double>(), revenue);
        QCOMPARE(report["totals"]["net_profit"].get<double>(), std::round((revenue - expense) * 100) / 100);
    }

    void agingHasIntegerDaysAndTheSixBuckets()
    {
        const DevReply receivables =
            get(QStringLiteral("accounting/reporting/aged-receivables") + company() + QStringLiteral("&as_of=") + today());
        QCOMPARE(receivables.status, 200);
        const Json &report = receivables.body["aged_receivables"];
        // Five age bands and their total; the failure message names the missing key.
        for (const char *key : {"current", "1_30", "31_60", "61_90", "90_plus", "total"})
            QVERIFY2(report["totals"].contains(key), key);
        // Without this check an empty report would pass the loop below unexamined.
        QVERIFY(!report["rows"].empty());
        for (const Json &row : report["rows"]) {
            // Asks for the JSON type and not just a whole value: 45 passes, 45.0 does not.
            QVERIFY(row["days_overdue"].is_number_integer());
            // Invoices carry their number; the account's carried-forward and hand-booked items none.
            QVERIFY(!text(row, "invoice_number").isEmpty() || !row.contains("invoice_id"));
        }
        const DevReply payables =
            get(QStringLiteral("accounting/reporting/aged-payables") + company() + QStringLiteral("&as_of=") + today());
        const Json &rows = payables.body["aged_payables"]["rows"];
        // The purchasing seed adds open supplier invoices of its own.
        QVERIFY(rows.size() >= std::size_t(5));
        // The most overdue row comes first and the least overdue last; only the two ends are
        // checked. An item that is not yet due reads 0, not a negative number.
        QCOMPARE(rows[0]["days_overdue"].get<int>(), 45);
        QCOMPARE(rows.back()["days_overdue"].get<int>(), 0); // not yet due
        QCOMPARE(text(rows[0], "doc_type"), QStringLiteral("supplier_invoice"));
    }

    void bankTransactionsComeNewestFirstWithTheirBalance()
    {
        const DevReply accounts = get(QStringLiteral("accounting/payment-accounts/list") + company());
        QString business;
        // Takes the id of the default account, on which both listings below depend.
        for (const Json &account : accounts.body["payment_accounts"])
            if (account.value("is_default", false))
                business = text(account, "id");
        // With a limit of one the server has to pick the newest line itself; it must equal the
        // first line of the long listing.
        const DevReply one = get(QStringLiteral("accounting/bank-transactions/list") + company() +
                                 QStringLiteral("&payment_account_id=%1&limit=1").arg(business));
        QCOMPARE(one.body["bank_transactions"].size(), std::size_t(1));
        const DevReply all = get(QStringLiteral("accounting/bank-transactions/list") + company() +
                                 QStringLiteral("&payment_account_id=%1&limit=1000").arg(business));
        const Json &lines = all.body["bank_transactions"];
        QVERIFY(lines.size() > 30);
        QCOMPARE(lines[0], one.body["bank_transactions"][0]);
        // ISO dates sort as text in the order of time, so comparing the strings is enough.
        QVERIFY(text(lines[0], "booking_date") >= text(lines[lines.size() - 1], "booking_date"));
        // Each balance is the one before it plus the line's amount.
        const double before = lines[1]["running_balance"].get<double>();
        QCOMPARE(lines[0]["running_balance"].get<double>(),
                 std::round((before + lines[0]["amount"].get<double>()) * 100) / 100);

        const DevReply cash = get(QStringLiteral("accounting/reporting/cash-flow") + company() +
                                  QStringLiteral("&from=%1&to=%2").arg(QDate::currentDate().addDays(-90).toString(Qt::ISODate), today()));
        // Has to come before the access to row 0, which would be out of range in an empty list.
        QVERIFY(!cash.body["cash_flow"]["rows"].empty());
        QVERIFY(cash.body["cash_flow"]["rows"][0].contains("date"));
        const DevReply open = get(QStringLiteral("accounting/bank-reconciliations/list") + company() +
                                  QStringLiteral("&status=open&limit=200"));
        QCOMPARE(open.body["bank_reconciliations"].size(), std::size_t(1));
    }

    void taxPeriodsAndTheSnapshot()
    {
        const DevReply periods = get(QStringLiteral("accounting/tax-periods/list") + company() + QStringLiteral("&include_closed=true"));
        // This year's months; the VAT seed adds last year's quarters beside them.
        Json list = Json::array();
        for (const Json &period : periods.body["tax_periods"])
            if (text(period, "period_type") == u"monthly")
                list.push_back(period);
        // One period for each month from January up to now, so three in March and twelve in
        // December.
        QCOMPARE(list.size(), std::size_t(QDate::currentDate().month()));
        Json open;
        // Keeps the last open month. The check that follows expects it to be the current one, and
        // its dates feed the snapshot further down.
        for (const Json &period : list)
            if (text(period, "status") == u"open")
                open = period;
        QCOMPARE(open["period_no"].get<int>(), QDate::currentDate().month());
        const DevReply returns = get(QStringLiteral("accounting/vat-returns/list") + company());
        QStringList statuses;
        for (const Json &vatReturn : returns.body["vat_returns"])
            statuses << text(vatReturn, "status");
        // Sorted because the order of the returns is not part of the check. Comparing whole lists
        // also proves that there are exactly two.
        statuses.sort();
        QCOMPARE(statuses, (QStringList{"draft", "submitted"}));

        // The period's own first and last day are passed on as the server delivered them, so the
        // snapshot covers exactly the open month.
        const Json request = {{"company_id", _workshop.toStdString()}, {"period_start", open["date_from"]},
                              {"period_end", open["date_to"]}, {"currency", "EUR"}};
        const DevReply snapshot =
            _server->call("POST", QStringLiteral("accounting/vat/snapshot"), QByteArray::fromStdString(request.dump()), _owner);
        QCOMPARE(snapshot.status, 200);
        const double net = snapshot.body["net_tax"].get<double>();
        // The balance is output tax less input tax, in whole cents: 100.10 less 30.05 gives 70.05.
        QCOMPARE(net, std::round((snapshot.body["output_tax"].get<double>() - snapshot.body["input_tax"].get<double>()) * 100) / 100);
        // The sign decides the direction, and a balance of exactly zero counts as payable. The
        // test holds for either outcome, since the month's figures depend on the day it runs.
        QCOMPARE(text(snapshot.body, "direction"), net >= 0 ? QStringLiteral("payable") : QStringLiteral("receivable"));
    }
};

} // namespace tst_devserver_reporting

// A QCoreApplication is enough here. The moc file follows because the Q_OBJECT class lives in this
// source file.
QTEST_GUILESS_MAIN(tst_devserver_reporting::TestDevServerReporting)
#include "tst_devserver_reporting.moc"
