/*
 * Runs a RecordPageController, set up for a list of transfers, against the fake backend and checks
 * how it decodes lists, reports errors, sends changes and deletes, and drops replies that no
 * longer apply. The cell formatters and RecordTableModel, which turn its records into text, are
 * tested at the end. page() builds the controller on first use and hands out the same one for the
 * rest of the test. Replies marked held() wait for release(), which lets a test decide the order
 * in which overlapping requests finish and look at the state in between. The controller uses the
 * fixture's session and API, so it has to be destroyed first.
 */
#include "api/api.h"
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "viewmodels/accounting/records/record_table_model.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_record_page_controller {

using namespace palvero;
using namespace palvero::test;

namespace {

// The controller is given these paths without the leading "/api/"; the backend sees them with it.
const QByteArray kList = "/api/accounting/transfers/list";
const QByteArray kDetails = "/api/accounting/transfers/items/list";

// Starts from an explicit empty array, so that no ids give "transfers":[] and not null.
Json rows(std::initializer_list<const char *> ids)
{
    Json list = Json::array();
    for (const char *id : ids)
        list.push_back({{"id", id}});
    return {{"transfers", list}};
}

QStringList idsOf(const QList<Json> &records)
{
    QStringList ids;
    for (const Json &record : records)
        ids.append(RecordPageController::idOf(record));
    return ids;
}

} // namespace

class TestRecordPageController final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Null until page() is called. Tests also reset it early to close the page while a request is
    // running.
    std::unique_ptr<RecordPageController> _page;
    AppLocalizationsDe _german;
    AppLocalizationsEn _english;
    // Read each time the controller asks for its language, so a test can switch it under an
    // existing page.
    bool _useEnglish = false;

    // The arguments count just for the first call in a test; later calls return the controller
    // already built. A test that needs an English-only or master-detail page must therefore ask
    // for it before anything else uses page().
    RecordPageController &page(bool englishOnly = false, bool masterDetail = false)
    {
        // The seven endpoint strings are, in order: list path, key of the list in the reply, name
        // of the id parameter, key of the record in a change's body, then the create, update and
        // delete paths.
        if (!_page) {
            RecordPageParams params;
            params.endpoints = {QStringLiteral("accounting/transfers/list"),  QStringLiteral("transfers"),
                                QStringLiteral("transfer_id"),                QStringLiteral("transfer"),
                                QStringLiteral("accounting/transfers/create"), QStringLiteral("accounting/transfers/update"),
                                QStringLiteral("accounting/transfers/delete")};
            params.language = RecordLanguage(
                [this]() -> const AppLocalizations & {
                    // The cast gives both branches the base type, so the expression yields a
                    // reference to one of the members instead of a copy.
                    return _useEnglish ? static_cast<const AppLocalizations &>(_english) : _german;
                },
                englishOnly);
            // Appended after the company, which gives "company_id=c1&limit=200" for a list
            // request.
            params.listQuery = [] { return QueryEncoder::Params{{QStringLiteral("limit"), QStringLiteral("200")}}; };
            // The single lookup, so the tests read it as lookup(0).
            params.lookups = {paymentAccountsLookup()};
            // Without this block the page has a list but no detail rows for the selected record.
            if (masterDetail)
                params.detail = RecordDetailEndpoints{QStringLiteral("accounting/transfers/items/list"),
                                                      QStringLiteral("items"), QStringLiteral("transfer_id")};
            _page = std::make_unique<RecordPageController>(_fixture->session(), _fixture->engine.context->api(),
                                                           _fixture->engine.context->log(), std::move(params));
        }
        return *_page;
    }
    FakeBackend &backend() { return _fixture->backend(); }
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    /// A dialog that answers `result` at once.
    static RecordPageController::RecordDialog answering(std::optional<Json> result)
    {
        // Ignores the record it is handed. The answer is passed to the inner coroutine as a
        // parameter, which keeps it alive in the coroutine's frame after the temporary lambda is
        // gone.
        return [result](std::optional<Json>) -> QCoro::Task<std::optional<Json>> {
            return [](std::optional<Json> value) -> QCoro::Task<std::optional<Json>> { co_return value; }(result);
        };
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // One test object serves all tests, so a language left on by the test before has to be put
        // back.
        _useEnglish = false;
    }
    // The page goes first because it refers to the session, API and log inside the fixture.
    void cleanup()
    {
        _page.reset();
        _fixture.reset();
    }

    // Each row is the second reply of a page that already shows "old". Rows with an error expect
    // that record to stay; rows without one expect the list to be replaced, if need be by an empty
    // one.
    void decoding_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        const QStringList previous{QStringLiteral("old")};
        QTest::newRow("list, non-objects skipped") << 200 << QByteArray(R"({"transfers":[{"id":"a"},3,"x",null,{"id":"b"}]})")
                                                   << QStringList{"a", "b"} << QString();
        // Read from the reply's text, whose replacement character stands for the bad byte.
        QTest::newRow("invalid UTF-8 in a text") << 200 << QByteArray("{\"transfers\":[{\"id\":\"a\xFF\"}]}")
                                                 << QStringList{QStringLiteral("a\uFFFD")} << QString();
        // Valid JSON that is not an object counts as an empty list and not as an error, and so
        // does an object whose key is missing or null.
        QTest::newRow("array body") << 200 << QByteArray("[1,2]") << QStringList{} << QString();
        QTest::newRow("null body") << 200 << QByteArray("null") << QStringList{} << QString();
        QTest::newRow("number body") << 200 << QByteArray("7") << QStringList{} << QString();
        QTest::newRow("key missing") << 200 << QByteArray("{}") << QStringList{} << QString();
        QTest::newRow("key null") << 200 << QByteArray(R"({"transfers":null})") << QStringList{} << QString();
        // A value of the wrong type under the key is an error, even an empty object, and the
        // records shown before are kept.
        QTest::newRow("object under key") << 200 << QByteArray(R"({"transfers":{}})") << previous
                                          << QStringLiteral("\"transfers\" is not a list");
        QTest::newRow("text under key") << 200 << QByteArray(R"({"transfers":"x"})") << previous
                                        << QStringLiteral("\"transfers\" is not a list");
        QTest::newRow("html") << 200 << QByteArray("<html>oops</html>") << previous << QStringLiteral("Invalid JSON in reply");
        // For a list request 201 is a failure although the body would decode; the message carries
        // status and raw body.
        QTest::newRow("201") << 201 << QByteArray(R"({"transfers":[]})") << previous
                             << QStringLiteral(R"(Exception: HTTP 201: {"transfers":[]})");
        QTest::newRow("404") << 404 << QByteArray("not here") << previous << QStringLiteral("Exception: HTTP 404: not here");
    }
    void decoding()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        backend().on("GET", kList, reply(200, rows({"old"})));
        run(page().reload());
        // Registered after the first load has used up its own reply, so this one answers the
        // second reload.
        backend().on("GET", kList, replyRaw(status, body));
        run(page().reload());
        QCOMPARE(idsOf(page().records()), ids);
        QCOMPARE(page().error().value_or(QString()), error);
        QVERIFY(!page().loading());
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&limit=200"));
    }

    // The third row has the user's language at German and still expects English, because an
    // English-only page ignores that setting.
    void noCompany_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("englishOnly");
        QTest::addColumn<QString>("message");
        QTest::newRow("de") << false << false << QStringLiteral("Keine Firma ausgewählt");
        QTest::newRow("en") << true << false << QStringLiteral("No company selected");
        QTest::newRow("English-only page") << false << true << QStringLiteral("No company selected");
    }
    void noCompany()
    {
        QFETCH(bool, english);
        QFETCH(bool, englishOnly);
        QFETCH(QString, message);
        _useEnglish = english;
        backend().on("GET", kList, reply(200, rows({"a"})));
        RecordPageController &records = page(englishOnly);
        // Loads a record first, so that the empty list checked below shows it was dropped.
        run(records.reload());
        _fixture->session().setSelectedCompany(std::nullopt);
        backend().clear();
        run(records.reload());
        FakeAccountingUi ui;
        // The answer would be yes, so the lack of a request comes from the missing company. The
        // question itself must not be asked either.
        ui.confirmAnswers = {true};
        run(records.createOrUpdate(std::nullopt, answering(Json{{"x", 1}})));
        run(records.remove(Json{{"id", "a"}}, ui, QStringLiteral("t"), QStringLiteral("q")));
        run(records.directChange(QStringLiteral("accounting/transfers/set-active"), QStringLiteral("a")));
        run(records.loadLookups());
        QVERIFY(backend().requests().isEmpty());
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(records.records().isEmpty());
        QCOMPARE(records.error().value_or(QString()), message);
        // The message keeps the language it was made in.
        _useEnglish = !english;
        // The getter returns stored text; it does not translate again when the language changes.
        QCOMPARE(records.error().value_or(QString()), message);
    }

    // From the change's start to the end of its reload; a failed change does not reload.
    void loadingFlagSpansChangeAndReload()
    {
        RecordPageController &records = page();
        // Both replies are held, so the test can stop once during the change and once during the
        // reload and find the flag set each time.
        ReplyHandle update = backend().on("PUT", "/api/accounting/transfers/update", reply(200, Json::object()).held());
        ReplyHandle list = backend().on("GET", kList, reply(200, rows({"a"})).held());
        bool done = false;
        // Starts the change and returns at once. Waiting with run() would block, as the reply is
        // released further down.
        QCoro::connect(records.createOrUpdate(Json{{"id", "a"}}, answering(Json{{"amount", 12.5}})), &records,
                       [&done] { done = true; });
        QTRY_VERIFY(update.isWaiting());
        QVERIFY(records.loading());
        update.release();
        QTRY_VERIFY(list.isWaiting());
        QVERIFY(records.loading());
        list.release();
        QTRY_VERIFY(done);
        QVERIFY(!records.loading());
        // The id of the edited record goes beside the dialog's answer as transfer_id; the answer
        // itself is sent unchanged under "transfer".
        const RecordedRequest sent = backend().requests().first();
        QCOMPARE(sent.json(), (Json{{"company_id", "c1"}, {"transfer_id", "a"}, {"transfer", {{"amount", 12.5}}}}));

        backend().clear();
        backend().on("POST", "/api/accounting/transfers/create", reply(500, Json{{"error", "no"}}));
        run(records.createOrUpdate(std::nullopt, answering(Json::object())));
        // One request means the failed create was not followed by a reload, so record "a" from the
        // earlier load is still shown.
        QCOMPARE(backend().requests().size(), 1);
        QCOMPARE(records.error().value_or(QString()), QStringLiteral(R"(Exception: HTTP 500: {"error":"no"})"));
        QCOMPARE(idsOf(records.records()), QStringList{"a"});
        QVERIFY(!records.loading());
    }

    // Every query value is percent-encoded; DELETE carries {}; a declined question sends nothing.
    void deleteEncodesIdsAndSendsEmptyObject()
    {
        RecordPageController &records = page();
        FakeAccountingUi ui;
        // One answer is used per question: the first remove is declined, the second goes through.
        ui.confirmAnswers = {false, true};
        run(records.remove(Json{{"id", "a&b=c"}}, ui, QStringLiteral("Löschen?"), QStringLiteral("a&b=c")));
        QVERIFY(backend().requests().isEmpty());
        backend().on("DELETE", "/api/accounting/transfers/delete", reply(200, Json::object()));
        backend().on("GET", kList, reply(200, rows({})));
        run(records.remove(Json{{"id", "a&b=c"}}, ui, QStringLiteral("Löschen?"), QStringLiteral("a&b=c")));
        const RecordedRequest removed = backend().requests().first();
        // Left as they are, the characters & and = would split the id into further parameters.
        // Encoded as %26 and %3D they keep "a&b=c" in one value.
        QCOMPARE(removed.query(), QByteArray("company_id=c1&transfer_id=a%26b%3Dc"));
        QCOMPARE(removed.json(), Json::object());
        // The fake records title, question and button label joined by bars; the German button
        // label comes from the page's language.
        QCOMPARE(ui.confirmations.last(), QStringLiteral("Löschen?|a&b=c|Löschen"));
        // The delete, then the list loaded again.
        QCOMPARE(backend().requests().size(), 2);
    }

    // Destroys the page while its list request is still running; the outcome must then be dropped
    // without touching the page.
    void closedPageDropsTheOutcome()
    {
        ReplyHandle list = backend().on("GET", kList, reply(500).held());
        // Showing the page is what starts its first load.
        page().setShown(true);
        QTRY_VERIFY(list.isWaiting());
        _page.reset();
        list.release();
        // Waits until the released reply has been worked through, since a use of the destroyed
        // page would happen in that time.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(backend().requests().size(), 2); // the lookup, then the list
    }

    // Two loads overlap: only the newer reply applies, whichever comes first.
    void newestListReplyWins()
    {
        RecordPageController &records = page();
        // Two held replies on one route, handed out in the order the requests arrive: "old" to the
        // first reload, "new" to the second.
        ReplyHandle first = backend().on("GET", kList, reply(200, rows({"old"})).held());
        ReplyHandle second = backend().on("GET", kList, reply(200, rows({"new"})).held());
        int finished = 0;
        // One request in before the next goes out: replies of a route go to requests as they arrive.
        QCoro::connect(records.reload(), &records, [&finished] { ++finished; });
        QTRY_VERIFY(first.isWaiting());
        QCoro::connect(records.reload(), &records, [&finished] { ++finished; });
        QTRY_VERIFY(second.isWaiting());
        second.release();
        QTRY_COMPARE(idsOf(records.records()), QStringList{"new"});
        // The newer rows are on show, but the older request is still running, and the flag stays
        // set until both have ended.
        QVERIFY(records.loading());
        first.release();
        // The outdated reply is ignored, yet its task still has to finish; otherwise a caller
        // waiting for it would hang.
        QTRY_COMPARE(finished, 2);
        QCOMPARE(idsOf(records.records()), QStringList{"new"});
        QVERIFY(!records.loading());
    }

    void detailsFollowTheSelection()
    {
        // The first call of page() in this test, so this is where the detail endpoint is switched
        // on.
        RecordPageController &records = page(false, true);
        backend().on("GET", kList, reply(200, rows({"A", "B"})));
        run(records.reload());
        // The extra pair of braces makes the value a list holding one object; with one pair fewer
        // it would be a plain object.
        ReplyHandle ofA = backend().on("GET", kDetails, reply(200, Json{{"items", {{{"id", "a1"}}}}}).held());
        ReplyHandle ofB = backend().on("GET", kDetails, reply(200, Json{{"items", {{{"id", "b1"}}}}}).held());
        records.select(QStringLiteral("A"));
        QTRY_VERIFY(ofA.isWaiting());
        records.select(QStringLiteral("B"));
        QTRY_VERIFY(ofB.isWaiting());
        // While the details of B are on their way the list is empty, so rows of another record are
        // not shown under B.
        QVERIFY(records.details().isEmpty());
        ofB.release();
        QTRY_COMPARE(idsOf(records.details()), QStringList{"b1"});
        // The answer for A arrives after the one for B and must not replace it, because A is no
        // longer selected.
        ofA.release();
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(idsOf(records.details()), QStringList{"b1"});
        QVERIFY(backend().requests().last().query().endsWith("transfer_id=B"));
    }

    // Fills records, details, selection and lookup, leaves one more list request running, then
    // switches company and checks that none of it survives.
    void companySwitchDropsEverythingAndBootstrapsWhenShown()
    {
        RecordPageController &records = page(false, true);
        backend().on("GET", "/api/accounting/payment-accounts/list",
                     reply(200, Json{{"payment_accounts", {{{"id", "acc"}}}}}));
        backend().on("GET", kList, reply(200, rows({"A"})));
        backend().on("GET", kDetails, reply(200, Json{{"items", {{{"id", "a1"}}}}}), FakeBackend::PathMatch::Prefix);
        run(records.bootstrap());
        records.select(QStringLiteral("A"));
        QTRY_COMPARE(records.details().size(), 1);
        // Held until after the switch, so its reply belongs to a company that is no longer
        // selected.
        ReplyHandle late = backend().on("GET", kList, reply(200, rows({"A"})).held());
        QCoro::connect(records.reload(), &records, [] {});
        QTRY_VERIFY(late.isWaiting());

        _fixture->session().setSelectedCompany(_fixture->second);
        // Checked without waiting: the old company's data has to be gone by the time
        // setSelectedCompany() returns.
        QVERIFY(records.records().isEmpty());
        QVERIFY(records.details().isEmpty());
        QVERIFY(!records.selectedId());
        QVERIFY(records.lookup(0).isEmpty());
        // The flag is cleared although the old request is still held; a request of the former
        // company no longer counts as loading.
        QVERIFY(!records.loading());
        late.release();
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QVERIFY(records.records().isEmpty());

        backend().clear();
        backend().setDefaultReply(reply(200, rows({"C"})));
        // The page had been loaded with bootstrap() but not shown until now; showing it loads the
        // list for the new company.
        records.setShown(true);
        QTRY_COMPARE(idsOf(records.records()), QStringList{"C"});
        // Compares just the start of the query, which names the company; the rest depends on which
        // request came last.
        QVERIFY(backend().lastRequest().query().startsWith("company_id=c2"));
    }

    // Each value is written as JSON text and expected in four formats: plain text, number, date,
    // and fixed with two decimals. A format that cannot use the value shows a dash or passes the
    // text through.
    void cells_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("integer") << QByteArray("12") << "12" << "12" << "—" << "12.00";
        QTest::newRow("decimal") << QByteArray("12.5") << "12.5" << "12.5" << "—" << "12.50";
        // 12.0 keeps its decimal as text and number, unlike the integer 12; fixed to two places
        // both read 12.00.
        QTest::newRow("integral decimal") << QByteArray("12.0") << "12.0" << "12.0" << "—" << "12.00";
        // As a double, 2.675 lies slightly below the half, so rounding the binary value would give
        // 2.67. Expecting 2.68 means the decimal digits are what gets rounded.
        QTest::newRow("binary half") << QByteArray("2.675") << "2.675" << "2.675" << "—" << "2.68";
        // Halves go away from zero: -1.005 becomes -1.01.
        QTest::newRow("negative half") << QByteArray("-1.005") << "-1.005" << "-1.005" << "—" << "-1.01";
        QTest::newRow("blank text") << QByteArray(R"("  ")") << "—" << "—" << "—" << "—";
        QTest::newRow("null") << QByteArray("null") << "—" << "—" << "—" << "—";
        // Blanks around the text are trimmed. A time without an offset keeps its day as written,
        // and number and fixed return the text because it is not a number.
        QTest::newRow("local date-time") << QByteArray(R"(" 2026-03-01T00:30:00.000 ")") << "2026-03-01T00:30:00.000"
                                         << "2026-03-01T00:30:00.000" << "2026-03-01" << "2026-03-01T00:30:00.000";
        QTest::newRow("utc date-time") << QByteArray(R"("2026-03-01T23:30:00Z")") << "2026-03-01T23:30:00Z"
                                       << "2026-03-01T23:30:00Z" << "2026-03-01" << "2026-03-01T23:30:00Z";
        // With an offset the day is taken in UTC: 00:30 at +01:00 is 23:30 the day before, which
        // here is 28 February.
        QTest::newRow("offset after midnight") << QByteArray(R"("2026-03-01T00:30:00+01:00")")
                                               << "2026-03-01T00:30:00+01:00" << "2026-03-01T00:30:00+01:00"
                                               << "2026-02-28" << "2026-03-01T00:30:00+01:00";
    }
    void cells()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, fixed);
        // Parsed from text instead of built in C++, so 12 and 12.0 arrive as different JSON number
        // types, as they would from a server.
        const Json json = Json::parse(value.toStdString());
        QCOMPARE(textCell(json), text);
        QCOMPARE(numberCell(json), number);
        QCOMPARE(dateCell(json), date);
        QCOMPARE(fixedCell(json, 2), fixed);
    }

    // A failed lookup leaves raw ids in the account cells.
    void accountNamesFallBackToTheId()
    {
        RecordPageController &records = page();
        backend().on("GET", "/api/accounting/payment-accounts/list", replyRaw(500, "down"));
        run(records.loadLookups());
        // A lookup failure is not reported on the page; the cells below show the id, or a dash
        // where there is no id at all.
        QVERIFY(!records.error());
        QCOMPARE(accountNameCell(records.lookup(0), Json("acc-1")), QStringLiteral("acc-1"));
        QCOMPARE(accountNameCell(records.lookup(0), Json()), QStringLiteral("—"));
        // Once a later load succeeds the same id resolves to its name, trimmed from " Kasse " to
        // "Kasse".
        backend().on("GET", "/api/accounting/payment-accounts/list",
                     reply(200, Json{{"payment_accounts", {{{"id", "acc-1"}, {"name", " Kasse "}}}}}));
        run(records.loadLookups());
        QCOMPARE(accountNameCell(records.lookup(0), Json("acc-1")), QStringLiteral("Kasse"));
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=true"));
    }

    void tableModelFormatsEachLoad()
    {
        RecordPageController &records = page();
        // One column, given as a header function and a cell function. The last function supplies a
        // record's search text.
        RecordTableModel model(records,
                               {{[] { return QStringLiteral("Amount"); },
                                 [](const Json &r) { return fixedCell(field(r, "amount"), 2); }}},
                               [](const Json &r) { return textCell(field(r, "id")); });
        // Attached before the load, so it also checks the signals the model sends when the records
        // arrive.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        backend().on("GET", kList, reply(200, Json{{"transfers", {{{"id", "T1"}, {"amount", 2.675}}}}}));
        run(records.reload());
        QCOMPARE(model.rowCount(), 1);
        // The cell text comes from the column's function, which rounds the amount 2.675 to 2.68.
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("2.68"));
        // The search text is stored in lower case, "T1" becoming "t1", so it can be compared with
        // a lower-case query.
        QCOMPARE(model.index(0, 0).data(RecordTableModel::SearchTextRole).toString(), QStringLiteral("t1"));
        // The model adds an actions column after the given ones, here at index 1, with its title
        // in the page's language.
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Aktionen"));
    }
};

} // namespace tst_record_page_controller

// Runs without a display; the class is defined in this source file, so its moc output has to be
// included after it.
QTEST_GUILESS_MAIN(tst_record_page_controller::TestRecordPageController)
#include "tst_record_page_controller.moc"
