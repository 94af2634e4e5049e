/*
 * Runs the vacation view model against a fake backend that answers with scripted replies, and
 * checks both what is sent and what the model holds afterwards. Data tables name an operation as a
 * word; a dispatcher turns that word into a view model call with fixed arguments, and the test
 * compares the recorded request, the error text or the resulting list. Tests of local updates
 * first fill the lists through ordinary loads, then script a changing call and look at what moved.
 * Replies have to be scripted before the call that consumes them. The engine and the view model
 * are shared by the tests as members but are built anew for each data row.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace tst_timetracking_vacation_view_model {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::VacationRequestType;

namespace {

// Builds one vacation request as the server would send it. Company c1 and user u1 are fixed, so
// tests vary only the id, the dates and, where it matters, status, type or creation time. The
// default creation time is the same for every request, so a test that depends on creation order
// has to pass its own.
Json request(const char *id, const char *start, const char *end, const char *status = "pending",
             const char *type = "vacation", const char *createdAt = "2026-01-01T08:00:00Z")
{
    return {{"id", id},     {"company_id", "c1"}, {"user_id", "u1"},          {"start_date", start},
            {"end_date", end}, {"type", type},    {"status", status},         {"created_at", createdAt}};
}

// Keeps the list's order, so comparing the result checks sorting and membership in one step.
QStringList ids(const QList<mervane_shared::VacationRequest> &list)
{
    QStringList out;
    for (const auto &item : list)
        out << item.id;
    return out;
}

} // namespace


// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Helpers therefore sit in the plain private section, where they are not picked up as
// tests.
class TestTimetrackingVacationViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every data row, so lists, errors and scripted replies from one row cannot leak
    // into the next. The engine comes first because the view model is constructed on its API
    // object.
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _vm = std::make_unique<TimetrackingVacationViewModel>(_engine->context->api());
    }
    void cleanup()
    {
        // The view model goes before the engine, since it was built on an API object reached
        // through the engine's context.
        _vm.reset();
        _engine.reset();
    }

    // The test passes the company as "c 1", with a space, so that escaping shows: the query must
    // carry c%201 while the JSON body keeps the plain space. Bodies are compared byte for byte, so
    // the order of the keys and the absence of optional keys are part of the expectation.
    void sendsRequestLineQueryAndBody_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("body");
        const QByteArray v = "/api/timetracking/vacation/";
        const QByteArray d = "/api/timetracking/departments/";
        QTest::newRow("my") << "my" << "GET " + v + "list_my?company_id=c%201" << QByteArray();
        QTest::newRow("pending") << "pending" << "GET " + v + "list_pending?company_id=c%201" << QByteArray();
        QTest::newRow("approved") << "approved" << "GET " + v + "list_approved?company_id=c%201" << QByteArray();
        QTest::newRow("cancellations") << "cancellations" << "GET " + v + "cancellation/list_pending?company_id=c%201"
                                       << QByteArray();
        QTest::newRow("departments") << "departments" << "GET " + d + "list?company_id=c%201" << QByteArray();
        QTest::newRow("members") << "members" << "GET " + v + "members/list?company_id=c%201&year=2026" << QByteArray();
        // The year 2027 differs from the 2026 of the members row, so each row shows that its own
        // year argument reaches the query.
        QTest::newRow("allowance") << "allowance" << "GET " + v + "allowance/get?company_id=c%201&year=2027"
                                   << QByteArray();
        QTest::newRow("settings") << "settings" << "GET " + v + "settings/get?company_id=c%201" << QByteArray();
        // The dispatcher passes the reason as "  Umzug \n"; the body must hold just "Umzug".
        QTest::newRow("create, reason trimmed")
            << "create" << "POST " + v + "create"
            << QByteArray(R"({"company_id":"c 1","start_date":"2026-07-06","end_date":"2026-07-10",)"
                          R"("type":"specialLeave","reason":"Umzug"})");
        // A reason of three spaces is empty after trimming, so its key is missing from the body
        // instead of being sent as an empty string. The start QDate(999, 1, 2) checks that the
        // year is padded to four digits, giving 0999-01-02.
        QTest::newRow("update, blank reason left out")
            << "update" << "POST " + v + "update"
            << QByteArray(R"({"company_id":"c 1","request_id":"r1","start_date":"0999-01-02",)"
                          R"("end_date":"2026-01-03","type":"sick"})");
        // The note is passed as " doch nicht " and must arrive without the outer spaces.
        QTest::newRow("cancel with note") << "cancel" << "POST " + v + "cancel"
                                          << QByteArray(R"({"company_id":"c 1","request_id":"r1","note":"doch nicht"})");
        // With an empty note the note key is left out, as in the approve row below.
        QTest::newRow("cancel as manager") << "cancelManager" << "POST " + v + "cancel_manager"
                                           << QByteArray(R"({"company_id":"c 1","request_id":"r1"})");
        QTest::newRow("approve") << "approve" << "POST " + v + "decide"
                                 << QByteArray(R"({"company_id":"c 1","request_id":"r1","decision":"approved"})");
        QTest::newRow("reject with note")
            << "reject" << "POST " + v + "decide"
            << QByteArray(R"({"company_id":"c 1","request_id":"r1","decision":"rejected","note":"Engpass"})");
        // Here the decision travels as the boolean approve and the id as cancellation_request_id,
        // unlike the plain decide call, which sends the word approved or rejected with a
        // request_id.
        QTest::newRow("decide cancellation")
            << "decideCancellation" << "POST " + v + "cancellation/decide"
            << QByteArray(R"({"company_id":"c 1","cancellation_request_id":"k1","approve":false})");
        QTest::newRow("allowance set") << "setAllowance" << "POST " + v + "allowance/set"
                                       << QByteArray(R"({"company_id":"c 1","user_id":"u1","year":2026,"allowance_days":27.5})");
        // The call passes 160.0 hours but with the flag before it set to false, so the hours must
        // not appear in the body at all. The missing workdays value, by contrast, is sent as an
        // explicit null.
        QTest::newRow("member settings without hours")
            << "settingsNoHours" << "POST " + v + "members/settings/set"
            << QByteArray(R"({"company_id":"c 1","user_id":"u1","workdays_per_week":null})");
        // With the flag set and no hours given, the key is sent as null. Leaving the key out and
        // sending null are thus two different requests, and this row and the one above keep them
        // apart.
        QTest::newRow("member settings clearing hours")
            << "settingsClearHours" << "POST " + v + "members/settings/set"
            << QByteArray(R"({"company_id":"c 1","user_id":"u1","monthly_work_hours":null,"workdays_per_week":6})");
        QTest::newRow("member settings with hours")
            << "settingsHours" << "POST " + v + "members/settings/set"
            << QByteArray(R"({"company_id":"c 1","user_id":"u1","monthly_work_hours":160.5,"workdays_per_week":5})");
        QTest::newRow("department create") << "createDepartment" << "POST " + d + "create"
                                           << QByteArray(R"({"company_id":"c 1","name":"Lager","user_ids":["u1","u2"]})");
        QTest::newRow("department update") << "updateDepartment" << "POST " + d + "update"
                                           << QByteArray(R"({"company_id":"c 1","department_id":"d1","name":"Büro"})");
        QTest::newRow("department delete") << "deleteDepartment" << "POST " + d + "delete"
                                           << QByteArray(R"({"company_id":"c 1","department_id":"d1"})");
        // An empty member list has to be sent as an empty array; dropping the key would make the
        // request say something else.
        QTest::newRow("department members") << "departmentMembers" << "POST " + d + "members/set"
                                            << QByteArray(R"({"company_id":"c 1","department_id":"d1","user_ids":[]})");
    }
    void sendsRequestLineQueryAndBody()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, body);
        // One reply serves every operation here, because the test looks at the request and not at
        // what the view model makes of the answer.
        _engine->backend.setDefaultReply(reply(200, request("r1", "2026-07-06", "2026-07-10")));
        QCoro::waitFor(finished(run(operation, QStringLiteral("c 1"))));
        const QList<RecordedRequest> sent = _engine->backend.requests();
        QVERIFY(!sent.isEmpty());
        // Only the first recorded request is compared, since an operation may send more: deciding
        // a cancellation follows its POST with reloads.
        QCOMPARE(sent.first().method + ' ' + sent.first().target, line);
        QCOMPARE(sent.first().body, body);
    }

    // Two message styles are expected. Vacation request and cancellation lists give the bare error
    // word, while departments and members give the word in brackets, the status and, if there is
    // one, the detail: error forbidden with detail x and status 403 becomes "[forbidden] (403):
    // x".
    void listErrorsKeepTheOldList_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        const FakeReply forbidden = reply(403, Json{{"error", "forbidden"}});
        const FakeReply detailed = reply(403, Json{{"error", "forbidden"}, {"detail", "x"}});
        QTest::newRow("my forbidden") << "my" << forbidden << "Exception: forbidden";
        QTest::newRow("pending forbidden") << "pending" << forbidden << "Exception: forbidden";
        QTest::newRow("approved forbidden") << "approved" << forbidden << "Exception: forbidden";
        QTest::newRow("cancellations forbidden") << "cancellations" << forbidden << "Exception: forbidden";
        QTest::newRow("departments forbidden") << "departments" << forbidden << "Exception: [forbidden] (403)";
        QTest::newRow("members with detail") << "members" << detailed << "Exception: [forbidden] (403): x";
        // The detail key is present but empty, so the colon and space still follow the status. The
        // error key is missing, so the fallback words Load failed take its place.
        QTest::newRow("departments empty detail")
            << "departments" << reply(500, Json{{"detail", ""}}) << "Exception: [Load failed] (500): ";
        QTest::newRow("my without error") << "my" << reply(400, Json::object()) << "Exception: Load failed";
        // A body that cannot be parsed is reported with its status and without the Exception
        // prefix; the same goes for a parsed body that is not an object, even with status 200.
        QTest::newRow("my not json") << "my" << replyRaw(502, "<html>") << "Reply is not JSON (status 502)";
        QTest::newRow("my no object") << "my" << reply(200, Json::array()) << "Reply is not a JSON object (status 200)";
        // One request with an unreadable start date fails the whole load. Skipping just that entry
        // would hide it from the user, and the old list would be replaced by a shorter one.
        QTest::newRow("my unreadable date")
            << "my" << reply(200, Json{{"requests", Json::array({request("r9", "morgen", "2026-01-01")})}})
            << "Unreadable vacation request in reply";
        // The transport's own description, whatever its wording.
        QTest::newRow("my without an answer") << "my" << reply(200).dropped() << "*";
    }
    // Loads one entry successfully, then repeats the same load with the failing answer. The old
    // entry has to survive, the error has to be set and the busy state has to end.
    void listErrorsKeepTheOldList()
    {
        QFETCH(QString, operation);
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        // The own, pending and approved lists share the key requests in their replies; the other
        // three lists have a key of their own.
        const char *key = operation == u"cancellations" ? "cancellations"
                          : operation == u"departments" ? "departments"
                          : operation == u"members"     ? "members"
                                                        : "requests";
        // Each kind of list gets an entry in its own shape, so that the first load yields exactly
        // one item for the failing load to endanger.
        const Json old = operation == u"cancellations" ? Json{{"id", "k1"}, {"request", request("r1", "2026-01-05", "2026-01-06")}}
                         : operation == u"members"     ? Json{{"user_id", "u1"}, {"email", "a@x"}}
                         : operation == u"departments" ? Json{{"id", "d1"}, {"name", "Werkstatt"}}
                                                       : request("r1", "2026-01-05", "2026-01-06");
        _engine->backend.setDefaultReply(reply(200, Json{{key, Json::array({old})}}));
        QCoro::waitFor(run(operation, QStringLiteral("c1")));
        QCOMPARE(listSize(operation), 1);

        _engine->backend.setDefaultReply(answer);
        // The spy is created after the first load, so the two signals counted below belong to the
        // failing load alone.
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        QVERIFY(QCoro::waitFor(finished(run(operation, QStringLiteral("c1"))))); // lists never raise
        QCOMPARE(changes.count(), 2);
        // The star stands for a text that is not fixed here: any error will do as long as it is
        // set and not empty.
        if (error == u"*")
            QVERIFY(listError(operation) && !listError(operation)->isEmpty());
        else
            QCOMPARE(listError(operation), std::optional<QString>(error));
        QCOMPARE(listSize(operation), 1);
        QVERIFY(!_vm->isAnyBusy());
    }

    // A well-formed object without a usable requests array counts as an empty list, not as an
    // error. Inside an array, entries that are not objects are passed over: of 7, "r", null and r2
    // just r2 remains, hence size 1.
    void listRepliesWithoutTheKeyEmptyTheList_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<int>("size");
        QTest::newRow("no key") << Json::object() << 0;
        QTest::newRow("null") << Json{{"requests", nullptr}} << 0;
        QTest::newRow("no list") << Json{{"requests", "r1"}} << 0;
        QTest::newRow("non-objects skipped")
            << Json{{"requests", Json::array({7, "r", nullptr, request("r2", "2026-02-02", "2026-02-03")})}} << 1;
    }
    void listRepliesWithoutTheKeyEmptyTheList()
    {
        QFETCH(Json, answer);
        QFETCH(int, size);
        // The list starts with r1, so a size of 0 afterwards shows that the second reply replaced
        // it, and not that nothing was ever loaded.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my",
                            reply(200, Json{{"requests", Json::array({request("r1", "2026-01-05", "2026-01-06")})}}));
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my", reply(200, answer));
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
        QCOMPARE(_vm->myRequests().size(), size);
        QCOMPARE(_vm->myError(), std::optional<QString>());
    }

    // The replies arrive in an order that differs from the expected one, so passing them through
    // unsorted would fail.
    void listsAreSorted()
    {
        // Starts from latest to earliest give b (May), c (April), a (March). Creation times from
        // earliest to latest give b (1 January), c (1 February), a (3 February), which is the same
        // sequence, so one expected order fits the three lists below.
        const Json requests = Json::array({request("a", "2026-03-01", "2026-03-02", "pending", "vacation", "2026-02-03T00:00:00Z"),
                                           request("b", "2026-05-01", "2026-05-02", "pending", "vacation", "2026-01-01T00:00:00Z"),
                                           request("c", "2026-04-01", "2026-04-02", "pending", "vacation", "2026-02-01T00:00:00Z")});
        _engine->backend.setDefaultReply(reply(200, Json{{"requests", requests}}).repeated());
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
        QCoro::waitFor(_vm->refreshApproved(QStringLiteral("c1")));
        QCoro::waitFor(_vm->refreshPending(QStringLiteral("c1")));
        QCOMPARE(ids(_vm->myRequests()), (QStringList{"b", "c", "a"}));
        QCOMPARE(ids(_vm->approvedRequests()), (QStringList{"b", "c", "a"}));
        QCOMPARE(ids(_vm->pendingRequests()), (QStringList{"b", "c", "a"}));

        _engine->backend.on("GET", "/api/timetracking/vacation/members/list",
                            reply(200, Json{{"members", Json::array({{{"user_id", "1"}, {"email", "berta@x"}},
                                                                     {{"user_id", "2"}, {"email", "Zora@x"}},
                                                                     {{"user_id", "3"}, {"email", "anna@x"}}})}}));
        QCoro::waitFor(_vm->refreshMembers(QStringLiteral("c1"), 2026));
        QStringList emails;
        for (const auto &member : _vm->members())
            emails << member.email;
        // The order is case-sensitive: the capital Z sorts before the small letters, so Zora comes
        // ahead of anna. A comparison that ignored case would put Zora last.
        QCOMPARE(emails, (QStringList{"Zora@x", "anna@x", "berta@x"}));

        _engine->backend.on("GET", "/api/timetracking/departments/list",
                            reply(200, Json{{"departments", Json::array({{{"id", "1"}, {"name", "werkstatt"}},
                                                                         {{"id", "2"}, {"name", "Büro"}},
                                                                         {{"id", "3"}, {"name", "Lager"}}})}}));
        QCoro::waitFor(_vm->refreshDepartments(QStringLiteral("c1")));
        QStringList names;
        for (const auto &department : _vm->departments())
            names << department.name;
        QCOMPARE(names, (QStringList{"Büro", "Lager", "werkstatt"}));

        _engine->backend.on("GET", "/api/timetracking/vacation/cancellation/list_pending",
                            reply(200, Json{{"cancellations", Json::array({{{"id", "k2"}, {"requested_at", "2026-02-02T00:00:00Z"}},
                                                                           {{"id", "k1"}, {"requested_at", "2026-01-02T00:00:00Z"}}})}}));
        QCoro::waitFor(_vm->refreshPendingCancellations(QStringLiteral("c1")));
        // The oldest cancellation request comes first: k1 was requested in January and k2 in
        // February, although the reply lists k2 first.
        QCOMPARE(_vm->pendingCancellations().first().id, QStringLiteral("k1"));
    }

    // Create reports the bare error word and drops the detail; the other failing operations here
    // use the bracketed form with the status. Without an error word each falls back to its own
    // default, such as Cancel failed or Decision failed, and an error of null counts as missing.
    // An empty expected text means that the call must not raise.
    void changeErrors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("create 400 without error") << "create" << reply(400, Json::object()) << "Exception: Create failed";
        QTest::newRow("create plain") << "create" << reply(403, Json{{"error", "forbidden"}, {"detail", "x"}})
                                      << "Exception: forbidden";
        QTest::newRow("update bracket") << "update" << reply(403, Json{{"error", "forbidden"}, {"detail", "x"}})
                                        << "Exception: [forbidden] (403): x";
        QTest::newRow("cancel default") << "cancel" << reply(409, Json{{"error", nullptr}})
                                        << "Exception: [Cancel failed] (409)";
        QTest::newRow("decide default") << "approve" << reply(500, Json::object()) << "Exception: [Decision failed] (500)";
        QTest::newRow("save default") << "setAllowance" << reply(400, Json::object()) << "Exception: [Save failed] (400)";
        QTest::newRow("delete default") << "deleteDepartment" << reply(400, Json::object())
                                        << "Exception: [Delete failed] (400)";
        // A success status is not enough for create: it needs a JSON reply, so an empty 204
        // raises.
        QTest::newRow("create 204 empty") << "create" << reply(204) << "Reply is not JSON (status 204)";
        QTest::newRow("settings set empty object is fine") << "settingsHours" << reply(200, Json::object()) << "";
    }
    void changeErrors()
    {
        QFETCH(QString, operation);
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        _engine->backend.setDefaultReply(answer);
        // Uses runValue directly and not run, because the text of the exception is what is being
        // compared.
        QCOMPARE(QCoro::waitFor(errorOf(runValue(operation))), error);
        // No list was loaded before, so a failed create must not leave a half-made request behind.
        QVERIFY(_vm->myRequests().isEmpty());
    }

    // Follows one set of lists through four changes, each building on the state left by the one
    // before. Indexes such as at(1) and at(2) below rely on the order n, r2, r1 that the create
    // step produces.
    void changesUpdateTheLists()
    {
        fillLists();
        // A new request goes first, ahead of later starts.
        _engine->backend.on("POST", "/api/timetracking/vacation/create", reply(201, request("n", "2026-01-02", "2026-01-02")));
        QVERIFY(QCoro::waitFor(caught(_vm->create("c1", QDate(2026, 1, 2), QDate(2026, 1, 2), {}, VacationRequestType::vacation))));
        QCOMPARE(ids(_vm->myRequests()), (QStringList{"n", "r2", "r1"}));

        // A decision leaves the pending list and updates the own list; the approved list waits
        // for its next load.
        _engine->backend.on("POST", "/api/timetracking/vacation/decide", reply(200, request("r2", "2026-08-01", "2026-08-03", "approved")));
        QVERIFY(QCoro::waitFor(caught(_vm->decide(true, "c1", "r2", {}))));
        // The pending list held r1 and r2; r2 is decided, so r1 remains.
        QCOMPARE(ids(_vm->pendingRequests()), QStringList{"r1"});
        QCOMPARE(_vm->myRequests().at(1).status, mervane_shared::VacationRequestStatus::approved);
        QCOMPARE(ids(_vm->approvedRequests()), QStringList{"r3"});

        // The reply moves r1 to 1 to 9 June. It is pending and also one of the user's own
        // requests, so both copies have to take the new end date.
        _engine->backend.on("POST", "/api/timetracking/vacation/update", reply(200, request("r1", "2026-06-01", "2026-06-09")));
        QVERIFY(QCoro::waitFor(caught(_vm->updateRequest("c1", "r1", QDate(2026, 6, 1), QDate(2026, 6, 9), {}, VacationRequestType::vacation))));
        QCOMPARE(_vm->myRequests().at(2).endDate, QDate(2026, 6, 9));
        QCOMPARE(_vm->pendingRequests().at(0).endDate, QDate(2026, 6, 9));

        // r3 was the only approved request, so cancelling it must leave that list empty without a
        // reload.
        _engine->backend.on("POST", "/api/timetracking/vacation/cancel_manager", reply(200, request("r3", "2026-02-01", "2026-02-02", "cancelled")));
        QVERIFY(QCoro::waitFor(caught(_vm->cancelAsManager("c1", "r3", {}))));
        QVERIFY(_vm->approvedRequests().isEmpty());
    }

    // Holds down when an approval becomes visible in the approved list: the decide call alone does
    // not add it, the following refresh does.
    void approvalsReachTheApprovedListOnlyWithItsNextLoad()
    {
        const Json approved = Json::array({request("a9", "2026-09-01", "2026-09-02", "approved"),
                                           request("a1", "2026-01-05", "2026-01-06", "approved")});
        _engine->backend.on("GET", "/api/timetracking/vacation/list_approved", reply(200, Json{{"requests", approved}}));
        QCoro::waitFor(_vm->refreshApproved("c1"));
        const Json approval = request("n", "2026-03-10", "2026-03-12", "approved");
        _engine->backend.on("POST", "/api/timetracking/vacation/decide", reply(200, approval));
        QVERIFY(QCoro::waitFor(caught(_vm->decide(true, "c1", "n", {}))));
        QCOMPARE(ids(_vm->approvedRequests()), (QStringList{"a9", "a1"}));
        // One GET and one POST, so the decision did not trigger a reload behind the scenes.
        QCOMPARE(_engine->backend.requests().size(), 2);

        Json reloaded = approved;
        // The new approval is appended last in the reply, yet has to end up in the middle: its
        // March start lies between September and January.
        reloaded.push_back(approval);
        _engine->backend.on("GET", "/api/timetracking/vacation/list_approved", reply(200, Json{{"requests", reloaded}}));
        QCoro::waitFor(_vm->refreshApproved("c1"));
        QCOMPARE(ids(_vm->approvedRequests()), (QStringList{"a9", "n", "a1"}));
    }

    // Checks the lookup of who shares a department, and uses the revision counter to tell when it
    // was rebuilt. Both matter together: the answers must follow the newest list, and the counter
    // must stand still when that list did not change.
    void departmentMapIsRebuiltWithEveryNewList()
    {
        QVERIFY(_vm->usersShareAnyDepartment("u1", "u9")); // no departments: everyone
        // A blank user id matches nobody, even while the absence of departments lets everyone else
        // match.
        QVERIFY(!_vm->usersShareAnyDepartment(" ", "u9"));
        // Ids, names and versions stay the same in each reply built here, so the member arrays are
        // the sole difference between two loads.
        auto departments = [](const Json &first, const Json &second) {
            return reply(200, Json{{"departments", Json::array({{{"id", "d1"}, {"name", "A"}, {"user_ids", first}, {"version", 1}},
                                                                {{"id", "d2"}, {"name", "B"}, {"user_ids", second}, {"version", 1}}})}});
        };
        const QByteArray path = "/api/timetracking/departments/list";
        // The id " u2 " carries spaces on purpose; the check of u1 against u2 below passes only if
        // ids are trimmed when the map is built.
        _engine->backend.on("GET", path, departments(Json::array({"u1", " u2 "}), Json::array({"u3"})));
        QCoro::waitFor(_vm->refreshDepartments("c1"));
        QVERIFY(_vm->usersShareAnyDepartment("u1", "u2"));
        QVERIFY(!_vm->usersShareAnyDepartment("u1", "u3"));
        QVERIFY(!_vm->usersShareAnyDepartment("u1", "u4")); // in no department
        // A user matches himself even without belonging to any department.
        QVERIFY(_vm->usersShareAnyDepartment("u4", "u4"));
        const quint64 built = _vm->departmentMapRevision();

        // Other lists leave the map alone.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_pending", reply(200, Json{{"requests", Json::array()}}));
        QCoro::waitFor(_vm->refreshPending("c1"));
        QCOMPARE(_vm->departmentMapRevision(), built);

        // Members swapped at the same counts and versions.
        _engine->backend.on("GET", path, departments(Json::array({"u1", "u3"}), Json::array({"u2"})));
        QCoro::waitFor(_vm->refreshDepartments("c1"));
        // Exactly one rebuild per successful load. A rebuild decided by counts or versions would
        // miss this swap, because both are unchanged while u2 and u3 have traded places.
        QCOMPARE(_vm->departmentMapRevision(), built + 1);
        QVERIFY(_vm->usersShareAnyDepartment("u1", "u3"));
        QVERIFY(!_vm->usersShareAnyDepartment("u1", "u2"));

        // A failed load keeps the list and its map.
        _engine->backend.on("GET", path, reply(500, Json{{"error", "down"}}));
        QCoro::waitFor(_vm->refreshDepartments("c1"));
        QCOMPARE(_vm->departmentMapRevision(), built + 1);
        QVERIFY(_vm->usersShareAnyDepartment("u1", "u3"));
    }

    // The column mine holds the own requests expected after r1 is cancelled. The action word is
    // trimmed and lowercased, so " Deleted " becomes deleted, and that word alone removes
    // something; requested or an unfamiliar word leaves the lists as they were. Without an action
    // the result is ok.
    void cancelWords_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("mine");
        QTest::newRow("deleted") << Json{{"action", " Deleted "}} << "deleted" << QStringList{"r2"};
        // An id in the reply wins over the id that was passed: r1 was cancelled, but the reply
        // names r2, so r2 goes and r1 stays.
        QTest::newRow("deleted, id from reply") << Json{{"action", "deleted"}, {"request_id", "r2"}} << "deleted" << QStringList{"r1"};
        QTest::newRow("requested") << Json{{"action", "requested"}} << "requested" << QStringList{"r2", "r1"};
        QTest::newRow("other word") << Json{{"action", " Queued"}} << "queued" << QStringList{"r2", "r1"};
        QTest::newRow("no action") << Json{{"ok", true}} << "ok" << QStringList{"r2", "r1"};
    }
    void cancelWords()
    {
        QFETCH(Json, answer);
        QFETCH(QString, result);
        QFETCH(QStringList, mine);
        fillLists();
        _engine->backend.on("POST", "/api/timetracking/vacation/cancel", reply(200, answer));
        QCOMPARE(QCoro::waitFor(caught(_vm->cancelAsUser("c1", "r1", {}))), std::optional<QString>(result));
        QCOMPARE(ids(_vm->myRequests()), mine);
        const QStringList pending = ids(_vm->pendingRequests());
        // The pending list must lose the same request as the own list. The two are compared as
        // sets because their order is not the subject here.
        QCOMPARE(QSet<QString>(pending.begin(), pending.end()), QSet<QString>(mine.begin(), mine.end()));
    }

    // Approving the cancellation takes r3 out of the approved list and reloads two lists;
    // rejecting it leaves r3 in place and reloads just the open cancellations.
    void decidingACancellation_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QStringList>("reloads");
        QTest::addColumn<QStringList>("approved");
        QTest::newRow("approve") << true
                                 << QStringList{"GET /api/timetracking/vacation/cancellation/list_pending?company_id=c1",
                                                "GET /api/timetracking/vacation/list_approved?company_id=c1"}
                                 << QStringList{};
        QTest::newRow("reject") << false
                                << QStringList{"GET /api/timetracking/vacation/cancellation/list_pending?company_id=c1"}
                                << QStringList{"r3"};
    }
    void decidingACancellation()
    {
        QFETCH(bool, approve);
        QFETCH(QStringList, reloads);
        QFETCH(QStringList, approved);
        fillLists();
        // Empties the record of the four loads made by fillLists, so that the POST is the first
        // line found below.
        _engine->backend.takeRequests();
        // r3 is the request that cancellation k1 refers to in fillLists, and the one entry of the
        // approved list.
        _engine->backend.on("POST", "/api/timetracking/vacation/cancellation/decide", reply(200, Json{{"request_id", "r3"}}));
        // The reloads fail, so the local update shows.
        _engine->backend.setDefaultReply(reply(500, Json::object()));
        // The call has to finish without raising although the reloads after it fail: the decision
        // itself went through.
        QVERIFY(QCoro::waitFor(finished(_vm->decideCancellation(approve, "k1", "c1", {}))));
        QStringList lines = requestLines(_engine->backend.requests());
        // takeFirst also removes the POST, which leaves just the reloads, in the order they were
        // sent.
        QCOMPARE(lines.takeFirst(), QStringLiteral("POST /api/timetracking/vacation/cancellation/decide"));
        QCOMPARE(lines, reloads);
        // The cancellation is settled either way, so it leaves the open list in both rows.
        QVERIFY(_vm->pendingCancellations().isEmpty());
        QCOMPARE(ids(_vm->approvedRequests()), approved);
    }

    // Values are held within 5 to 7: 4 is raised to 5 and 9 is lowered to 7. Numbers given as text
    // are read after trimming, fractions are cut off (6.9 gives 6), and an unreadable or missing
    // value gives 5. A failed call keeps the earlier 7, even when its body carries a number.
    void settingsWorkdays_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<int>("workdays");
        QTest::newRow("4") << reply(200, Json{{"workdays_per_week", 4}}) << 5;
        QTest::newRow("9") << reply(200, Json{{"workdays_per_week", 9}}) << 7;
        QTest::newRow("text 6") << reply(200, Json{{"workdays_per_week", " 6 "}}) << 6;
        QTest::newRow("6.9") << reply(200, Json{{"workdays_per_week", 6.9}}) << 6;
        QTest::newRow("x") << reply(200, Json{{"workdays_per_week", "x"}}) << 5;
        QTest::newRow("missing") << reply(200, Json::object()) << 5;
        QTest::newRow("failed call keeps the value") << reply(500, Json{{"workdays_per_week", 5}}) << 7;
        QTest::newRow("no json keeps the value") << replyRaw(200, "nope") << 7;
    }
    void settingsWorkdays()
    {
        QFETCH(FakeReply, answer);
        QFETCH(int, workdays);
        // The starting value is 7 because it differs from the fallback of 5; otherwise keeping the
        // old value and falling back would look the same.
        _engine->backend.on("GET", "/api/timetracking/vacation/settings/get", reply(200, Json{{"workdays_per_week", 7}}));
        QCoro::waitFor(_vm->refreshMySettings("c1"));
        QCOMPARE(_vm->workdaysPerWeek(), 7);
        _engine->backend.on("GET", "/api/timetracking/vacation/settings/get", answer);
        // Unlike the allowance load, this one does not raise on failure, so it has to finish
        // normally for the failing rows too.
        QVERIFY(QCoro::waitFor(finished(_vm->refreshMySettings("c1"))));
        QCOMPARE(_vm->workdaysPerWeek(), workdays);
    }

    // The reply claims 2025 while 2026 was asked for, and the entry has to be found under 2026.
    // The amount comes as text with a decimal comma, "27,5", and must be read as 27.5.
    void allowanceIsStoredUnderTheRequestedYearAndFailuresRaise()
    {
        _engine->backend.on("GET", "/api/timetracking/vacation/allowance/get",
                            reply(200, Json{{"year", 2025}, {"allowance_days", "27,5"}}));
        const auto allowance = QCoro::waitFor(caught(_vm->refreshMyAllowance("c1", 2026)));
        QVERIFY(allowance);
        QCOMPARE(_vm->allowanceForYear(2026)->allowanceDays, std::optional<double>(27.5));
        QVERIFY(!_vm->allowanceForYear(2025));
        QVERIFY(!_vm->loadingAllowance());

        _engine->backend.on("GET", "/api/timetracking/vacation/allowance/get", reply(403, Json{{"error", "forbidden"}}));
        QString error;
        // A failed load raises to the caller instead of setting an error on the model. It also has
        // to clear the loading flag and leave the allowance stored for 2026 alone.
        QVERIFY(!QCoro::waitFor(caught(_vm->refreshMyAllowance("c1", 2027), &error)));
        QCOMPARE(error, QStringLiteral("Exception: [forbidden] (403)"));
        QVERIFY(!_vm->loadingAllowance());
        QVERIFY(_vm->allowanceForYear(2026));
    }

    // Mend: a slow reply for the company left behind must not fill the list of the new one.
    void staleReplyAfterCompanySwitchIsDropped()
    {
        // This held reply is scripted first and is meant for company A; the prompt one scripted
        // after it is meant for company B.
        ReplyHandle slow = _engine->backend.on(
            "GET", "/api/timetracking/vacation/list_my",
            reply(200, Json{{"requests", Json::array({request("a", "2026-01-05", "2026-01-06")})}}).held());
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my",
                            reply(200, Json{{"requests", Json::array({request("b", "2026-01-05", "2026-01-06")})}}));
        QCoro::Task<> first = _vm->refreshMy("A");
        // The switch to B has to wait until the request for A has taken the held reply. Starting B
        // earlier could hand it the wrong answer.
        QTRY_VERIFY(slow.isWaiting());
        QCoro::waitFor(_vm->refreshMy("B"));
        QCOMPARE(ids(_vm->myRequests()), QStringList{"b"});
        // The flag follows the load for the current company: it is already off although the
        // request for A is still open.
        QVERIFY(!_vm->loadingMy());
        slow.release();
        QCoro::waitFor(std::move(first));
        // The answer for A has now arrived and holds request a, but the list must still show b.
        QCOMPARE(ids(_vm->myRequests()), QStringList{"b"});
        QVERIFY(!_vm->loadingMy());
    }

    // Mend: allowances and workdays belong to the company they were loaded for.
    void allowancesAndWorkdaysAreDroppedForAnotherCompany()
    {
        // Loads an allowance and a workdays value for company A, then switches to B while another
        // load for A is under way. Both values must go at the switch, and the late answer must not
        // bring one back.
        _engine->backend.on("GET", "/api/timetracking/vacation/allowance/get", reply(200, Json{{"allowance_days", 30}}));
        _engine->backend.on("GET", "/api/timetracking/vacation/settings/get", reply(200, Json{{"workdays_per_week", 6}}));
        QCoro::waitFor(caught(_vm->refreshMyAllowance("A", 2026)));
        QCoro::waitFor(_vm->refreshMySettings("A"));
        QCOMPARE(_vm->workdaysPerWeek(), 6);

        ReplyHandle slow = _engine->backend.on("GET", "/api/timetracking/vacation/allowance/get",
                                               reply(200, Json{{"allowance_days", 12}}).held());
        QCoro::Task<std::optional<mervane_shared::VacationAllowance>> late = caught(_vm->refreshMyAllowance("A", 2027));
        QTRY_VERIFY(slow.isWaiting());
        // The settings call for B fails on purpose. The workdays must drop from 6 to 5 all the
        // same, because keeping the old value is right only within one company.
        _engine->backend.on("GET", "/api/timetracking/vacation/settings/get", reply(500, Json::object()));
        QCoro::waitFor(_vm->refreshMySettings("B"));
        QVERIFY(_vm->allowancesByYear().isEmpty());
        QCOMPARE(_vm->workdaysPerWeek(), 5);
        slow.release();
        // The late caller still gets its allowance as a result; it is just not stored, since the
        // model now belongs to B.
        QVERIFY(QCoro::waitFor(std::move(late)));
        QVERIFY(_vm->allowancesByYear().isEmpty());
    }

private:
    // Common starting point for the tests of local updates: r1 and r2 are both the user's own and
    // pending, r3 is approved, and cancellation k1 refers to r3. Tests name these ids directly, so
    // a change here affects their expectations.
    void fillLists()
    {
        const Json mine = Json::array({request("r1", "2026-03-02", "2026-03-04"), request("r2", "2026-08-01", "2026-08-03")});
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my", reply(200, Json{{"requests", mine}}));
        _engine->backend.on("GET", "/api/timetracking/vacation/list_pending", reply(200, Json{{"requests", mine}}));
        _engine->backend.on("GET", "/api/timetracking/vacation/list_approved",
                            reply(200, Json{{"requests", Json::array({request("r3", "2026-02-01", "2026-02-02", "approved")})}}));
        _engine->backend.on("GET", "/api/timetracking/vacation/cancellation/list_pending",
                            reply(200, Json{{"cancellations", Json::array({{{"id", "k1"}, {"request_id", "r3"}}})}}));
        QCoro::waitFor(_vm->refreshMy("c1"));
        QCoro::waitFor(_vm->refreshPending("c1"));
        QCoro::waitFor(_vm->refreshApproved("c1"));
        QCoro::waitFor(_vm->refreshPendingCancellations("c1"));
        // The own list is sorted with the latest start first, so r2 in August precedes r1 in
        // March, the reverse of the reply.
        QCOMPARE(ids(_vm->myRequests()), (QStringList{"r2", "r1"}));
    }

    // Turns the outcome of a task into text that can be compared: the message of the exception, or
    // an empty string if nothing was thrown.
    static QCoro::Task<QString> errorOf(QCoro::Task<> task)
    {
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    }

    // Runs an operation for callers that care about its effects and not its outcome; the bool from
    // finished() is dropped. The strings are taken by value so that the coroutine owns its copies
    // while it is suspended.
    QCoro::Task<> run(QString operation, QString company)
    {
        QCoro::Task<bool> value = finished(runValue(operation, company));
        co_await std::move(value);
    }

    // Every operation, its result dropped.
    QCoro::Task<> runValue(QString operation, QString company = QStringLiteral("c1"))
    {
        using T = VacationRequestType;
        // The fixed arguments below are what the expected queries and bodies of
        // sendsRequestLineQueryAndBody_data spell out, so a change on one side needs the same
        // change on the other.
        TimetrackingVacationViewModel &vm = *_vm;
        // Each branch awaits a task of its own type and discards the value, which lets operations
        // with different results share one signature. An unknown word ends in qFatal, so a
        // mistyped row stops the run instead of passing without a call.
        if (operation == u"my")
            { auto t = vm.refreshMy(company); co_await std::move(t); }
        else if (operation == u"pending")
            { auto t = vm.refreshPending(company); co_await std::move(t); }
        else if (operation == u"approved")
            { auto t = vm.refreshApproved(company); co_await std::move(t); }
        else if (operation == u"cancellations")
            { auto t = vm.refreshPendingCancellations(company); co_await std::move(t); }
        else if (operation == u"departments")
            { auto t = vm.refreshDepartments(company); co_await std::move(t); }
        else if (operation == u"members")
            { auto t = vm.refreshMembers(company, 2026); co_await std::move(t); }
        else if (operation == u"allowance")
            { auto t = vm.refreshMyAllowance(company, 2027); co_await std::move(t); }
        else if (operation == u"settings")
            { auto t = vm.refreshMySettings(company); co_await std::move(t); }
        else if (operation == u"create")
            { auto t = vm.create(company, QDate(2026, 7, 6), QDate(2026, 7, 10), QStringLiteral("  Umzug \n"), T::specialLeave); co_await std::move(t); }
        else if (operation == u"update")
            { auto t = vm.updateRequest(company, "r1", QDate(999, 1, 2), QDate(2026, 1, 3), QStringLiteral("   "), T::sick); co_await std::move(t); }
        else if (operation == u"cancel")
            { auto t = vm.cancelAsUser(company, "r1", QStringLiteral(" doch nicht ")); co_await std::move(t); }
        else if (operation == u"cancelManager")
            { auto t = vm.cancelAsManager(company, "r1", {}); co_await std::move(t); }
        else if (operation == u"approve")
            { auto t = vm.decide(true, company, "r1", {}); co_await std::move(t); }
        else if (operation == u"reject")
            { auto t = vm.decide(false, company, "r1", QStringLiteral("Engpass")); co_await std::move(t); }
        else if (operation == u"decideCancellation")
            { auto t = vm.decideCancellation(false, "k1", company, {}); co_await std::move(t); }
        else if (operation == u"setAllowance")
            { auto t = vm.setAllowance(company, "u1", 2026, 27.5); co_await std::move(t); }
        else if (operation == u"settingsNoHours")
            { auto t = vm.setMemberSettings(company, "u1", false, 160.0, std::nullopt); co_await std::move(t); }
        else if (operation == u"settingsClearHours")
            { auto t = vm.setMemberSettings(company, "u1", true, std::nullopt, 6); co_await std::move(t); }
        else if (operation == u"settingsHours")
            { auto t = vm.setMemberSettings(company, "u1", true, 160.5, 5); co_await std::move(t); }
        else if (operation == u"createDepartment")
            { auto t = vm.createDepartment(company, "Lager", {"u1", "u2"}); co_await std::move(t); }
        else if (operation == u"updateDepartment")
            { auto t = vm.updateDepartment(company, "d1", QStringLiteral("Büro")); co_await std::move(t); }
        else if (operation == u"deleteDepartment")
            { auto t = vm.deleteDepartment(company, "d1"); co_await std::move(t); }
        else if (operation == u"departmentMembers")
            { auto t = vm.setDepartmentMembers(company, "d1", {}); co_await std::move(t); }
        else
            qFatal("unknown operation");
    }

    // Valid for the six list operations; a name that matches none of the tests falls through to
    // the members list.
    int listSize(const QString &operation) const
    {
        if (operation == u"my")
            return int(_vm->myRequests().size());
        if (operation == u"pending")
            return int(_vm->pendingRequests().size());
        if (operation == u"approved")
            return int(_vm->approvedRequests().size());
        if (operation == u"cancellations")
            return int(_vm->pendingCancellations().size());
        if (operation == u"departments")
            return int(_vm->departments().size());
        return int(_vm->members().size());
    }

    // Pairs each list operation with its own error, using the same words and the same fall-through
    // to members as listSize.
    std::optional<QString> listError(const QString &operation) const
    {
        if (operation == u"my")
            return _vm->myError();
        if (operation == u"pending")
            return _vm->pendingError();
        if (operation == u"approved")
            return _vm->approvedError();
        if (operation == u"cancellations")
            return _vm->cancellationsError();
        if (operation == u"departments")
            return _vm->departmentsError();
        return _vm->membersError();
    }

    // Declared before the view model so that destruction in reverse order also releases the view
    // model first, the order cleanup uses.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingVacationViewModel> _vm;
};

} // namespace tst_timetracking_vacation_view_model

// Starts the tests with a core application and no GUI, which still provides the event loop that
// the awaited tasks need. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_timetracking_vacation_view_model::TestTimetrackingVacationViewModel)
#include "tst_timetracking_vacation_view_model.moc"
