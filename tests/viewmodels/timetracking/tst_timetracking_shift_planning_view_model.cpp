/*
 * Runs the shift planning view model against a fake backend and checks both sides: the exact
 * requests it sends and the shifts, errors, busy flag and change signals it shows afterwards. A
 * test queues canned replies on the engine's backend, starts coroutine operations on the view
 * model, waits for them through the event loop, then compares the recorded requests with the
 * expected ones. Replies for one route are used up in the order they were queued, so the order of
 * the setup lines is part of each scenario. Held replies let a test freeze one operation while it
 * starts others.
 */
#include "api/api.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/timetracking/shift_form_model.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

// The window runs from one Monday midnight to the next, in UTC. kRange below spells the same two
// instants in encoded form, so the two must be changed together.
const QDateTime kFrom(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
const QDateTime kTo(QDate(2026, 3, 9), QTime(0, 0), Qt::UTC);

// The hour goes straight into QTime, which accepts 0 to 23 only.
QDateTime utcAt(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
}

// A shift (or, with `shift` false, a plain appointment) on 2026-03-<day> from <hour> UTC.
Json shift(const char *id, const char *user, int day, int hour, const char *group = nullptr, bool isShift = true)
{
    // The shift lasts eight hours within one day, so hour may be at most 15: a start at 8 ends at
    // 16, while 16 would ask for hour 24.
    const QString start = utcAt(day, hour).toString(Qt::ISODate);
    const QString end = utcAt(day, hour + 8).toString(Qt::ISODate);
    // The marker on the first line of the notes is what makes an appointment count as a shift.
    // With isShift false the notes lack it, and the tests expect the view model to leave that
    // entry out.
    Json a{{"id", id},
           {"company_id", "c1"},
           {"user_id", user},
           {"start", start.toStdString()},
           {"end", end.toStdString()},
           {"notes", isShift ? "__vrk_shift__\nFrüh" : "Termin"}};
    // A null group leaves the key out altogether, while an empty or blank string is sent as a
    // present but blank group_id. The group deletion test relies on that difference.
    if (group)
        a["group_id"] = group;
    return a;
}

// The user ids go in unchanged, spaces included, so that a test can hand over " u2" and see
// whether it still matches the user "u2".
Json department(const char *id, const char *name, QStringList users)
{
    Json ids = Json::array();
    for (const QString &u : users)
        ids.push_back(u.toStdString());
    return {{"id", id}, {"name", name}, {"user_ids", ids}};
}

// The order of the list is kept, so comparing the result checks the sorting as well as the
// content.
QStringList idsOf(const QList<mervane_shared::TimeTrackingAppointment> &list)
{
    QStringList ids;
    for (const auto &a : list)
        ids << a.id;
    return ids;
}

// Replies are registered under this bare path and still answer requests that carry a query string.
// The expected targets below are built by appending the query to it.
const QByteArray kList = "/api/timetracking/appointments/list";
const QByteArray kRange = "&from=2026-03-02T00%3A00%3A00.000Z&to=2026-03-09T00%3A00%3A00.000Z";

} // namespace


// Qt Test runs each private slot as a test, apart from init and cleanup, and a slot ending in
// _data supplies the rows for the slot of the same name without that ending.
class TestShiftPlanningViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so queued
    // replies, recorded requests and filter settings do not carry over from one row to the next.
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _vm = std::make_unique<TimetrackingShiftPlanningViewModel>(_engine->context->api());
    }
    void cleanup()
    {
        // The view model works on the API object owned by the engine's context, so it has to go
        // first.
        _vm.reset();
        _engine.reset();
    }

    void queueRunsInCallOrderAndSurvivesFailures()
    {
        // Both delete replies share one route and are handed out in turn: the held one answers a1,
        // the later one a3. The create reply between them fails, to show that a failure does not
        // stop the queue.
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                                               reply(200, Json{{"deleted_ids", Json::array({"a1"})}}).held());
        _engine->backend.on("POST", "/api/timetracking/appointments/create", reply(500, Json{{"error", "kaputt"}}));
        _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                            reply(200, Json{{"deleted_ids", Json::array({"a3"})}}));
        // The tracked coroutines write to these locals through pointers, so the test waits for all
        // three to end before it leaves the scope.
        QStringList order;
        QString createError;
        auto first = track(_vm->deleteShift(QStringLiteral("a1"), QStringLiteral("c1")), QStringLiteral("first"), &order);
        // The end comes before the start in the arguments of create: this is a shift from 8 to 16
        // o'clock.
        auto second = track(_vm->create(QStringLiteral("c1"), std::nullopt, utcAt(5, 16), {}, utcAt(5, 8), {},
                                        {QStringLiteral("u1")}),
                            QStringLiteral("second"), &order, &createError);
        auto third = track(_vm->deleteShift(QStringLiteral("a3"), QStringLiteral("c1")), QStringLiteral("third"), &order);
        // Spins the event loop until the first request has reached the backend and is parked
        // there. Only then does a count of one say anything about the two operations behind it.
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(_vm->busy());
        // A call starts as soon as it is made: the queue has made no other.
        QCOMPARE(_engine->context->api().callsUnderWay(), 1);
        QCOMPARE(_engine->backend.requests().size(), 1);
        held.release();
        QTRY_COMPARE(order.size(), 3);
        // The failed create sits between two successes, which proves both the order and that the
        // third operation still ran.
        QCOMPARE(order, (QStringList{"first ok", "second failed", "third ok"}));
        QCOMPARE(requestLines(_engine->backend.requests()),
                 (QStringList{"POST /api/timetracking/appointments/delete", "POST /api/timetracking/appointments/create",
                              "POST /api/timetracking/appointments/delete"}));
        QCOMPARE(createError, QStringLiteral("Exception: [kaputt] (500)"));
        QVERIFY(!_vm->busy());
        // A failed write is reported to its caller as an exception only. error() stays empty,
        // unlike after a failed refresh or a failed department load.
        QVERIFY(!_vm->error());
    }

    void refreshQueriesEachUserInTurn_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("targets");
        // Cleaning trims ids, drops blanks and drops repeats while keeping first positions, so
        // these five entries become u1, u2, u3 and lead to three requests.
        const QStringList all{"u1", " u2 ", "", "u1", "u3"};
        QTest::newRow("all, cleaned users")
            << "__all__" << QStringList{} << all
            << QStringList{kList + "?user_id=u1&company_id=c1" + kRange, kList + "?user_id=u2&company_id=c1" + kRange,
                           kList + "?user_id=u3&company_id=c1" + kRange};
        QTest::newRow("none")
            << "__none__" << QStringList{} << QStringList{"u1"}
            << QStringList{kList + "?user_id=u1&company_id=c1" + kRange + "&only_without_department=true"};
        // With a single department the users are cut down to its members, here u1 and u2, and its
        // id is sent along. u3 belongs to d2 and is not asked for.
        QTest::newRow("one department narrows and sends it")
            << "__selected__" << QStringList{"d1"} << all
            << QStringList{kList + "?user_id=u1&company_id=c1" + kRange + "&department_id=d1",
                           kList + "?user_id=u2&company_id=c1" + kRange + "&department_id=d1"};
        // With two departments the users are cut down to the members of either, but no
        // department_id is sent. The requests follow the order of the user list, not that of the
        // selection, which names d2 first.
        QTest::newRow("two departments narrow only")
            << "__selected__" << QStringList{"d2", "d1"} << all
            << QStringList{kList + "?user_id=u1&company_id=c1" + kRange, kList + "?user_id=u2&company_id=c1" + kRange,
                           kList + "?user_id=u3&company_id=c1" + kRange};
        // An id that matches no loaded department leaves no users to ask for. It does not widen
        // the query to everybody.
        QTest::newRow("unknown department: nothing") << "__selected__" << QStringList{"gone"} << all << QStringList{};
        QTest::newRow("blank users: nothing") << "__all__" << QStringList{} << QStringList{" ", ""} << QStringList{};
    }
    void refreshQueriesEachUserInTurn()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, users);
        QFETCH(QStringList, targets);
        // The departments must be loaded before the refresh, since narrowing the users depends on
        // their member lists. The stored " u2" must match the cleaned "u2".
        loadDepartments({department("d1", "Werkstatt", {"u1", " u2"}), department("d2", "Montage", {"u3"})});
        if (mode == QLatin1String("__none__"))
            _vm->setDepartmentFilterNone();
        else if (!selected.isEmpty())
            _vm->setSelectedDepartments(selected);
        // Throws away the recorded department request, so that only what refresh sends is compared
        // below.
        _engine->backend.takeRequests();
        // Every request gets the same shift back. Because a shift is found, the repeat without the
        // department, tested further down, does not start, and the single department row stays at
        // two requests.
        _engine->backend.setDefaultReply(
            reply(200, Json{{"appointments", Json::array({shift("s1", "u1", 3, 6, nullptr)})}}).repeated());
        const bool expectRequests = !targets.isEmpty();
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        QVERIFY(QCoro::waitFor(finished(_vm->refresh(QStringLiteral("c1"), kFrom, kTo, users))));
        QStringList sent;
        for (const RecordedRequest &r : _engine->backend.requests())
            sent << QString::fromLatin1(r.target);
        QCOMPARE(sent, targets);
        // A refresh that sends requests notifies twice however many users it asks for, and one
        // that sends nothing notifies once.
        QCOMPARE(changes.count(), expectRequests ? 2 : 1);
        // The same shift s1 comes back for each user and is kept each time: three requests give
        // three entries, so results are joined without removing repeated ids.
        QCOMPARE(_vm->shifts().size(), expectRequests ? int(targets.size()) : 0);
        QVERIFY(!_vm->busy());
    }

    void refreshKeepsShiftsOnlyAndFallsBackWithoutTheDepartment()
    {
        loadDepartments({department("d1", "Werkstatt", {"u1", "u2"})});
        _vm->setSelectedDepartments({QStringLiteral("d1")});
        _engine->backend.takeRequests();
        // First pass: only a plain appointment comes back, which is no shift.
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("x", "u1", 3, 6, nullptr, false)})}}));
        // A null list with status 201 counts as a successful, empty answer. Neither user has a
        // shift now, which is what triggers the second pass.
        _engine->backend.on("GET", kList, reply(201, Json{{"appointments", nullptr}}));
        // The second pass asks for both users again. The stray number 3 in the list is skipped
        // instead of failing the refresh.
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("late", "u1", 4, 9), 3})}}));
        _engine->backend.on("GET", kList,
                            reply(200, Json{{"appointments", Json::array({shift("early", "u2", 4, 6),
                                                                           shift("y", "u2", 3, 6, nullptr, false)})}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {"u1", "u2"}))));
        const QList<RecordedRequest> requests = _engine->backend.requests();
        // Two users times two passes: requests 0 and 1 carry the department, requests 2 and 3 do
        // not. The fallback is decided after the whole first pass, not user by user.
        QCOMPARE(requests.size(), 4);
        QVERIFY(requests.at(1).target.contains("department_id=d1"));
        QVERIFY(!requests.at(2).target.contains("department_id"));
        QVERIFY(!requests.at(3).target.contains("department_id"));
        // u1 answered first with the shift at 9 o'clock and u2 second with the one at 6, so this
        // order shows that the joined result is sorted by start.
        QCOMPARE(idsOf(_vm->shifts()), (QStringList{"early", "late"}));
    }

    void refreshFailureKeepsShiftsAndSetsError_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("error");
        // A null error text is replaced by a default one for the operation, while the status is
        // still appended.
        QTest::newRow("null error") << reply(404, Json{{"error", nullptr}}) << "Exception: [List failed] (404)";
        QTest::newRow("detail") << reply(409, Json{{"error", "Nein"}, {"detail", "gesperrt"}})
                                << "Exception: [Nein] (409): gesperrt";
        // The body is decoded before the status is judged, so an HTML page with status 502 is
        // reported as invalid JSON and not as a failed list.
        QTest::newRow("decoded before status") << replyRaw(502, "<html>")
                                               << "Exception: Invalid JSON in reply (status 502)";
        // A list of the wrong type is an error even with status 200, whereas null passes as an
        // empty list in the test above.
        QTest::newRow("no list") << reply(200, Json{{"appointments", 5}})
                                 << "Exception: Invalid appointments in reply";
    }
    void refreshFailureKeepsShiftsAndSetsError()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, error);
        // The first refresh succeeds and puts s1 in place, so that the failing second one has
        // something it could lose.
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("s1", "u1", 3, 6)})}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {"u1"}))));
        _engine->backend.on("GET", kList, answer);
        // The task itself still finishes normally: refresh does not throw on a bad reply but
        // leaves the message in error().
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {"u1"}))));
        QCOMPARE(_vm->error(), std::optional<QString>(error));
        QCOMPARE(idsOf(_vm->shifts()), QStringList{"s1"});
        QVERIFY(!_vm->busy());
    }

    void olderRefreshReleasedLastIsDropped()
    {
        ReplyHandle older =
            _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("old", "u1", 3, 6)})}}).held());
        // The second reply belongs to the newer refresh, since the older one has already taken the
        // held reply by the time it is sent.
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("new", "u1", 10, 6)})}}));
        QStringList order;
        auto first = track(_vm->refresh("c1", kFrom, kTo, {"u1"}), QStringLiteral("older"), &order);
        QTRY_VERIFY(older.isWaiting());
        // This completes while the older refresh is still waiting, so refreshes do not queue
        // behind each other the way the write operations do.
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom.addDays(7), kTo.addDays(7), {"u1"}))));
        QCOMPARE(idsOf(_vm->shifts()), QStringList{"new"});
        // The spy is created only now, so it counts just what the late reply causes.
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        older.release();
        QTRY_COMPARE(order, QStringList{"older ok"});
        QCOMPARE(idsOf(_vm->shifts()), QStringList{"new"});
        // The outdated reply changes nothing that can be seen: the shifts stay, busy was already
        // over, and so no signal is sent.
        QCOMPARE(changes.count(), 0);
        QVERIFY(!_vm->busy());
    }

    // A newer refresh for no users sends nothing; the older one still ends the busy state.
    void anOlderRefreshEndsBusyWhenTheNewerOneSentNothing()
    {
        ReplyHandle older =
            _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("old", "u1", 3, 6)})}}).held());
        QStringList order;
        auto first = track(_vm->refresh("c1", kFrom, kTo, {"u1"}), QStringLiteral("older"), &order);
        QTRY_VERIFY(older.isWaiting());
        QVERIFY(_vm->busy());
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {" "}))));
        // Having no users to ask for empties the list at once, without waiting for the older
        // refresh.
        QVERIFY(_vm->shifts().isEmpty());
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        older.release();
        QTRY_COMPARE(order, QStringList{"older ok"});
        QVERIFY(!_vm->busy());
        // The one signal stands for the end of the busy state. The shift "old" in the late reply
        // is still dropped, as the check after this shows.
        QCOMPARE(changes.count(), 1);
        QVERIFY(_vm->shifts().isEmpty());
    }

    void sendsTheBodyOfEachOperation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        // Shared by the rows below. Bodies are compared byte for byte, so the order of the keys
        // matters as much as their values.
        const QByteArray times = R"("start":"2026-03-05T08:00:00.000Z","end":"2026-03-05T16:00:00.000Z",)";
        // A single user is sent as user_id instead of a list. The title and note are trimmed, the
        // note follows the marker on a new line, and the blank department becomes null. Inside the
        // raw string, \n is the two-character JSON escape.
        QTest::newRow("single for one user")
            << "createOne" << QByteArray("/api/timetracking/appointments/create")
            << QByteArray(R"({"company_id":"c1","user_id":"u1",)" + times +
                          R"("title":"Früh","notes":"__vrk_shift__\nTor 2","department_id":null})");
        // Several users go out as user_ids. The blank title is left out completely, and a
        // repetition with a count of one still uses the plain create route.
        QTest::newRow("single for two, repeat of one")
            << "createTwo" << QByteArray("/api/timetracking/appointments/create")
            << QByteArray(R"({"company_id":"c1","user_ids":["u1","u2"],)" + times +
                          R"("notes":"__vrk_shift__","department_id":"d1"})");
        // A series takes user_ids even for one user, together with the count and the interval in
        // days.
        QTest::newRow("series")
            << "createSeries" << QByteArray("/api/timetracking/appointment_series/create")
            << QByteArray(R"({"company_id":"c1","user_ids":["u1"],)" + times +
                          R"("notes":"__vrk_shift__","department_id":null,"repeat_count":4,"repeat_every_days":7})");
        QTest::newRow("update group")
            << "updateGroup" << QByteArray("/api/timetracking/appointments/update_details")
            << QByteArray(R"({"company_id":"c1","appointment_id":"a1","user_ids":["u1"],)" + times +
                          R"("title":"Spät","notes":"__vrk_shift__","department_id":"d1"})");
        // The last day of the series is sent as local midnight without a zone suffix, unlike start
        // and end, which carry a Z.
        QTest::newRow("update series")
            << "updateSeries" << QByteArray("/api/timetracking/appointment_series/update")
            << QByteArray(R"({"company_id":"c1","series_id":"s 1","user_ids":["u1","u2"],)" + times +
                          R"("notes":"__vrk_shift__","department_id":null,"repeat_every_days":1,)"
                          R"("repeat_until":"2026-03-29T00:00:00.000"})");
        QTest::newRow("delete series") << "deleteSeries" << QByteArray("/api/timetracking/appointment_series/delete")
                                       << QByteArray(R"({"company_id":"c1","series_id":"s 1"})");
        // The space in the id "s 1" must be percent-encoded in a query, while the JSON bodies
        // above carry it as it is.
        QTest::newRow("get series") << "getSeries"
                                    << QByteArray("/api/timetracking/appointment_series/get?company_id=c1&series_id=s%201")
                                    << QByteArray();
        QTest::newRow("departments") << "departments" << QByteArray("/api/timetracking/departments/list?company_id=c1")
                                     << QByteArray();
    }
    void sendsTheBodyOfEachOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // One reply serves all rows by holding both a list of appointments and a series. What the
        // operations make of it is not checked here, only what they send.
        _engine->backend.setDefaultReply(
            reply(200, Json{{"appointments", Json::array({shift("n1", "u1", 5, 8)})},
                            {"series", {{"id", "s 1"}, {"start_date", "2026-03-05"}, {"repeat_every_days", 7}}}}));
        QVERIFY(QCoro::waitFor(finished(run(operation))));
        const RecordedRequest request = _engine->backend.lastRequest();
        QCOMPARE(request.target, target);
        QCOMPARE(request.body, body);
    }

    void precheckedCallsSendNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        // The user list holds a single blank, which cleaning removes, so create stops before it
        // reaches the network.
        QTest::newRow("create") << "createNobody" << "Exception: No user selected";
        QTest::newRow("series") << "updateSeriesNobody" << "Exception: No user selected";
        QTest::newRow("update") << "updateNoIds" << "Exception: No appointments to update";
        QTest::newRow("delete") << "deleteNoIds" << "Exception: No appointments to delete";
        QTest::newRow("member without user") << "updateNoUser" << "Exception: Missing user_id for appointment a1";
        // The exception among these rows: the request does go out, and the message comes from the
        // empty reply object, which has no series in it.
        QTest::newRow("missing series") << "getSeriesEmpty" << "Exception: Missing series";
    }
    void precheckedCallsSendNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        _engine->backend.setDefaultReply(reply(200, Json::object()));
        QString error;
        // caught yields no value when the task throws and puts the exception text into error.
        QVERIFY(!QCoro::waitFor(caught(runValue(operation), &error)));
        QCOMPARE(error, message);
        const bool asks = operation == QLatin1String("getSeriesEmpty");
        QCOMPARE(_engine->backend.requests().size(), asks ? 1 : 0);
        // A call that stops at its own checks must still leave the busy state.
        QVERIFY(!_vm->busy());
    }

    void createReadsEveryReplyShape_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QStringList>("added");
        const Json one = shift("n1", "u1", 5, 8);
        // The plain appointment p in the reply is filtered out, just as in a refresh.
        QTest::newRow("list") << Json{{"appointments", Json::array({one, shift("p", "u1", 5, 8, nullptr, false)})}}
                              << QStringList{"n1"};
        QTest::newRow("itself") << one << QStringList{"n1"};
        QTest::newRow("wrapped") << Json{{"appointment", one}} << QStringList{"n1"};
        Json itselfWithoutList = one;
        itselfWithoutList["appointments"] = nullptr;
        // A null list does not count as an empty one here: the object is then read as the
        // appointment itself, giving n1 and not nothing.
        QTest::newRow("itself, null list") << itselfWithoutList << QStringList{"n1"};
        // A reply without a shift is no failure: create returns an empty list and adds nothing.
        QTest::newRow("no shift") << shift("p", "u1", 5, 8, nullptr, false) << QStringList{};
    }
    void createReadsEveryReplyShape()
    {
        QFETCH(Json, answer);
        QFETCH(QStringList, added);
        _engine->backend.on("POST", "/api/timetracking/appointments/create", reply(201, answer));
        const auto created = QCoro::waitFor(caught(_vm->create("c1", std::nullopt, utcAt(5, 16), {}, utcAt(5, 8), {}, {"u1"})));
        QVERIFY(created);
        QCOMPARE(idsOf(*created), added);
        // The new shifts show up in the list without another refresh.
        QCOMPARE(idsOf(_vm->shifts()), added);
    }

    void deleteShiftGroupByItsKind_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("sentIds");
        // With a shared, non-blank group id the first member stands for all, and the backend's
        // reply names everything that was deleted.
        QTest::newRow("shared group: one request") << QStringList{"g", "g", "g"} << QStringList{"a1"};
        // Blank group ids, spaces included, count as no group, so each appointment needs a delete
        // request of its own.
        QTest::newRow("merged by key: each one") << QStringList{"", " ", ""} << QStringList{"a1", "a2", "a3"};
    }
    void deleteShiftGroupByItsKind()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, sentIds);
        // These byte arrays own the text behind the constData pointers and must live until the
        // shifts below are built.
        const QByteArray g0 = groups.at(0).toUtf8(), g1 = groups.at(1).toUtf8(), g2 = groups.at(2).toUtf8();
        const Json list = Json::array({shift("a1", "u1", 5, 8, g0.constData()), shift("a2", "u2", 5, 8, g1.constData()),
                                       shift("a3", "u3", 5, 8, g2.constData()), shift("b", "u1", 6, 8)});
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", list}}));
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {"u1"}))));
        _engine->backend.takeRequests();
        // The single reply lists all three ids plus a null, which has to be skipped. Otherwise one
        // reply per id is queued, in the order of the requests.
        if (sentIds.size() == 1) {
            _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                                reply(200, Json{{"deleted_ids", Json::array({"a1", nullptr, "a2", "a3"})}}));
        } else {
            for (const QString &id : sentIds)
                _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                                    reply(200, Json{{"deleted_ids", Json::array({id.toStdString()})}}));
        }
        // The first three entries are a1 to a3, because shifts are sorted by start and b lies a
        // day later. mid makes a separate list, so the group is not affected when the view model
        // removes its entries.
        QList<mervane_shared::TimeTrackingAppointment> group = _vm->shifts().mid(0, 3);
        const auto deleted = QCoro::waitFor(caught(_vm->deleteShiftGroup(group, "c1")));
        QCOMPARE(deleted, std::optional<QStringList>(QStringList{"a1", "a2", "a3"}));
        QStringList sent;
        for (const RecordedRequest &r : _engine->backend.requests())
            sent << QString::fromStdString(r.json().value("appointment_id", std::string()));
        QCOMPARE(sent, sentIds);
        // Removal follows the ids the backend reported: in the shared case a2 and a3 disappear
        // although only a1 was sent.
        QCOMPARE(idsOf(_vm->shifts()), QStringList{"b"});
    }

    void loadDepartmentsRepairsTheSelection()
    {
        loadDepartments({department("d1", "Werkstatt", {}), department("d2", "Büro", {}), department("d3", "Montage", {})});
        // Departments are sorted by name, so d2 comes first although the reply lists it second.
        QCOMPARE(_vm->departments().at(0).name, QStringLiteral("Büro"));
        // The selection is cleaned like the user list but keeps the order of choosing: " d3",
        // "d1", "", "d3" becomes d3, d1. With two selected there is no single id to filter by.
        _vm->setSelectedDepartments({" d3", "d1", "", "d3"});
        QCOMPARE(_vm->selectedDepartmentIds(), (QStringList{"d3", "d1"}));
        QCOMPARE(_vm->departmentIdFilter(), std::nullopt);

        // d3 is gone after this load, so it leaves the selection. One department remains and now
        // serves as the id filter.
        loadDepartments({department("d1", "Werkstatt", {})});
        QCOMPARE(_vm->departmentFilterMode(), QStringLiteral("__selected__"));
        QCOMPARE(_vm->selectedDepartmentIds(), QStringList{"d1"});
        QCOMPARE(_vm->departmentIdFilter(), std::optional<QString>("d1"));

        // Neither selected department exists any more. An empty selection would match nobody, so
        // the mode returns to all.
        loadDepartments({department("d9", "Lager", {})});
        QCOMPARE(_vm->departmentFilterMode(), QStringLiteral("__all__"));
        QVERIFY(_vm->selectedDepartmentIds().isEmpty());

        _engine->backend.on("GET", "/api/timetracking/departments/list", reply(500, Json{{"error", "x"}}));
        QVERIFY(QCoro::waitFor(finished(_vm->loadDepartments("c1"))));
        // A failed load empties the departments, whereas a failed refresh keeps the shifts it had.
        QVERIFY(_vm->departments().isEmpty());
        QCOMPARE(_vm->error(), std::optional<QString>("Exception: [x] (500)"));
    }

    void settersNotifyOnlyOnChangeAndDisposeSilences()
    {
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        // All departments is the starting mode, and a selection that is blank after cleaning
        // amounts to the same, so neither call changes anything.
        _vm->setDepartmentFilterAll();
        _vm->setSelectedDepartments({" "});
        QCOMPARE(changes.count(), 0);
        _vm->setDepartmentFilterNone();
        // The repeated call changes nothing, which leaves the count at one for the pair.
        _vm->setDepartmentFilterNone();
        QCOMPARE(changes.count(), 1);
        QVERIFY(_vm->onlyWithoutDepartmentFilter());

        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", Json::array({shift("s1", "u1", 3, 6)})}}));
        // After dispose the refresh still runs and stores its shifts, but no further signal is
        // sent: the count stays at one while s1 appears.
        _vm->dispose();
        QVERIFY(QCoro::waitFor(finished(_vm->refresh("c1", kFrom, kTo, {"u1"}))));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(idsOf(_vm->shifts()), QStringList{"s1"});
    }

    void editSaveRunsItsCallsInOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("createFails");
        QTest::addColumn<QStringList>("calls");
        const QString update = "POST /api/timetracking/appointments/update_details";
        const QString remove = "POST /api/timetracking/appointments/delete";
        const QString create = "POST /api/timetracking/appointments/create";
        const QString series = "POST /api/timetracking/appointment_series/create";
        // The group starts with u1 and u2 and the form selects u1 and u3: u1 stays and is updated,
        // u2 is deleted, u3 is created.
        QTest::newRow("in place: update kept, delete removed, create added")
            << "inPlace" << false << QStringList{update, remove, create};
        QTest::newRow("new repetition: series first, then the old group")
            << "repeat" << false << QStringList{series, remove, remove};
        // The series is created before anything is deleted, so when that fails the save stops
        // after one request and the old appointments are still there.
        QTest::newRow("failed series keeps the old group") << "repeat" << true << QStringList{series};
        QTest::newRow("series update") << "series" << false
                                       << QStringList{"POST /api/timetracking/appointment_series/update"};
    }
    void editSaveRunsItsCallsInOrder()
    {
        QFETCH(QString, path);
        QFETCH(bool, createFails);
        QFETCH(QStringList, calls);
        // Empty lists are enough for every step, as the save goes on without checking that its ids
        // come back.
        _engine->backend.setDefaultReply(reply(200, Json{{"appointments", Json::array()}, {"deleted_ids", Json::array()}}));
        if (createFails)
            _engine->backend.on("POST", "/api/timetracking/appointment_series/create", reply(500, Json::object()));
        shift_planning::EditTarget target;
        target.companyId = QStringLiteral("c1");
        // The appointments get no group id, so deleting them takes one request each. That is why
        // the repeat row expects two deletes.
        for (const char *user : {"u1", "u2"}) {
            mervane_shared::TimeTrackingAppointment a;
            a.id = QStringLiteral("a-") + QLatin1String(user);
            a.userId = QLatin1String(user);
            target.appointments << a;
        }
        target.initialUsers = {QStringLiteral("u1"), QStringLiteral("u2")};
        shift_planning::ShiftForm form;
        form.day = QDate(2026, 3, 9);
        form.selected = {QStringLiteral("u1"), QStringLiteral("u3")};
        if (path == QLatin1String("repeat")) {
            form.repeat = true;
            form.repeatCount = 3;
        }
        // A series id on the target makes the save update the whole series with one request,
        // whatever users were added or removed.
        if (path == QLatin1String("series"))
            target.seriesId = QStringLiteral("s1");
        const bool ok = QCoro::waitFor(finished(shift_planning::saveEditedGroup(*_vm, target, form)));
        QCOMPARE(ok, !createFails);
        QCOMPARE(requestLines(_engine->backend.requests()), calls);
        if (path == QLatin1String("inPlace")) {
            const QList<RecordedRequest> sent = _engine->backend.requests();
            // The list of calls proves only the order of the routes. These checks tie each call to
            // the right person.
            QCOMPARE(sent[0].json()["appointment_id"], Json("a-u1"));
            QCOMPARE(sent[1].json()["appointment_id"], Json("a-u2"));
            QCOMPARE(sent[2].json()["user_id"], Json("u3"));
        }
    }

private:
    /// Runs `task` and notes "<name> ok" or "<name> failed" when it ends.
    template <typename T>
    static QCoro::Task<> track(QCoro::Task<T> task, QString name, QStringList *order, QString *error = nullptr)
    {
        // Exceptions end here and become an entry in order, so an expected failure does not escape
        // into the test. The task is a by-value parameter and lives in the coroutine frame, but
        // order and error are plain pointers that must outlive it.
        try {
            co_await std::move(task);
            order->append(name + QStringLiteral(" ok"));
        } catch (const std::exception &e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            order->append(name + QStringLiteral(" failed"));
        }
    }

    // Queues one reply and uses it up at once, so a test can call this repeatedly to act out a
    // department list that changes.
    void loadDepartments(const QList<Json> &departments)
    {
        Json list = Json::array();
        for (const Json &d : departments)
            list.push_back(d);
        _engine->backend.on("GET", "/api/timetracking/departments/list", reply(200, Json{{"departments", list}}));
        QVERIFY(QCoro::waitFor(finished(_vm->loadDepartments(QStringLiteral("c1")))));
    }

    // Drops the result of runValue for tests that only need to know whether the operation
    // finished.
    QCoro::Task<> run(QString operation)
    {
        co_await runValue(std::move(operation));
    }

    // Maps the operation name of a data row to a call with fixed arguments. A name without a
    // branch calls nothing and returns 0, so a new row needs a branch here too. Exceptions pass
    // through to the waiting test.
    QCoro::Task<int> runValue(QString operation)
    {
        using Appointment = mervane_shared::TimeTrackingAppointment;
        Appointment member;
        member.id = QStringLiteral("a1");
        member.userId = QStringLiteral("u1");
        const QString c = QStringLiteral("c1");
        // The calls below take end before start, and the two have the same type, so the compiler
        // would not notice them being swapped.
        const QDateTime start = utcAt(5, 8), end = utcAt(5, 16);
        if (operation == QLatin1String("createOne"))
            {
            // The arguments are padded with spaces, and the department is just a space, so the
            // expected body shows the trimming.
            auto t = _vm->create(c, QStringLiteral(" "), end, QStringLiteral(" Tor 2 "), start, QStringLiteral(" Früh "),
                                 {QStringLiteral("u1")});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("createTwo"))
            {
            auto t = _vm->create(c, QStringLiteral(" d1 "), end, {}, start, QStringLiteral("  "),
                                 {QStringLiteral("u1"), QStringLiteral("u2")}, ShiftCreateOptions{true, 1, 7});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("createSeries"))
            {
            // A count of 4 is what sends this to the series route: the call above has the same
            // options but a count of 1.
            auto t = _vm->create(c, std::nullopt, end, {}, start, {}, {QStringLiteral("u1")}, ShiftCreateOptions{true, 4, 7});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("createNobody"))
            {
            auto t = _vm->create(c, std::nullopt, end, {}, start, {}, {QStringLiteral(" ")});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("updateGroup"))
            {
            auto t = _vm->updateShiftGroup({member}, c, QStringLiteral("d1"), end, {}, start, QStringLiteral("Spät"));
            co_await std::move(t);
        }
        else if (operation == QLatin1String("updateNoIds")) {
            // Only the id is blank, and the user is still valid, so the message about missing
            // appointments can come only from the id.
            member.id = QStringLiteral(" ");
            {
            auto t = _vm->updateShiftGroup({member}, c, std::nullopt, end, {}, start, {});
            co_await std::move(t);
        }
        } else if (operation == QLatin1String("updateNoUser")) {
            // Here the id stays valid and the user is blank, so the error can name the
            // appointment, a1.
            member.userId = QStringLiteral(" ");
            {
            auto t = _vm->updateShiftGroup({member}, c, std::nullopt, end, {}, start, {});
            co_await std::move(t);
        }
        } else if (operation == QLatin1String("deleteNoIds")) {
            member.id.clear();
            {
            auto t = _vm->deleteShiftGroup({member}, c);
            co_await std::move(t);
        }
        } else if (operation == QLatin1String("updateSeries"))
            {
            // The empty department is expected as null in the body, the same as one that is not
            // given.
            auto t = _vm->updateSeries(c, QStringLiteral(""), end, {}, 1, QDate(2026, 3, 29), QStringLiteral("s 1"), start,
                                       {}, {QStringLiteral("u1"), QStringLiteral("u2")});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("updateSeriesNobody"))
            {
            auto t = _vm->updateSeries(c, std::nullopt, end, {}, 1, std::nullopt, QStringLiteral("s"), start, {}, {});
            co_await std::move(t);
        }
        else if (operation == QLatin1String("deleteSeries"))
            {
            auto t = _vm->deleteSeries(c, QStringLiteral("s 1"));
            co_await std::move(t);
        }
        else if (operation == QLatin1String("getSeries") || operation == QLatin1String("getSeriesEmpty"))
            {
            // Both names make the same call. The difference lies in the reply the test has set up:
            // one holds a series, the other is an empty object.
            auto t = _vm->getSeries(c, QStringLiteral("s 1"));
            co_await std::move(t);
        }
        else if (operation == QLatin1String("departments"))
            {
            auto t = _vm->loadDepartments(c);
            co_await std::move(t);
        }
        co_return 0;
    }

    // Declared before the view model, so that it is also destroyed after it, matching the order in
    // cleanup.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> _vm;
};

// Provides an application object without a GUI, whose event loop drives the waits above. The moc
// file has to be included here because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestShiftPlanningViewModel)
#include "tst_timetracking_shift_planning_view_model.moc"
