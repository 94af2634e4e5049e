/*
 * Checks how the timetracking list and the project and task lookups turn HTTP answers into values
 * or failures, and what they send. A test sets up the fake backend, registers a raw or JSON answer
 * for a path, runs the service call to its end and compares the result, the failure text or the
 * request target. The entries service can be given a clock, which makes the end of a running entry
 * predictable. Several expected times hold only in a local time zone that moves from UTC+1 to
 * UTC+2 on 31 March 2024.
 */
#include "services/timetracking/projects_tasks_service.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "services/timetracking/timetracking_failure.h"
#include "timetracking_test_engine.h"

#include <QtTest/QtTest>

using namespace palvero;
using palvero::test::FakeBackend;

namespace {

// Noon local time on the day the clocks change. Passed as the clock, it is the end expected for
// entries that have none.
const QDateTime kNow(QDate(2024, 3, 31), QTime(12, 0), Qt::LocalTime);

// Runs one list call for u1 and c1 and returns its entries. After a failure the list is empty and
// the text is in `failure`, so the table below expects a count of 0 in those rows.
QList<TimetrackingEntryDto> listOrFail(TimetrackingEntriesService &service, QString *failure)
{
    std::optional<QList<TimetrackingEntryDto>> entries;
    *failure = test::failureOf(service.list(QStringLiteral("u1"), QStringLiteral("c1"),
                                            QDateTime(QDate(2024, 3, 25), QTime(0, 0)),
                                            QDateTime(QDate(2024, 4, 1), QTime(0, 0))),
                               &entries);
    return entries.value_or(QList<TimetrackingEntryDto>());
}

} // namespace

class TestTimetrackingServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row holds the HTTP status, the raw body, the number of entries expected and the exact
    // failure text, which is empty for success.
    void listAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure");

        // The 3 and the null aren't objects; they are skipped without failing the list, so one
        // entry remains.
        const QByteArray one = R"({"entries":[{"id":"e1","start":"2024-03-30T08:00:00Z","end":"2024-03-30T09:00:00Z"},3,null]})";
        QTest::newRow("200 lists the objects") << 200 << one << 1 << "";
        // The body is the same valid one as above, so the status alone causes the failure.
        QTest::newRow("201 is no list") << 201 << one << 0 << "TimetrackingApiException (201): Timetracking-Serverfehler";
        QTest::newRow("204 is no list") << 204 << QByteArray() << 0 << "TimetrackingApiException (204): Timetracking-Serverfehler";
        QTest::newRow("200 without a JSON object fails the list")
            << 200 << QByteArray("<html>ok</html>") << 0 << "timetracking/list: the answer is not a JSON object";
        QTest::newRow("200 cut short fails the list")
            << 200 << QByteArray("{\"entries\":[{\"id\":\"e1\",\"st") << 0
            << "timetracking/list: the answer is not a JSON object";
        QTest::newRow("entries of another kind fail the list")
            << 200 << QByteArray(R"({"entries":{"id":"e1"}})") << 0 << "timetracking/list: \"entries\" is not a list";
        // An empty body and a null "entries" both count as an empty list, unlike text that can't
        // be read as JSON.
        QTest::newRow("200 without a body lists nothing") << 200 << QByteArray() << 0 << "";
        QTest::newRow("200 with null entries") << 200 << QByteArray(R"({"entries":null})") << 0 << "";
        // A detail that isn't a text is appended as compact JSON on a line of its own; a blank
        // one, as in the next row, adds nothing.
        QTest::newRow("500 with error and detail")
            << 500 << QByteArray(R"({"error":"Kaputt","detail":{"why":1}})") << 0
            << "TimetrackingApiException (500): Kaputt\n{\"why\":1}";
        QTest::newRow("403 with a blank detail") << 403 << QByteArray(R"({"error":"Nein","detail":" "})") << 0
                                                 << "TimetrackingApiException (403): Nein";
        // The first entry is readable, but one bad entry fails the whole list, so no partial
        // result comes back.
        QTest::newRow("text field of a number fails the list")
            << 200 << QByteArray(R"({"entries":[{"start":"2024-03-30T08:00:00Z"},{"start":"2024-03-30T08:00:00Z","description":5}]})")
            << 0 << "TimetrackingEntryDto \"description\": expected a text";
        // The text "true" isn't converted; only a JSON boolean or, as entriesTakeTheirDefaults
        // shows, null or a missing field will do.
        QTest::newRow("billable of a text fails the list")
            << 200 << QByteArray(R"({"entries":[{"start":"2024-03-30T08:00:00Z","billable":"true"}]})") << 0
            << "TimetrackingEntryDto \"billable\": expected true or false";
        QTest::newRow("unreadable start fails the list")
            << 200 << QByteArray(R"({"entries":[{"start":"gestern"}]})") << 0
            << "TimetrackingEntryDto \"start\": not an ISO-8601 time: gestern";
        // The start has no default, unlike the end and the company.
        QTest::newRow("missing start fails the list") << 200 << QByteArray(R"({"entries":[{"id":"e1"}]})") << 0
                                                      << "TimetrackingEntryDto \"start\": missing";
    }
    void listAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, failure);
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        backend.on("GET", "/api/timetracking/list", test::replyRaw(status, body));
        TimetrackingEntriesService service(engine.api(), [] { return kNow; });
        QString error;
        const auto entries = listOrFail(service, &error);
        QCOMPARE(error, failure);
        QCOMPARE(entries.size(), count);
    }

    void refusedListKeepsStatusDetailAndBody()
    {
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        backend.on("GET", "/api/timetracking/list", test::replyRaw(409, R"({"error":"Gesperrt","detail":"Monat"})"));
        TimetrackingEntriesService service(engine.api());
        std::optional<TimetrackingApiException> caught;
        // failureOf would keep only the text, so the exception is caught by type and copied out.
        // The lambda takes its objects as parameters and captures nothing, because a coroutine
        // doesn't keep its lambda's captures alive; both references outlive the waitFor.
        QCoro::waitFor([](TimetrackingEntriesService &s, std::optional<TimetrackingApiException> &out) -> QCoro::Task<> {
            try {
                co_await s.list(QStringLiteral("u"), QStringLiteral("c"), kNow, kNow);
            } catch (const TimetrackingApiException &e) {
                out = e;
            }
        }(service, caught));
        QVERIFY(caught);
        QCOMPARE(caught->statusCode(), std::optional<int>(409));
        QCOMPARE(caught->error(), QStringLiteral("Gesperrt"));
        QCOMPARE(caught->detail(), std::optional<QString>(QStringLiteral("Monat")));
        QCOMPARE(caught->body(), std::optional<QString>(QStringLiteral(R"({"error":"Gesperrt","detail":"Monat"})")));
    }

    // Three entries go from sparse to full: the first has only an id and a start, the second has
    // an empty end and nulls, and the third sets every field the test reads.
    void entriesTakeTheirDefaults()
    {
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        backend.on("GET", "/api/timetracking/list", test::reply(200, Json::parse(R"({"entries":[
            {"id":"e1","start":"2024-03-30T23:30:00Z"},
            {"id":"e2","start":"2024-03-30T08:00:00Z","end":"","company_id":null,"billable":null},
            {"id":"e3","company_id":"c9","user_id":"u9","start":"2024-03-30T08:00:00.250Z","end":"2024-03-30T10:00:00Z",
             "company_project_id":"p1","company_project":"Küche Schulz","company_task_id":"t1","company_task":"Montage",
             "description":"Aufbau","billable":false,"source_appointment_id":"a1"}]})")));
        TimetrackingEntriesService service(engine.api(), [] { return kNow; });
        QString error;
        const auto entries = listOrFail(service, &error);
        QCOMPARE(error, QString());
        QCOMPARE(entries.size(), 3);

        const TimetrackingEntryDto &running = entries[0];
        // A missing end marks the entry as open, and the clock supplies its end time.
        QVERIFY(running.open);
        QCOMPARE(running.end.dateTime(), kNow);
        // 23:30 UTC on the eve of the summer-time change is 00:30 local.
        QCOMPARE(running.start.dateTime(), QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::LocalTime));
        // The answer names no company or user, so those of the request are filled in.
        QCOMPARE(running.companyId, QStringLiteral("c1"));
        QCOMPARE(running.userId, QStringLiteral("u1"));
        QVERIFY(running.billable);
        QCOMPARE(running.projectId, std::nullopt);
        QCOMPARE(running.projectName, QString());

        const TimetrackingEntryDto &emptyEnd = entries[1];
        // An empty end is not a missing one: the entry counts as closed although its end also
        // comes from the clock.
        QVERIFY(!emptyEnd.open);
        QCOMPARE(emptyEnd.end.dateTime(), kNow);
        QCOMPARE(emptyEnd.companyId, QStringLiteral("c1"));
        QVERIFY(emptyEnd.billable);

        const TimetrackingEntryDto &full = entries[2];
        QCOMPARE(full.id, std::optional<QString>(QStringLiteral("e3")));
        QCOMPARE(full.companyId, QStringLiteral("c9"));
        QCOMPARE(full.userId, QStringLiteral("u9"));
        // 08:00:00.250 UTC on 30 March is 09:00:00.250 local, still at UTC+1, and the milliseconds
        // survive.
        QCOMPARE(full.start.dateTime(), QDateTime(QDate(2024, 3, 30), QTime(9, 0, 0, 250), Qt::LocalTime));
        QCOMPARE(full.projectName, QStringLiteral("Küche Schulz"));
        QCOMPARE(full.taskId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(full.taskName, QStringLiteral("Montage"));
        QCOMPARE(full.description, QStringLiteral("Aufbau"));
        QCOMPARE(full.sourceAppointmentId, std::optional<QString>(QStringLiteral("a1")));
        QVERIFY(!full.billable);
        QVERIFY(!full.open);
    }

    // The day asked for is the one with the clock change. Its start at 00:00 is still UTC+1 and
    // becomes 23:00 UTC on 30 March; its end at 23:59:59.999 is UTC+2 and becomes 21:59:59.999
    // UTC. Using one offset for both would shift one of them by an hour.
    void listQueryIsEncodedInOrderWithUtcTimes()
    {
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        backend.on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", Json::array()}}));
        TimetrackingEntriesService service(engine.api());
        QCOMPARE(test::failureOf(service.list(QStringLiteral("u 1&x"), QStringLiteral("5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c"),
                                              QDateTime(QDate(2024, 3, 31), QTime(0, 0)),
                                              QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999)))),
                 QString());
        // The space and the & in the user id must be escaped, or the & would begin a new
        // parameter.
        QCOMPARE(backend.lastRequest().target,
                 QByteArray("/api/timetracking/list?user_id=u%201%26x&company_id=5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c"
                            "&from=2024-03-30T23%3A00%3A00.000Z&to=2024-03-31T21%3A59%3A59.999Z"));
    }

    void transportFailurePassesThrough()
    {
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        // Every attempt cut: the network stack may retry one on a new connection.
        backend.on("GET", "/api/timetracking/list", test::reply(200).dropped().repeated());
        TimetrackingEntriesService service(engine.api());
        const QString failure = test::failureOf(service.list(QStringLiteral("u"), QStringLiteral("c"), kNow, kNow));
        QVERIFY(!failure.isEmpty());
        // The exact text belongs to the network layer, so the test only requires that there is one
        // and that it isn't presented as an answer from the server.
        QVERIFY(!failure.startsWith(u"TimetrackingApiException"));
    }

    void lookupsDropBlankIdsAndSortByCodeUnits()
    {
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        backend.on("GET", "/api/projects/list", test::reply(200, Json::parse(R"({"projects":[
            {"id":"p1","name":"küche"},{"id":" ","name":"Leer"},{"id":"p2","name":"Werkstatt"},{"name":"ohne"},
            {"id":"p3","name":"Einbau"},"kein Objekt",{"id":"p4"}]})")));
        backend.on("GET", "/api/tasks/list", test::reply(200, Json::parse(R"({"tasks":[{"id":"t2","name":"b"},{"id":"t1","name":"B"}]})")));
        ProjectsTasksService service(engine.api());

        std::optional<QList<ProjectInfo>> projects;
        QCOMPARE(test::failureOf(service.listProjects(QStringLiteral("c 1")), &projects), QString());
        // The blank id, the missing id and the plain text are dropped, while p4 stays with an
        // empty name. Code units put "" first and capitals before small letters, so "Werkstatt"
        // comes before "küche".
        QCOMPARE(*projects, (QList<ProjectInfo>{{"p4", ""}, {"p3", "Einbau"}, {"p2", "Werkstatt"}, {"p1", "küche"}}));
        QCOMPARE(backend.lastRequest().target, QByteArray("/api/projects/list?company_id=c%201"));

        std::optional<QList<TaskInfo>> tasks;
        QCOMPARE(test::failureOf(service.listTasks(QStringLiteral("5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c"), QStringLiteral("p/1")), &tasks),
                 QString());
        // "B" is 66 and "b" is 98, so t1 moves ahead of t2. The answer has no project id; the
        // tasks carry the one that was asked for.
        QCOMPARE(*tasks, (QList<TaskInfo>{{"t1", "B", "p/1"}, {"t2", "b", "p/1"}}));
        // The slash in the project id goes out as %2F.
        QCOMPARE(backend.lastRequest().target,
                 QByteArray("/api/tasks/list?company_id=5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c&project_id=p%2F1"));
    }

    // Anything but a 200 fails the lookup, and so does a 200 that is no JSON: no list came.
    void lookupsFailOnAnythingButTwoHundred_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("projectsFailure");
        QTest::addColumn<QString>("tasksFailure");
        // The 201 brings a well-formed empty list and still fails. The message is the same for 201
        // and 404 and leaves out the status.
        QTest::newRow("201") << 201 << true << "Exception: projects/list failed" << "Exception: tasks/list failed";
        QTest::newRow("404") << 404 << true << "Exception: projects/list failed" << "Exception: tasks/list failed";
        QTest::newRow("200 that is no JSON") << 200 << false << "Invalid JSON in reply" << "Invalid JSON in reply";
    }
    void lookupsFailOnAnythingButTwoHundred()
    {
        QFETCH(int, status);
        QFETCH(bool, json);
        QFETCH(QString, projectsFailure);
        QFETCH(QString, tasksFailure);
        FakeBackend backend;
        test::TimetrackingEngine engine(backend);
        // Builds the answer for either lookup: an empty list under the given key, or an HTML page
        // in place of JSON.
        const auto answer = [&](const char *key) {
            return json ? test::reply(status, Json{{key, Json::array()}})
                        : test::replyRaw(status, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}});
        };
        backend.on("GET", "/api/projects/list", answer("projects"));
        backend.on("GET", "/api/tasks/list", answer("tasks"));
        ProjectsTasksService service(engine.api());
        QCOMPARE(test::failureOf(service.listProjects(QStringLiteral("c"))), projectsFailure);
        QCOMPARE(test::failureOf(service.listTasks(QStringLiteral("c"), QStringLiteral("p"))), tasksFailure);
    }
};

QTEST_GUILESS_MAIN(TestTimetrackingServices)
#include "tst_timetracking_services.moc"
