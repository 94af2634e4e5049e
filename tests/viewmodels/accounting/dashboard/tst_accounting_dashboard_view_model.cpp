// The dashboard's reload against the fake backend.
#include "api/api.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/dashboard/accounting_dashboard_view_model.h"

#include <QtTest/QTest>

using namespace palvero;
using namespace palvero::test;


namespace {

// The fake backend is scripted with full paths, while the fixture's requestsTo takes them without
// this prefix.
QByteArray api(const char *path)
{
    return QByteArray("/api/") + path;
}

// The revenue marks the reply: tests give each answer its own number and tell from the model's
// revenue which one was applied.
Json profitLoss(double revenue)
{
    return {{"profit_loss",
             {{"totals", {{"revenue", revenue}, {"expense", -40}, {"net_profit", revenue - 40}}},
              {"rows", {{{"account_type", "revenue"}, {"account_no", "8400"}, {"net", revenue}}}}}}};
}

// The key picks the receivables or the payables report; the content is the same for both. Of the
// total of 150 only the 50 in "1_30" are overdue.
Json aging(const char *key)
{
    return {{key,
             {{"totals", {{"current", 100}, {"1_30", 50}, {"total", 150}}},
              {"rows", {{{"customer_name", "Café Morgenrot"}, {"days_overdue", 12}, {"open_amount", 50}}}}}}};
}

} // namespace

// A test first queues its own replies, then calls scriptQuiet for the rest, and only then touches
// model(), because building the model sets off the first reload. After that it waits in the event
// loop and checks the model's values and the requests the backend recorded.
class TestAccountingDashboardViewModel final : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<InvoiceFixture> _fixture;
    // Members are destroyed in reverse order, so the model, built on the engine's context, goes
    // before the fixture that owns the engine.
    std::unique_ptr<AccountingDashboardViewModel> _model;

    FakeBackend &backend() { return _fixture->backend(); }
    AccountingDashboardViewModel &model()
    {
        // Built on first use, so that a test can script the backend and change the session before
        // the first reload reads them.
        if (!_model) {
            EngineContext &context = *_fixture->engine.context;
            _model = std::make_unique<AccountingDashboardViewModel>(context.api(), context.session(), context.clock(),
                                                                    context.log(), [] { return true; });
        }
        return *_model;
    }
    // Runs the event loop until loading is over. It passes at once if loading has not begun, so
    // callers first wait for a sign that the reload has started or delivered.
    void settle() { QTRY_VERIFY(!model().loading()); }
    // The page's first reload runs after the current event.
    void firstLoad()
    {
        model();
        // Without this wait settle() would find loading still false and return before the reload
        // had even begun.
        QTRY_VERIFY(model().loading());
        settle();
    }

    // Every list empty and every report zero, unless a test queues its own reply first.
    void scriptQuiet()
    {
        // The replies are marked repeated so that they also serve later reloads. The VAT snapshot
        // and the bank transactions have none: a test that supplies periods or accounts queues
        // those answers itself.
        backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(0)).repeated());
        backend().on("GET", api("accounting/reporting/cash-flow"),
                     reply(200, Json{{"cash_flow", {{"rows", Json::array()}}}}).repeated());
        backend().on("GET", api("accounting/reporting/aged-receivables"), reply(200, aging("aged_receivables")).repeated());
        backend().on("GET", api("accounting/reporting/aged-payables"), reply(200, aging("aged_payables")).repeated());
        backend().on("GET", api("accounting/payment-accounts/list"),
                     reply(200, Json{{"payment_accounts", Json::array()}}).repeated());
        // One open and one closed entry, although the request asks for open ones: a count of 1
        // shows that the model looks at the status itself.
        backend().on("GET", api("accounting/bank-reconciliations/list"),
                     reply(200, Json{{"bank_reconciliations", {{{"status", "open"}}, {{"status", "closed"}}}}}).repeated());
        // Null in place of the list means no periods and is not an error.
        backend().on("GET", api("accounting/tax-periods/list"), reply(200, Json{{"tax_periods", nullptr}}).repeated());
        backend().on("GET", api("accounting/vat-returns/list"), reply(200, Json{{"vat_returns", Json::array()}}).repeated());
    }

private Q_SLOTS:
    // QTest calls this before every test and every data row, so queued replies and recorded
    // requests do not leak from one to the next.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup()
    {
        _model.reset();
        // Calls outlive the model; the engine they answer to goes only after them.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        _fixture.reset();
    }

    void aReloadSendsTheSevenRequestsAndAppliesThem()
    {
        // Queued ahead of the quiet reply with revenue 0, this one answers the first request.
        backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(1200.5)));
        scriptQuiet();
        model();
        // Construction only schedules the reload; loading turns true once the event loop runs.
        QVERIFY(!model().loading());
        QTRY_VERIFY(model().loading());
        settle();
        QCOMPARE(model().error(), std::nullopt);
        QCOMPARE(model().revenue(), 1200.5);
        QCOMPARE(model().receivables().totals.overdueSum(), 50.0);
        QCOMPARE(model().openReconciliations(), 1);
        // Without any tax period there is still a VAT result, only without a period in it, and the
        // subtitle says so.
        QVERIFY(model().vat().has_value());
        QVERIFY(!model().vat()->period);
        QCOMPARE(model().vat()->kpiSubtitle(true), QStringLiteral("keine offen"));
        // 1 March 2026 less thirty days of 24 hours: no change of time on the way.
        const QByteArray query = _fixture->requestsTo("accounting/reporting/profit-loss").first().query();
        QCOMPARE(query, QByteArray("company_id=c1&from=2026-01-30&to=2026-03-01"));
        QCOMPARE(_fixture->requestsTo("accounting/reporting/aged-payables").first().query(),
                 QByteArray("company_id=c1&as_of=2026-03-01"));
        QCOMPARE(_fixture->requestsTo("accounting/bank-reconciliations/list").first().query(),
                 QByteArray("company_id=c1&status=open&limit=200"));
        // Closed periods are asked for as well, because the latest closed one is used when none is
        // open; vatSnapshot covers that choice.
        QCOMPARE(_fixture->requestsTo("accounting/tax-periods/list").first().query(),
                 QByteArray("company_id=c1&include_closed=true"));
        // The snapshot is requested for a period, so without one the request is left out.
        QVERIFY(_fixture->requestsTo("accounting/vat/snapshot").isEmpty());
    }

    void oneFailedFetchAppliesNothingAndShowsItsText()
    {
        backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(300)));
        scriptQuiet();
        firstLoad();
        QCOMPARE(model().revenue(), 300.0);

        // Queued before the repeated replies of scriptQuiet, so these go first.
        backend().clear();
        // This answer is good but held back. Its 999 must never show, since another fetch of the
        // same reload fails.
        ReplyHandle slow = backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(999)).held());
        backend().on("GET", api("accounting/reporting/cash-flow"), replyRaw(500, "boom"));
        scriptQuiet();
        model().reloadLater();
        QTRY_COMPARE(_fixture->requestsTo("accounting/vat-returns/list").size(), 1);
        QTRY_VERIFY(slow.isWaiting());
        // Every other answer, the failure included, is in: the held one alone keeps the load going.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 1);
        // The failure is already known here, yet the reload waits for its last answer before it
        // ends and reports.
        QVERIFY(model().loading());
        slow.release();
        settle();
        QCOMPARE(model().error(), std::optional(QStringLiteral("Exception: HTTP 500 (cash-flow): boom")));
        // Results are applied together or not at all: the profit and loss fetch succeeded with
        // 999, but the 300 of the earlier reload stays.
        QCOMPARE(model().revenue(), 300.0);
        QCOMPARE(_fixture->requestsTo("accounting/reporting/aged-receivables").size(), 1);
    }

    // Each error text names the request it came from. The aging reports give their full path, the
    // others a shorter name such as "profit-loss" or "tax-periods/list".
    void failuresNameTheirRequest_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("aging names its path")
            << api("accounting/reporting/aged-receivables") << replyRaw(403, "{\"error\":\"no\"}")
            << QStringLiteral("Exception: HTTP 403 (accounting/reporting/aged-receivables): {\"error\":\"no\"}");
        // The status is 200 here, so the error comes from the reader of the reply and carries no
        // HTTP prefix.
        QTest::newRow("rows of the wrong kind")
            << api("accounting/reporting/profit-loss") << reply(200, Json{{"profit_loss", {{"rows", "x"}}}})
            << QStringLiteral("\"rows\" is not a list (profit-loss)");
        // A failed list of periods fails the reload, unlike a failed snapshot request, which falls
        // back to the stored returns.
        QTest::newRow("periods of the vat snapshot")
            << api("accounting/tax-periods/list") << replyRaw(500, "down")
            << QStringLiteral("Exception: HTTP 500 (tax-periods/list): down");
    }
    void failuresNameTheirRequest()
    {
        QFETCH(QByteArray, path);
        QFETCH(FakeReply, answer);
        QFETCH(QString, text);
        backend().on("GET", path, answer);
        scriptQuiet();
        model();
        // The error serves as the sign that the reload has run, so no separate wait for loading is
        // needed before settle().
        QTRY_VERIFY(model().error().has_value());
        settle();
        QCOMPARE(*model().error(), text);
    }

    void vatSnapshot_data()
    {
        QTest::addColumn<Json>("periods");
        QTest::addColumn<FakeReply>("snapshot");
        QTest::addColumn<QString>("periodId");
        QTest::addColumn<double>("output");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("direction");
        const Json closedEarly = {{"id", "p1"}, {"period_type", "monthly"}, {"period_year", 2026}, {"period_no", 1},
                                  {"date_from", "2026-01-01"}, {"date_to", "2026-01-31"}, {"status", "closed"}};
        const Json closedLate = {{"id", "p2"}, {"period_type", "monthly"}, {"period_year", 2026}, {"period_no", 2},
                                 {"date_from", "2026-02-01"}, {"date_to", "2026-02-28"}, {"status", "closed"}};
        const Json openEarly = {{"id", "p0"}, {"period_type", "monthly"}, {"period_year", 2025}, {"period_no", 12},
                                {"date_from", "2025-12-01"}, {"date_to", "2025-12-31"}, {"status", "open"}};
        // With no open period the latest end wins: 28 February beats 31 January. The reply has no
        // net tax, so it is worked out as 190 - 40 = 150, and a positive net is payable.
        QTest::newRow("all closed: the latest end") << Json::array({closedEarly, closedLate})
                                                    << reply(200, Json{{"output_tax", 190}, {"input_tax", 40}})
                                                    << "p2" << 190.0 << 40.0 << 150.0 << "payable";
        // The open December period is chosen although February ends later. The empty reply holds
        // no amounts, so the 25.5 of the return for "p0" stands in as output and net tax.
        QTest::newRow("open beats a later closed one")
            << Json::array({closedLate, openEarly}) << reply(200, Json::object()) << "p0" << 25.5 << 0.0 << 25.5
            << "payable";
        // A net tax alone is enough and leaves output and input at 0. Below zero it means
        // receivable.
        QTest::newRow("only net tax") << Json::array({closedLate}) << reply(200, Json{{"net_tax", -12.5}}) << "p2"
                                      << 0.0 << 0.0 << -12.5 << "receivable";
        // A direction sent by the server is trimmed and outranks the sign: a net of 5 would
        // otherwise be payable.
        QTest::newRow("direction with blanks")
            << Json::array({closedLate}) << reply(200, Json{{"net_tax", 5}, {"direction", "  receivable "}}) << "p2"
            << 0.0 << 0.0 << 5.0 << "receivable";
        // A failed request ends at the same fall-back as the empty reply, with 25.5 from the
        // return.
        QTest::newRow("a failed snapshot falls back")
            << Json::array({openEarly}) << replyRaw(500, "x") << "p0" << 25.5 << 0.0 << 25.5 << "payable";
    }
    void vatSnapshot()
    {
        QFETCH(Json, periods);
        QFETCH(FakeReply, snapshot);
        QFETCH(QString, periodId);
        QFETCH(double, output);
        QFETCH(double, input);
        QFETCH(double, net);
        QFETCH(QString, direction);
        backend().on("GET", api("accounting/tax-periods/list"), reply(200, Json{{"tax_periods", periods}}));
        // The December return carries the fall-back tax; one draft and one submitted return.
        backend().on("GET", api("accounting/vat-returns/list"),
                     reply(200, Json{{"vat_returns",
                                      {{{"tax_period_id", "p0"}, {"status", "draft"}, {"totals", {{"total_tax", "25.5"}}}},
                                       {{"tax_period_id", "p1"}, {"status", "submitted"}}}}}));
        backend().on("POST", api("accounting/vat/snapshot"), snapshot);
        scriptQuiet();
        model();
        QTRY_VERIFY(model().vat().has_value());
        settle();
        const DashboardVatSnapshot &vat = *model().vat();
        QCOMPARE(vat.period->id, std::optional(periodId));
        QCOMPARE(vat.outputTax, output);
        QCOMPARE(vat.inputTax, input);
        QCOMPARE(vat.netTax, net);
        QCOMPARE(vat.direction, direction);
        // The draft return is pending, the submitted one is not.
        QCOMPARE(vat.pendingCount, 1);
        const Json body = _fixture->requestsTo("accounting/vat/snapshot").first().json();
        QCOMPARE(body["company_id"], Json("c1"));
        // The start date in the request has to be that of the chosen period, so it is compared
        // with the model's period, not with a fixed text.
        QCOMPARE(body["period_start"], Json(vat.period->dateFrom.toString(Qt::ISODate).toStdString()));
        QCOMPARE(body["currency"], Json("EUR"));
    }

    void cashAccountsAreSortedAndAFailedTransactionIsSilent()
    {
        // The third account has a blank id and is dropped, which leaves three. The default "Alpha"
        // leads, and the others follow by name regardless of case.
        backend().on("GET", api("accounting/payment-accounts/list"),
                     reply(200, Json{{"payment_accounts",
                                      {{{"id", "b"}, {"name", "beta"}},
                                       {{"id", "a"}, {"name", "Alpha"}, {"is_default", true}},
                                       {{"id", " "}, {"name", "no id"}},
                                       {{"id", "c"}, {"name", "alpha"}}}}}));
        backend().on("GET", api("accounting/bank-transactions/list"),
                     reply(200, Json{{"bank_transactions", {{{"booking_date", "2026-02-27"}, {"running_balance", 812.4}}}}})
                         .repeated());
        scriptQuiet();
        model();
        QTRY_COMPARE(model().cashAccounts().size(), 3);
        settle();
        QStringList names;
        for (const DashboardCashAccount &snapshot : model().cashAccounts())
            names << snapshot.account.displayName();
        QCOMPARE(names, (QStringList{"Alpha", "alpha", "beta"}));
        QCOMPARE(model().cashAccounts().first().runningBalance(), std::optional(812.4));
        // One request for each account that was kept; the one with the blank id causes none.
        QCOMPARE(_fixture->requestsTo("accounting/bank-transactions/list").size(), 3);

        backend().clear();
        backend().on("GET", api("accounting/payment-accounts/list"),
                     reply(200, Json{{"payment_accounts", {{{"id", "a"}, {"name", "Alpha"}}}}}));
        backend().on("GET", api("accounting/bank-transactions/list"), replyRaw(500, "down"));
        scriptQuiet();
        model().reloadLater();
        // The model still holds three accounts from the first reload, so a size of 1 shows that
        // the second one has been applied.
        QTRY_COMPARE(model().cashAccounts().size(), 1);
        settle();
        // A failed transaction request costs only that account's last transaction: the account
        // stays in the list and the reload reports no error.
        QCOMPARE(model().error(), std::nullopt);
        QVERIFY(!model().cashAccounts().first().lastTransaction);
    }

    void aHeldReloadReleasedAfterACompanySwitchIsDropped()
    {
        // The first reload gets the held 111, and the one after the company switch gets 222.
        ReplyHandle first = backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(111)).held());
        backend().on("GET", api("accounting/reporting/profit-loss"), reply(200, profitLoss(222)));
        scriptQuiet();
        model();
        // The old request must be on its way before the switch; otherwise there would be no late
        // answer to drop.
        QTRY_VERIFY(first.isWaiting());
        _fixture->session().setSelectedCompany(_fixture->second);
        QTRY_COMPARE(model().revenue(), 222.0);
        // The old call is still held at this point, but it belongs to a replaced reload and no
        // longer counts as loading.
        QVERIFY(!model().loading());
        first.release();
        QTRY_COMPARE(first.matchCount(), 1);
        // Waits until the late answer has been dealt with; checked earlier, the 222 would prove
        // nothing.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(model().revenue(), 222.0);
        QVERIFY(!model().loading());
        // Thirteen characters are just the length of "company_id=c2", so the rest of the query is
        // left out of the comparison.
        QCOMPARE(_fixture->requestsTo("accounting/reporting/profit-loss").last().query().left(13),
                 QByteArray("company_id=c2"));
    }

    void theCompanyIdIsEncodedInEveryQuery()
    {
        // The id holds a blank and an ampersand. Sent as it stands, the "&" would end the value
        // after "a b" and begin another parameter, "c".
        mervane_shared::Company odd = company(QStringLiteral("a b&c"), QStringLiteral("Odd"), false,
                                              mervane_shared::CompanyRole::owner);
        _fixture->session().setCompanies(QList{_fixture->first, odd});
        // Selected before model() is first called, so that the very first reload already uses this
        // id.
        _fixture->session().setSelectedCompany(odd);
        scriptQuiet();
        model();
        QTRY_COMPARE(_fixture->requestsTo("accounting/vat-returns/list").size(), 1);
        settle();
        QCOMPARE(_fixture->requestsTo("accounting/vat-returns/list").first().query(),
                 QByteArray("company_id=a%20b%26c"));
        QCOMPARE(_fixture->requestsTo("accounting/tax-periods/list").first().query(),
                 QByteArray("company_id=a%20b%26c&include_closed=true"));
    }

    void withoutACompanyNothingIsSent()
    {
        scriptQuiet();
        firstLoad();
        // Counted after a complete reload with a company, and before the selection is removed, so
        // a request set off by the change itself would show up too.
        const qsizetype sent = backend().requests().size();
        _fixture->session().setSelectedCompany(std::nullopt);
        // Awaited directly: with nothing to send, the reload still has to finish and leave its
        // error text behind.
        QCoro::waitFor(model().reload());
        QCOMPARE(model().error(), std::optional(QStringLiteral("Keine Firma ausgewählt")));
        QVERIFY(model().cashPoints().isEmpty());
        QCOMPARE(backend().requests().size(), sent);
    }
};

QTEST_GUILESS_MAIN(TestAccountingDashboardViewModel)
#include "tst_accounting_dashboard_view_model.moc"
