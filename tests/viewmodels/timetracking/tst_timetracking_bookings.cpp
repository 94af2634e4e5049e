/*
 * Tests the bookings tab from end to end against a scripted backend, with a clock that moves on
 * command and a real local database holding the queue of unsent changes. Before each test, init
 * builds the services, the screen and the tab and lets the start-up loads run out; cleanup takes
 * them down in reverse. A test scripts replies, writes queue rows with stage, calls the view model
 * and then compares the rows as lines of text, the recorded requests or the messages shown.
 * Replies for a path are used in the order they were scripted, so the order of the calls matters.
 */
#include "api/api.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "services/timetracking/projects_tasks_service.h"
#include "services/timetracking/timetracking_closing_service.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "services/timetracking/timetracking_failure.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "tests/services/timetracking/timetracking_test_engine.h"
#include "tests/support/task_helpers.h"
#include "toolkit/clock.h"
#include "viewmodels/timetracking/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_bookings_merge.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"

#include <QtCore/QUuid>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace tst_timetracking_bookings {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::Timestamp;
using mervane_shared::User;
using palvero::test::FakeBackend;

namespace {

// The visible week is therefore 2 to 8 March, and a running entry without an end is shown as
// ending at 10:30.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 30)); // a Wednesday

User person(const QString &id, CompanyRole role)
{
    User user;
    user.id = id;
    user.firstname = id;
    user.companyRole = role;
    return user;
}

// The text has no offset, so it is read as local time. An empty text gives an invalid QDateTime.
QDateTime local(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

// Builds an entry the way the backend sends it: times in UTC, and a null end for an entry that
// still runs. The project id is "P-" plus the name, so "Alpha" becomes "P-Alpha", the id that the
// queue rows and the project list use. Without a project both keys are left out.
Json backendEntry(const QString &id, const QString &start, const std::optional<QString> &end,
                  const QString &project = QString())
{
    Json entry{{"id", id.toStdString()}, {"start", local(start).toUTC().toString(Qt::ISODate).toStdString()}};
    entry["end"] = end ? Json(local(*end).toUTC().toString(Qt::ISODate).toStdString()) : Json(nullptr);
    if (!project.isEmpty()) {
        entry["company_project_id"] = ("P-" + project).toStdString();
        entry["company_project"] = project.toStdString();
    }
    return entry;
}

/// "server|local|status|start-end|project" of each row, times as local "ddd HH:mm".
QStringList summary(const TimeEntries &rows)
{
    QStringList lines;
    for (const TimeEntryPtr &row : rows) {
        // Missing ids print as "-", and times as day of the month and clock: 2 March, 08:00
        // becomes "02. 08:00". A row without a project name ends in a bare "|". The order of the
        // rows is kept, so a comparison checks it too.
        lines << QStringLiteral("%1|%2|%3|%4-%5|%6")
                     .arg(row->serverId.value_or(QStringLiteral("-")), row->localId.value_or(QStringLiteral("-")),
                          row->status, row->start.toString(QStringLiteral("dd. HH:mm")),
                          row->end.toString(QStringLiteral("dd. HH:mm")), row->projectName);
    }
    return lines;
}

} // namespace

// Qt Test calls init and cleanup around each test and also around each data row, so no queue row,
// reply or message carries over.
class TestTimetrackingBookings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        // Requests that a test does not script still get an answer, an empty object with status
        // 200, instead of being left open.
        _backend->setDefaultReply(test::reply(200, Json::object()).repeated());
        _engine = std::make_unique<test::TimetrackingEngine>(*_backend);
        // The context takes ownership in the next line; the plain pointer stays behind so that
        // tests can move the clock.
        _clock = new FixedClock(kNow);
        _engine->context->setClock(std::unique_ptr<Clock>(_clock));
        // The queue lives in the database of the signed-in user, so it has to be open before the
        // services start to use it. The wait keeps the event loop running until the switch is
        // done.
        QVERIFY(QCoro::waitFor(test::finished(_engine->context->databaseProvider().switchToUser("u1"))));
        Api &api = _engine->api();
        _entriesService = std::make_unique<TimetrackingEntriesService>(api, [this] { return _clock->now(); });
        _projectsTasks = std::make_unique<ProjectsTasksService>(api);
        _sync = std::make_unique<TimetrackingSyncService>(_engine->context->databaseProvider(), api,
                                                          _engine->context->log());
        _retry = std::make_unique<TimetrackingSyncRetry>(*_sync, _engine->context->session(), _engine->context->log());
        _closingService = std::make_unique<TimetrackingClosingService>(api);
        _punch = std::make_unique<TimetrackingPunchViewModel>(api);
        _appointments = std::make_unique<TimetrackingAppointmentsViewModel>(api, *_clock);
        _gps = std::make_unique<TimetrackingGpsLocationsViewModel>();
        _vacation = std::make_unique<TimetrackingVacationViewModel>(api);
        _shifts = std::make_unique<TimetrackingShiftPlanningViewModel>(api);
        _closing = std::make_unique<TimetrackingClosingViewModel>(*_closingService);
        _messages.clear();
        SessionState &session = _engine->context->session();
        Company company;
        company.companyId = QStringLiteral("c1");
        // The ids double as first names. u1 owns the company and is signed in; u2 and u3 are there
        // so that tests can switch the calendar to somebody else.
        company.member = QList<User>{person("u1", CompanyRole::owner), person("u2", CompanyRole::user),
                                     person("u3", CompanyRole::user)};
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(person("u1", CompanyRole::owner));

        TimetrackingScreenViewModel::Services services{
            session, _engine->context->events(), _engine->context->log(), *_clock, *_sync, *_retry, *_punch,
            *_appointments, *_gps, *_vacation, *_shifts, *_closing};
        // Screen and tab need each other: the tab takes the screen in its constructor, while the
        // screen reaches the tab through these hooks. They look up _bookings when they are called,
        // so none of them may run before the tab has been assigned below.
        TimetrackingScreenViewModel::Hooks hooks;
        hooks.steps.loadProjectOptions = [this] { return _bookings->loadProjects(); };
        hooks.steps.reloadEntries = [this](bool fetchServer) { return _bookings->reloadEntries(fetchServer); };
        hooks.steps.reloadAfterSync = [this](bool reachedServer) { return _bookings->reloadAfterSync(reachedServer); };
        hooks.steps.refreshRunningEntry = [this] { return _bookings->refreshRunningEntry(); };
        hooks.steps.updateRunningTicker = [this] { _bookings->updateRunningTicker(); };
        hooks.showMessage = [this](const QString &message) { _messages << message; };
        _screen = std::make_unique<TimetrackingScreenViewModel>(services, QStringLiteral("bookings"), std::nullopt,
                                                                std::move(hooks));
        // The last argument is the period of the running ticker, 30 seconds; the ticker test
        // counts on exactly this value.
        _bookings = std::make_unique<TimetrackingBookingsTabViewModel>(
            TimetrackingBookingsTabViewModel::Services{session, *_clock, _engine->context->databaseProvider(),
                                                       *_entriesService, *_projectsTasks, *_punch, *_sync},
            *_screen, std::chrono::milliseconds(30'000));
        // The start-up loads run first, so each test begins from a quiet screen: the running entry
        // is the chain's last load, and once its answer is taken in nothing more is sent.
        QTRY_VERIFY(requestCount("/api/timetracking/running") == 1);
        QTRY_COMPARE(api.callsUnderWay(), 0);
        // Drops the start-up requests so that tests can count from zero; several expect exactly
        // one request for a path. The default reply is set once more for what follows.
        _backend->clear();
        _backend->setDefaultReply(test::reply(200, Json::object()).repeated());
    }
    // The order is the reverse of init, because view models and services hold references to what
    // was built before them.
    void cleanup()
    {
        _bookings.reset();
        _screen.reset();
        _closing.reset();
        _shifts.reset();
        _vacation.reset();
        _gps.reset();
        _appointments.reset();
        _punch.reset();
        _closingService.reset();
        _retry.reset();
        _sync.reset();
        _projectsTasks.reset();
        _entriesService.reset();
        // The database is closed while the engine that provides it still exists. There may be none
        // if init stopped early.
        if (const auto database = _engine->context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        // This also destroys the clock, so _clock must not be used again until the next init. The
        // backend goes last because the engine was built on it.
        _engine.reset();
        _backend.reset();
    }

    // Backend rows and queue rows in, the rows on screen out.
    void mergesTheQueueOverTheServerList_data()
    {
        // The focus day selects the week, backend is the server's list, cache holds the steps for
        // stage, and expected has the lines in the form of summary.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QStringList>("expected");

        const QString twoRows = QString::fromStdString(
            Json::array({backendEntry("S1", "2026-03-02T08:00", "2026-03-02T12:00", "Alpha"),
                         backendEntry("S2", "2026-03-03T08:00", "2026-03-03T10:00", "Beta")})
                .dump());
        // The whole row is taken from the queue, not just its times: the staged update names no
        // project, so Alpha disappears from the line.
        QTest::newRow("update replaces in place with its status")
            << "2026-03-04" << twoRows
            << R"([{"kind":"update","local":"L1","server":"S1","start":"2026-03-02T07:00","end":"2026-03-02T11:00"}])"
            << QStringList{"S1|L1|local|02. 07:00-02. 11:00|", "S2|-|confirmed|03. 08:00-03. 10:00|Beta"};
        QTest::newRow("pending update keeps pending")
            << "2026-03-04" << twoRows
            << R"([{"kind":"update","local":"L1","server":"S2","start":"2026-03-03T09:00","end":"2026-03-03T10:00"},
                   {"kind":"pending","local":"L1"}])"
            << QStringList{"S1|-|confirmed|02. 08:00-02. 12:00|Alpha", "S2|L1|pending|03. 09:00-03. 10:00|"};
        QTest::newRow("staged delete hides its row before it is sent")
            << "2026-03-04" << twoRows << R"([{"kind":"delete","local":"L1","server":"S1"}])"
            << QStringList{"S2|-|confirmed|03. 08:00-03. 10:00|Beta"};
        const QString pastWeek = QString::fromStdString(
            Json::array({backendEntry("S7", "2026-02-16T08:00", "2026-02-16T12:00", "Alpha")}).dump());
        // 16 February 2026 is the Monday of the week around the 18th, so the backend row lies in
        // view and is missing solely because of the staged delete.
        QTest::newRow("staged delete hides its row in a past week")
            << "2026-02-18" << pastWeek << R"([{"kind":"delete","local":"L1","server":"S7"}])" << QStringList{};
        // The queue stores just the project id; the name comes from the loaded project list, where
        // P-Alpha is called Alpha.
        QTest::newRow("local row beside the backend rows")
            << "2026-03-04" << twoRows
            << R"([{"kind":"create","local":"L9","start":"2026-03-04T13:00","end":"2026-03-04T14:00","project":"P-Alpha"}])"
            << QStringList{"S1|-|confirmed|02. 08:00-02. 12:00|Alpha", "S2|-|confirmed|03. 08:00-03. 10:00|Beta",
                           "-|L9|local|04. 13:00-04. 14:00|Alpha"};
        // P-Gone is not in the project list. The row still appears, with an empty name instead of
        // the id.
        QTest::newRow("unknown project name stays empty")
            << "2026-03-04" << "[]"
            << R"([{"kind":"create","local":"L9","start":"2026-03-04T13:00","end":"2026-03-04T14:00","project":"P-Gone"}])"
            << QStringList{"-|L9|local|04. 13:00-04. 14:00|"};
        // The confirmation is stamped 10:30, the same time at which the list is requested, so the
        // list may not know of it yet. Queue row and backend row share the server id S5 and become
        // one row that keeps the queue's values, hence no project name.
        QTest::newRow("confirmed while the list was on its way merges with the backend row")
            << "2026-03-04"
            << QString::fromStdString(
                   Json::array({backendEntry("S5", "2026-03-04T13:00", "2026-03-04T14:00", "Alpha")}).dump())
            << R"([{"kind":"create","local":"L5","start":"2026-03-04T13:00","end":"2026-03-04T14:00"},
                   {"kind":"confirm","local":"L5","server":"S5"}])"
            << QStringList{"S5|L5|confirmed|04. 13:00-04. 14:00|"};
        // Here the row was confirmed at 09:00, well before the list is requested at 10:30. The
        // server's answer is the newer one, so its times and project win and the local id is gone.
        QTest::newRow("changed elsewhere shows the server's values")
            << "2026-03-04"
            << QString::fromStdString(
                   Json::array({backendEntry("S5", "2026-03-04T15:00", "2026-03-04T17:00", "Beta")}).dump())
            << R"([{"kind":"at","time":"2026-03-04T09:00"},
                   {"kind":"create","local":"L5","start":"2026-03-04T13:00","end":"2026-03-04T14:00"},
                   {"kind":"confirm","local":"L5","server":"S5"}])"
            << QStringList{"S5|-|confirmed|04. 15:00-04. 17:00|Beta"};
        // L1 runs past the end of Sunday, 8 March, and L2 begins before Monday, 2 March. Queue
        // rows have to lie wholly inside the week; server rows that cross its edge are still
        // counted, as the totals test shows.
        QTest::newRow("row across the range edge is not taken from the queue")
            << "2026-03-04" << "[]"
            << R"([{"kind":"create","local":"L1","start":"2026-03-08T22:00","end":"2026-03-09T02:00"},
                   {"kind":"create","local":"L2","start":"2026-03-01T22:00","end":"2026-03-02T01:00"}])"
            << QStringList{};
    }
    void mergesTheQueueOverTheServerList()
    {
        QFETCH(QString, focus);
        QFETCH(QString, backend);
        QFETCH(QString, cache);
        QFETCH(QStringList, expected);
        _backend->on("GET", "/api/projects/list",
                     test::reply(200, Json{{"projects", Json::array({Json{{"id", "P-Alpha"}, {"name", "Alpha"}}})}}));
        // The projects are loaded before the list so that project ids in queue rows can be turned
        // into names.
        QVERIFY(QCoro::waitFor(test::finished(_bookings->loadProjects())));
        stage(Json::parse(cache.toStdString()));
        _backend->on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", Json::parse(backend.toStdString())}}));
        // The clock is set after staging, because the steps can move it, and before today(), which
        // takes the focus day from it and thereby starts the load.
        _clock->set(QDateTime(QDate::fromString(focus, Qt::ISODate), QTime(10, 30)));
        _screen->today();
        QTRY_VERIFY(requestCount("/api/timetracking/list") == 1);
        QTRY_COMPARE(summary(_bookings->entries()), expected);
        QVERIFY(!_messages.join('\n').contains(QStringLiteral("Timetracking-Serverfehler")));
    }

    void changedElsewhereLeavesNoConfirmedQueueRow()
    {
        // The "later" step puts a second between the confirmation and the request, so the list
        // counts as newer. As S5 is missing from it, the row was removed elsewhere and must leave
        // both the screen and the queue.
        stage(Json::parse(R"([{"kind":"create","local":"L5","start":"2026-03-04T13:00","end":"2026-03-04T14:00"},
                              {"kind":"confirm","local":"L5","server":"S5"}, {"kind":"later"}])"));
        _backend->on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", Json::array()}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QVERIFY(_bookings->entries().isEmpty());
        QVERIFY(!cacheRow("L5"));
    }

    void withoutAServerAnswerConfirmedRowsStay()
    {
        stage(Json::parse(R"([{"kind":"create","local":"L5","start":"2026-03-04T13:00","end":"2026-03-04T14:00"},
                              {"kind":"confirm","local":"L5","server":"S5"}, {"kind":"later"}])"));
        // The same steps as in the test before, but the connection drops. No answer says nothing
        // about S5, so the confirmed row has to stay on screen and in the queue.
        _backend->on("GET", "/api/timetracking/list", test::reply(200).dropped());
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QCOMPARE(summary(_bookings->entries()), QStringList{"S5|L5|confirmed|04. 13:00-04. 14:00|"});
        QVERIFY(cacheRow("L5"));
        // The rows stay, and the screen says the list did not come.
        QCOMPARE(_messages, QStringList{QStringLiteral("Timetracking-Serverfehler: keine Antwort")});
    }

    void unansweredListNamesIt()
    {
        // Without an HTTP status the text has no number in brackets, unlike the texts for answered
        // requests.
        QCOMPARE(timetracking::listFailureText(TimetrackingApiException(std::nullopt, QStringLiteral("keine Antwort"))),
                 QStringLiteral("Timetracking-Serverfehler: keine Antwort"));
    }

    // A reload with false reads the queue again and combines it with the server rows and the
    // running entry already held. L1 vanishes because it has left the queue, while S1 and R1 stay
    // without a new request.
    void reloadFromTheQueueKeepsConfirmedRowsAndDropsVanishedOnes()
    {
        stage(Json::parse(R"([{"kind":"create","local":"L1","start":"2026-03-04T13:00","end":"2026-03-04T14:00"}])"));
        _backend->on("GET", "/api/timetracking/list",
                     test::reply(200, Json{{"entries", Json::array({backendEntry("S1", "2026-03-02T08:00",
                                                                                 "2026-03-02T12:00", "Alpha")})}}));
        _backend->on("GET", "/api/timetracking/running",
                     test::reply(200, Json{{"entry", backendEntry("R1", "2026-03-04T08:15", std::nullopt)}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->refreshRunningEntry())));
        // One row from the list, one from the queue and the running entry.
        QCOMPARE(_bookings->entries().size(), 3);
        QVERIFY(QCoro::waitFor(test::finished(db()->cacheRemove("L1"))));
        const int listed = requestCount("/api/timetracking/list");
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(false))));
        QCOMPARE(requestCount("/api/timetracking/list"), listed);
        // R1 has no end, so it is shown up to the current time, 10:30.
        QCOMPARE(summary(_bookings->entries()),
                 (QStringList{"S1|-|confirmed|02. 08:00-02. 12:00|Alpha", "R1|-|confirmed|04. 08:15-04. 10:30|"}));
        QVERIFY(_bookings->entries().last()->running);
    }

    // Two reloads overlap and the first is answered last. Its rows are out of date by then and
    // must not replace those of the newer reload.
    void olderReloadFinishingLastChangesNothing()
    {
        test::ReplyHandle first = _backend->on(
            "GET", "/api/timetracking/list",
            test::reply(200, Json{{"entries", Json::array({backendEntry("OLD", "2026-03-02T08:00", "2026-03-02T09:00")})}})
                .held());
        _backend->on("GET", "/api/timetracking/list",
                     test::reply(200, Json{{"entries", Json::array({backendEntry("NEW", "2026-03-03T08:00",
                                                                                 "2026-03-03T09:00")})}}));
        bool olderDone = false;
        QCoro::connect(test::finished(_bookings->reloadEntries(true)), this, [&](bool) { olderDone = true; });
        // The first request has to reach the backend before the second reload starts. Otherwise
        // the second one could take the held reply, and the wait for it below would not end.
        QTRY_VERIFY(first.isWaiting());
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QCOMPARE(summary(_bookings->entries()), QStringList{"NEW|-|confirmed|03. 08:00-03. 09:00|"});
        // Waiting for the older reload to finish makes the last comparison meaningful: its answer
        // has been handled and still changed nothing.
        first.release();
        QTRY_VERIFY(olderDone);
        QCOMPARE(summary(_bookings->entries()), QStringList{"NEW|-|confirmed|03. 08:00-03. 09:00|"});
    }

    // With an error status the text carries the number, then the error and, on a new line, the
    // detail unless it is blank. A missing error text or a body that is not JSON falls back to the
    // general wording.
    void listFailuresShowTheirText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("error and detail") << 500 << R"({"error":"kaputt","detail":"Datenbank weg"})"
                                          << "Timetracking-Serverfehler (500): kaputt\nDatenbank weg";
        QTest::newRow("blank detail") << 403 << R"({"error":"verboten","detail":"  "})"
                                      << "Timetracking-Serverfehler (403): verboten";
        QTest::newRow("no error text") << 502 << R"({})" << "Timetracking-Serverfehler (502): Timetracking-Serverfehler";
        QTest::newRow("an HTML page") << 500 << "<html><body>Bad Gateway</body></html>"
                                      << "Timetracking-Serverfehler (500): Timetracking-Serverfehler";
        // The status is 200 but "gestern" is no date. The whole answer counts as unreadable, and
        // the message has no number because the request itself did not fail.
        QTest::newRow("undecodable entry") << 200 << R"({"entries":[{"id":"X","start":"gestern"}]})"
                                           << "Timetracking-Serverfehler: Antwort nicht lesbar";
        QTest::newRow("cut short") << 200 << "{\"entries\":[{\"id\":\"X\",\"sta"
                                   << "Timetracking-Serverfehler: Antwort nicht lesbar";
    }
    void listFailuresShowTheirText()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        stage(Json::parse(R"([{"kind":"create","local":"L1","start":"2026-03-04T13:00","end":"2026-03-04T14:00"}])"));
        // The body goes out unchanged and is labelled as JSON even for the HTML page, so the
        // failure has to be noticed while parsing.
        _backend->on("GET", "/api/timetracking/list", test::replyRaw(status, body.toUtf8(),
                                                                    {{"Content-Type", "application/json"}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QCOMPARE(_messages, message.isEmpty() ? QStringList{} : QStringList{message});
        // A failed list does not empty the screen: the unsent row from the queue is still shown.
        QCOMPARE(summary(_bookings->entries()), QStringList{"-|L1|local|04. 13:00-04. 14:00|"});
    }

    void runningEntryWithoutStartAndTheTickerLife()
    {
        // The two replies are used in turn: first a running entry with an empty start, then null,
        // which means that nothing runs any more.
        _backend->on("GET", "/api/timetracking/running",
                     test::reply(200, Json{{"entry", Json{{"id", "R1"}, {"start", ""}, {"company_project", "Alpha"}}}}));
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", nullptr}}));
        QVERIFY(!_bookings->isRunningTickerActive());
        QVERIFY(QCoro::waitFor(test::finished(_bookings->refreshRunningEntry())));
        // An empty start is replaced by the current time, so the row begins and ends at 10:30.
        QCOMPARE(summary(_bookings->entries()), QStringList{"R1|-|confirmed|04. 10:30-04. 10:30|Alpha"});
        QVERIFY(_bookings->isRunningTickerActive());
        // The end of the row moves on a tick and not with the clock: after 29 seconds it is
        // unchanged, and after 30 it jumps by the full 30 seconds.
        _clock->advanceMs(29'000);
        QCOMPARE(_bookings->entries().first()->end, kNow);
        _clock->advanceMs(1'000);
        QCOMPARE(_bookings->entries().first()->end, kNow.addSecs(30));
        _clock->advanceMs(30'000);
        QCOMPARE(_bookings->entries().first()->end, kNow.addSecs(60));
        QCOMPARE(_bookings->totalVisibleDuration(), std::chrono::milliseconds(60'000));
        // Once the server reports no running entry, the row goes and the ticker stops. The count
        // of zero pending timers proves that no timer is left behind on the clock.
        QVERIFY(QCoro::waitFor(test::finished(_bookings->refreshRunningEntry())));
        QVERIFY(_bookings->entries().isEmpty());
        QVERIFY(!_bookings->isRunningTickerActive());
        QCOMPARE(_clock->pendingTimers(), 0);
    }

    void totalsCountWholeRows_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<bool>("weekend");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("total");
        const QString weekend = QString::fromStdString(
            Json::array({backendEntry("A", "2026-03-06T08:00", "2026-03-06T10:00"),
                         backendEntry("B", "2026-03-07T08:00", "2026-03-07T11:00"),
                         backendEntry("C", "2026-03-08T08:00", "2026-03-08T09:30")})
                .dump());
        // A has 2 hours, B 3 and C 1.5, together 06:30. Hiding Saturday and Sunday changes the
        // view, not the sum.
        QTest::newRow("weekend hidden still counted") << "2026-03-04" << 1 << false << weekend << "06:30";
        const QString overnight =
            QString::fromStdString(Json::array({backendEntry("N", "2026-03-08T22:00", "2026-03-09T02:00")}).dump());
        // The entry runs from Sunday, 22:00 to Monday, 02:00. Each view it touches counts all 4
        // hours rather than its own share: both weeks and the Monday. The Tuesday after it counts
        // nothing.
        QTest::newRow("sunday night in its week") << "2026-03-04" << 1 << true << overnight << "04:00";
        QTest::newRow("sunday night in the next week") << "2026-03-11" << 1 << true << overnight << "04:00";
        QTest::newRow("sunday night on monday") << "2026-03-09" << 0 << true << overnight << "04:00";
        QTest::newRow("sunday night outside tuesday") << "2026-03-10" << 0 << true << overnight << "00:00";
        const QString summerTime = QString::fromStdString(
            Json::array({backendEntry("D", "2026-03-29T01:00", "2026-03-29T04:00"),
                         backendEntry("E", "2026-03-29T23:00", "2026-03-30T00:30"),
                         backendEntry("F", "2026-03-23T00:00", "2026-03-23T01:00")})
                .dump());
        // On 29 March the clock jumps from 02:00 to 03:00, so D lasts 2 hours and not 3. E adds
        // 1.5 hours, including the part after midnight, and F adds 1: 04:30 for the week, and
        // 03:30 for the Sunday, where F does not belong.
        QTest::newRow("week of 29 March 2026") << "2026-03-25" << 1 << true << summerTime << "04:30";
        QTest::newRow("29 March 2026 alone") << "2026-03-29" << 0 << true << summerTime << "03:30";
    }
    void totalsCountWholeRows()
    {
        QFETCH(QString, focus);
        QFETCH(int, viewMode);
        QFETCH(bool, weekend);
        QFETCH(QString, backend);
        QFETCH(QString, total);
        // The reply repeats because the focus day and the view mode can each cause a load, and all
        // of them must see the same entries.
        _backend->setDefaultReply(
            test::reply(200, Json{{"entries", Json::parse(backend.toStdString())}}).repeated());
        _clock->set(QDateTime(QDate::fromString(focus, Qt::ISODate), QTime(12, 0)));
        _screen->today();
        _screen->setShowWeekend(weekend);
        _screen->selectViewMode(viewMode);
        // The total is 00:00 before anything has been loaded, so without this wait the Tuesday row
        // would pass too early. The entries held can include some that the chosen day does not
        // count.
        QTRY_VERIFY(!_bookings->entries().isEmpty());
        QTRY_COMPARE(timetracking::formatDuration(_bookings->totalVisibleDuration()), total);
    }

    void savingStagesShowsAndSends()
    {
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S-NEW"}}));
        // The times are reversed and five minutes apart. They are swapped to 10:00 and 10:05, both
        // fall on 10:00, and the minimum length then makes the end 10:15.
        TimetrackingBookingDraft draft{local("2026-03-04T10:05"), local("2026-03-04T10:00"), QStringLiteral("P1"),
                                       std::nullopt, QString(), true, QStringLiteral("u1")};
        QVERIFY(QCoro::waitFor(test::finished(_bookings->saveEntry(std::nullopt, draft))));
        QCOMPARE(summary(_bookings->entries()).size(), 1);
        // The local id is newly made and cannot be predicted, so just the end of the line is
        // compared. P1 is not in a loaded project list, hence the empty name.
        QVERIFY(summary(_bookings->entries()).first().endsWith("|04. 10:00-04. 10:15|"));
        QTRY_COMPARE(requestCount("/api/timetracking/create"), 1);
        const Json body = lastRequest("/api/timetracking/create").json();
        QCOMPARE(QDateTime::fromString(QString::fromStdString(body["end"].get<std::string>()), Qt::ISODateWithMs),
                 local("2026-03-04T10:15"));
        // The id in the create reply confirms the queued row in place, which is why the list need
        // not be requested again.
        QTRY_COMPARE(_bookings->entries().first()->status, QStringLiteral("confirmed"));
        QVERIFY(requestCount("/api/timetracking/list") == 0);
    }

    void changesOfOtherRows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("op");
        QTest::newRow("backend-only row edited under a new local id") << "edit" << "update";
        QTest::newRow("backend-only row deleted under a new local id") << "delete" << "delete";
    }
    void changesOfOtherRows()
    {
        QFETCH(QString, action);
        QFETCH(QString, op);
        // The row has a server id but no local one, as for an entry that was never in the queue.
        TimeEntry row;
        row.serverId = QStringLiteral("S1");
        row.userId = QStringLiteral("u1");
        row.companyId = QStringLiteral("c1");
        row.start = local("2026-03-04T08:00");
        row.end = local("2026-03-04T09:00");
        // Both replies are held, so the change stays in the queue long enough to be inspected
        // before the server accepts it.
        test::ReplyHandle update = _backend->on("PUT", "/api/timetracking/update", test::reply(200).held());
        test::ReplyHandle remove = _backend->on("DELETE", "/api/timetracking/delete", test::reply(200).held());
        if (action == u"edit") {
            QVERIFY(QCoro::waitFor(test::finished(_bookings->saveEntry(
                row, {row.start, row.end, std::nullopt, std::nullopt, QStringLiteral("neu"), false, "u1"}))));
        } else {
            QVERIFY(QCoro::waitFor(test::finished(_bookings->deleteEntry(row))));
        }
        const SqlRows waiting = QCoro::waitFor(db()->cacheListPending(QString("u1"), QString("c1")));
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().value("op").toString(), op);
        QCOMPARE(waiting.first().value("id_server").toString(), QStringLiteral("S1"));
        // fromString gives a null QUuid for anything that is not a UUID, so this checks that a
        // proper new local id was made for the row.
        QVERIFY(!QUuid::fromString(waiting.first().value("id_local").toString()).isNull());
        QTRY_VERIFY(update.isWaiting() || remove.isWaiting());
        // The server is addressed by its own id; the new local id serves the queue alone.
        QCOMPARE(lastRequest(op == u"update" ? "/api/timetracking/update" : "/api/timetracking/delete").json()["entry_id"],
                 Json("S1"));
        update.release();
        remove.release();
        // The queued change leaves the pending list after the server has answered with 200, not
        // when it is sent.
        QTRY_VERIFY(QCoro::waitFor(db()->cacheListPending(QString("u1"), QString("c1"))).isEmpty());
    }

    void calendarActionsSendAtOnceAndReloadFromTheServer_data()
    {
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("duplicate") << true;
        QTest::newRow("delete") << false;
    }
    void calendarActionsSendAtOnceAndReloadFromTheServer()
    {
        QFETCH(bool, duplicate);
        auto row = std::make_shared<TimeEntry>();
        row->serverId = QStringLiteral("S1");
        row->userId = QStringLiteral("u1");
        row->companyId = QStringLiteral("c1");
        row->projectId = QStringLiteral("P1");
        row->description = QStringLiteral("Montage");
        row->billable = true;
        row->start = local("2026-03-04T08:00");
        row->end = local("2026-03-04T09:30");
        test::ReplyHandle create = _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S2"}}).held());
        test::ReplyHandle remove = _backend->on("DELETE", "/api/timetracking/delete", test::reply(200).held());
        const int listed = requestCount("/api/timetracking/list");
        // The reply to the change is still held, yet the action completes: it sends the change
        // without waiting for the outcome.
        QVERIFY(QCoro::waitFor(test::finished(duplicate ? _bookings->duplicateEntry(row) : _bookings->deleteEntryNow(row))));
        // Sent without waiting for the retry, and the list asked of the server again.
        QTRY_VERIFY(duplicate ? create.isWaiting() : remove.isWaiting());
        QCOMPARE(requestCount("/api/timetracking/list"), listed + 1);
        const Json body = lastRequest(duplicate ? "/api/timetracking/create" : "/api/timetracking/delete").json();
        if (duplicate) {
            // The copy carries over description and times. Its end of 09:30 already lies on the
            // quarter-hour grid, so it comes through unchanged.
            QCOMPARE(body["description"], Json("Montage"));
            QCOMPARE(QDateTime::fromString(QString::fromStdString(body["end"].get<std::string>()), Qt::ISODateWithMs),
                     row->end);
        } else {
            QCOMPARE(body["entry_id"], Json("S1"));
        }
        create.release();
        remove.release();
        QTRY_VERIFY(QCoro::waitFor(db()->cacheListPending(QString("u1"), QString("c1"))).isEmpty());
    }

    // After the queue was sent the server is asked again only when the rows shown lack its list
    // (its last load failed) and the server answered the sync.
    void afterASyncTheListIsAskedAgainOnlyWhenItIsMissing_data()
    {
        QTest::addColumn<bool>("listFailed");
        QTest::addColumn<bool>("reachedServer");
        QTest::addColumn<int>("listings");
        QTest::newRow("list held, server answered") << false << true << 0;
        QTest::newRow("list missing, server answered") << true << true << 1;
        QTest::newRow("list missing, server still away") << true << false << 0;
    }
    void afterASyncTheListIsAskedAgainOnlyWhenItIsMissing()
    {
        QFETCH(bool, listFailed);
        QFETCH(bool, reachedServer);
        QFETCH(int, listings);
        const Json standing = Json::array({backendEntry("S1", "2026-03-02T08:00", "2026-03-02T12:00", "Alpha")});
        if (listFailed)
            _backend->on("GET", "/api/timetracking/list", test::reply(200).dropped());
        else
            _backend->on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", standing}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(true))));
        QCOMPARE(_bookings->hasServerList(), !listFailed);
        // L1 was sent and confirmed as S9 after the list was loaded, as at the end of a successful
        // sync.
        stage(Json::parse(R"([{"kind":"create","local":"L1","start":"2026-03-04T13:00","end":"2026-03-04T14:00"},
                              {"kind":"confirm","local":"L1","server":"S9"}])"));
        // The server lists the confirmed row as well.
        Json both = standing;
        both.push_back(backendEntry("S9", "2026-03-04T13:00", "2026-03-04T14:00"));
        _backend->on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", both}}));
        const int before = requestCount("/api/timetracking/list");
        // The signal is raised by hand, so each row can choose whether the server was reached
        // without running a sync.
        Q_EMIT _retry->synced(reachedServer);
        // The rows change only once the reload has decided whether to ask the server and, if so,
        // taken in its answer.
        QTRY_COMPARE(summary(_bookings->entries()).size(), listFailed && !listings ? 1 : 2);
        QTRY_COMPARE(_engine->api().callsUnderWay(), 0);
        QCOMPARE(requestCount("/api/timetracking/list") - before, listings);
        QCOMPARE(_bookings->hasServerList(), !listFailed || listings > 0);
        // S1 was not known before in this case, so its presence shows that the new answer was
        // taken in.
        if (listings)
            QCOMPARE(summary(_bookings->entries()).first(), QStringLiteral("S1|-|confirmed|02. 08:00-02. 12:00|Alpha"));
    }

    void deletingALocalOnlyRowSendsNothing()
    {
        // The row has never reached the server, so there is nothing to delete there; removing it
        // from the queue is enough.
        stage(Json::parse(R"([{"kind":"create","local":"L1","start":"2026-03-04T13:00","end":"2026-03-04T14:00"}])"));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->reloadEntries(false))));
        QCOMPARE(_bookings->entries().size(), 1);
        // The background send tells its outcome once it has sent whatever it had to.
        QSignalSpy synced(_retry.get(), &TimetrackingSyncRetry::synced);
        QSignalSpy rejected(_retry.get(), &TimetrackingSyncRetry::rejected);
        QVERIFY(QCoro::waitFor(test::finished(_bookings->deleteEntry(*_bookings->entries().first()))));
        QVERIFY(_bookings->entries().isEmpty());
        // Just after the call, zero delete requests would prove nothing. Once the send has
        // reported its outcome, through either signal, the count is final.
        QTRY_COMPARE(synced.count() + rejected.count(), 1);
        QCOMPARE(requestCount("/api/timetracking/delete"), 0);
        QVERIFY(!cacheRow("L1"));
    }

    // The signed-in user remains u1. The viewed user goes into the draft and from there into
    // user_id of the request, so the booking belongs to u2 on the server and in the row shown.
    void bookingsOfAViewedOtherUserAreMadeForHim()
    {
        _backend->setDefaultReply(test::reply(200, Json{{"entries", Json::array()}}).repeated());
        QVERIFY(QCoro::waitFor(test::finished(_screen->switchCalendarUser("u2"))));
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S-U2"}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->saveEntry(
            std::nullopt, {kNow, kNow.addSecs(3600), std::nullopt, std::nullopt, QString(), true,
                           _bookings->viewedUserId()}))));
        QTRY_COMPARE(requestCount("/api/timetracking/create"), 1);
        QCOMPARE(lastRequest("/api/timetracking/create").json()["user_id"], Json("u2"));
        QCOMPARE(_bookings->entries().first()->userId, std::optional<QString>("u2"));
    }

    void switchingTheViewedUser()
    {
        _backend->setDefaultReply(test::reply(200, Json{{"entries", Json::array()}}).repeated());
        // A blank id and the user already in view are both ignored: neither switch sends a
        // request.
        QVERIFY(QCoro::waitFor(test::finished(_screen->switchCalendarUser(" "))));
        QVERIFY(QCoro::waitFor(test::finished(_screen->switchCalendarUser("u1"))));
        QCOMPARE(_backend->requests().size(), 0);

        // The list for u2 is held back while that for u3 is answered at once, so the earlier
        // switch ends after the later one.
        test::ReplyHandle slow = _backend->on(
            "GET", "/api/timetracking/list",
            test::reply(200, Json{{"entries", Json::array({backendEntry("U2", "2026-03-02T08:00", "2026-03-02T09:00")})}})
                .held());
        _backend->on("GET", "/api/timetracking/list",
                     test::reply(200, Json{{"entries", Json::array({backendEntry("U3", "2026-03-03T08:00",
                                                                                 "2026-03-03T09:00")})}}));
        bool firstDone = false;
        QCoro::connect(test::finished(_screen->switchCalendarUser("u2")), this, [&](bool) { firstDone = true; });
        // The switch marks the screen as busy before its first wait, so this holds without running
        // the event loop.
        QVERIFY(_screen->busy());
        QTRY_VERIFY(slow.isWaiting());
        QVERIFY(QCoro::waitFor(test::finished(_screen->switchCalendarUser("u3"))));
        // The later switch clears the busy state although the request for u2 is still open; a
        // superseded switch must not keep the screen blocked.
        QVERIFY(!_screen->busy());
        QCOMPARE(summary(_bookings->entries()), QStringList{"U3|-|confirmed|03. 08:00-03. 09:00|"});
        slow.release();
        QTRY_VERIFY(firstDone);
        QTRY_COMPARE(_engine->api().callsUnderWay(), 0);
        QVERIFY(!_screen->busy());
        // The late rows of u2 are discarded. Otherwise the calendar of u3 would show bookings of
        // somebody else.
        QCOMPARE(summary(_bookings->entries()), QStringList{"U3|-|confirmed|03. 08:00-03. 09:00|"});
    }

    void punchLabelFollowsTheRunningEntry()
    {
        QCOMPARE(_bookings->punchLabel(), QStringLiteral("Einstempeln"));
        _backend->on("GET", "/api/timetracking/running",
                     test::reply(200, Json{{"entry", backendEntry("R1", "2026-03-04T08:15", std::nullopt)}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->refreshRunningEntry())));
        QCOMPARE(_bookings->punchLabel(), QStringLiteral("Ausstempeln (08:15)"));
        // The entry has no start at all. The label then leaves out the time rather than showing
        // the current one, unlike the row in the list, which begins at the current time.
        _backend->on("GET", "/api/timetracking/running", test::reply(200, Json{{"entry", Json{{"id", "R1"}}}}));
        QVERIFY(QCoro::waitFor(test::finished(_bookings->refreshRunningEntry())));
        QCOMPARE(_bookings->punchLabel(), QStringLiteral("Ausstempeln"));
    }

    // Times go to the nearest quarter hour, with the border between minute 7 and 8. Reversed times
    // are swapped, and an end that falls on the start is moved 15 minutes on, so a booking is
    // never empty.
    void quarterHourGrid_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("savedStart");
        QTest::addColumn<QDateTime>("savedEnd");
        const QDate day(2026, 3, 4);
        auto at = [&](int h, int m) { return QDateTime(day, QTime(h, m)); };
        QTest::newRow("10:07 rounds down, 10:08 up") << at(10, 7) << at(10, 8) << at(10, 0) << at(10, 15);
        // Minute 53 rounds up to 60, which carries over into the hour and here into the next day.
        QTest::newRow("23:53 gives the next midnight")
            << at(23, 0) << at(23, 53) << at(23, 0) << QDateTime(day.addDays(1), QTime(0, 0));
        QTest::newRow("reversed times are swapped") << at(12, 0) << at(9, 0) << at(9, 0) << at(12, 0);
        QTest::newRow("10:00 to 10:05 lasts a quarter hour") << at(10, 0) << at(10, 5) << at(10, 0) << at(10, 15);
        QTest::newRow("equal times") << at(10, 0) << at(10, 0) << at(10, 0) << at(10, 15);
        // The clock went forward that night, so 10:07 is just over nine hours after midnight.
        // Rounding has to work on the wall time: 10:07 gives 10:00, and 11:52 gives 11:45.
        QTest::newRow("clock change keeps the wall time")
            << QDateTime(QDate(2026, 3, 29), QTime(10, 7)) << QDateTime(QDate(2026, 3, 29), QTime(11, 52))
            << QDateTime(QDate(2026, 3, 29), QTime(10, 0)) << QDateTime(QDate(2026, 3, 29), QTime(11, 45));
    }
    void quarterHourGrid()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, savedStart);
        QFETCH(QDateTime, savedEnd);
        const auto [alignedStart, alignedEnd] = timetracking::normalizedBookingTimes(start, end);
        QCOMPARE(alignedStart, savedStart);
        QCOMPARE(alignedEnd, savedEnd);
    }

private:
    // Fetches the current database anew on each call, so no handle is kept that would outlive
    // cleanup. The callers use it without a null check and therefore need init to have succeeded.
    std::shared_ptr<AppDatabase> db() const { return _engine->context->databaseProvider().current(); }

    // Counts the requests recorded since init cleared the list, including those still waiting for
    // a held reply.
    int requestCount(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : _backend->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }
    // The last match wins. Without a match a default-constructed request comes back, so tests wait
    // for the request to arrive before they read its body.
    test::RecordedRequest lastRequest(const QByteArray &path) const
    {
        test::RecordedRequest found;
        for (const auto &request : _backend->requests()) {
            if (request.path() == path)
                found = request;
        }
        return found;
    }
    std::optional<SqlRow> cacheRow(const QString &localId) const
    {
        return QCoro::waitFor(db()->cacheRowByLocalId(localId));
    }

    /// Writes queue rows of u1 in c1: "create", "update" and "delete" stage, "pending" and
    /// "confirm" move a row on, "later" moves the clock a second on, "at" sets it.
    void stage(const Json &steps)
    {
        // A failed QVERIFY in here returns from stage alone: the test is marked as failed, but the
        // calling function goes on with the steps written so far.
        for (const Json &step : steps) {
            // Missing keys read as empty texts, so a step names just what its kind needs. An
            // unknown kind matches no branch and is skipped without a message.
            const QString kind = QString::fromStdString(step.value("kind", ""));
            const QString localId = QString::fromStdString(step.value("local", ""));
            const QString serverId = QString::fromStdString(step.value("server", ""));
            const auto time = [&](const char *key) {
                return Timestamp(local(QString::fromStdString(step.value(key, ""))));
            };
            // Without the key the project is nullopt, which a staged update writes as no project.
            const std::optional<QString> project =
                step.contains("project") ? std::optional(QString::fromStdString(step["project"])) : std::nullopt;
            if (kind == u"create")
                QVERIFY(QCoro::waitFor(test::finished(discard(db()->cacheStageTimetrackingCreate(
                    localId, "u1", "c1", project, std::nullopt, std::nullopt, true, time("start"), time("end"), "local")))));
            else if (kind == u"update")
                QVERIFY(QCoro::waitFor(test::finished(discard(db()->cacheStageTimetrackingUpdate(
                    localId, serverId, "u1", "c1", project, std::nullopt, std::nullopt, true, time("start"), time("end"))))));
            else if (kind == u"delete")
                QVERIFY(QCoro::waitFor(
                    test::finished(discard(db()->cacheStageTimetrackingDelete(localId, serverId, "u1", "c1", "local")))));
            else if (kind == u"pending")
                QVERIFY(QCoro::waitFor(test::finished(db()->cacheMarkPending(localId))));
            else if (kind == u"confirm")
                QVERIFY(QCoro::waitFor(test::finished(db()->cacheConfirm(localId, serverId))));
            else if (kind == u"later")
                _clock->advanceMs(1000);
            else if (kind == u"at")
                _clock->set(local(QString::fromStdString(step["time"])));
        }
    }
    // Turns a task with a result into one without, the form that test::finished is given in stage.
    // The task is taken by value so that the coroutine owns it while it is suspended.
    static QCoro::Task<> discard(QCoro::Task<QString> task)
    {
        co_await std::move(task);
    }

    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<test::TimetrackingEngine> _engine;
    // Owned by the engine's context; valid from init until the engine is reset in cleanup.
    FixedClock *_clock = nullptr;
    std::unique_ptr<TimetrackingEntriesService> _entriesService;
    std::unique_ptr<ProjectsTasksService> _projectsTasks;
    std::unique_ptr<TimetrackingSyncService> _sync;
    std::unique_ptr<TimetrackingSyncRetry> _retry;
    std::unique_ptr<TimetrackingClosingService> _closingService;
    std::unique_ptr<TimetrackingPunchViewModel> _punch;
    std::unique_ptr<TimetrackingAppointmentsViewModel> _appointments;
    std::unique_ptr<TimetrackingGpsLocationsViewModel> _gps;
    std::unique_ptr<TimetrackingVacationViewModel> _vacation;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> _shifts;
    std::unique_ptr<TimetrackingClosingViewModel> _closing;
    std::unique_ptr<TimetrackingScreenViewModel> _screen;
    std::unique_ptr<TimetrackingBookingsTabViewModel> _bookings;
    // Collects what the screen would show to the user, in order, so that tests can check both the
    // texts and that there was no second message.
    QStringList _messages;
};

} // namespace tst_timetracking_bookings

// Runs without a GUI application; the view models are tested through their methods and signals,
// with no window involved.
QTEST_GUILESS_MAIN(tst_timetracking_bookings::TestTimetrackingBookings)
#include "tst_timetracking_bookings.moc"
