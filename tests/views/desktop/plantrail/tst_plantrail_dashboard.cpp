/*
 * Drives the dashboard and the resources view as real widgets against a scripted backend, and
 * checks what they show, what they request and what they store. Before a test the fixture is
 * built, the backend's answers are scripted and the model is refreshed; the dashboard or view is
 * then made on that model and brought up to date through the model's change signal. Because loads
 * run asynchronously, the tests wait on widget texts, held replies and the idle state before they
 * count requests. Cleanup tears down in the opposite order: dashboard first, then pending loads
 * and preference writes, then the fixture.
 */
#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "toolkit/elided_label.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/windows_shared_preferences_store.h"
#include "views/common/application_theme.h"
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "views/desktop/plantrail/plantrail_dashboard_customize_dialog.h"
#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"
#include "views/desktop/plantrail/plantrail_dashboard_items.h"
#include "views/desktop/plantrail/plantrail_resources_view.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <memory>
#include <tuple>

using namespace palvero;
using namespace palvero::test;
using namespace std::chrono_literals;
using Group = PlantrailDashboardWidgetGroup;

namespace {

// Short, so that the tests need not wait long for a drag to begin.
constexpr std::chrono::milliseconds kLongPress = 30ms;

} // namespace

// Qt Test runs the parameterless void private slots as tests, with init() before and cleanup()
// after each one, and again for each data row. Tests therefore share nothing through the two
// members; what they change on the application itself, such as its style sheet, they have to put
// back.
class TstPlantrailDashboard final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Leaves a refreshed model holding one space, but no dashboard: a test builds that itself with
    // open() or show(), after it has changed the script or the preferences as it needs.
    void init()
    {
        _fixture = std::make_unique<PlantrailPageFixture>();
        auto &b = _fixture->engine.backend;
        b.clear();
        // Repeated, because several tests refresh again and then need the same space list.
        b.on("GET", api("plantrail/spaces/list"), reply(200, oneSpace()).repeated());
        scriptSpaceData();
        // Waited for, so that a dashboard built afterwards finds the space already in the model.
        QCoro::waitFor(_fixture->model().refresh());
        // The preferences in memory: a dashboard then takes its stored choice while it is built,
        // and no late read rebuilds its items under the test's hands.
        QCoro::waitFor(PlantrailDashboardPrefs::of(*_fixture->engine.context).loadSmallEnabledWidgetIds());
    }
    // Shared by init() and the test that holds back the refresh, so that both script the same
    // space "s1".
    static Json oneSpace() { return Json{{"spaces", maps({{{"id", "s1"}, {"name", "Werkstatt"}}})}}; }
    /// Everything but the spaces: one done column of 3 tasks and one of 4, one project.
    void scriptSpaceData()
    {
        auto &b = _fixture->engine.backend;
        // The members come from a request of their own. Their figure, 7, equals the task total
        // below, so a check on one of the two cards says nothing about the other.
        b.on("GET", api("plantrail/members/count"),
             reply(200, Json{{"unique_members_count", 7}}).repeated());
        // Only column "d" carries is_done, which is what splits the tasks into done and open; "b"
        // leaves the flag out and counts as open.
        b.on("GET", api("plantrail/columns/list"),
             reply(200, Json{{"columns", maps({{{"id", "d"}, {"name", "Erledigt"}, {"is_done", true}},
                                               {{"id", "b"}, {"name", "Backlog"}}})}})
                 .repeated());
        b.on("GET", api("plantrail/projects/list"),
             reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche"}}})}}).repeated());
        // Column "d" holds 3 tasks and "b" holds 4, so the cards must read 3 done, 4 open and 3 +
        // 4 = 7 in total.
        b.on("GET", api("plantrail/spaces/workload"),
             reply(200, Json{{"by_column", {{"d", 3}, {"b", 4}}}}).repeated());
        // Keyed by project first and column second, unlike the space workload above, which is
        // keyed by column alone.
        b.on("GET", api("plantrail/projects/workload"),
             reply(200, Json{{"workloads", {{"p1", {{"d", 3}, {"b", 4}}}}}}).repeated());
        b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", Json::array()}}).repeated());
    }
    // Runs after a failed test too, so it has to cope with whatever state the test left, including
    // no dashboard at all.
    void cleanup()
    {
        // The dashboard was built on the fixture's context and model and listens to the model, so
        // it has to go before them.
        _dashboard.reset();
        // Let the loads still on their way land before the backend and the model go.
        QTRY_VERIFY(idle());
        // The order a drag stored is written before the folder goes.
        QCoro::waitFor(_fixture->engine.context->preferences().whenWritesDone());
        // Last, since both waits above still go through the fixture.
        _fixture.reset();
    }

    // The basic case: one space's script, traced to the six cards, with the loading veil gone and
    // the project button usable afterwards.
    void cardsShowTheFigures()
    {
        open();
        // open() has already settled the figures; the retry only allows for a late repaint of the
        // text. The plain comparisons after it rely on the same data being in.
        QTRY_COMPARE(cardValue("kpi_tasks_total"), QStringLiteral("7"));
        QCOMPARE(cardValue("kpi_spaces"), QStringLiteral("1"));
        QCOMPARE(cardValue("kpi_projects"), QStringLiteral("1"));
        QCOMPARE(cardValue("kpi_tasks_done"), QStringLiteral("3"));
        QCOMPARE(cardValue("kpi_tasks_open"), QStringLiteral("4"));
        QTRY_COMPARE(cardValue("kpi_members"), QStringLiteral("7"));
        // Pins the card size for a dashboard 1104 wide, the width show() gives it. A change to the
        // layout or the margins shows up here.
        QCOMPARE(item("kpi_spaces")->size(), QSize(260, 146));
        // Asks that the veil does not exist, not merely that it is hidden.
        QVERIFY(!item("kpi_spaces")->findChild<QWidget *>(QStringLiteral("dashboardLoading")));
        auto *project = item("panel_quick_actions")->findChild<QPushButton *>(QStringLiteral("quickCreateProject"));
        QVERIFY(project->isEnabled());
    }

    // Separates "unknown" from "zero": a figure whose load failed must read as a dash, while the
    // space count that init() loaded earlier stays on its card. A refresh with the backend back
    // must then fill everything in.
    void withTheBackendDownTheFiguresStayEmptyAndTheMembersUnknown()
    {
        // The failure itself is the main screen's error line; the dashboard shows what loaded.
        _fixture->engine.backend.setRefusing(true);
        // The refresh fails, but the space list from init()'s refresh stays in the model, which is
        // why the spaces card can still show 1 below.
        QCoro::waitFor(_fixture->model().refresh());
        QVERIFY(_fixture->model().error().value_or(QString()).startsWith(u"Exception: "));
        // A latch. idle() is also true before the members load has begun, so idle alone could not
        // tell "failed already" from "not started yet".
        bool membersLoadStarted = false;
        // Context object for the connection. Declared after the flag, it is destroyed first, which
        // cuts the connection before the captured flag goes out of scope.
        const QObject watching;
        // Connected before the dashboard is built, so that a members load begun during its
        // construction is seen as well.
        connect(&_fixture->model(), &ChangeNotifier::changed, &watching, [&] {
            membersLoadStarted = membersLoadStarted || _fixture->model().isUniqueMembersCountLoading();
        });
        // Built here and not through open(), because settle() waits for the members card to read
        // 7, which cannot happen while the backend refuses.
        _dashboard = std::make_unique<PlantrailDashboardDesktop>(
            *_fixture->engine.context, _fixture->model(), PlantrailDashboardCallbacks{}, nullptr,
            kLongPress);
        connect(&_fixture->model(), &ChangeNotifier::changed, _dashboard.get(),
                &PlantrailDashboardDesktop::sync);
        _dashboard->resize(1104, 900);
        _dashboard->show();
        QTRY_VERIFY(item("kpi_members"));
        // The dashboard's count load has run and failed: it leaves the members unknown.
        QTRY_VERIFY(membersLoadStarted && idle());
        // The em dash stands for an unknown count; a 0 here would claim that the company has no
        // members.
        QCOMPARE(cardValue("kpi_members"), QStringLiteral("\u2014"));
        QCOMPARE(cardValue("kpi_spaces"), QStringLiteral("1"));

        // The dashboard stays the same object: its refresh button alone has to bring it from the
        // failed state to full figures.
        _fixture->engine.backend.setRefusing(false);
        _dashboard->findChild<QToolButton *>(QStringLiteral("dashboardRefresh"))->click();
        QTRY_COMPARE(cardValue("kpi_members"), QStringLiteral("7"));
        QTRY_COMPARE(cardValue("kpi_tasks_total"), QStringLiteral("7"));
        // The successful refresh must also clear the error that the failed one left in the model.
        QVERIFY(!_fixture->model().error());
    }

    // A company switch may cause several change signals; they must end in a single new members
    // request, not one per signal.
    void theCompanySwitchSchedulesOneLoad()
    {
        open();
        // The baseline: exactly one request from the first load. The scripted figures are the same
        // after the switch, so the request count, not the cards, is what proves the reload.
        QTRY_COMPARE(countRequests("plantrail/members/count"), 1);
        _fixture->engine.selectCompany(1);
        // At least 2, not exactly 2, so that a surplus request does not make this wait run into
        // its timeout. The exact count is checked once everything has settled.
        QTRY_VERIFY(countRequests("plantrail/members/count") >= 2);
        // All of the new company's figures in, and what the switch queued has run.
        settle();
        QCOMPARE(countRequests("plantrail/members/count"), 2);
    }

    // Opened while the module's refresh runs, whose end replaces the spaces and empties the
    // caches: the figures are asked for once, after it.
    void openedDuringARefreshAsksOnceAfterIt()
    {
        // init()'s open-ended answer for the spaces is dropped, so that the held one below answers
        // the refresh and keeps it under way for as long as the test wants.
        auto &b = _fixture->engine.backend;
        b.clear();
        auto spaces = b.on("GET", api("plantrail/spaces/list"), reply(200, oneSpace()).held());
        // The other answers are scripted again because the clear above took them as well.
        scriptSpaceData();
        // An order other than the default is the visible sign that the dashboard has read its
        // stored choice. Before that, the absence of requests would prove nothing.
        const QStringList order = storeReversedOrder();
        // A QCoro task starts running at once, so the refresh is already in flight when show()
        // builds the dashboard. The task is kept to be waited for after the release.
        QCoro::Task<> refreshing = _fixture->model().refresh();
        show();
        QTRY_VERIFY(spaces.isWaiting());
        QTRY_COMPARE(_dashboard->enabledSmallIds(), order);
        // Gives a load queued on a zero timer the chance to start, so that the count of calls
        // below would catch it.
        QVERIFY(passTimersOf(0ms));
        // Only the refresh's own call is under way.
        QCOMPARE(_fixture->engine.callsUnderWay(), 1);
        // From here the refresh can finish; the dashboard's own loads may begin only after that.
        spaces.release();
        QCoro::waitFor(refreshing);
        settle();
        // Loads begun before the refresh ended would have lost their results with the emptied
        // caches and been sent again, giving 2 here.
        QCOMPARE(countRequests("plantrail/members/count"), 1);
        QCOMPARE(countRequests("plantrail/spaces/workload"), 1);
    }

    // Made with the module, before its first refresh has begun: the figures wait for the spaces.
    void madeBeforeTheFirstRefreshAsksOnceTheSpacesAreIn()
    {
        // A view model that has not been refreshed, in place of the one init() brought up to date.
        PlantrailViewModel &model = _fixture->engine.makeViewModel();
        // Takes out what was recorded so far, so that the counts below start from nothing.
        _fixture->engine.backend.takeRequests();
        const QStringList order = storeReversedOrder();
        show();
        QTRY_COMPARE(_dashboard->enabledSmallIds(), order);
        QVERIFY(passTimersOf(0ms));
        // Zero here, where the test above expects 1: no refresh is running yet, so not even a call
        // for the spaces may be under way.
        QCOMPARE(_fixture->engine.callsUnderWay(), 0);
        // The dashboard is already built and waiting; the spaces arriving with this refresh are
        // what sets off its loads.
        QCoro::waitFor(model.refresh());
        settle();
        QCOMPARE(countRequests("plantrail/members/count"), 1);
        QCOMPARE(countRequests("plantrail/projects/workload"), 1);
    }

    // Twelve spaces: the loads run a few at a time, not one chain per space, and the answers
    // update the items built at the start instead of building them again.
    void aCompanyOfManySpacesLoadsAFewAtATimeIntoTheSameItems()
    {
        // The script is replaced as a whole, since the repeated one-space answer from init() must
        // not reach this refresh.
        auto &b = _fixture->engine.backend;
        b.clear();
        Json spaces = Json::array();
        for (int i = 1; i <= 12; ++i)
            spaces.push_back({{"id", "s" + std::to_string(i)}, {"name", "Bereich " + std::to_string(i)}});
        // Every answer a little late, so that the loads meet in flight.
        const auto late = [](FakeReply reply) { return reply.withDelay(40).repeated(); };
        // Two answers for the same path, used in order: this one serves the refresh before the
        // dashboard is shown, the held one below serves the click on the refresh button.
        b.on("GET", api("plantrail/spaces/list"), reply(200, Json{{"spaces", spaces}}));
        auto refreshed = b.on("GET", api("plantrail/spaces/list"), reply(200, Json{{"spaces", spaces}}).held());
        // Not tied to a space, so the figure must stay 7 however many spaces there are.
        b.on("GET", api("plantrail/members/count"), late(reply(200, Json{{"unique_members_count", 7}})));
        b.on("GET", api("plantrail/columns/list"),
             late(reply(200, Json{{"columns", maps({{{"id", "d"}, {"name", "Erledigt"}, {"is_done", true}},
                                                    {{"id", "b"}, {"name", "Backlog"}}})}})));
        // All twelve spaces answer with the same project "p1", so the projects card must count
        // distinct ids: 1, not 12.
        b.on("GET", api("plantrail/projects/list"),
             late(reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche"}}})}})));
        b.on("GET", api("plantrail/spaces/workload"), late(reply(200, Json{{"by_column", {{"d", 3}, {"b", 4}}}})));
        b.on("GET", api("plantrail/projects/workload"),
             late(reply(200, Json{{"workloads", {{"p1", {{"d", 3}, {"b", 4}}}}}})));
        b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", Json::array()}}).repeated());
        QCoro::waitFor(_fixture->model().refresh());
        // Counting starts after the refresh, so that the later 12 and 24 come from the dashboard's
        // loads alone.
        b.takeRequests();

        // show(), not open(): settle() waits for a total of 7 tasks, and here the total becomes
        // 84.
        show();
        QTRY_VERIFY(item("kpi_tasks_total") && item("panel_projects_workload"));
        // A QPointer turns null when its widget is destroyed, so these three reveal later whether
        // an item was rebuilt or merely updated.
        const QPointer<QWidget> card = item("kpi_tasks_total");
        const QPointer<QLabel> value = card->findChild<QLabel *>(QStringLiteral("cardValue"));
        const QPointer<QWidget> panel = item("panel_projects_workload");
        // 12 spaces with 3 + 4 tasks each make 84. The longer timeout allows for the delayed
        // answers, which arrive only a few at a time.
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_tasks_total"), QStringLiteral("84"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // Alive is not enough: the card found under the name must also be the very one remembered,
        // or a second one could have been built beside it.
        QVERIFY(card && value && panel && item("kpi_tasks_total") == card);
        // 12 spaces with 3 tasks each in the done column.
        QCOMPARE(cardValue("kpi_tasks_done"), QStringLiteral("36"));
        QCOMPARE(cardValue("kpi_projects"), QStringLiteral("1"));
        QCOMPARE(cardValue("kpi_members"), QStringLiteral("7"));
        // One request per space and path: none left out and none sent twice.
        for (const char *path : {"plantrail/columns/list", "plantrail/projects/list", "plantrail/spaces/workload",
                                 "plantrail/projects/workload"})
            QCOMPARE(countRequests(path), 12);
        // Both ends matter: at least 2 shows that the loads do overlap, and the upper limit shows
        // that twelve spaces do not open twelve chains at once.
        QVERIFY2(b.mostRequestsInFlight() >= 2 &&
                     b.mostRequestsInFlight() <= PlantrailDashboardDesktop::kLoadsAtOnce,
                 qPrintable(QString::number(b.mostRequestsInFlight())));

        // A refresh empties the caches and fills them again: the project's row stays the one built.
        const QPointer<QWidget> row = item("panel_projects_workload")->findChild<QWidget *>(QStringLiteral("projectRow_p1"));
        // Guards the later check on the same pointer, which would otherwise fail without showing
        // that the row was missing from the start.
        QVERIFY(row);
        _dashboard->findChild<QToolButton *>(QStringLiteral("dashboardRefresh"))->click();
        // The refresh is now stopped at its first answer, which keeps the veiled state standing
        // long enough to be checked.
        QTRY_VERIFY(refreshed.isWaiting());
        // While the refresh runs the items are veiled.
        QTRY_VERIFY(item("kpi_spaces")->findChild<QWidget *>(QStringLiteral("dashboardLoading")) &&
                    item("kpi_spaces")->findChild<QWidget *>(QStringLiteral("dashboardLoading"))->isVisible());
        QVERIFY(item("panel_projects_workload")->findChild<QWidget *>(QStringLiteral("dashboardLoading"))->isVisible());
        refreshed.release();
        // 12 from the first load and 12 from the reload. Waiting for the count first matters,
        // because the cards could still show the old 84.
        QTRY_COMPARE_WITH_TIMEOUT(countRequests("plantrail/projects/workload"), 24, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QTRY_COMPARE(cardValue("kpi_tasks_total"), QStringLiteral("84"));
        // The row survived the emptied caches and is not hidden inside its panel, so it was kept
        // and filled again.
        QVERIFY(row && row->isVisibleTo(item("panel_projects_workload")));
        QVERIFY(item("kpi_tasks_total") == card);
    }

    // A company of many projects: the projects panel makes the rows in view only, and the wheel
    // brings the others.
    void aLongProjectListMakesOnlyTheRowsInView()
    {
        auto &b = _fixture->engine.backend;
        Json projects = Json::array();
        for (int i = 0; i < 300; ++i) {
            // Padded to three digits, so 7 becomes "007". Sorting by name and by number then
            // agree, and "p000" is the first row and "p299" the last in either case.
            const std::string number = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
            projects.push_back({{"id", "p" + number}, {"name", "Projekt " + number}});
        }
        b.clear();
        b.on("GET", api("plantrail/spaces/list"),
             reply(200, Json{{"spaces", maps({{{"id", "s1"}, {"name", "Werkstatt"}}})}}).repeated());
        b.on("GET", api("plantrail/members/count"), reply(200, Json{{"unique_members_count", 7}}).repeated());
        // Without columns and workloads the projects still have to be listed. No task total of 7
        // can come from this script, so the test uses show() and waits on the projects card.
        b.on("GET", api("plantrail/columns/list"), reply(200, Json{{"columns", Json::array()}}).repeated());
        b.on("GET", api("plantrail/projects/list"), reply(200, Json{{"projects", projects}}).repeated());
        b.on("GET", api("plantrail/spaces/workload"), reply(200, Json{{"by_column", Json::object()}}).repeated());
        b.on("GET", api("plantrail/projects/workload"), reply(200, Json{{"workloads", Json::object()}}).repeated());
        QCoro::waitFor(_fixture->model().refresh());
        show();
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_projects"), QStringLiteral("300"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QWidget *panel = item("panel_projects_workload");
        // Collects the rows that exist as widgets, by the prefix of their object name, whether or
        // not they are visible.
        const auto rowsMade = [panel] {
            QStringList names;
            for (const QWidget *row : panel->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^projectRow_"))))
                names.append(row->objectName());
            return names;
        };
        QTRY_VERIFY(rowsMade().contains(QStringLiteral("projectRow_p000")));
        // The bound is loose on purpose: it depends on the panel's height, but it is far below the
        // 300 projects that would be built without the saving.
        QVERIFY2(rowsMade().size() < 30, qPrintable(QString::number(rowsMade().size())));
        QVERIFY(!rowsMade().contains(QStringLiteral("projectRow_p299")));

        // The panel is expected to hold a scroll area; its viewport is the widget that receives
        // the wheel.
        auto *list = panel->findChild<QAbstractScrollArea *>();
        QVERIFY(list);
        QWidget *viewport = list->viewport();
        const QPoint at = viewport->rect().center();
        // Scrolls until the bar reaches its end. The maximum is read anew at each step, since it
        // may change as rows are made, and the cap of 2000 steps ends the loop if the list stops
        // moving.
        for (int step = 0; step < 2000 && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum();
             ++step) {
            // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
            // The pixel delta is left empty, as for a mouse without fine scrolling.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
        // Retried, because the rows for the new position may be made only after the wheel event
        // has been handled.
        QTRY_VERIFY(rowsMade().contains(QStringLiteral("projectRow_p299")));
        QWidget *last = panel->findChild<QWidget *>(QStringLiteral("projectRow_p299"));
        // The last row's lower edge has to lie within the viewport, so that the end of the list is
        // reached in full and not cut off.
        QVERIFY(last->isVisible() && viewport->rect().contains(last->mapTo(viewport, last->rect().bottomLeft())));
        // Rows that left the view must be gone or reused, otherwise scrolling would gather up all
        // 300 after all.
        QVERIFY(!rowsMade().contains(QStringLiteral("projectRow_p000")));
        QVERIFY(rowsMade().size() < 30);
    }

    // The items shown decide what is asked for: nothing is loaded for a card or panel that is off,
    // and turning one on loads what it needs.
    void theLoadsAskOnlyForWhatTheEnabledItemsShow_data()
    {
        // "small" and "large" are the stored choices of cards and panels; "asked" is the complete
        // set of paths they may request, so a path missing from it must see no request.
        QTest::addColumn<QStringList>("small");
        QTest::addColumn<QStringList>("large");
        QTest::addColumn<QStringList>("asked");
        // The task figures need both: the workload gives the numbers per column, and the column
        // list tells which of the columns are done.
        const QStringList columns{"plantrail/columns/list", "plantrail/spaces/workload"};
        // Nothing is asked for, because the spaces have already come with the model's refresh in
        // init().
        QTest::newRow("spaces only") << QStringList{"kpi_spaces"} << QStringList{"panel_spaces_overview"}
                                     << QStringList();
        QTest::newRow("members") << QStringList{"kpi_members"} << QStringList{"panel_quick_actions"}
                                 << QStringList{"plantrail/members/count"};
        QTest::newRow("tasks") << QStringList{"kpi_tasks_open"} << QStringList{"panel_spaces_overview"} << columns;
        QTest::newRow("columns panel") << QStringList{"kpi_spaces"} << QStringList{"panel_workload_by_column"}
                                       << columns;
        QTest::newRow("projects") << QStringList{"kpi_projects"} << QStringList{"panel_quick_actions"}
                                  << QStringList{"plantrail/projects/list"};
        // The panel needs the project names as well as the workload keyed by project, where the
        // projects card makes do with the list.
        QTest::newRow("projects panel") << QStringList{"kpi_spaces"} << QStringList{"panel_projects_workload"}
                                        << QStringList{"plantrail/projects/list", "plantrail/projects/workload"};
    }
    // Two phases per row: first only the chosen items with exactly their requests, then all items,
    // where just the missing paths may be added.
    void theLoadsAskOnlyForWhatTheEnabledItemsShow()
    {
        QFETCH(QStringList, small);
        QFETCH(QStringList, large);
        QFETCH(QStringList, asked);
        PlantrailDashboardPrefs prefs = PlantrailDashboardPrefs::of(*_fixture->engine.context);
        // Stored before the dashboard is built, so that it starts out with the row's choice.
        QCoro::waitFor(prefs.saveSmallEnabledWidgetIds(small));
        QCoro::waitFor(prefs.saveLargeEnabledWidgetIds(large));
        _fixture->engine.backend.takeRequests();
        show();
        // The loads depend on the choice, so it has to have arrived before an absence of requests
        // means anything.
        QTRY_COMPARE(_dashboard->enabledSmallIds(), small);
        // For a row that asks for nothing there is no answer to wait for; letting the timers pass
        // gives an unwanted load time to appear.
        QVERIFY(passTimersOf(0ms));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        const QStringList all{"plantrail/members/count", "plantrail/columns/list", "plantrail/projects/list",
                              "plantrail/spaces/workload", "plantrail/projects/workload"};
        // Exact in both directions: a listed path once, any other path not at all.
        for (const QString &path : all)
            QVERIFY2(countRequests(qPrintable(path)) == (asked.contains(path) ? 1 : 0), qPrintable(path));

        // Every item on: the rest is loaded, what is cached is not asked for again.
        QCoro::waitFor(prefs.saveSmallEnabledWidgetIds(plantrailDashboardDefaults(Group::small)));
        QCoro::waitFor(prefs.saveLargeEnabledWidgetIds(plantrailDashboardDefaults(Group::large)));
        // The open dashboard takes up the saved choice by itself; it is neither rebuilt nor told
        // by the test.
        QTRY_COMPARE_WITH_TIMEOUT(_dashboard->enabledLargeIds(), plantrailDashboardDefaults(Group::large), 20000);
        // In the "projects panel" row this count is already 1 and the wait passes at once. That is
        // why the two card figures are waited for as well.
        QTRY_COMPARE_WITH_TIMEOUT(countRequests("plantrail/projects/workload"), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_tasks_total"), QStringLiteral("7"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_members"), QStringLiteral("7"), 20000);
        QVERIFY(passTimersOf(0ms));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // The record has not been emptied since the first phase, so 1 covers both. In the "tasks"
        // row the column list was asked for earlier, and a second request now would give 2.
        for (const QString &path : all)
            QVERIFY2(countRequests(qPrintable(path)) == 1, qPrintable(path));
        QCOMPARE(cardValue("kpi_projects"), QStringLiteral("1"));
    }

    // The items are kept between updates: a switch of the language still titles them anew.
    void aLanguageSwitchRetitlesTheKeptItems()
    {
        // Opened before the switch, so that the items exist with their old titles and have to be
        // changed in place.
        open();
        auto &locale = _fixture->engine.context->settings().localeNotifier;
        // Reads the full text of an eliding label, since the shown text may be cut to fit the
        // width. It yields an empty string while the item or label is missing, so that the waiting
        // comparison can try again.
        const auto titleOf = [this](const QString &id, const char *name) {
            auto *label = item(id) ? item(id)->findChild<QLabel *>(QLatin1String(name)) : nullptr;
            auto *cut = qobject_cast<ElidedLabel *>(label);
            return cut ? cut->fullText() : QString();
        };
        // Two languages in a row, so that at least the second step is a real change, whichever one
        // was set at the start.
        for (const auto &[language, card, panel] :
             {std::tuple{"de", "Projekte", "Workload nach Projekt"}, std::tuple{"en", "Projects", "Workload by project"}}) {
            locale.setValue(QLocale(QString::fromLatin1(language)));
            QTRY_COMPARE(titleOf(QStringLiteral("kpi_projects"), "cardTitle"), QString::fromUtf8(card));
            // Not retried: once the card has its new title, the panel must have its own too.
            QCOMPARE(titleOf(QStringLiteral("panel_projects_workload"), "panelTitle"), QString::fromUtf8(panel));
            // The figures have to survive the new titles; an item that was emptied or built
            // without data would fail here.
            QCOMPARE(cardValue("kpi_projects"), QStringLiteral("1"));
            QCOMPARE(cardValue("kpi_tasks_total"), QStringLiteral("7"));
            QVERIFY(item("panel_projects_workload")->findChild<QWidget *>(QStringLiteral("projectRow_p1")));
        }
    }

    // A theme switch draws the kept items' icons and bars anew in the new colours.
    void aThemeSwitchRepaintsTheKeptItems()
    {
        // The dashboard takes its colours from the application's theme, so that is installed
        // before the widgets are built.
        installThemeOnApplication(_fixture->engine.context->theme());
        open();
        auto &dark = _fixture->engine.context->settings().isDarkModeNotifier;
        // Returns a null image while the card or its icon is missing, which again lets the waiting
        // check retry.
        const auto iconOf = [this] {
            auto *icon = item("kpi_spaces") ? item("kpi_spaces")->findChild<QLabel *>(QStringLiteral("cardIcon")) : nullptr;
            return icon ? icon->pixmap().toImage() : QImage();
        };
        // Read from the widget before the switch, since the same call gives the dark colour
        // afterwards.
        const QColor lightPrimary = themeColorsOf(_dashboard.get()).primary;
        QVERIFY(imageDrawnIn(iconOf(), lightPrimary));
        dark.setValue(true);
        const QColor darkPrimary = themeColorsOf(_dashboard.get()).primary;
        // If both themes had the same primary colour, the check on the repainted icon would pass
        // without any repaint.
        QVERIFY(darkPrimary != lightPrimary);
        QTRY_VERIFY(imageDrawnIn(iconOf(), darkPrimary));
        QCOMPARE(cardValue("kpi_tasks_total"), QStringLiteral("7"));
        QVERIFY(item("panel_workload_by_column")->findChild<QWidget *>(QStringLiteral("columnRow")));
        dark.setValue(false);
        // The style sheet belongs to the application and would otherwise carry over into the tests
        // that follow.
        qApp->setStyleSheet(QString());
    }

    // A drag is stored without raising the preferences' revision, because the dashboard already
    // shows the new order. A second dashboard then proves that the order was really written.
    void aDraggedCardIsStoredSilentlyAndShownOnReopening()
    {
        open();
        QTRY_VERIFY(item("kpi_spaces"));
        // Kept to be compared after the write; opening the dashboard must not be mistaken for a
        // change made by the drag.
        const int revision = PlantrailDashboardPrefs::of(*_fixture->engine.context).revision().value();
        // A long press on the card's value, then a drag onto the last card.
        QWidget *first = item("kpi_spaces");
        QWidget *last = item("kpi_members");
        const QPoint start(20, 100);
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        // The drag begins once the press has lasted the 30 ms handed to the dashboard, so no
        // movement may be sent before this holds.
        QTRY_VERIFY(static_cast<PlantrailDashboardItem *>(first)->isDragging());
        // Taken through global coordinates: the mouse events go to the pressed card, and the
        // position over the other card has to be expressed in the first one's own system.
        const QPoint target = last->mapToGlobal(last->rect().center());
        QTest::mouseMove(first, first->mapFromGlobal(target));
        QTest::mouseRelease(first, Qt::LeftButton, {}, first->mapFromGlobal(target));
        QTRY_COMPARE(_dashboard->enabledSmallIds().last(), QStringLiteral("kpi_spaces"));
        // The write runs in the background, so both the revision and the reopened dashboard are
        // looked at only after it is done.
        QCoro::waitFor(_fixture->engine.context->preferences().whenWritesDone());
        QCOMPARE(PlantrailDashboardPrefs::of(*_fixture->engine.context).revision().value(), revision);

        // Replaces the dashboard, so the order seen next can come only from the stored preference.
        open();
        QTRY_COMPARE(_dashboard->enabledSmallIds().last(), QStringLiteral("kpi_spaces"));
    }

    // The counterpart to the drag above: the same long press, but on a panel's title, must leave
    // the item where it is.
    void aLongPressOnTheTitleStartsNoDrag()
    {
        open();
        QTRY_VERIFY(item("panel_spaces_overview"));
        // Held by QPointer, so that a title replaced during the wait is noticed instead of being
        // used after its deletion.
        const QPointer<QLabel> title = item("panel_spaces_overview")->findChild<QLabel *>(QStringLiteral("panelTitle"));
        QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
        // Waits out the long-press time; checked any earlier, the missing drag would prove
        // nothing.
        QVERIFY(passTimersOf(kLongPress));
        QVERIFY(title);
        QVERIFY(!static_cast<PlantrailDashboardItem *>(item("panel_spaces_overview"))->isDragging());
        QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Unchecking every panel stores an empty list: the dashboard then shows none, and the dialog
    // opens with none checked; a missing key still means all.
    void allUncheckedMeansNone()
    {
        // The dashboard is open throughout, so that it has to follow the dialog's save without
        // being rebuilt.
        open();
        EngineContext &context = *_fixture->engine.context;
        // The two empty optionals are the stored choices of cards and panels. Empty means that
        // nothing has been stored, and so all six cards start out checked.
        PlantrailDashboardCustomizeDialog dialog(PlantrailDashboardPrefs::of(context), context.log(),
                                                 true, std::nullopt, std::nullopt);
        QCOMPARE(dialog.shownChecked(Group::small).size(), 6);
        for (const QString &id : plantrailDashboardDefaults(Group::large))
            dialog.setChecked(id, false);
        QCOMPARE(dialog.shownChecked(Group::large), QStringList());
        QCoro::waitFor(dialog.save());
        const auto stored = QCoro::waitFor(PlantrailDashboardPrefs::of(context).loadLargeEnabledWidgetIds());
        // An optional holding an empty list, not an empty optional: the first means "none", the
        // second "all". Mixing them up would bring every panel back at the next start.
        QCOMPARE(stored, std::optional<QStringList>(QStringList()));
        QTRY_VERIFY(_dashboard->enabledLargeIds().isEmpty());
        // Unchecking the panels must leave the cards alone, although one save covers both groups.
        QCOMPARE(_dashboard->enabledSmallIds().size(), 6);
        PlantrailDashboardCustomizeDialog reopened(PlantrailDashboardPrefs::of(context), context.log(),
                                                   true, std::nullopt, stored);
        QCOMPARE(reopened.shownChecked(Group::large), QStringList());
    }

    // Shows how the dialog joins a stored choice with the full set: stored ids come first in their
    // own order, and the rest follow unchecked.
    void dialogOrdersCheckedBehindTheStored()
    {
        EngineContext &context = *_fixture->engine.context;
        PlantrailDashboardCustomizeDialog dialog(PlantrailDashboardPrefs::of(context), context.log(), true,
                                                 QStringList{"kpi_members", "kpi_spaces"},
                                                 QStringList{"kpi_spaces"});
        // The two stored cards lead, members before spaces; the other four come behind them in
        // their default order.
        QCOMPARE(dialog.shownIds(Group::small),
                 QStringList({"kpi_members", "kpi_spaces", "kpi_projects", "kpi_tasks_total",
                              "kpi_tasks_open", "kpi_tasks_done"}));
        // "Speichern" is the one emphasised button.
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("customizeDefaults"))->isFlat());
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("customizeCancel"))->isFlat());
        QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("customizeSave"))->isFlat());
        // Checking alters only the mark, not the position, so the saved list follows the order
        // shown: the two stored ids, then the new one.
        dialog.setChecked(QStringLiteral("kpi_tasks_done"), true);
        QCOMPARE(dialog.shownChecked(Group::small),
                 QStringList({"kpi_members", "kpi_spaces", "kpi_tasks_done"}));
        // A small id in the large list: every panel shows unchecked, the id stays stored.
        QCOMPARE(dialog.shownChecked(Group::large), QStringList());
        QCoro::waitFor(dialog.save());
        QCOMPARE(QCoro::waitFor(PlantrailDashboardPrefs::of(context).loadSmallEnabledWidgetIds()),
                 std::optional<QStringList>(QStringList{"kpi_members", "kpi_spaces", "kpi_tasks_done"}));
        // The unknown id has no row to be unchecked, so saving must carry it through rather than
        // drop it.
        QCOMPARE(QCoro::waitFor(PlantrailDashboardPrefs::of(context).loadLargeEnabledWidgetIds()),
                 std::optional<QStringList>(QStringList{"kpi_spaces"}));
    }

    // Follows one view through loading, listing, searching and a change of project, with held
    // answers so that the states in between can be looked at.
    void resourcesShowOnlyThisProjectAndOpenTheTask()
    {
        auto &b = _fixture->engine.backend;
        // The first file belongs to a task and the second to none, which makes the second the one
        // that must not open anything.
        auto held = b.on("GET", api("plantrail/attachments/list"),
                         reply(200, Json{{"attachments",
                                          maps({{{"id", "a1"}, {"filename", "Project plan.pdf"},
                                                 {"task_id", "t1"}, {"task_name", "Aufmaß"}},
                                                {{"id", "a2"}, {"filename", "Foto.png"}}})}})
                             .held());
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        // The view does not learn of new data without this connection, so every test that builds
        // one makes it.
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.show();
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(view.findChild<QWidget *>(QStringLiteral("resourcesSpinner"))->isVisible());
        held.release();
        QTRY_COMPARE(view.shownRows().size(), 2);
        QSignalSpy opened(&view, &PlantrailResourcesView::taskOpened);
        view.openTaskAt(1); // no task: nothing
        view.openTaskAt(0);
        // One signal from two calls: the row without a task sent none.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QVariantList({"t1", "Aufmaß"}));

        auto *search = view.findChild<QLineEdit *>(QStringLiteral("resourcesSearch"));
        // Found only if the spaces around the term are trimmed and case is ignored: "Project
        // plan.pdf" contains "plan" followed by a dot, not "Plan" followed by a space.
        search->setText(QStringLiteral(" Plan "));
        QCOMPARE(view.shownRows().size(), 1);
        // No file matches, so the label has to speak of no hits, a different text from the one for
        // a project without files.
        search->setText(QStringLiteral("nichts"));
        QVERIFY(view.findChild<QLabel *>(QStringLiteral("resourcesEmpty"))->isVisible());
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("resourcesEmpty"))->text(),
                 QStringLiteral("Keine Treffer"));

        // Another project: nothing of the first shows, not even while the load runs.
        auto second = b.on("GET", api("plantrail/attachments/list"),
                           reply(200, Json{{"attachments", Json::array()}}).held());
        // Cleared first, so that the empty list at the end is due to the project having no files
        // and not to a search left over.
        search->clear();
        view.setProjectId(QStringLiteral("p2"));
        // Checked straight after the switch, without any waiting: rows of the first project must
        // not linger until the answer arrives.
        QVERIFY(view.shownRows().isEmpty());
        QTRY_VERIFY(second.isWaiting());
        // A visible spinner is accepted only if the model's attachments already belong to the new
        // project.
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("resourcesSpinner"))->isVisible() ||
                _fixture->model().projectAttachmentsProjectId() == QStringLiteral("p2"));
        // While the answer is open, it is not known whether the project has files, so the view
        // must not claim that it has none.
        QVERIFY(!view.findChild<QLabel *>(QStringLiteral("resourcesEmpty"))->isVisible());
        second.release();
        QTRY_VERIFY(view.findChild<QLabel *>(QStringLiteral("resourcesEmpty"))->isVisible());
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("resourcesEmpty"))->text(),
                 QStringLiteral("Keine Dateien"));
    }

    // The listed name is just "x", so both the suggested name and the file type can come only from
    // the answer's Content-Disposition header.
    void resourceDownloadOffersItsTypeOnce()
    {
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/attachments/list"),
             reply(200, Json{{"attachments", maps({{{"id", "a1"}, {"filename", "x"}}})}}));
        auto download = b.on("GET", api("plantrail/tasks/attachments/a1/download"),
                             replyRaw(200, "%PDF", {{"Content-Disposition", "attachment; filename=Plan.Final.PDF"}})
                                 .held());
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.show();
        QTRY_COMPARE(view.shownRows().size(), 1);
        _fixture->dialogs.setSavePath(QDir::temp().filePath(QStringLiteral("palvero-plan.pdf")));
        // Called twice on purpose: the second call finds the first download still running and must
        // not send another request.
        view.downloadAt(0);
        view.downloadAt(0);
        QTRY_VERIFY(download.isWaiting());
        download.release();
        QTRY_COMPARE(_fixture->dialogs.saveRequests().size(), 1);
        // The header's name is offered unchanged, with its inner dot and its capital ending; the
        // ending appears once and is not added again.
        QCOMPARE(_fixture->dialogs.saveRequests().first().suggestedName, QStringLiteral("Plan.Final.PDF"));
        // The type is taken from the last part of the name, "PDF", not from "Final".
        QCOMPARE(_fixture->dialogs.saveRequests().first().acceptedTypeGroups.first().label,
                 QStringLiteral("PDF"));
        QCOMPARE(_fixture->engine.requestsTo("GET", "plantrail/tasks/attachments/a1/download").size(), 1);
        QFile::remove(QDir::temp().filePath(QStringLiteral("palvero-plan.pdf")));
    }

    // Checks the moving ring by comparing pictures of the button's area, since the row's button is
    // reached through the list's viewport and not as a widget of its own.
    void aRunningDownloadsRingTurns()
    {
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/attachments/list"),
             reply(200, Json{{"attachments", maps({{{"id", "a1"}, {"filename", "Plan.pdf"}}})}}));
        auto download = b.on("GET", api("plantrail/tasks/attachments/a1/download"),
                             replyRaw(200, "%PDF", {{"Content-Disposition", "attachment; filename=Plan.pdf"}})
                                 .held());
        // No save path means that the user dismisses the save dialog, so the download ends with
        // the "cancelled" message and writes no file.
        _fixture->dialogs.setSavePath(std::nullopt);
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.resize(600, 300);
        view.show();
        QTRY_COMPARE(view.shownRows().size(), 1);
        auto *list = view.findChild<QListView *>(QStringLiteral("resourcesList"));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // Mirrors where the row draws its button: 28 by 28 pixels, starting 34 left of the row's
        // right edge and centred in height. If the drawing moves, this rectangle has to move
        // along.
        const QRect button(row.right() - 34, row.center().y() - 14, 28, 28);
        // Grabs the button alone, so that a repaint elsewhere in the list does not pass for the
        // ring's movement.
        const auto ring = [&] { return list->viewport()->grab(button).toImage(); };
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        QTRY_VERIFY(download.isWaiting());
        const QImage first = ring();
        // The download is still held, so a picture that differs from the first can only be the
        // animation going on.
        QTRY_VERIFY(ring() != first);
        // A second click while it runs starts nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        download.release();
        // The toast may not exist yet; an empty string in its place lets the comparison retry
        // until the message comes.
        QTRY_COMPARE(findAnywhere<Toast>() ? findAnywhere<Toast>()->text() : QString(),
                     QStringLiteral("Speichern abgebrochen."));
        // Two clicks, one request.
        QCOMPARE(_fixture->engine.requestsTo("GET", "plantrail/tasks/attachments/a1/download").size(), 1);
    }

    // Walks through focus, arrows, both Enter keys and the context menu. The signal spy runs along
    // to the end, so that a ticket opened by mistake at any point is caught.
    void resourceRowsWorkFromTheKeyboard()
    {
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/attachments/list"),
             reply(200, Json{{"attachments", maps({{{"id", "a1"}, {"filename", "Plan.pdf"},
                                                    {"task_id", "t1"}, {"task_name", "Aufmaß"}},
                                                   {{"id", "a2"}, {"filename", "Foto.png"}}})}}));
        auto download = b.on("GET", api("plantrail/tasks/attachments/a2/download"),
                             replyRaw(200, "PNG", {{"Content-Disposition", "attachment; filename=Foto.png"}})
                                 .held());
        _fixture->dialogs.setSavePath(std::nullopt);
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.resize(600, 300);
        view.show();
        view.activateWindow();
        // Keyboard focus needs an active window; without this wait the Tab below could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_COMPARE(view.shownRows().size(), 2);
        auto *list = view.findChild<QListView *>(QStringLiteral("resourcesList"));
        QSignalSpy opened(&view, &PlantrailResourcesView::taskOpened);

        // Tab from the search field reaches the list, and the arrows walk its rows.
        view.findChild<QLineEdit *>(QStringLiteral("resourcesSearch"))->setFocus(Qt::TabFocusReason);
        // Sent to whichever widget has the focus, as the window system would do it, so that the
        // real tab order is tested.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(list->hasFocus());
        // The list must offer a current row as soon as it gets the focus, or the arrows and Enter
        // would have nothing to work on.
        QCOMPARE(list->currentIndex().row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Return); // no ticket: nothing
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 0);
        // The keypad's Enter is a key of its own and arrives with the keypad modifier; it has to
        // open the ticket just as Return does.
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        // Return on the second row sent nothing, so the one signal comes from Enter on the first.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first(), QVariantList({"t1", "Aufmaß"}));

        // Shift+F10 offers the row's buttons, as they are; Escape takes nothing.
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = nullptr;
        // The key click has to return while the menu is open; a menu that blocked until closed
        // would keep the test from getting here.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menuEntries(menu), (QStringList{"Open ticket", "Download"}));
        QVERIFY(menu->actions().at(0)->isEnabled() && menu->actions().at(1)->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        // Waits until the popup is gone, so that the next search cannot find the old menu.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(opened.size(), 1);

        // The menu key on the row without a ticket: only "Download" can be chosen, and it downloads.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Menu);
        // Fetched anew, since the menu opened before may no longer exist.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menuEntries(menu), (QStringList{"Open ticket", "Download"}));
        QVERIFY(!menu->actions().at(0)->isEnabled());
        // With "Open ticket" disabled, Return must take "Download", although it is the second
        // entry.
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(download.isWaiting());
        // While it runs the download cannot be chosen again; the list keeps its place.
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QVERIFY(!menu->actions().at(1)->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        download.release();
        // The save dialog appears after the answer is in, so no request for it can be expected
        // before the release.
        QTRY_COMPARE(_fixture->dialogs.saveRequests().size(), 1);
        QCOMPARE(_fixture->dialogs.saveRequests().first().suggestedName, QStringLiteral("Foto.png"));
        QCOMPARE(opened.size(), 1);
    }

    // Mouse counterpart to the keyboard test: a click on a row's text opens its ticket, and a
    // double click must not open it twice.
    void resourceRowClickOpensItsTicket()
    {
        _fixture->engine.backend.on(
            "GET", api("plantrail/attachments/list"),
            reply(200, Json{{"attachments", maps({{{"id", "a1"}, {"filename", "Plan.pdf"}, {"task_id", "t1"}},
                                                  {{"id", "a2"}, {"filename", "Foto.png"}}})}}));
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.resize(600, 300);
        view.show();
        // The row positions below are taken from the laid-out list, so the window has to be on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.shownRows().size(), 2);
        auto *list = view.findChild<QListView *>(QStringLiteral("resourcesList"));
        QSignalSpy opened(&view, &PlantrailResourcesView::taskOpened);
        // A point 60 pixels in from the left, over the text and well away from the download button
        // at the right edge.
        const auto textOf = [list](int row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            return QPoint(rect.left() + 60, rect.center().y());
        };
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textOf(1)); // no ticket
        QCOMPARE(opened.size(), 0);
        // What a window gets from a double click (press, release, press, double click, release)
        // opens the ticket once.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textOf(0));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, textOf(0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, textOf(0));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, textOf(0));
        // Three presses and a double click event in all, yet one signal.
        QCOMPARE(opened.size(), 1);
        // The scripted file has a task id but no task name, so the id is passed on in the name's
        // place.
        QCOMPARE(opened.first(), QVariantList({"t1", "t1"}));
    }

    void resourceTipsShowTheirWholeText()
    {
        // The list's own style-sheet font must not reach a tip that was sized without it.
        installThemeOnApplication(_fixture->engine.context->theme());
        _fixture->engine.backend.on(
            "GET", api("plantrail/attachments/list"),
            reply(200, Json{{"attachments", maps({{{"id", "a1"}, {"filename", "x"}, {"task_id", "t1"}}})}}));
        PlantrailResourcesView view(*_fixture->engine.context, _fixture->model(), QStringLiteral("p1"));
        connect(&_fixture->model(), &ChangeNotifier::changed, &view, &PlantrailResourcesView::sync);
        view.resize(600, 300);
        view.show();
        QTRY_COMPARE(view.shownRows().size(), 1);
        auto *list = view.findChild<QListView *>(QStringLiteral("resourcesList"));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // Lies 20 left of the row's right edge and so inside the download button, which reaches
        // from 34 to 7 left of it.
        const QPoint download(row.right() - 20, row.center().y());
        // The event is sent directly, which spares the test the hover delay that would come before
        // a real tip.
        QHelpEvent help(QEvent::ToolTip, download, list->viewport()->mapToGlobal(download));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QLabel *tip = nullptr;
        // Qt gives its tooltip label this object name; the label is a window of its own and so is
        // not looked for below the view.
        QTRY_VERIFY((tip = findAnywhere<QLabel>(QStringLiteral("qtooltip_label"))) && tip->isVisible());
        QCOMPARE(tip->text(), QStringLiteral("Download"));
        // Shown, polished and laid out: what a style sheet could still change has changed.
        QVERIFY(QTest::qWaitForWindowExposed(tip));
        QCoreApplication::sendPostedEvents();
        // Measured with the font the tip has in the end: if a style sheet enlarged it after the
        // tip was sized, the text would need more than the width it got.
        const int needed = tip->fontMetrics().horizontalAdvance(tip->text());
        QVERIFY2(tip->contentsRect().width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(tip->contentsRect().width()).arg(needed)));
        // Takes the theme's style sheet off the application again for the tests that follow.
        qApp->setStyleSheet(QString());
    }

private:
    // The members from here on are not slots, so Qt Test does not run them as tests. This one
    // lists the entries' texts in menu order, disabled entries included.
    static QStringList menuEntries(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts << action->text();
        return texts;
    }
    // For tests that start from finished figures. It fits only a script that yields 7 members and
    // 7 tasks, because settle() waits for just these; others call show() and wait for their own
    // figures.
    void open()
    {
        show();
        settle();
    }
    void show()
    {
        // The old dashboard goes before the new one is built, so that two never listen to the
        // model or write preferences side by side.
        _dashboard.reset();
        _dashboard = std::make_unique<PlantrailDashboardDesktop>(
            *_fixture->engine.context, _fixture->model(), PlantrailDashboardCallbacks{}, nullptr,
            kLongPress);
        // With the dashboard as receiver, the connection ends by itself when the dashboard is
        // destroyed.
        connect(&_fixture->model(), &ChangeNotifier::changed, _dashboard.get(),
                &PlantrailDashboardDesktop::sync);
        _dashboard->resize(1104, 900);
        _dashboard->show();
    }
    /// Nothing loading and no backend call under way.
    bool idle() const
    {
        // A snapshot only: it is also true before a queued load has begun. Callers therefore first
        // wait for a figure, a count or the timers.
        return !_fixture->model().isBusy() && !_fixture->model().isUniqueMembersCountLoading() &&
               _fixture->engine.callsUnderWay() == 0;
    }
    /// Stores the small items in reverse order: the dashboard shows it once it has read its
    /// choice, after which its loads may start.
    QStringList storeReversedOrder()
    {
        // The ids differ from one another, so the reversed list cannot be mistaken for the
        // default.
        QStringList order = plantrailDashboardDefaults(Group::small);
        std::reverse(order.begin(), order.end());
        QCoro::waitFor(PlantrailDashboardPrefs::of(*_fixture->engine.context).saveSmallEnabledWidgetIds(order));
        return order;
    }
    /// Every space's data in and nothing left to land.
    void settle()
    {
        // The figures are waited for before the idle state, since idle() could already hold before
        // the first load starts.
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_members"), QStringLiteral("7"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(cardValue("kpi_tasks_total"), QStringLiteral("7"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        // A load the last answers queued finds everything cached and notifies nothing.
        QVERIFY(passTimersOf(0ms));
        // Asked a second time, because the timers that have just passed may have started another
        // load.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }
    // Null when the dashboard does not show an item of this id; callers that cannot rely on it
    // test or wait for it first.
    QWidget *item(const QString &id) const
    {
        return _dashboard->findChild<QWidget *>(QStringLiteral("dashboardItem_") + id);
    }
    // Empty for a missing card or label instead of failing, so that a waiting comparison can try
    // again while the items are being built.
    QString cardValue(const QString &id) const
    {
        QWidget *card = item(id);
        auto *value = card ? card->findChild<QLabel *>(QStringLiteral("cardValue")) : nullptr;
        return value ? value->text() : QString();
    }
    int countRequests(const char *path) const
    {
        // Converted to int, because QCOMPARE wants both sides to have the same type and the tests
        // compare with plain numbers.
        return int(_fixture->engine.requestsTo("GET", path).size());
    }

    // Declared before the dashboard and so destroyed after it, which keeps the context and model
    // alive for it even where cleanup() did not reset both.
    std::unique_ptr<PlantrailPageFixture> _fixture;
    std::unique_ptr<PlantrailDashboardDesktop> _dashboard;
};

// Supplies main() with a QApplication, which the widgets need. The include that follows is
// required because a Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstPlantrailDashboard)
#include "tst_plantrail_dashboard.moc"
