/*
 * Checks LedgerListState, one list logic that serves several kinds of record through different
 * endpoints. Tests with a page column run once for journals and once for ledger accounts, and the
 * others pick one page or, for the body form of delete, endpoints of their own. state() chooses
 * the page and builds the list; path() and listKey() read that choice, so state() has to be called
 * before them. A test then scripts replies, runs a change and compares the requests in the order
 * sent: first the change, then the reload. Held replies show the list while a request is still
 * open.
 */
#include "api/api.h"
#include "l10n/app_localizations_en.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_ledger_list_state {

using namespace palvero;
using namespace palvero::test;

namespace {

/// One page of the pattern under test: its endpoints and one record of its kind.
struct PatternPage {
    LedgerListEndpoints endpoints;
    Json record;
};

// Any name other than "journals" yields ledger accounts, so a further name in kPatternPages needs
// its own branch here, or its rows would test the accounts a second time.
PatternPage patternPage(const QString &name)
{
    if (name == QStringLiteral("journals"))
        return {journalsEndpoints(), {{"id", "j1"}, {"code", "GEN"}, {"name", "General"}, {"active", true}}};
    return {ledgerAccountsEndpoints(),
            {{"id", "a1"}, {"account_no", "8400"}, {"name", "Sales"}, {"account_type", "revenue"}, {"active", true}}};
}

const QStringList kPatternPages{QStringLiteral("journals"), QStringLiteral("ledger-accounts")};

// Builds the full path under which the backend scripts and records a call, in the form
// /api/accounting/tax-rates/delete.
QByteArray apiPath(const LedgerListEndpoints &endpoints, const char *operation)
{
    return "/api/" + endpoints.path(QString::fromLatin1(operation)).toUtf8();
}

QStringList idsOf(const QList<Json> &records)
{
    QStringList ids;
    for (const Json &record : records)
        ids.append(LedgerListState::idOf(record));
    return ids;
}

// Wraps the records as a list reply: the key "journals" with one record gives
// {"journals":[record]}, and no records give an empty list under the key.
Json listOf(const QString &key, std::initializer_list<Json> records)
{
    Json list = Json::array();
    for (const Json &record : records)
        list.push_back(record);
    return {{key.toStdString(), list}};
}

// A record dialog that ignores the record it is opened with and returns the same result each time;
// nullopt plays a cancelled dialog. The counter behind opened must outlive the returned function.
LedgerListState::RecordDialog answering(std::optional<Json> result, int *opened = nullptr)
{
    return [result, opened](std::optional<Json>) -> QCoro::Task<std::optional<Json>> {
        if (opened)
            ++*opened;
        // The result is passed as a parameter, which the coroutine copies into its own frame. A
        // coroutine lambda that read it from a capture would depend on the lambda object still
        // being alive.
        return [](std::optional<Json> value) -> QCoro::Task<std::optional<Json>> { co_return value; }(result);
    };
}

} // namespace

class TestLedgerListState final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Declared after the fixture so that it is destroyed first; the list uses the fixture's
    // session, API and log.
    std::unique_ptr<LedgerListState> _state;
    // The list's language function returns a reference to this object, so it has to live as long
    // as the list.
    AppLocalizationsEn _english;
    PatternPage _page;

    // Replaces both _page and _state on each call, unlike a plain getter: a reference from an
    // earlier call dangles afterwards. Tests therefore call it once and keep the reference.
    LedgerListState &state(const QString &name, bool setDefault = false)
    {
        _page = patternPage(name);
        LedgerListParams params;
        // Copied, not moved, because path() and listKey() go on reading the endpoints from _page.
        params.endpoints = _page.endpoints;
        params.setDefault = setDefault;
        params.language = RecordLanguage([this]() -> const AppLocalizations & { return _english; }, true);
        _state = std::make_unique<LedgerListState>(_fixture->session(), _fixture->engine.context->api(),
                                                   _fixture->engine.context->log(), std::move(params));
        return *_state;
    }
    FakeBackend &backend() { return _fixture->backend(); }
    QByteArray path(const char *operation) const { return apiPath(_page.endpoints, operation); }
    QString listKey() const { return _page.endpoints.listKey; }
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    /// Loads one record of the page's kind.
    void loadOne(LedgerListState &list)
    {
        backend().on("GET", path("list"), reply(200, listOf(listKey(), {_page.record})));
        run(list.reload());
        QCOMPARE(list.records().size(), 1);
        backend().takeRequests();
    }

private Q_SLOTS:
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup()
    {
        _state.reset();
        _fixture.reset();
    }

    void listReplies_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // The record from the first load in the test. A failed second load has to leave it in
        // place, while a readable answer without records has to remove it.
        const QStringList previous{QStringLiteral("old")};
        for (const QString &page : kPatternPages) {
            const QByteArray key = patternPage(page).endpoints.listKey.toUtf8();
            const auto row = [&page](const char *name) -> QTestData & { return QTest::addRow("%s: %s", qPrintable(page), name); };
            // A 201 is treated as a failure even though its body is a valid empty list, and the
            // error repeats the raw body.
            row("201") << page << 201 << QByteArray("{\"" + key + "\":[]}") << false << previous
                       << QStringLiteral("Exception: HTTP 201: {\"") + QString::fromUtf8(key) + QStringLiteral("\":[]}");
            row("{}") << page << 200 << QByteArray("{}") << false << QStringList{} << QString();
            row("[]") << page << 200 << QByteArray("[]") << false << QStringList{} << QString();
            row("null key") << page << 200 << QByteArray("{\"" + key + "\":null}") << false << QStringList{} << QString();
            row("object under key") << page << 200 << QByteArray("{\"" + key + "\":{\"id\":\"x\"}}") << false << previous
                                    << QStringLiteral("\"") + QString::fromUtf8(key) + QStringLiteral("\" is not a list");
            // Numbers, texts, null and even a nested array are passed over; the two objects stay
            // in their order.
            row("non-objects skipped") << page << 200 << QByteArray("{\"" + key + "\":[1,\"x\",null,{\"id\":\"b\"},[],{\"id\":\"c\"}]}")
                                       << false << QStringList{"b", "c"} << QString();
            row("404 text") << page << 404 << QByteArray("Not Found") << false << previous
                            << QStringLiteral("Exception: HTTP 404: Not Found");
            // Status and body are only fillers here, because the connection is dropped without an
            // answer. The empty error text is not compared either; the test has a separate branch
            // for this row.
            row("dropped") << page << 0 << QByteArray() << true << previous << QString();
        }
    }
    void listReplies()
    {
        QFETCH(QString, page);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        LedgerListState &list = state(page);
        // The first load puts "old" on the list, so the second one has something to keep or
        // replace.
        backend().on("GET", path("list"), reply(200, listOf(listKey(), {{{"id", "old"}}})));
        run(list.reload());
        backend().on("GET", path("list"), drop ? reply(200).dropped() : replyRaw(status, body));
        run(list.reload());
        QCOMPARE(idsOf(list.records()), ids);
        QVERIFY(!list.busy());
        if (drop) {
            // A transport failure shows its own description, not a request's "Exception: " text.
            QVERIFY(list.error().has_value());
            QVERIFY(!list.error()->isEmpty());
            QVERIFY(!list.error()->startsWith(QStringLiteral("Exception: ")));
        } else {
            QCOMPARE(list.error().value_or(QString()), error);
        }
        // Inactive records are left out unless they are asked for.
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=false"));
    }

    void showInactiveGoesIntoTheQuery()
    {
        LedgerListState &list = state(QStringLiteral("journals"));
        ReplyHandle held = backend().on("GET", path("list"), reply(200, listOf(listKey(), {})).held());
        // The switch starts the reload by itself and returns no task, so busy is checked straight
        // away and the end is awaited with QTRY_VERIFY.
        list.setShowInactive(true);
        QVERIFY(list.showInactive());
        QVERIFY(list.busy());
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=true"));
        held.release();
        QTRY_VERIFY(!list.busy());
    }

    void changesSendTheirBodiesAndReload_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("change");
        for (const QString &page : kPatternPages) {
            // These names are at the same time the last part of the endpoint path; the test passes
            // them to path() when it checks where the change was sent.
            for (const char *change : {"create", "update", "set-active", "set-default", "delete"})
                QTest::addRow("%s: %s", qPrintable(page), change) << page << QString::fromLatin1(change);
        }
    }
    void changesSendTheirBodiesAndReload()
    {
        QFETCH(QString, page);
        QFETCH(QString, change);
        // Built with setDefault on, so that the set-default rows have an action to run.
        LedgerListState &list = state(page, true);
        loadOne(list);
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        // Carries the same id as the listed record but no code or account number, so it differs
        // from the original and a body with the wrong record is noticed.
        const Json edited = {{"id", _page.record["id"]}, {"name", "Edited"}};
        const std::string idKey = _page.endpoints.idKey.toStdString();
        const std::string recordKey = _page.endpoints.recordKey.toStdString();
        const std::string id = _page.record["id"].get<std::string>();
        // The answer for the reload after the change. Each branch below scripts its own change
        // before running it.
        backend().on("GET", path("list"), reply(200, listOf(listKey(), {_page.record})));
        QByteArray method = "POST";
        Json body;
        if (change == QStringLiteral("create")) {
            // The expected bodies are compared as text further down, so the order of their keys
            // counts: company, then id, then the record or flag. A create has no id key beside the
            // record.
            body = {{"company_id", "c1"}, {recordKey, edited}};
            backend().on("POST", path("create"), reply(200, Json::object()));
            run(list.createOrUpdate(std::nullopt, answering(edited)));
        } else if (change == QStringLiteral("update")) {
            method = "PUT";
            body = {{"company_id", "c1"}, {idKey, id}, {recordKey, edited}};
            backend().on("PUT", path("update"), reply(200, Json::object()));
            run(list.createOrUpdate(_page.record, answering(edited)));
        } else if (change == QStringLiteral("set-active")) {
            body = {{"company_id", "c1"}, {idKey, id}, {"active", false}};
            backend().on("POST", path("set-active"), reply(200, Json::object()));
            run(list.setActive(_page.record, false));
        } else if (change == QStringLiteral("set-default")) {
            body = {{"company_id", "c1"}, {idKey, id}};
            backend().on("POST", path("set-default"), reply(200, Json::object()));
            run(list.setDefault(_page.record));
        } else {
            method = "DELETE";
            // A delete of these pages sends an empty object and names company and record in the
            // query instead.
            body = Json::object();
            backend().on("DELETE", path("delete"), reply(200, Json::object()));
            run(list.remove(_page.record, ui, QStringLiteral("Delete?"), QStringLiteral("Delete it?")));
            QCOMPARE(ui.confirmations, QStringList{QStringLiteral("Delete?|Delete it?|Delete")});
        }
        const QList<RecordedRequest> sent = backend().takeRequests();
        // Exactly two requests, the change and its reload. run() has already waited for the task,
        // so finding both here means that the task includes the reload.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).method, method);
        QCOMPARE(sent.at(0).path(), path(change.toLatin1().constData()));
        QCOMPARE(QString::fromStdString(sent.at(0).json().dump()), QString::fromStdString(body.dump()));
        if (change == QStringLiteral("delete"))
            QCOMPARE(sent.at(0).query(), QByteArray("company_id=c1&") + idKey.c_str() + '=' + id.c_str());
        // The change ends only after its reload.
        QCOMPARE(sent.at(1).path(), path("list"));
        QVERIFY(!list.busy());
        QVERIFY(!list.error());
    }

    void switchShowsTheStoredValueUntilTheReload_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("fails");
        for (const QString &page : kPatternPages) {
            QTest::addRow("%s: success", qPrintable(page)) << page << false;
            QTest::addRow("%s: failure", qPrintable(page)) << page << true;
        }
    }
    void switchShowsTheStoredValueUntilTheReload()
    {
        QFETCH(QString, page);
        QFETCH(bool, fails);
        LedgerListState &list = state(page);
        loadOne(list);
        // A single switch column; a record without an "active" key counts as active.
        LedgerTableModel model({{[] { return QStringLiteral("Active"); }, LedgerColumn::Kind::activeSwitch, {},
                                 [](const Json &record) { return record.value("active", true); }}});
        QAbstractItemModelTester tester(&model);
        model.bind(list);
        const auto shown = [&model] { return model.index(0, 0).data(LedgerTableModel::FlagRole).toBool(); };
        QVERIFY(shown());

        const FakeReply answer = fails ? replyRaw(409, R"({"error":"in use"})") : reply(200, Json::object());
        // Held, so the test can look at the switch between the click and the answer.
        ReplyHandle held = backend().on("POST", path("set-active"), answer.held());
        Json inactive = _page.record;
        inactive["active"] = false;
        // The list reply has the record inactive in both cases. In the failing one it must not be
        // applied, or the switch would turn off although the change was refused.
        backend().on("GET", path("list"), reply(200, listOf(listKey(), {inactive})));
        bool done = false;
        // Started without waiting, since run() would block until the end and the held reply is
        // released only further down; done marks the end instead.
        QCoro::connect(finished(list.setActive(_page.record, false)), this, [&done](bool) { done = true; });
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(list.busy());
        // Still the stored value: the new one is not shown in advance, only once the reload has
        // brought it.
        QVERIFY(shown());
        held.release();
        QTRY_VERIFY(done);
        QVERIFY(!list.busy());
        if (fails) {
            QVERIFY(shown());
            QCOMPARE(list.error().value_or(QString()), QStringLiteral(R"(Exception: HTTP 409: {"error":"in use"})"));
        } else {
            QVERIFY(!shown());
            QVERIFY(!list.error());
        }
    }

    void withoutACompanyNothingIsSent_data()
    {
        QTest::addColumn<QString>("page");
        for (const QString &page : kPatternPages)
            QTest::newRow(qPrintable(page)) << page;
    }
    void withoutACompanyNothingIsSent()
    {
        QFETCH(QString, page);
        LedgerListState &list = state(page, true);
        // Loaded with a company first, so the empty list afterwards is a result of the reload and
        // not of a list that never had records.
        loadOne(list);
        _fixture->session().setSelectedCompany(std::nullopt);
        run(list.reload());
        QVERIFY(list.records().isEmpty());
        QCOMPARE(list.error().value_or(QString()), QStringLiteral("No company selected"));
        // Counts opened dialogs. Together with the ready yes in ui it shows that the missing
        // company stops each action before the user is asked anything.
        int opened = 0;
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        run(list.createOrUpdate(std::nullopt, answering(Json::object(), &opened)));
        run(list.setActive(_page.record, false));
        run(list.setDefault(_page.record));
        run(list.remove(_page.record, ui, QStringLiteral("t"), QStringLiteral("q")));
        QCOMPARE(opened, 0);
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(backend().requests().isEmpty());
    }

    void cancelAndDismissSendNothing_data()
    {
        QTest::addColumn<QString>("page");
        for (const QString &page : kPatternPages)
            QTest::newRow(qPrintable(page)) << page;
    }
    void cancelAndDismissSendNothing()
    {
        QFETCH(QString, page);
        LedgerListState &list = state(page);
        loadOne(list);
        int opened = 0;
        // Cancelled once for a new record and once for an existing one, hence two opened dialogs.
        run(list.createOrUpdate(std::nullopt, answering(std::nullopt, &opened)));
        run(list.createOrUpdate(_page.record, answering(std::nullopt, &opened)));
        FakeAccountingUi ui; // no scripted answer: the question is dismissed
        run(list.remove(_page.record, ui, QStringLiteral("t"), QStringLiteral("q")));
        QCOMPARE(opened, 2);
        // The question was asked once and had no answer, which has to count as a no.
        QCOMPARE(ui.confirmations.size(), 1);
        QVERIFY(backend().requests().isEmpty());
        QCOMPARE(list.records().size(), 1);
        QVERIFY(!list.busy());
    }

    void idlessRecord_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("id");
        for (const QString &page : kPatternPages) {
            // Three ways to have no usable id: the key is missing, it is null, or it is an empty
            // text.
            for (const char *form : {"absent", "null", "empty"})
                QTest::addRow("%s: %s", qPrintable(page), form) << page << QString::fromLatin1(form);
        }
    }
    void idlessRecord()
    {
        QFETCH(QString, page);
        QFETCH(QString, id);
        LedgerListState &list = state(page, true);
        Json record = patternPage(page).record;
        record.erase("id");
        if (id == QStringLiteral("null"))
            record["id"] = nullptr;
        else if (id == QStringLiteral("empty"))
            record["id"] = "";
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        // Actions that address a record by its id do nothing without one: no request, no error
        // dialog and, for the delete, no question despite the ready yes.
        run(list.setActive(record, false));
        run(list.setDefault(record));
        run(list.remove(record, ui, QStringLiteral("t"), QStringLiteral("q")));
        QVERIFY(ui.confirmations.isEmpty());
        QVERIFY(backend().requests().isEmpty());

        backend().on("PUT", path("update"), reply(200, Json::object()));
        // Editing is different: the update is sent even without an id and leaves the decision to
        // the server.
        run(list.createOrUpdate(record, answering(Json{{"name", "x"}})));
        // value(0) gives a default request when none was recorded, so a missing update fails the
        // path comparison instead of reading past the end of the list.
        const RecordedRequest update = backend().requests().value(0);
        QCOMPARE(update.path(), path("update"));
        // An absent id and a null one are both sent as null, while an empty text stays an empty
        // text.
        const Json expectedId = id == QStringLiteral("empty") ? Json("") : Json(nullptr);
        QCOMPARE(QString::fromStdString(update.json().dump()),
                 QString::fromStdString(Json{{"company_id", "c1"},
                                             {_page.endpoints.idKey.toStdString(), expectedId},
                                             {_page.endpoints.recordKey.toStdString(), {{"name", "x"}}}}
                                            .dump()));
    }

    void deleteQueryIsEncoded_data()
    {
        QTest::addColumn<QString>("page");
        for (const QString &page : kPatternPages)
            QTest::newRow(qPrintable(page)) << page;
    }
    void deleteQueryIsEncoded()
    {
        QFETCH(QString, page);
        LedgerListState &list = state(page);
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        backend().on("DELETE", path("delete"), reply(200, Json::object()));
        // The id contains characters that would break up the query if sent as they are. Space, &,
        // = and / become %20, %26, %3D and %2F, and ü becomes its two UTF-8 bytes, %C3%BC.
        run(list.remove({{"id", "a b&c=d/ü"}}, ui, QStringLiteral("t"), QStringLiteral("q")));
        const RecordedRequest sent = backend().requests().value(0);
        QCOMPARE(sent.query(), QByteArray("company_id=c1&") + _page.endpoints.idKey.toUtf8() + "=a%20b%26c%3Dd%2F%C3%BC");
        QCOMPARE(sent.body, QByteArray("{}"));
    }

    void bodyFormDelete()
    {
        // Built by hand because both pattern pages put the ids of a delete in the query. As
        // state() is not called, path() would not fit here and the address is written out.
        LedgerListParams params;
        params.endpoints = {QStringLiteral("tax-rates"), QStringLiteral("tax_rates"), QStringLiteral("tax_rate"),
                            QStringLiteral("tax_rate_id"), LedgerListEndpoints::DeleteForm::body};
        params.language = RecordLanguage([this]() -> const AppLocalizations & { return _english; }, true);
        LedgerListState list(_fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                             std::move(params));
        FakeAccountingUi ui;
        ui.confirmAnswers = {true};
        backend().on("DELETE", "/api/accounting/tax-rates/delete", reply(200, Json::object()));
        run(list.remove({{"id", "t1"}}, ui, QStringLiteral("t"), QStringLiteral("q")));
        const RecordedRequest sent = backend().requests().value(0);
        // In the body form the query is empty, and company and record id go into the JSON body
        // instead.
        QVERIFY(sent.query().isEmpty());
        QCOMPARE(sent.json().dump(), std::string(R"({"company_id":"c1","tax_rate_id":"t1"})"));
    }

    void onlyTheNewestLoadApplies()
    {
        LedgerListState &list = state(QStringLiteral("journals"));
        // The first load gets the held reply and the second the free one, as replies for a path
        // are used in the order scripted.
        ReplyHandle first = backend().on("GET", path("list"), reply(200, listOf(listKey(), {{{"id", "stale"}}})).held());
        backend().on("GET", path("list"), reply(200, listOf(listKey(), {{{"id", "new"}}})));
        bool firstDone = false;
        QCoro::connect(finished(list.reload()), this, [&firstDone](bool) { firstDone = true; });
        // Without this wait the second load could reach the backend first and take the held reply.
        QTRY_VERIFY(first.isWaiting());
        run(list.reload());
        QCOMPARE(idsOf(list.records()), QStringList{QStringLiteral("new")});
        // The older answer arrives after the newer one. Its task has to finish, but "stale" must
        // not replace "new" or leave the list busy.
        first.release();
        QTRY_VERIFY(firstDone);
        QCOMPARE(idsOf(list.records()), QStringList{QStringLiteral("new")});
        QVERIFY(!list.busy());
    }

    void nothingAppliesOnceTheStateIsGone()
    {
        LedgerListState &list = state(QStringLiteral("ledger-accounts"));
        ReplyHandle held = backend().on("GET", path("list"), reply(200, listOf(listKey(), {_page.record})).held());
        int resets = 0;
        connect(&list, &LedgerListState::recordsReset, this, [&resets] { ++resets; });
        // Begins loading without handing back a task, so the test has to follow the progress
        // through the held reply and the API's call count.
        list.start();
        QTRY_VERIFY(held.isWaiting());
        // Destroys the list while its request is open; the reference list must not be used from
        // here on.
        _state.reset();
        held.release();
        // Waits until the API has no call left, so the late reply has been dealt with before the
        // count is checked.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(resets, 0);
    }
};

} // namespace tst_ledger_list_state

QTEST_MAIN(tst_ledger_list_state::TestLedgerListState)
#include "tst_ledger_list_state.moc"
