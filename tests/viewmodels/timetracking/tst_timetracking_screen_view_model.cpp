/*
 * Drives the time-tracking screen model against a fake backend, a fixed clock and a fake route.
 * Every test builds the model through make(), which hands it the services and a set of load steps
 * that write their names to _recorded, so the order of loads can be compared as a list. Much of
 * the model's work is queued for later turns of the event loop: QTRY checks wait for it, while
 * plain checks state what must hold at once. Gates hold a step open so that a test can act in the
 * middle of a load.
 */
#include "api/api.h"
#include "database/database_provider.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "services/company/company_service.h"
#include "services/timetracking/timetracking_closing_service.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "tests/services/timetracking/timetracking_test_engine.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/queued_work.h"
#include "toolkit/clock.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "viewmodels/timetracking/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"

#include <QCoro/QCoroSignal>
#include <QtTest/QtTest>

namespace tst_timetracking_screen_view_model {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;
using palvero::test::FakeBackend;

/// A step that waits until the test opens it.
class Gate final : public QObject {
    Q_OBJECT
public:
    // The signal is not remembered: a coroutine that starts to wait after this call waits for the
    // next one. Open a gate once the step is known to be waiting.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

namespace {

// The gate is taken by pointer and has to outlive the wait; the tests keep it on their stack and
// open it before they return.
QCoro::Task<> waitFor(Gate *gate)
{
    co_await qCoro(gate, &Gate::opened);
}

// As waitFor, and says when it has ended: its awaiter resumes right after.
QCoro::Task<> waitAndTell(Gate *gate, bool *ended)
{
    co_await qCoro(gate, &Gate::opened);
    *ended = true;
}

// A task that has already finished, for steps that have nothing to wait for.
QCoro::Task<> done()
{
    co_return;
}

// The id doubles as first name, so a user needs no other data to have something to show.
User person(const QString &id, std::optional<CompanyRole> role)
{
    User user;
    user.id = id;
    user.firstname = id;
    user.companyRole = role;
    return user;
}

// The member list holds the signed-in u1 with the given role, plus u2 as a plain user. The role
// has to be in this list, since manager rights are read from there.
Company company(const QString &id, CompanyRole myRole)
{
    Company value;
    value.companyId = id;
    value.companyName = id;
    value.member = QList<User>{person("u1", myRole), person("u2", CompanyRole::user)};
    return value;
}

/// The router as the model sees it: a location and the replacements written to it.
struct FakeRoute {
    // Empty means there is no router at all, which differs from a location outside the
    // time-tracking pages.
    std::optional<RouteState> state;
    QStringList replaced;

    void at(const QString &location)
    {
        RouteState value;
        value.location = location;
        // Splits at the first question mark: "/activity/locations?q=x" gives the path
        // "/activity/locations" and the query "q=x". Without a mark, indexOf returns -1 and the
        // query stays empty.
        const qsizetype mark = location.indexOf(QLatin1Char('?'));
        value.path = mark < 0 ? location : location.left(mark);
        value.query = mark < 0 ? QString() : location.mid(mark + 1);
        state = value;
    }
    // Both functions keep a pointer to this object, so it must stay in place while a model uses
    // them. Tests change it through at() and do not swap it for another one.
    TimetrackingScreenViewModel::Route hooks()
    {
        return {[this] { return state; },
                [this](const QString &target) {
                    // The target is noted and also becomes the current location, so the model
                    // reads its own replacement back as it would from a real router.
                    replaced << target;
                    at(target);
                }};
    }
};

} // namespace

// Owns the whole set of objects around one screen model and rebuilds it for every test, so no
// state passes from one test to the next.
class TestTimetrackingScreenViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a table-driven one. The
    // order matters: each object takes references to ones built above it.
    void init()
    {
        _backend = std::make_unique<FakeBackend>();
        // Answers requests that have no reply of their own with an empty JSON object, so loads
        // that a test doesn't care about still come to an end.
        _backend->setDefaultReply(test::reply(200, Json::object()));
        _engine = std::make_unique<test::TimetrackingEngine>(*_backend);
        _clock = new FixedClock(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
        // The context takes ownership of the clock, while _clock stays as a plain pointer for
        // moving the time. It is valid until the engine is reset in cleanup().
        _engine->context->setClock(std::unique_ptr<Clock>(_clock));
        _sync = std::make_unique<TimetrackingSyncService>(_engine->context->databaseProvider(), _engine->api(),
                                                          _engine->context->log());
        _retry = std::make_unique<TimetrackingSyncRetry>(*_sync, _engine->context->session(), _engine->context->log());
        _closingService = std::make_unique<TimetrackingClosingService>(_engine->api());
        _punch = std::make_unique<TimetrackingPunchViewModel>(_engine->api());
        _appointments = std::make_unique<TimetrackingAppointmentsViewModel>(_engine->api(), *_clock);
        _gps = std::make_unique<TimetrackingGpsLocationsViewModel>();
        _vacation = std::make_unique<TimetrackingVacationViewModel>(_engine->api());
        _shifts = std::make_unique<TimetrackingShiftPlanningViewModel>(_engine->api());
        _closing = std::make_unique<TimetrackingClosingViewModel>(*_closingService);
        _route = FakeRoute{};
        _recorded.clear();
        // The session needs a user and a company before a test builds the model. Tests that need
        // other companies set them before they call make().
        signIn(CompanyRole::owner);
    }
    // Takes things down in the reverse order of init(). The model goes first because it refers to
    // all the others; the engine goes after the services that use its API, and the backend last
    // because the engine was built on it.
    void cleanup()
    {
        _model.reset();
        _closing.reset();
        _shifts.reset();
        _vacation.reset();
        _gps.reset();
        _appointments.reset();
        _punch.reset();
        _closingService.reset();
        _retry.reset();
        _sync.reset();
        _engine.reset();
        _backend.reset();
    }

    void loadChainRunsInOrderAfterTheFirstFrame()
    {
        make(QStringLiteral("bookings"), std::nullopt);
        // The constructor must not load anything itself: the chain is queued, and has not run by
        // the time make() returns.
        QVERIFY(_recorded.isEmpty());
        // "retry" is the last step of the chain. Other tests wait for it as the sign that start-up
        // is over.
        QTRY_COMPARE(_recorded, (QStringList{"projects", "entries:server", "appointments", "absences", "running",
                                             "retry"}));
    }

    // Opened straight on a tab that loads on a tab change, the screen loads that tab as well.
    void aScreenOpenedOnALoadingTabLoadsIt()
    {
        // "urlaub" leads to the vacation tab. Its list is loaded through the vacation view model
        // and not through a recorded step, so the check looks at the backend's requests.
        make(QStringLiteral("urlaub"), QStringLiteral("manage"));
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry")));
        QTRY_VERIFY(requested("/api/timetracking/vacation/list_pending"));
        QVERIFY(!_recorded.contains(QStringLiteral("shifts")));
        // The old model has to go before the list is cleared and the next one is made; otherwise
        // its steps could mix with those of the new one.
        _model.reset();
        _recorded.clear();
        make(QStringLiteral("shift-planning"), std::nullopt);
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry")));
        // The count is exactly one: the start on this tab must not load the plan once for the tab
        // and again for the chain.
        QCOMPARE(_recorded.count(QStringLiteral("shifts")), 1);
    }

    void loadChainStopsOnceTheScreenHasGone()
    {
        Gate gate;
        bool entriesEnded = false;
        TimetrackingScreenViewModel::Steps steps = recordingSteps();
        // Replaces one recorded step with one that stops at the gate, so that the model can be
        // destroyed while its chain is waiting there.
        steps.reloadEntries = [this, &gate, &entriesEnded](bool fetchServer) {
            _recorded << (fetchServer ? QStringLiteral("entries:server") : QStringLiteral("entries:cache"));
            return waitAndTell(&gate, &entriesEnded);
        };
        make(QStringLiteral("bookings"), std::nullopt, steps);
        QTRY_COMPARE(_recorded, (QStringList{"projects", "entries:server"}));
        // The chain is now suspended inside reloadEntries. When it resumes, the model no longer
        // exists, so it has to end without touching it.
        _model.reset();
        gate.open();
        // The chain has resumed after the step and gone as far as it goes.
        QTRY_VERIFY(entriesEnded);
        // Gives a wrongly continued chain time to record "appointments". Without this wait the
        // comparison could pass too early.
        QVERIFY(test::waitForQueuedWork());
        QCOMPARE(_recorded, (QStringList{"projects", "entries:server"}));
    }

    // Rows staged on the screen still go out once it has gone: the retry is not the screen's.
    void disposalUnregistersTheBusListenerAndLeavesTheRetryRunning()
    {
        const QString event = QStringLiteral("ui.timetracking.open_appointments_day");
        make(QStringLiteral("bookings"), std::nullopt);
        QVERIFY(_engine->context->events().hasListeners(event));
        // The screen hands out the engine's own retry object, not a copy. The timer started
        // through it therefore keeps running after the screen is reset.
        _model->syncRetry().ensureRetryTimerRunning();
        QCOMPARE(&_model->syncRetry(), _retry.get());
        _model.reset();
        QVERIFY(!_engine->context->events().hasListeners(event));
        QVERIFY(_retry->isTimerRunning());
        // Its outcome reaches no screen any more.
        Q_EMIT _retry->synced(true);
        // No comparison follows these signals: the check is that they pass without reaching the
        // destroyed model, which requires its connections to have ended with it.
        Q_EMIT _retry->rejected(QStringLiteral("HTTP 409: zu"));
    }

    // A load that fails (the backend unreachable) still lets the retry start, so rows left
    // waiting from an earlier run are not stuck until the next change.
    void failingLoadStillStartsTheRetry()
    {
        TimetrackingScreenViewModel::Steps steps = recordingSteps();
        steps.refreshRunningEntry = []() -> QCoro::Task<> {
            throw std::runtime_error("Verbindung verweigert");
            // Never reached, but it makes the lambda a coroutine. The exception is then kept in
            // the task and appears at the co_await, as with a real failed load, instead of being
            // thrown by the call itself.
            co_return;
        };
        make(QStringLiteral("bookings"), std::nullopt, steps);
        // "running" is missing because the failing step replaced the one that records it. The
        // retry after it must still be there.
        QTRY_COMPARE(_recorded, (QStringList{"projects", "entries:server", "appointments", "absences", "retry"}));
    }

    // While shown, the screen follows the engine's retry: a sync reloads the bookings from the
    // queue, a refused background send is shown and reloads them from the server.
    void screenReloadsAfterTheRetrysOutcome()
    {
        QStringList messages;
        TimetrackingScreenViewModel::Steps steps = recordingSteps();
        // recordingSteps() does not set this step, so the test adds its own, which also shows
        // whether the server had answered.
        steps.reloadAfterSync = [this](bool reachedServer) {
            return record(reachedServer ? QStringLiteral("after-sync:answered") : QStringLiteral("after-sync:offline"));
        };
        make(QStringLiteral("bookings"), std::nullopt, steps, {}, [&messages](const QString &m) { messages << m; });
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry")));
        // Drops the start-up entries, so that what follows is purely the reaction to the three
        // signals.
        _recorded.clear();
        Q_EMIT _retry->synced(false);
        Q_EMIT _retry->synced(true);
        Q_EMIT _retry->rejected(QStringLiteral("HTTP 409: Monat geschlossen"));
        // A refused send uses the ordinary reload with fetchServer true, while both sync outcomes
        // go through reloadAfterSync.
        QTRY_COMPARE(_recorded, (QStringList{"after-sync:offline", "after-sync:answered", "entries:server"}));
        // One message for three signals: the refusal is shown word for word, and the two syncs
        // show nothing.
        QCOMPARE(messages, QStringList{QStringLiteral("HTTP 409: Monat geschlossen")});
    }

    void closingRefreshIsDroppedWhenTheCompanyChangedAgain()
    {
        SessionState &session = _engine->context->session();
        session.setCompanies(QList{company("c1", CompanyRole::owner), company("c2", CompanyRole::owner)});
        session.setSelectedCompany(company("c1", CompanyRole::owner));
        make(QStringLiteral("bookings"), std::nullopt);
        QTRY_COMPARE(closingRequests(), QStringList{"company_id=c1"});
        // Both changes happen without a turn of the event loop in between. The refresh queued for
        // c2 therefore runs when c1 is selected again, and must notice that its company is out of
        // date.
        session.setSelectedCompany(company("c2", CompanyRole::owner));
        session.setSelectedCompany(company("c1", CompanyRole::owner));
        // The company id follows the session at once; just the request for it is queued.
        QCOMPARE(_model->closingCompanyId(), std::optional<QString>("c1"));
        // Two requests for c1 and none for c2: one from the start and one from the return to c1.
        QTRY_COMPARE(closingRequests(), (QStringList{"company_id=c1", "company_id=c1"}));
        // The refresh queued for c2 ran before the one for c1 just sent; anything it sent has landed
        // once no call is under way.
        QTRY_COMPARE(_engine->api().callsUnderWay(), 0);
        QCOMPARE(closingRequests(), (QStringList{"company_id=c1", "company_id=c1"}));
        session.setSelectedCompany(std::nullopt);
        QCOMPARE(_model->closingCompanyId(), std::optional<QString>());
    }

    void creationTablesAndLocationSearches_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("category");
        // An empty text in this column stands for "no sub-page given" and is turned into nullopt
        // before the model is made.
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("shownSub");
        QTest::addColumn<QString>("search");
        // The location alias in the category beats the sub-page "members". In the query, + stands
        // for a blank, and the outer ones are trimmed, which leaves "Lager Nord".
        QTest::newRow("Standort with sub members")
            << "/activity/locations?q=+Lager+Nord+" << "Standort" << "members" << 4 << "locations" << "Lager Nord";
        QTest::newRow("verwaltung") << "/activity/administration/members?mem_q=anna" << "verwaltung" << "" << 4
                                    << "members" << "anna";
        // Blanks may also arrive as %20, and each page has its own key: vac_q here, mem_q for
        // members, q for locations.
        QTest::newRow("vacation manage") << "/activity/vacation-planning/manage?vac_q=Mai%202026" << "urlaub"
                                         << "manage" << 3 << "manage" << "Mai 2026";
        QTest::newRow("unknown texts") << "/activity/bookings" << "nirgends" << "xyz" << 0 << "" << "";
    }
    void creationTablesAndLocationSearches()
    {
        QFETCH(QString, location);
        QFETCH(QString, category);
        QFETCH(QString, sub);
        QFETCH(int, tab);
        QFETCH(QString, shownSub);
        QFETCH(QString, search);
        // The location has to be set before make(), because the searches are read from it while
        // the model is created.
        _route.at(location);
        make(category, sub.isEmpty() ? std::nullopt : std::optional(sub));
        QCOMPARE(_model->tabIndex(), tab);
        QCOMPARE(_model->controllerIndex(), tab);
        if (tab == 3) {
            QCOMPARE(_model->vacationSub(), shownSub);
            QCOMPARE(_model->vacationManageSearch(), search);
        } else if (tab == 4) {
            QCOMPARE(_model->administrationSub(), shownSub);
            QCOMPARE(shownSub == u"locations" ? _model->locationsSearch() : _model->membersSearch(), search);
        } else {
            // On the bookings tab neither sub-page is shown, but both must already hold their
            // defaults for a later change of tab.
            QCOMPARE(_model->vacationSub(), QStringLiteral("requests"));
            QCOMPARE(_model->administrationSub(), QStringLiteral("members"));
        }
    }

    void vacationTabWritesTheDefaultSubPage()
    {
        _route.at(QStringLiteral("/activity/vacation-planning/sick"));
        make(QStringLiteral("vacation-planning"), QStringLiteral("sick"));
        QCOMPARE(_model->vacationSub(), QStringLiteral("sick"));
        // Leaving the tab rewrites the location. The sub-page "sick" is not kept for the way back:
        // returning to tab 3 opens "requests".
        _model->setControllerIndex(0);
        QCOMPARE(_route.replaced, QStringList{"/activity/bookings"});
        _model->setControllerIndex(3);
        QCOMPARE(_route.replaced, (QStringList{"/activity/bookings", "/activity/vacation-planning/requests"}));
    }

    void innerSubPagesFollowTheLocation()
    {
        _route.at(QStringLiteral("/activity/administration/members"));
        make(QStringLiteral("administration"), QStringLiteral("members"));
        // The alias is turned into its canonical name first, so both the model and the location
        // get "departments" and not the text passed in.
        _model->syncUrlToInnerSub(QStringLiteral("Abteilungen"));
        QCOMPARE(_model->administrationSub(), QStringLiteral("departments"));
        QCOMPARE(_route.replaced, QStringList{"/activity/administration/departments"});
        _model->syncUrlToInnerSub(QStringLiteral("departments")); // already there: nothing written
        QCOMPARE(_route.replaced.size(), 1);
    }

    void moduleButtonLocationIsLeftAlone()
    {
        // A screen opened at a location outside its own pages must not overwrite that location
        // when the user moves around inside it.
        _route.at(QStringLiteral("/"));
        make(QStringLiteral("bookings"), std::nullopt);
        QVERIFY(!_model->isInTimetrackingRoute());
        _model->setControllerIndex(4);
        _model->syncUrlToInnerSub(QStringLiteral("closing"));
        QVERIFY(_route.replaced.isEmpty());
        // The model did move to tab 4 and "closing"; what was left out is just the writing. A
        // share link can still be built from that state.
        QCOMPARE(_model->buildShareUri(), QStringLiteral("/activity/administration/closing"));
        _route.state.reset(); // no router at all
        QVERIFY(!_model->isInTimetrackingRoute());
    }

    void newInputsMoveAKeptScreenAndEndOnTheDefaultSubPage()
    {
        _route.at(QStringLiteral("/activity/vacation-planning/sick"));
        make(QStringLiteral("vacation-planning"), QStringLiteral("sick"));
        // Kept: the first frame has passed.
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry")));
        // Imitates a navigation from outside: first the location changes, then the inputs derived
        // from it reach the screen that is still alive.
        _route.at(QStringLiteral("/activity/administration/closing"));
        _model->setRouteInputs(QStringLiteral("administration"), QStringLiteral("closing"));
        QCOMPARE(_model->administrationSub(), QStringLiteral("closing"));
        // The sub-page is taken over at once, but the change of tab is queued. It then writes the
        // default sub-page, which is why the location ends on "members" although "closing" was
        // asked for.
        QTRY_COMPARE(_model->tabIndex(), 4);
        QCOMPARE(_route.replaced, QStringList{"/activity/administration/members"});
        // Stands for the router's answer to that replacement: the rewritten location comes back as
        // new inputs, and the model settles on "members".
        _model->setRouteInputs(QStringLiteral("administration"), QStringLiteral("members"));
        QCOMPARE(_model->administrationSub(), QStringLiteral("members"));
    }

    void searchesSyncOnlyOnTheirTabAndLocationsAtCreationOnly()
    {
        _route.at(QStringLiteral("/activity/administration/departments?dept_q=Bau&mem_q=x"));
        make(QStringLiteral("administration"), QStringLiteral("departments"));
        QCOMPARE(_model->departmentsSearch(), QStringLiteral("Bau"));
        QCOMPARE(_model->membersSearch(), QStringLiteral("x")); // read at creation whatever the sub-page
        // Both values change, but the open sub-page is "departments", so just dept_q may be taken
        // over. The members search keeps its "x".
        _route.at(QStringLiteral("/activity/administration/departments?dept_q=Holz&mem_q=y"));
        _model->setRouteInputs(QStringLiteral("administration"), QStringLiteral("departments"));
        QTRY_COMPARE(_model->departmentsSearch(), QStringLiteral("Holz"));
        QCOMPARE(_model->membersSearch(), QStringLiteral("x")); // not its sub-page
        _route.at(QStringLiteral("/activity/administration/locations?q=Lager"));
        _model->setRouteInputs(QStringLiteral("administration"), QStringLiteral("locations"));
        // The next checks expect that nothing changed, so queued work must be over first;
        // otherwise they would pass before a sync had its chance.
        QVERIFY(test::waitForQueuedWork());
        QCOMPARE(_model->administrationSub(), QStringLiteral("locations"));
        QCOMPARE(_model->locationsSearch(), QString()); // "q" is read at creation only
    }

    void shareLinkIsSyncedOncePerFrameAndOnlyWhenChanged()
    {
        CompanyService companies(_engine->api());
        AppShellViewModel shell(companies, _engine->context->session(), _engine->context->localizationScope());
        AppShellViewModel *shellPointer = &shell;
        _route.at(QStringLiteral("/activity/appointments"));
        make(QStringLiteral("appointments"), std::nullopt, recordingSteps(), [shellPointer] { return shellPointer; });
        // The first link comes from the start itself, with no call by the test: week view is the
        // default, the date is that of the fixed clock, and the user is the one signed in.
        QTRY_COMPARE(shell.shareUri(),
                     std::optional<QUrl>(QUrl(QStringLiteral("/activity/appointments?user=u1&view=week&date=2026-03-04"))));
        // The change of mode plans a sync itself. The two calls below add to it within the same
        // turn, and the outcome must be the same single link.
        _model->selectViewMode(2);
        _model->scheduleShareUriSync();
        _model->scheduleShareUriSync();
        QTRY_COMPARE(_model->lastShareUriText(), QStringLiteral("/activity/appointments?user=u1&view=month&date=2026-03-04"));
        QCOMPARE(shell.shareUri()->toString(), QStringLiteral("/activity/appointments?user=u1&view=month&date=2026-03-04"));
        // The same text is not handed to the shell again.
        shell.setShareUri(QUrl(QStringLiteral("/elsewhere")));
        // Showing the weekend is not part of the link, so the text stays equal to the last one
        // sent. "/elsewhere" survives because the model compares with its own last text, not with
        // what the shell holds.
        _model->setShowWeekend(false);
        _model->scheduleShareUriSync();
        QVERIFY(test::waitForQueuedWork());
        QCOMPARE(shell.shareUri()->toString(), QStringLiteral("/elsewhere"));
        // Shift planning: the id list's comma stays encoded.
        _model->setControllerIndex(2);
        // Ids are trimmed and sorted for the link: "u2" and " u1 " give u1,u2. The department list
        // is empty, so no dept_ids is written.
        _model->setShiftUserIds({QStringLiteral("u2"), QStringLiteral(" u1 ")});
        _model->setShiftDepartmentFilter(QStringLiteral("__selected__"), {});
        // Read in fully encoded form, so that the %2C is compared as it was written.
        QTRY_COMPARE(shell.shareUri()->toString(QUrl::FullyEncoded),
                     QStringLiteral("/activity/shift-planning?users=u1%2Cu2&dept=sel&date=2026-03-04"));
    }

    void noShellSkipsTheShareLink()
    {
        make(QStringLiteral("bookings"), std::nullopt);
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry")));
        QVERIFY(test::waitForQueuedWork());
        // Without a shell the text isn't remembered either. Waiting for "retry" and then for
        // queued work makes sure that a sync would have had time to run.
        QCOMPARE(_model->lastShareUriText(), QString());
    }

    void rangeMovesStartBothReloadsAndFollowTheExportRange()
    {
        make(QStringLiteral("bookings"), std::nullopt);
        // Six entries are the complete start-up chain; clearing the list earlier would let late
        // steps of it slip into the counts below.
        QTRY_COMPARE(_recorded.size(), 6);
        _recorded.clear();
        // The export range covers the whole month of the focused date even though the screen shows
        // a week. Its end is the last day itself, 31 March, not the day after as in the visible
        // range.
        QCOMPARE(_model->exportFromDate(), QDate(2026, 3, 1).startOfDay());
        QCOMPARE(_model->exportToDate(), QDate(2026, 3, 31).startOfDay());
        _model->selectViewMode(2);
        _model->navigateNext();
        // From 4 March 10:30, a month step gives 4 April at midnight: the day is kept and the time
        // of day is dropped.
        QCOMPARE(_model->range().focusedDate, QDate(2026, 4, 4).startOfDay());
        QCOMPARE(_model->exportFromDate(), QDate(2026, 4, 1).startOfDay());
        QCOMPARE(_model->exportToDate(), QDate(2026, 4, 30).startOfDay());
        // Two moves with two reloads each. They are compared without waiting, so both must have
        // been started before the calls returned.
        QCOMPARE(_recorded, (QStringList{"entries:server", "appointments", "entries:server", "appointments"}));
        _model->selectViewMode(2); // the shown mode reloads as well
        QCOMPARE(_recorded.size(), 6);
        // The clock moves on by hand, which shows that today() asks it again instead of reusing
        // the time of creation.
        _clock->set(QDateTime(QDate(2026, 3, 4), QTime(16, 45)));
        _model->today();
        QCOMPARE(_model->range().focusedDate, QDateTime(QDate(2026, 3, 4), QTime(16, 45)));
    }

    void openAppointmentsDayShowsTheDayInTheAppointmentsTab_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QDate>("day");
        // "day" wins over "starts_at", which names a date in January here, and is accepted without
        // leading zeros.
        QTest::newRow("day") << QByteArray(R"({"day":"2026-3-5","starts_at":"2026-01-01T08:00:00Z"})") << QDate(2026, 3, 5);
        // 23:30 UTC on 5 March is 00:30 on 6 March in Berlin, one hour ahead in winter. The local
        // day counts, not the one written in the text.
        QTest::newRow("starts_at in local time") << QByteArray(R"({"starts_at":"2026-03-05T23:30:00Z"})") << QDate(2026, 3, 6);
        // The invalid date marks the row in which the event must leave tab and view mode as they
        // were.
        QTest::newRow("nothing usable") << QByteArray(R"({"day":"soon"})") << QDate();
    }
    void openAppointmentsDayShowsTheDayInTheAppointmentsTab()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QDate, day);
        make(QStringLiteral("bookings"), std::nullopt);
        QTRY_COMPARE(_recorded.size(), 6);
        _recorded.clear();
        // The bus finds its listener by "request_id"; the payload travels as parsed JSON. The
        // result is checked right after the call, so the listener has to act at once.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.timetracking.open_appointments_day"}, {"payload", Json::parse(payload.toStdString())}});
        if (!day.isValid()) {
            QCOMPARE(_model->tabIndex(), 0);
            QCOMPARE(_model->range().viewMode, timetracking::TimeViewMode::week);
            return;
        }
        QCOMPARE(_model->range().viewMode, timetracking::TimeViewMode::day);
        QCOMPARE(_model->range().focusedDate, day.startOfDay());
        QCOMPARE(_model->tabIndex(), 1);
        // A single reload of appointments: unlike the range moves, the event doesn't reload the
        // entries, and the change of tab must not add a second reload.
        QCOMPARE(_recorded, QStringList{"appointments"});
        // The same day again moves nothing, but still reloads the appointments.
        _engine->context->events().dispatchEvent(
            Json{{"request_id", "ui.timetracking.open_appointments_day"}, {"payload", Json::parse(payload.toStdString())}});
        QCOMPARE(_recorded, (QStringList{"appointments", "appointments"}));
    }

    void newestViewedUserSwitchOwnsTheBusyLayer()
    {
        Gate first;
        Gate second;
        TimetrackingScreenViewModel::Steps steps = recordingSteps();
        // Tells the reloads apart by number: 1 is the start-up chain, 2 the switch to u2, 3 the
        // switch to u3. Each switch waits at its own gate, so the test decides which one ends
        // first.
        int calls = 0;
        steps.reloadEntries = [this, &first, &second, &calls](bool) {
            ++calls;
            _recorded << QStringLiteral("entries");
            if (calls == 1)
                return done(); // the start-up chain
            return waitFor(calls == 2 ? &first : &second);
        };
        make(QStringLiteral("bookings"), std::nullopt, steps);
        QTRY_COMPARE(calls, 1);
        // The chain must be over before the first switch, or its steps would overlap with the
        // calls being counted.
        QTRY_VERIFY(_recorded.contains(QStringLiteral("retry"))); // the start-up chain has ended
        auto one = test::finished(_model->switchCalendarUser(QStringLiteral("u2")));
        // The busy state and the new user are set before the switch first waits, so they are
        // visible while its reload is still held at the gate.
        QVERIFY(_model->busy());
        QCOMPARE(_model->calendarUserId(), std::optional<QString>("u2"));
        auto two = test::finished(_model->switchCalendarUser(QStringLiteral("u3")));
        // Ends the older switch while the newer one is still loading. It may not clear the busy
        // state, which now belongs to the switch to u3.
        first.open();
        QVERIFY(QCoro::waitFor(one));
        QVERIFY(_model->busy());
        second.open();
        QVERIFY(QCoro::waitFor(two));
        QVERIFY(!_model->busy());
        QCOMPARE(_model->calendarUserId(), std::optional<QString>("u3"));
        // The user already viewed, or a blank id: nothing.
        const int before = calls;
        QVERIFY(QCoro::waitFor(test::finished(_model->switchCalendarUser(QStringLiteral("u3")))));
        QVERIFY(QCoro::waitFor(test::finished(_model->switchCalendarUser(QStringLiteral("  ")))));
        QCOMPARE(calls, before);
    }

private:
    // The role goes into both the company's member list and the user, so the two agree, and the
    // selected company is the same value as the one in the list.
    void signIn(CompanyRole role)
    {
        SessionState &session = _engine->context->session();
        const Company c1 = company("c1", role);
        session.setCompanies(QList{c1});
        session.setSelectedCompany(c1);
        session.setUser(person("u1", role));
    }

    // The lambdas hold a pointer to the test object and write to its _recorded. A test that needs
    // another behaviour replaces single steps in the returned set before it calls make().
    TimetrackingScreenViewModel::Steps recordingSteps()
    {
        TimetrackingScreenViewModel::Steps steps;
        steps.loadProjectOptions = [this] { return record(QStringLiteral("projects")); };
        steps.reloadEntries = [this](bool fetchServer) {
            return record(fetchServer ? QStringLiteral("entries:server") : QStringLiteral("entries:cache"));
        };
        steps.reloadAppointments = [this] { return record(QStringLiteral("appointments")); };
        steps.reloadVacationAbsences = [this] { return record(QStringLiteral("absences")); };
        steps.refreshRunningEntry = [this] { return record(QStringLiteral("running")); };
        steps.startRetryIfNeeded = [this] { return record(QStringLiteral("retry")); };
        steps.reloadShiftPlanning = [this] { return record(QStringLiteral("shifts")); };
        return steps;
    }

    // Not a coroutine itself: the name is written down when the step is called, and the task
    // returned is already finished. The list therefore shows the order of calls.
    QCoro::Task<> record(const QString &name)
    {
        _recorded << name;
        return done();
    }

    // Left-out arguments mean recorded steps, no shell and no message handler. A second model
    // within one test needs _model.reset() first, because the new one is built before the
    // assignment destroys the old one.
    void make(const QString &category, std::optional<QString> sub, std::optional<TimetrackingScreenViewModel::Steps> steps = {},
              std::function<AppShellViewModel *()> shell = {}, std::function<void(const QString &)> showMessage = {})
    {
        // The model gets the same objects that the test holds, so signals sent on _retry or
        // changes to the session reach it directly.
        TimetrackingScreenViewModel::Services services{
            _engine->context->session(), _engine->context->events(), _engine->context->log(), *_clock, *_sync, *_retry,
            *_punch, *_appointments, *_gps, *_vacation, *_shifts, *_closing};
        TimetrackingScreenViewModel::Hooks hooks;
        hooks.route = _route.hooks();
        hooks.steps = steps ? *steps : recordingSteps();
        hooks.shell = std::move(shell);
        hooks.showMessage = std::move(showMessage);
        _model = std::make_unique<TimetrackingScreenViewModel>(services, category, std::move(sub), std::move(hooks));
    }

    // Compares the path alone, without the query, and looks through all requests since init().
    bool requested(const char *path) const
    {
        for (const auto &request : _backend->requests()) {
            if (request.path() == path)
                return true;
        }
        return false;
    }

    // Returns the queries in the order sent, repeats included, so that a test can see a request
    // made twice as well as one for the wrong company.
    QStringList closingRequests() const
    {
        QStringList queries;
        for (const auto &request : _backend->requests()) {
            if (request.path() == "/api/timetracking/closing/settings/get")
                queries << QString::fromUtf8(request.query());
        }
        return queries;
    }

    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<test::TimetrackingEngine> _engine;
    // Not owned: the engine's context deletes it. init() sets it anew for each test.
    FixedClock *_clock = nullptr;
    std::unique_ptr<TimetrackingSyncService> _sync;
    std::unique_ptr<TimetrackingSyncRetry> _retry;
    std::unique_ptr<TimetrackingClosingService> _closingService;
    std::unique_ptr<TimetrackingPunchViewModel> _punch;
    std::unique_ptr<TimetrackingAppointmentsViewModel> _appointments;
    std::unique_ptr<TimetrackingGpsLocationsViewModel> _gps;
    std::unique_ptr<TimetrackingVacationViewModel> _vacation;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> _shifts;
    std::unique_ptr<TimetrackingClosingViewModel> _closing;
    // Reset first in cleanup(), while _route and _recorded, which its hooks point to, still exist.
    std::unique_ptr<TimetrackingScreenViewModel> _model;
    FakeRoute _route;
    QStringList _recorded;
};

} // namespace tst_timetracking_screen_view_model

// Needs no GUI, but provides the application object whose event loop runs the queued work that the
// QTRY checks wait for.
QTEST_GUILESS_MAIN(tst_timetracking_screen_view_model::TestTimetrackingScreenViewModel)
#include "tst_timetracking_screen_view_model.moc"
