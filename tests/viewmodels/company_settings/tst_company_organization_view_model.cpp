/*
 * Runs the company organization view model, with its real service and session state, against a
 * scripted backend. The tests check which request each change sends, which replies count as
 * success, when the departments and locations are loaded again and what stays visible when a load
 * fails. Most of them script both lists, let makeVm() wait for the first load, clear the backend
 * so that request indexes start at zero, and script the lists again for the reload. Selecting
 * another company in the session also starts a load.
 */
#include "api/api.h"
#include "global/session_state.h"
#include "services/company/company_organization_service.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/viewmodels/queued_work.h"
#include "viewmodels/company_settings/company_organization_view_model.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

namespace tst_company_organization_view_model {

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;
using test::replyRaw;


namespace {

const QByteArray kLocations = "/api/company/locations/list";
const QByteArray kDepartments = "/api/company/departments/list";
const QByteArray kMembers = "/api/company/departments/members/set";

// The location defaults to null and the version to 1. Tests that pass another version show that it
// does not find its way into the requests.
Json department(const char *id, std::vector<std::string> users, int version = 1, Json location = nullptr)
{
    return {{"id", id}, {"company_id", "c1"}, {"name", std::string("Dept ") + id},
            {"location_id", location}, {"user_ids", users}, {"version", version}};
}

// Blocks in a local event loop until the task is done, so the fake replies are still delivered
// meanwhile.
template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class TstCompanyOrganizationViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The companies come before the selection, because the selected one is taken from that list.
    // c1 is selected at the start; c2 is there for the tests that switch.
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        SessionState &session = _engine->context->session();
        session.setCompanies(QList{test::company("c1", "Hoffmann", true, CompanyRole::owner),
                                   test::company("c2", "Keller", false, CompanyRole::admin)});
        session.setSelectedCompany(session.companies()->at(0));
        _service = std::make_unique<CompanyOrganizationService>(_engine->context->api());
    }
    void cleanup()
    {
        // Taken down against the order of construction: the view model was given the service and
        // the session, and the service was given the api.
        _vm.reset();
        _service.reset();
        _engine.reset();
    }

    void requestsCarryVerbPathAndBody_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Json>("body");
        // Fields of a location that are not set are sent as null instead of being left out.
        const Json fieldsNull = {{"name", "Lager"}, {"address", nullptr}, {"postal_code", "12101"},
                                 {"city", nullptr}, {"phone", nullptr},   {"email", nullptr},
                                 {"note", nullptr}};
        // Built step by step because the dumps are compared with their key order: ids first, then
        // the fields, then active.
        Json createLocation = {{"company_id", "c1"}};
        createLocation.update(fieldsNull);
        // The test leaves active unset in both cases: a create then sends true, while an update
        // sends null.
        createLocation["active"] = true;
        Json updateLocation = {{"company_id", "c1"}, {"location_id", "l1"}};
        updateLocation.update(fieldsNull);
        updateLocation["active"] = nullptr;
        // On create, a missing location leaves the key out; on update, the row further down
        // expects an explicit null.
        QTest::newRow("create department without location")
            << 0 << QByteArray("POST") << QByteArray("/api/company/departments/create")
            << Json{{"company_id", "c1"}, {"name", "Werkstatt"}, {"user_ids", {"u1"}}};
        // An empty member list is still sent, as [].
        QTest::newRow("create department with location")
            << 1 << QByteArray("POST") << QByteArray("/api/company/departments/create")
            << Json{{"company_id", "c1"}, {"name", "Werkstatt"}, {"user_ids", Json::array()}, {"location_id", "l1"}};
        QTest::newRow("update department without location")
            << 2 << QByteArray("PUT") << QByteArray("/api/company/departments/update")
            << Json{{"company_id", "c1"}, {"department_id", "d1"}, {"name", "Neu"}, {"location_id", nullptr}};
        // The DELETE requests carry their ids in a JSON body, not in the path or a query.
        QTest::newRow("delete department")
            << 3 << QByteArray("DELETE") << QByteArray("/api/company/departments/delete")
            << Json{{"company_id", "c1"}, {"department_id", "d1"}};
        QTest::newRow("members")
            << 4 << QByteArray("POST") << kMembers
            << Json{{"company_id", "c1"}, {"department_id", "d1"}, {"user_ids", {"u2", "u3"}}};
        QTest::newRow("create location") << 5 << QByteArray("POST") << QByteArray("/api/company/locations/create")
                                         << createLocation;
        QTest::newRow("update location") << 6 << QByteArray("PUT") << QByteArray("/api/company/locations/update")
                                         << updateLocation;
        QTest::newRow("delete location") << 7 << QByteArray("DELETE")
                                         << QByteArray("/api/company/locations/delete")
                                         << Json{{"company_id", "c1"}, {"location_id", "l1"}};
    }
    void requestsCarryVerbPathAndBody()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Json, body);
        // Answers the first load. The lists are scripted a second time after the clear, for the
        // reload that follows a successful change.
        scriptLists(Json::array({department("d1", {"u1"}, 4)}));
        makeVm();
        _engine->backend.clear();
        scriptLists(Json::array({department("d1", {"u1"}, 4)}));
        _engine->backend.on(method, path, reply(200, Json::object()));
        CompanyLocationFields fields;
        fields.name = QStringLiteral("Lager");
        fields.postalCode = QStringLiteral("12101");
        bool ok = false;
        // The numbers are those of the first column in the table, so a new row needs its case
        // here; without one, ok stays false and the test fails.
        switch (operation) {
        case 0: ok = run(_vm->createDepartment(std::nullopt, "Werkstatt", {"u1"})); break;
        case 1: ok = run(_vm->createDepartment(QStringLiteral("l1"), "Werkstatt", {})); break;
        case 2: ok = run(_vm->updateDepartment("d1", std::nullopt, "Neu")); break;
        case 3: ok = run(_vm->deleteDepartment("d1")); break;
        case 4: ok = run(_vm->setDepartmentMembers("d1", {"u2", "u3"})); break;
        case 5: ok = run(_vm->createLocation(fields)); break;
        case 6: ok = run(_vm->updateLocation("l1", fields)); break;
        case 7: ok = run(_vm->deleteLocation("l1")); break;
        }
        QVERIFY(ok);
        // Index 0 is the change itself, as the backend was cleared after the first load. The two
        // list requests come behind it, which makes three.
        const test::RecordedRequest sent = _engine->backend.requests().at(0);
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path(), path);
        QCOMPARE(sent.json().dump(), body.dump()); // key order included
        // A success reloads both lists.
        QCOMPARE(_engine->backend.requests().size(), 3);
        QVERIFY(!_vm->saving());
    }

    // Only status 200 together with a JSON object is a success: [] with 200 fails, and so does {}
    // with 201. An error text is set only where the body cannot be decoded.
    void recordReplyDecidesSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty object") << 200 << QByteArray("{}") << true << QString();
        QTest::newRow("array") << 200 << QByteArray("[]") << false << QString();
        QTest::newRow("not json") << 200 << QByteArray("ok") << false << QStringLiteral("Invalid JSON in reply");
        QTest::newRow("201 object") << 201 << QByteArray("{}") << false << QString();
        QTest::newRow("conflict") << 409 << QByteArray("{\"error\":\"stale\"}") << false << QString();
    }
    void recordReplyDecidesSuccess()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        scriptLists(Json::array());
        makeVm();
        _engine->backend.clear();
        scriptLists(Json::array());
        _engine->backend.on("POST", "/api/company/departments/create", replyRaw(status, body));
        QCOMPARE(run(_vm->createDepartment(std::nullopt, "X", {})), ok);
        // A refusal reloads nothing and sets no error; an answer that is no JSON says so.
        QCOMPARE(_engine->backend.requests().size(), ok ? 3 : 1);
        QCOMPARE(_vm->error().value_or(QString()), error);
    }

    // A list that is refused or has the wrong shape shows as empty without an error, and the other
    // list is still filled. One path at a time gets the bad answer.
    void refusedListShowsEmptyWithoutAnError_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<test::FakeReply>("answer");
        QTest::newRow("departments 500") << kDepartments << reply(500, Json{{"error", "boom"}});
        QTest::newRow("locations not a list") << kLocations << reply(200, Json{{"locations", "x"}});
        QTest::newRow("locations array body") << kLocations << reply(200, Json::array());
    }
    void refusedListShowsEmptyWithoutAnError()
    {
        QFETCH(QByteArray, path);
        QFETCH(test::FakeReply, answer);
        // The string and the number among the departments have to be skipped, which leaves one
        // entry.
        scriptLists(Json::array({department("d1", {"u1"}), "junk", 3}));
        makeVm();
        QCOMPARE(_vm->departments().size(), 1); // non-object entries skipped
        QCOMPARE(_vm->locations().size(), 1);
        _engine->backend.clear();
        // Switching to c2 starts the load under test, so the replies scripted next must be in
        // place before the event loop runs again.
        _engine->context->session().setSelectedCompany(_engine->context->session().companies()->at(1));
        const Json goodDepartments = {{"departments", Json::array({department("d2", {})})}};
        const Json goodLocations = {{"locations", Json::array({{{"id", "l2"}, {"name", "Lager"}}})}};
        _engine->backend.on("POST", kDepartments, path == kDepartments ? answer : reply(200, goodDepartments));
        _engine->backend.on("POST", kLocations, path == kLocations ? answer : reply(200, goodLocations));
        // The company counts as loaded even though one of its lists was refused; the wait is
        // needed because the load runs in the background.
        QTRY_COMPARE(_vm->loadedCompanyId().value_or(QString()), QStringLiteral("c2"));
        QCOMPARE(_vm->departments().size(), path == kDepartments ? 0 : 1);
        QCOMPARE(_vm->locations().size(), path == kLocations ? 0 : 1);
        QVERIFY(!_vm->error());
        QVERIFY(!_vm->loading());
    }

    // A list that brought no answer, or one that is no JSON, is no list without entries.
    void droppedOrUndecodableListKeepsTheListsAndSetsTheError_data()
    {
        // An empty error in the table means that some error must be set but its text is not
        // checked, as with the dropped connection.
        QTest::addColumn<test::FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("dropped") << reply(200, {{"departments", Json::array()}}).dropped() << QString();
        QTest::newRow("departments not json") << replyRaw(200, "<html></html>") << QStringLiteral("Invalid JSON in reply");
    }
    void droppedOrUndecodableListKeepsTheListsAndSetsTheError()
    {
        QFETCH(test::FakeReply, answer);
        QFETCH(QString, error);
        scriptLists(Json::array({department("d1", {"u1"})}));
        makeVm();
        _engine->backend.clear();
        _engine->backend.on("POST", kDepartments, answer);
        _engine->backend.on("POST", kLocations, reply(200, {{"locations", Json::array()}}));
        run(_vm->refresh());
        QCOMPARE(_vm->departments().size(), 1);
        // The locations were answered with an empty list, yet the old entry stays: if one of the
        // two lists brings no usable answer, neither is replaced.
        QCOMPARE(_vm->locations().size(), 1);
        QVERIFY(_vm->error().has_value());
        if (!error.isEmpty())
            QCOMPARE(*_vm->error(), error);
        QVERIFY(!_vm->loading());
    }

    // Traces user u1, passed as " u1 " and trimmed, with B and C wanted. A is not wanted and loses
    // both "u1" and " u1", leaving u2. B has the user already and gets no request. C gets u1
    // appended behind u2. The unknown id "ghost" is ignored.
    void userDepartmentsSendOnlyTheChangedOnes()
    {
        scriptLists(Json::array({department("A", {"u1", " u1", "u2"}, 3), department("B", {"u1"}),
                                 department("C", {"u2"}, 7)}));
        makeVm();
        _engine->backend.clear();
        scriptLists(Json::array());
        // One reply for several requests, since A and C are sent one after the other to the same
        // path.
        _engine->backend.on("POST", kMembers, reply(200, Json::object()).repeated());
        QVERIFY(run(_vm->setUserDepartments({"B", "C", "ghost"}, " u1 ")));
        const QList<test::RecordedRequest> sent = _engine->backend.requests();
        QCOMPARE(sent.size(), 4); // A, C, then the two lists
        QCOMPARE(sent.at(0).json().dump(),
                 Json({{"company_id", "c1"}, {"department_id", "A"}, {"user_ids", {"u2"}}}).dump());
        QCOMPARE(sent.at(1).json().dump(),
                 Json({{"company_id", "c1"}, {"department_id", "C"}, {"user_ids", {"u2", "u1"}}}).dump());
    }

    // u1 should move from A to B. The removal from A is refused, so the addition to B is not
    // attempted, and the refusal sets no error.
    void userDepartmentsStopAtTheFirstRefusal()
    {
        scriptLists(Json::array({department("A", {"u1"}), department("B", {})}));
        makeVm();
        _engine->backend.clear();
        _engine->backend.on("POST", kMembers, reply(409, {{"error", "stale"}}));
        QVERIFY(!run(_vm->setUserDepartments({"B"}, "u1")));
        QCOMPARE(_engine->backend.requests().size(), 1); // no B, no reload
        QVERIFY(!_vm->saving());
        QVERIFY(!_vm->error());
    }

    // A change that succeeds during a load cannot rely on that load, whose lists may have been
    // read before the change. The model has to let it finish and then load once more.
    void changeDuringARunningLoadReloadsOnceMore()
    {
        scriptLists(Json::array());
        makeVm();
        _engine->backend.clear();
        // Holding the locations keeps the first load open for as long as the test needs.
        test::ReplyHandle held = _engine->backend.on("POST", kLocations, reply(200, {{"locations", Json::array()}}).held());
        _engine->backend.on("POST", kDepartments, reply(200, {{"departments", Json::array()}}));
        QCoro::Task<> running = _vm->refresh();
        QVERIFY(_vm->loading());
        _engine->backend.on("POST", "/api/company/locations/create", reply(200, Json::object()));
        // The reload after the change must read the lists again.
        scriptLists(Json::array({department("d1", {})}));
        QCoro::Task<bool> change = _vm->createLocation(CompanyLocationFields{QStringLiteral("Neu"), {}, {}, {}, {}, {}, {}});
        QTRY_VERIFY(held.isWaiting());
        // Two list requests and the create: the change goes out without waiting for the load, but
        // no second load starts beside the first.
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        held.release();
        QVERIFY(QCoro::waitFor(std::move(change)));
        // The first load was answered without departments, so the one entry proves that the second
        // load was read.
        QCOMPARE(_vm->departments().size(), 1);
        QVERIFY(!_vm->loading());
        // The three requests from before plus the two lists of the one further load.
        QCOMPARE(_engine->backend.requests().size(), 5);
    }

    void anotherCompanyReloadsTheSameOneNot()
    {
        scriptLists(Json::array());
        makeVm();
        _engine->backend.clear();
        SessionState &session = _engine->context->session();
        session.setSelectedCompany(session.companies()->at(0));
        // The model hears of the change at once: a reload would be under way now.
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(_engine->backend.requests().size(), 0);
        scriptLists(Json::array());
        session.setSelectedCompany(session.companies()->at(1));
        QTRY_COMPARE(_vm->loadedCompanyId().value_or(QString()), QStringLiteral("c2"));
        // One request for each list, so the switch starts exactly one load.
        QCOMPARE(_engine->backend.requests().size(), 2);
        QCOMPARE(_engine->backend.requests().at(0).json().dump(), Json({{"company_id", "c2"}}).dump());
    }

    // Without a selected company, changes fail at once. The calls under way are checked along with
    // the recorded requests, because a call that has just started may not have reached the backend
    // yet.
    void noCompanyRefusesWithoutARequest()
    {
        // Does not wait for the first load: the company is taken away before that load runs, so
        // there would be nothing to wait for.
        makeVm(false);
        _engine->context->session().setSelectedCompany(std::nullopt);
        QVERIFY(test::waitForQueuedWork()); // the queued first load
        _engine->backend.clear();
        QVERIFY(!run(_vm->deleteLocation("l1")));
        QVERIFY(!run(_vm->setUserDepartments({"A"}, "u1")));
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(_engine->backend.requests().size(), 0);
    }

private:
    // Scripts one answer for each list. The 1 among the locations is no object and has to be
    // skipped, so one location is expected after a load.
    void scriptLists(const Json &departments)
    {
        _engine->backend.on("POST", kLocations,
                            reply(200, {{"locations", Json::array({Json{{"id", "l1"}, {"name", "Zentrale"}}, 1})}}));
        _engine->backend.on("POST", kDepartments, reply(200, {{"departments", departments}}));
    }

    // The lists must be scripted before this call when settle is true, because the model loads
    // them on its own after construction and the wait would otherwise run out.
    void makeVm(bool settle = true)
    {
        _vm = std::make_unique<CompanyOrganizationViewModel>(QStringLiteral("c1"), *_service,
                                                             _engine->context->session());
        // Both conditions are needed: loading alone is also false before the queued first load has
        // begun. On a timeout the macro returns from the lambda only.
        if (settle)
            [&] { QTRY_VERIFY(_vm->loadedCompanyId().has_value() && !_vm->loading()); }();
    }

    // Declared in the order of dependency, so that the reverse order of destruction is right even
    // without cleanup().
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<CompanyOrganizationService> _service;
    std::unique_ptr<CompanyOrganizationViewModel> _vm;
};

} // namespace tst_company_organization_view_model

QTEST_GUILESS_MAIN(tst_company_organization_view_model::TstCompanyOrganizationViewModel)
#include "tst_company_organization_view_model.moc"
