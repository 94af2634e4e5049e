/*
 * Drives the time tracking appointments view model against a scripted backend and checks the exact
 * requests it sends, the messages it raises and what each reply does to its appointment list. The
 * data tables name an operation by a string, and run() turns that string into one call with fixed
 * arguments, so a new row name needs a branch there. loadList() fills the list through a real
 * refresh, so tests that start from a filled list have one request on record before their own.
 * Engine and view model are rebuilt for each row, and no state passes from one row to the next.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Timestamp;

namespace {

// Month and year are fixed at March 2026, the same as in appointment(), so utcAt(5, 9) equals the
// start of appointment(id, 5, 9).
Timestamp utcAt(int day, int hour, int minute = 0)
{
    return Timestamp::fromUtc(QDate(2026, 3, day), QTime(hour, minute));
}

// An appointment starting on 2026-03-<day> at <hour> UTC, one hour long.
Json appointment(const QString &id, int day, int hour, const char *group = nullptr, const char *title = "T")
{
    // Day and hour are padded to two digits: day 5 and hour 9 give "2026-03-05T09:00:00Z", with
    // the end at "2026-03-05T10:00:00Z". The end is hour + 1 on the same day, so keep the hour at
    // 22 or below; 23 would write "T24".
    const QString start = QStringLiteral("2026-03-%1T%2:00:00Z").arg(day, 2, 10, QChar(u'0')).arg(hour, 2, 10, QChar(u'0'));
    const QString end = QStringLiteral("2026-03-%1T%2:00:00Z").arg(day, 2, 10, QChar(u'0')).arg(hour + 1, 2, 10, QChar(u'0'));
    Json a{{"id", id.toStdString()}, {"company_id", "c1"}, {"start", start.toStdString()},
           {"end", end.toStdString()}, {"title", title}};
    // Without a group the key is left out altogether, not sent as null.
    if (group)
        a["group_id"] = group;
    return a;
}

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// content.
QStringList idsOf(const QList<mervane_shared::TimeTrackingAppointment> &list)
{
    QStringList ids;
    for (const auto &a : list)
        ids << a.id;
    return ids;
}

} // namespace


// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data; the helpers sit in the plain private section so that they are not taken for tests.
class TestTimetrackingAppointmentsViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row, not once per test function, so request counts and scripted
    // replies start from nothing every time.
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        _vm = std::make_unique<TimetrackingAppointmentsViewModel>(_engine->context->api(), _engine->context->clock());
    }
    void cleanup()
    {
        // The view model was built from the api and clock of the engine's context, so it goes
        // first.
        _vm.reset();
        _engine.reset();
    }

    void sendsQueryAndBodyPerOperation_data()
    {
        // The target is the path with its encoded query. An empty body stands for a GET, a filled
        // one for a POST; the test derives the expected method from that.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        // Shows the query encoding: user "u 1" becomes u+1, company "c/1" becomes c%2F1 and the
        // colons of the times become %3A. include_cancelled is absent when the flag is false.
        QTest::newRow("refresh") << "refresh"
                                 << QByteArray("/api/timetracking/appointments/list?user_id=u+1&company_id=c%2F1"
                                               "&from=2026-03-02T00%3A00%3A00.000Z&to=2026-03-09T00%3A00%3A00.000Z")
                                 << QByteArray();
        QTest::newRow("refresh cancelled")
            << "refreshCancelled"
            << QByteArray("/api/timetracking/appointments/list?user_id=u+1&company_id=c%2F1"
                          "&from=2026-03-02T00%3A00%3A00.000Z&to=2026-03-09T00%3A00%3A00.000Z&include_cancelled=true")
            << QByteArray();
        // Padded input is trimmed, " g1 " to "g1" and " Kunde " to "Kunde", and notes of blanks
        // alone are left out. One user goes out as user_id, and location_required appears because
        // the flag is true.
        QTest::newRow("create one user")
            << "createOne" << QByteArray("/api/timetracking/appointments/create")
            << QByteArray(R"({"user_id":"u1","company_id":"c1","start":"2026-03-05T09:00:00.000Z",)"
                          R"("end":"2026-03-05T10:00:00.000Z","title":"Kunde","gps_location_id":"g1",)"
                          R"("location_required":true})");
        // Two users switch the key to user_ids. The options ask for a repeat but set no count, and
        // the body then carries none of the repeat keys; the blank location id is dropped too.
        QTest::newRow("create repeat of one")
            << "createRepeatOne" << QByteArray("/api/timetracking/appointments/create")
            << QByteArray(R"({"user_ids":["u1","u2"],"company_id":"c1","start":"2026-03-05T09:00:00.000Z",)"
                          R"("end":"2026-03-05T10:00:00.000Z","project_id":"p1","task_id":"t1","notes":"n"})");
        // With a count of 4 and a step of 14 days set, all three repeat keys are sent.
        QTest::newRow("create repeating")
            << "createRepeat" << QByteArray("/api/timetracking/appointments/create")
            << QByteArray(R"({"user_id":"u1","company_id":"c1","start":"2026-03-05T09:00:00.000Z",)"
                          R"("end":"2026-03-05T10:00:00.000Z","repeat":true,"repeat_count":4,"repeat_every_days":14})");
        QTest::newRow("update time")
            << "updateTime" << QByteArray("/api/timetracking/appointments/update")
            << QByteArray(R"({"company_id":"c1","appointment_id":"a1","start":"2026-03-05T09:00:00.000Z",)"
                          R"("end":"2026-03-05T10:00:00.000Z"})");
        // Other than in create, empty texts are sent here: title and notes go out as "" and the
        // location id keeps its blank. Optionals without a value are left out, which keeps "not
        // given" apart from "set to empty".
        QTest::newRow("update details")
            << "updateDetails" << QByteArray("/api/timetracking/appointments/update_details")
            << QByteArray(R"({"company_id":"c1","appointment_id":"a1","user_ids":["u1"],)"
                          R"("start":"2026-03-05T09:00:00.000Z","end":"2026-03-05T10:00:00.000Z",)"
                          R"("title":"","notes":"","gps_location_id":" "})");
        QTest::newRow("fetch group") << "fetchGroup"
                                     << QByteArray("/api/timetracking/appointments/group?company_id=c1&appointment_id=a+1")
                                     << QByteArray();
        // The description is trimmed, and billable is sent even when it is false.
        QTest::newRow("book")
            << "book" << QByteArray("/api/timetracking/appointments/book")
            << QByteArray(R"({"company_id":"c1","appointment_id":"a1","start":"2026-03-05T09:00:00.000Z",)"
                          R"("end":"2026-03-05T10:00:00.000Z","task_id":"t1","description":"Notiz","billable":false})");
        QTest::newRow("cancel") << "cancel" << QByteArray("/api/timetracking/appointments/cancel")
                                << QByteArray(R"({"company_id":"c1","appointment_id":"a1"})");
        QTest::newRow("delete") << "delete" << QByteArray("/api/timetracking/appointments/delete")
                                << QByteArray(R"({"company_id":"c1","appointment_id":"a1"})");
    }
    void sendsQueryAndBodyPerOperation()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // One appointment object serves as the answer for every row, because each operation in the
        // table gets through it without raising.
        _engine->backend.setDefaultReply(reply(200, appointment(QStringLiteral("a1"), 5, 9)));
        QString error;
        QVERIFY(QCoro::waitFor(finished(run(operation))));
        const RecordedRequest request = _engine->backend.lastRequest();
        QCOMPARE(request.target, target);
        QCOMPARE(request.method, body.isEmpty() ? QByteArray("GET") : QByteArray("POST"));
        // A comparison of raw bytes: the order of the keys and the .000Z form of the times count,
        // not just the values.
        QCOMPARE(request.body, body);
    }

    void raisesMessages_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("message");
        // The same reply goes to two operations to show the two message forms: updateTime builds
        // "[error] (status): detail", while cancel shows the error text alone.
        const FakeReply conflict = reply(409, Json{{"error", "Konflikt"}, {"detail", "belegt"}});
        QTest::newRow("update detailed") << "updateTime" << conflict
                                         << QStringLiteral("Exception: [Konflikt] (409): belegt");
        QTest::newRow("cancel plain") << "cancel" << conflict << QStringLiteral("Exception: Konflikt");
        // A null error falls back to the operation's own text, and a null detail drops the colon
        // and what would follow it, leaving "[Delete failed] (403)".
        QTest::newRow("delete detailed, null error")
            << "delete" << reply(403, Json{{"error", nullptr}, {"detail", nullptr}})
            << QStringLiteral("Exception: [Delete failed] (403)");
        QTest::newRow("book fallback") << "book" << reply(500, Json::object()) << QStringLiteral("Exception: Book failed");
        QTest::newRow("create fallback") << "createOne" << reply(400, Json{{"error", nullptr}})
                                         << QStringLiteral("Exception: Create failed");
        // With no error key the fallback goes in the brackets, and the detail is still appended.
        QTest::newRow("group detailed") << "fetchGroup" << reply(404, Json{{"detail", "weg"}})
                                        << QStringLiteral("Exception: [Fetch group failed] (404): weg");
        // The body is decoded before the status is judged, so a 502 with an HTML page reports
        // invalid JSON and not the fallback text of cancel.
        QTest::newRow("html page decodes first")
            << "cancel" << replyRaw(502, "<html>Bad Gateway</html>", {{"Content-Type", "text/html"}})
            << QStringLiteral("Exception: Invalid JSON in reply (status 502)");
        QTest::newRow("array is no object") << "updateTime" << reply(200, Json::array())
                                            << QStringLiteral("Exception: Reply is not a JSON object (status 200)");
        // A record that cannot be read raises even with status 200; it is not passed over as a
        // stray entry in a create reply is.
        QTest::newRow("bad record") << "cancel" << reply(200, Json{{"id", "a1"}, {"start", "gestern"}})
                                    << QStringLiteral("Exception: Invalid appointment in reply");
        // The scripted 200 is never asked for: the empty user list is refused before a request
        // goes out, which the request count in the test confirms.
        QTest::newRow("no user") << "createNobody" << reply(200, Json::object())
                                 << QStringLiteral("Exception: No user selected");
    }
    void raisesMessages()
    {
        QFETCH(QString, operation);
        QFETCH(FakeReply, answer);
        QFETCH(QString, message);
        // Gives the list one entry, so that the check below can tell a list left alone from one
        // that was emptied.
        loadList({appointment(QStringLiteral("a1"), 5, 9)});
        _engine->backend.setDefaultReply(answer);
        // Created after the load, so the signals of the load are not counted.
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        QString error;
        // An empty result means that the coroutine raised; the text of the exception then lands in
        // error.
        QVERIFY(!QCoro::waitFor(caught(runValue(operation), &error)));
        QCOMPARE(error, message);
        QCOMPARE(idsOf(_vm->appointments()), QStringList{QStringLiteral("a1")});
        QVERIFY(!_vm->busy());
        // The two signals are also due for createNobody, so busy goes on and off even though
        // nothing is sent. For fetchGroup the count is not checked.
        if (operation != QLatin1String("fetchGroup"))
            QCOMPARE(changes.count(), 2); // busy on, busy off
        if (operation == QLatin1String("createNobody"))
            QCOMPARE(_engine->backend.requests().size(), 1); // only the list load
    }

    // refresh treats a failed status differently from the other operations: a 500 with a JSON body
    // ends quietly, with no signal and the list kept. A body that is no JSON raises despite its
    // status 200, and the list is kept then too.
    void refreshKeepsListOnErrorStatusAndRaisesOnBadBody()
    {
        loadList({appointment(QStringLiteral("a1"), 5, 9)});
        _engine->backend.on("GET", "/api/timetracking/appointments/list", reply(500, Json{{"error", "x"}}));
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        QVERIFY(QCoro::waitFor(finished(run(QStringLiteral("refresh")))));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(idsOf(_vm->appointments()), QStringList{QStringLiteral("a1")});

        _engine->backend.on("GET", "/api/timetracking/appointments/list", replyRaw(200, "<html></html>"));
        QVERIFY(!QCoro::waitFor(finished(run(QStringLiteral("refresh")))));
        QCOMPARE(idsOf(_vm->appointments()), QStringList{QStringLiteral("a1")});
    }

    void createReadsEveryReplyShape_data()
    {
        QTest::addColumn<Json>("answer");
        // The same appointment in the three shapes the reply may take: a list under
        // "appointments", the bare object, or wrapped in "appointment". The 7 in the list is no
        // object and has to be skipped.
        const Json one = appointment(QStringLiteral("n1"), 4, 8);
        QTest::newRow("list") << Json{{"appointments", Json::array({one, 7})}};
        QTest::newRow("object") << one;
        QTest::newRow("wrapped") << Json{{"appointment", one}};
    }
    void createReadsEveryReplyShape()
    {
        QFETCH(Json, answer);
        loadList({appointment(QStringLiteral("a1"), 5, 9)});
        _engine->backend.on("POST", "/api/timetracking/appointments/create", reply(201, answer));
        // The end time comes before the start in this call. Both are Timestamps, so the compiler
        // does not notice a swap.
        const auto created = QCoro::waitFor(caught(_vm->create(QStringLiteral("c1"), utcAt(4, 9), false, {},
                                                               utcAt(4, 8), {}, {QStringLiteral("u1")})));
        QVERIFY(created);
        QCOMPARE(idsOf(*created), QStringList{QStringLiteral("n1")});
        // n1 starts on the 4th and a1 on the 5th, so the new entry is sorted in at the front, not
        // appended.
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{QStringLiteral("n1"), QStringLiteral("a1")}));
    }

    // The steps build on one another: each starts from the list the one before left behind, so
    // changing a date in one reply shifts the orders expected further down.
    void operationsMergeIntoTheList()
    {
        loadList({appointment(QStringLiteral("a1"), 5, 9), appointment(QStringLiteral("a2"), 6, 9),
                  appointment(QStringLiteral("a3"), 7, 9)});

        // book and cancel keep the order even when the start moved
        _engine->backend.on("POST", "/api/timetracking/appointments/book",
                            reply(200, Json{{"appointment", appointment(QStringLiteral("a1"), 8, 9)}, {"entry", 1}}));
        const auto booked = QCoro::waitFor(caught(_vm->book(QStringLiteral("a1"), true, QStringLiteral("c1"), {},
                                                            utcAt(5, 10), utcAt(5, 9))));
        QVERIFY(booked);
        // book hands back the reply object, which gives access to keys beside the appointment.
        QCOMPARE(booked->value("entry", 0), 1);
        // a1 now starts on the 8th but still stands first, since the entry was replaced in place.
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"a1", "a2", "a3"}));

        // updateTime re-sorts
        _engine->backend.on("POST", "/api/timetracking/appointments/update",
                            reply(200, appointment(QStringLiteral("a2"), 4, 9)));
        QVERIFY(QCoro::waitFor(caught(_vm->updateTime("a2", "c1", utcAt(4, 10), utcAt(4, 9)))));
        // Sorting by start gives a2 on the 4th, a3 on the 7th and a1 on the 8th; the move of a1 by
        // book shows in the order only now.
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"a2", "a3", "a1"}));

        // updateDetails: known ids replaced, new ones added, unlisted ones kept
        _engine->backend.on("POST", "/api/timetracking/appointments/update_details",
                            reply(200, Json{{"appointments", Json::array({appointment("a3", 7, 9, "g", "Neu"),
                                                                           appointment("a4", 3, 9, "g")})}}));
        const auto details = QCoro::waitFor(caught(_vm->updateDetails("a3", "c1", utcAt(7, 10), std::nullopt, false, {},
                                                                      std::nullopt, utcAt(7, 9), std::nullopt,
                                                                      "Neu", {"u1", "u2"})));
        QVERIFY(details);
        // a4 on the 3rd is new and goes to the front, a3 is replaced by its new version, and a2
        // and a1 stay although the reply does not name them.
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"a4", "a2", "a3", "a1"}));
        QCOMPARE(_vm->appointments().at(2).title, std::optional<QString>(QStringLiteral("Neu")));

        // delete without "deleted_ids" leaves the list; with them removes each named one
        _engine->backend.on("POST", "/api/timetracking/appointments/delete", reply(200, Json{{"ok", true}}));
        // The result lists what the server reports as deleted, not what was asked for: without the
        // key it is an empty list, which still counts as success.
        QCOMPARE(QCoro::waitFor(caught(_vm->deleteAppointment("a3", "c1"))), std::optional<QStringList>(QStringList{}));
        QCOMPARE(_vm->appointments().size(), 4);
        _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                            reply(200, Json{{"deleted_ids", Json::array({"a3", nullptr, " ", "a4"})}}));
        // The null and the blank entry are dropped, leaving a3 and a4, both of which then
        // disappear from the list.
        QCOMPARE(QCoro::waitFor(caught(_vm->deleteAppointment("a3", "c1"))),
                 std::optional<QStringList>(QStringList{"a3", "a4"}));
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"a2", "a1"}));
    }

    void localTimeChangeMovesTheWholeGroup()
    {
        // a1 and a2 share a group and start at 9; b has no group and starts at 12.
        loadList({appointment("a1", 5, 9, "g"), appointment("a2", 5, 9, "g"), appointment("b", 5, 12)});
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        // Neither the times the entry already has nor an unknown id may raise a signal, as nothing
        // would change on screen.
        _vm->applyLocalTimeChange("a1", utcAt(5, 9), utcAt(5, 9));
        _vm->applyLocalTimeChange("missing", utcAt(5, 15), utcAt(5, 14));
        QCOMPARE(changes.count(), 0);

        // Naming one member moves both to 14:00 until 15:00 with a single signal. b at 12:00 then
        // sorts ahead of them, and a1 stays before a2 on equal starts.
        _vm->applyLocalTimeChange("a2", utcAt(5, 15), utcAt(5, 14));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"b", "a1", "a2"}));
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(_vm->appointments().at(i).start, utcAt(5, 14));
            QCOMPARE(_vm->appointments().at(i).end, utcAt(5, 15));
            // Each moved entry gets a new updatedAt, compared for equality with the engine's clock
            // rather than within a tolerance.
            QCOMPARE(_vm->appointments().at(i).updatedAt.dateTime(), _engine->clock->nowUtc());
        }

        // An entry without a group moves alone: b goes to 7:00 while the other two stay at 14:00.
        _vm->applyLocalTimeChange("b", utcAt(5, 8), utcAt(5, 7));
        QCOMPARE(idsOf(_vm->appointments()), (QStringList{"b", "a1", "a2"}));
        QCOMPARE(_vm->appointments().at(0).start, utcAt(5, 7));
        QCOMPARE(_vm->appointments().at(1).start, utcAt(5, 14));
    }

    // Replies can arrive in another order than their requests were sent. The first half lets a
    // newer refresh overtake an older one, the second clears the list while a refresh is under
    // way; both times the late reply must change nothing.
    void staleRefreshRepliesAreDropped()
    {
        const QByteArray list = "/api/timetracking/appointments/list";
        ReplyHandle first = _engine->backend.on("GET", list,
                                                reply(200, Json{{"appointments", Json::array({appointment("old", 5, 9)})}}).held());
        _engine->backend.on("GET", list, reply(200, Json{{"appointments", Json::array({appointment("new", 6, 9)})}}));
        // A QCoro task starts running at once, so the request is on its way although the result is
        // awaited much later.
        auto older = finished(run(QStringLiteral("refresh")));
        // In before the next request, it is the one the held reply answers.
        QTRY_VERIFY(first.isWaiting());
        QVERIFY(QCoro::waitFor(finished(run(QStringLiteral("refresh")))));
        QCOMPARE(idsOf(_vm->appointments()), QStringList{"new"});
        first.release();
        // The overtaken refresh still ends normally; its reply is dropped without raising.
        QVERIFY(QCoro::waitFor(std::move(older)));
        QCOMPARE(idsOf(_vm->appointments()), QStringList{"new"});

        ReplyHandle late = _engine->backend.on(
            "GET", list, reply(200, Json{{"appointments", Json::array({appointment("other", 5, 9)})}}).held());
        auto pending = finished(run(QStringLiteral("refresh")));
        QTRY_VERIFY(late.isWaiting());
        // clear() also makes the running refresh stale: without that, "other" would turn up in the
        // emptied list once its reply is released.
        _vm->clear();
        QVERIFY(_vm->appointments().isEmpty());
        late.release();
        QVERIFY(QCoro::waitFor(std::move(pending)));
        QVERIFY(_vm->appointments().isEmpty());

        // Clearing a list that is already empty raises no signal.
        QSignalSpy changes(_vm.get(), &ChangeNotifier::changed);
        _vm->clear();
        QCOMPARE(changes.count(), 0);
    }

private:
    // Replaces the list through a real refresh, so the items pass the same decoding and sorting as
    // server data. The size check catches an item that was not accepted. On failure the macros
    // return from this helper only, and the calling test goes on to its next line.
    void loadList(const QList<Json> &items)
    {
        Json list = Json::array();
        for (const Json &item : items)
            list.push_back(item);
        _engine->backend.on("GET", "/api/timetracking/appointments/list", reply(200, Json{{"appointments", list}}));
        QVERIFY(QCoro::waitFor(finished(run(QStringLiteral("refresh")))));
        QCOMPARE(_vm->appointments().size(), items.size());
    }

    // Gives run() a value to return, so that caught() can tell success, true, from an exception,
    // an empty result. The name is taken by value because the coroutine may still need it after
    // the caller's argument is gone.
    QCoro::Task<bool> runValue(QString operation)
    {
        co_await run(operation);
        co_return true;
    }

    // Values bound to locals: GCC 12 rejects literals and braced lists inside a co_await.
    QCoro::Task<> run(QString op)
    {
        TimetrackingAppointmentsViewModel &vm = *_vm;
        // Shared by the branches below. In most of the calls the end is passed before the start,
        // so check the order of the parameters before adding a branch.
        const Timestamp start = utcAt(5, 9);
        const Timestamp end = utcAt(5, 10);
        const QString c1 = QStringLiteral("c1");
        const QString a1 = QStringLiteral("a1");
        const QString none;
        const QStringList u1{QStringLiteral("u1")};
        const QStringList u1u2{QStringLiteral("u1"), QStringLiteral("u2")};
        const QStringList nobody;
        AppointmentCreateOptions options;
        // Both names share one call and differ in the flag alone. The blank and the slash in the
        // ids are there to exercise the query encoding.
        if (op == QLatin1String("refresh") || op == QLatin1String("refreshCancelled")) {
            const QString company = QStringLiteral("c/1");
            const QString user = QStringLiteral("u 1");
            const Timestamp from = utcAt(2, 0);
            const Timestamp to = utcAt(9, 0);
            co_await vm.refresh(company, from, op == QLatin1String("refreshCancelled"), to, user);
        } else if (op == QLatin1String("createOne")) {
            options.gpsLocationId = QStringLiteral(" g1 ");
            const QString blank = QStringLiteral("  ");
            const QString title = QStringLiteral(" Kunde ");
            co_await vm.create(c1, end, true, blank, start, title, u1, options);
        } else if (op == QLatin1String("createRepeatOne")) {
            options.projectId = QStringLiteral("p1");
            options.taskId = QStringLiteral("t1");
            options.gpsLocationId = QStringLiteral(" ");
            options.repeat = true;
            const QString notes = QStringLiteral(" n ");
            co_await vm.create(c1, end, false, notes, start, none, u1u2, options);
        } else if (op == QLatin1String("createRepeat")) {
            options.repeat = true;
            options.repeatCount = 4;
            options.repeatEveryDays = 14;
            co_await vm.create(c1, end, false, none, start, none, u1, options);
        } else if (op == QLatin1String("createNobody")) {
            co_await vm.create(c1, end, false, none, start, none, nobody, options);
        } else if (op == QLatin1String("updateTime")) {
            co_await vm.updateTime(a1, c1, end, start);
        } else if (op == QLatin1String("updateDetails")) {
            // An optional that holds a blank and one that holds nothing are passed side by side,
            // as the view model has to send the first and leave out the second.
            const std::optional<QString> gps = QStringLiteral(" ");
            const std::optional<QString> unset;
            co_await vm.updateDetails(a1, c1, end, gps, false, none, unset, start, unset, none, u1);
        } else if (op == QLatin1String("fetchGroup")) {
            const QString spaced = QStringLiteral("a 1");
            co_await vm.fetchGroup(spaced, c1);
        } else if (op == QLatin1String("book")) {
            const QString description = QStringLiteral(" Notiz ");
            const std::optional<QString> unset;
            const std::optional<QString> task = QStringLiteral("t1");
            co_await vm.book(a1, false, c1, description, end, start, unset, task);
        } else if (op == QLatin1String("cancel")) {
            co_await vm.cancel(a1, c1);
        } else if (op == QLatin1String("delete")) {
            co_await vm.deleteAppointment(a1, c1);
        } else {
            // A misspelt name in a data table ends here instead of passing as a call that did
            // nothing.
            throw std::logic_error("unknown operation");
        }
    }

    // Members are destroyed in reverse order, so the view model goes before the engine even if
    // cleanup() did not run.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingAppointmentsViewModel> _vm;
};

QTEST_GUILESS_MAIN(TestTimetrackingAppointmentsViewModel)
#include "tst_timetracking_appointments_view_model.moc"
