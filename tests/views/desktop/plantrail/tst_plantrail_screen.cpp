/*
 * Drives the desktop plantrail screen the way a user would, against a fake backend whose replies
 * are set by path. Most tests call open(), which builds a view model and a screen inside a shared
 * test window and starts a refresh without waiting for it; the test then polls until the model is
 * idle before it clicks, types or compares. A reply can be held, which freezes a load halfway so
 * that the state in between can be checked, and recorded requests show what was sent. Preferences,
 * locale and replies are read by the screen as it loads, so a test sets them before open(). A few
 * tests at the end need no screen and check the pie chart, the number and date helpers and the
 * pickers directly.
 */
#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/elided_label.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/toast.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "utils/fire_and_forget.h"
#include "views/common/application_theme.h"
#include "views/desktop/plantrail/desktop_plantrail_screen.h"
#include "views/desktop/plantrail/plantrail_create_dialogs.h"
#include "views/desktop/plantrail/plantrail_edit_dialogs.h"
#include "views/desktop/plantrail/plantrail_members_dialog.h"
#include "views/desktop/plantrail/plantrail_pie_chart.h"
#include "views/desktop/plantrail/plantrail_project_tabs.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_sidebar.h"
#include "views/desktop/plantrail/plantrail_space_overview.h"
#include "views/desktop/plantrail/plantrail_spaces_list.h"
#include "views/desktop/plantrail/plantrail_spaces_tree.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <memory>

using namespace palvero;
using namespace palvero::test;
using Nav = plantrail_screen::NavItem;
using namespace std::chrono_literals;

namespace {

// A list of pairs that each begin with a string becomes a JSON object, so this yields one object
// with the two fields. Nothing else is set, which is why editing such a space starts without a
// description.
Json space(const char *id, const char *name)
{
    return {{"id", id}, {"name", name}};
}

/// Two spaces, s1 with project p1 (two columns) and s2 with p2; everything repeats.
void serveCompany(FakeBackend &b)
{
    // Tests that need a special answer clear the backend, register their own reply and only then
    // call this function. Their reply thus comes before the repeated one for the same path and is
    // the one used first.
    b.on("GET", api("plantrail/spaces/list"),
         reply(200, Json{{"spaces", maps({space("s1", "Werkstatt"), space("s2", "Aufträge")})}})
             .repeated());
    b.on("GET", api("plantrail/columns/list"),
         reply(200, Json{{"columns", maps({{{"id", "c1"}, {"name", "To Do"}},
                                           {{"id", "c2"}, {"name", "Done"}}})}})
             .repeated());
    // The reply is registered without regard to the space that asks, so s1 and s2 both list p1.
    // The tests rely on this when they open p1 under s2.
    b.on("GET", api("plantrail/projects/list"),
         reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche"}}})}}).repeated());
    b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", Json::array()}}).repeated());
    // The three counts add up to 17, the total that the overview test expects. The key
    // __unassigned__ is not a column id; it is shown as "Unassigned".
    b.on("GET", api("plantrail/projects/workload"),
         reply(200, Json{{"workloads", {{"p1", {{"c1", 5}, {"__unassigned__", 7}, {"c2", 5}}}}}})
             .repeated());
    // One file, so that the overview reads "1 Datei" in the singular. The same file is answered
    // for s2, so a test that tells the two spaces' files apart cannot do it by their content.
    b.on("GET", api("plantrail/attachments/list_for_space"),
         reply(200, Json{{"attachments", maps({{{"project_id", "p1"}, {"project_name", "Küche"}}})}})
             .repeated());
    b.on("GET", api("plantrail/attachments/list_for_project"),
         reply(200, Json{{"attachments", Json::array()}}).repeated());
    b.on("GET", api("plantrail/spaces/workload"), reply(200, Json{{"by_column", Json::object()}}).repeated());
    b.on("GET", api("plantrail/members/count"), reply(200, Json{{"unique_members_count", 2}}).repeated());
    // A prefix match also takes requests whose path goes on after this one. The dashboard's cards
    // are still built on this 404, as the test of the failed load reads them.
    b.on("GET", api("user/dashboard/get"), reply(404, Json::object()).repeated(), FakeBackend::PathMatch::Prefix);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and again for each row of its
// _data function, so no engine, window or model is carried from one row to the next. What is set
// on the application itself does carry over, and the test that sets it has to put it back.
class TstPlantrailScreen final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Prepares everything but the view model and the screen, which open() makes. A test can
    // therefore still change the preferences, the company or the replies before the first load.
    void init()
    {
        _engine = std::make_unique<PlantrailTestEngine>();
        registerPlantrailModule(_engine->context->moduleRegistry());
        // The expected texts are mostly German, such as "Kein Space ausgewählt", so the language
        // has to be set before a screen builds its labels.
        _engine->context->settings().localeNotifier.setValue(QLocale(QStringLiteral("de")));
        serveCompany(_engine->backend);
        _window = std::make_unique<QWidget>();
        // At 1300 pixels the window is above the limit of 1100 at which the sidebar turns narrow,
        // so tests that do not resize it see the wide layout.
        _window->resize(1300, 860);
        // The dashboard loads every space; the tests that need it show it themselves.
        setHidden(Json{"dashboard"});
    }
    // Takes things down in the order of their dependence: first the loads finish, then the window
    // goes with its screen, and the engine goes last, because the screen holds references to its
    // context and its view model. Tests that never call open() have no view model, hence the null
    // check.
    void cleanup()
    {
        // Let the loads on their way land before the backend and the model go.
        if (_engine->viewModel)
            QTRY_VERIFY(!_engine->viewModel->isBusy() &&
                        !_engine->viewModel->isUniqueMembersCountLoading());
        // The two flags above speak for the model alone. Counting the calls also covers requests
        // that widgets have started themselves.
        QTRY_COMPARE(_engine->callsUnderWay(), 0);
        _window.reset();
        // Objects passed to deleteLater() wait for an event of this type. Sending it here, with no
        // particular receiver, deletes them while the engine they may refer to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Taking down the widgets runs more code, so the calls are counted once more before the
        // backend is destroyed.
        QTRY_COMPARE(_engine->callsUnderWay(), 0);
        _engine.reset();
    }

    // The key names what the content pane shows first. The dashboard wins if it is not hidden;
    // without it the first space is opened, here s1; with both hidden a placeholder is left.
    void firstViewFollowsHiddenItems_data()
    {
        QTest::addColumn<Json>("hidden");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("dashboardTile");
        QTest::newRow("nothing hidden") << Json::array() << "dashboard" << true;
        QTest::newRow("dashboard hidden") << Json{"dashboard"} << "space-s1" << false;
        QTest::newRow("spaces hidden") << Json{"spaces"} << "dashboard" << true;
        QTest::newRow("both hidden") << Json{"dashboard", "spaces"} << "spaces-disabled" << false;
    }
    void firstViewFollowsHiddenItems()
    {
        QFETCH(Json, hidden);
        QFETCH(QString, key);
        QFETCH(bool, dashboardTile);
        // Replaces the set that init() stored, before the screen reads it.
        setHidden(hidden);
        DesktopPlantrailScreen &screen = open();
        // The first key may differ from the final one, since space-s1 can only appear once the
        // list of spaces has arrived. Hence the polling here and the plain comparisons after it.
        QTRY_COMPARE(screen.content().key(), key);
        QCOMPARE(screen.findChild<QWidget *>(QStringLiteral("plantrailNavDashboardTile"))->isVisibleTo(&screen),
                 dashboardTile);
        // Of the four rows only "both hidden" ends on this placeholder, so only there is a
        // headline to compare.
        if (key == u"spaces-disabled")
            QCOMPARE(headline(screen), QStringLiteral("Spaces deaktiviert"));
    }

    void noSpacesShowsThePlaceholder()
    {
        // Drops the replies of init(), whose list has two spaces, so that the empty list is the
        // only answer for this path.
        _engine->backend.clear();
        _engine->backend.on("GET", api("plantrail/spaces/list"),
                            reply(200, Json{{"spaces", Json::array()}}).repeated());
        setHidden(Json{"dashboard"});
        DesktopPlantrailScreen &screen = open();
        // The model is also idle before its load has begun. The recorded request proves that the
        // empty list was really read and that the placeholder is not just the initial state.
        QTRY_VERIFY(!model().isBusy() && _engine->requestsTo("GET", "plantrail/spaces/list").size() == 1);
        QCOMPARE(screen.content().key(), QStringLiteral("no-space"));
        QCOMPARE(headline(screen), QStringLiteral("Kein Space ausgewählt"));
    }

    // Spaces that could not be read show as unknown; only a company that has none says so.
    void aFailedLoadIsNoEmptyCompany_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("figure");
        // An em dash stands for a figure that could not be read, "0" for one that was read and is
        // zero. Mixing them up would tell an offline user that the company is empty.
        QTest::newRow("offline") << true << "\u2014";
        QTest::newRow("no spaces") << false << "0";
    }
    void aFailedLoadIsNoEmptyCompany()
    {
        QFETCH(bool, offline);
        QFETCH(QString, figure);
        auto &b = _engine->backend;
        b.clear();
        b.on("GET", api("plantrail/spaces/list"), reply(200, Json{{"spaces", Json::array()}}).repeated());
        b.on("GET", api("plantrail/members/count"), reply(200, Json{{"unique_members_count", 0}}).repeated());
        b.on("GET", api("user/dashboard/get"), reply(404, Json::object()).repeated(), FakeBackend::PathMatch::Prefix);
        // The replies are registered in both rows, and refusing lies on top of them. Once it is
        // switched off further down, the same replies answer the refresh.
        b.setRefusing(offline);
        // Shows the dashboard, which init() hides, because the figures to compare are on its
        // cards.
        setHidden(Json::array());
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && !model().isUniqueMembersCountLoading() &&
                    _engine->callsUnderWay() == 0);
        auto *error = screen.findChild<QLabel *>(QStringLiteral("plantrailError"));
        QCOMPARE(error->isVisible(), offline);
        // Gives an empty string while the card does not exist yet, so the polling comparison below
        // goes on until the dashboard has been built instead of following a null pointer.
        const auto cardValue = [&screen](const char *id) {
            QWidget *card = screen.findChild<QWidget *>(QStringLiteral("dashboardItem_") + QLatin1String(id));
            return card ? card->findChild<QLabel *>(QStringLiteral("cardValue"))->text() : QString();
        };
        // Waits for one card; once it has its figure, the other four are compared without polling.
        QTRY_COMPARE(cardValue("kpi_spaces"), figure);
        for (const char *id : {"kpi_projects", "kpi_tasks_total", "kpi_tasks_open", "kpi_tasks_done"})
            QCOMPARE(cardValue(id), figure);
        // Looks through the labels of the whole screen and counts only visible ones, so a text
        // that exists but is hidden does not match. One hit is enough, wherever it is.
        const auto saysNoSpaces = [&screen] {
            for (const QLabel *label : screen.findChildren<QLabel *>())
                if (label->isVisible() && label->text() == u"Keine Spaces")
                    return true;
            return false;
        };
        // Neither the dashboard's panel nor the sidebar's tree, nor the list of all spaces.
        QCOMPARE(saysNoSpaces(), !offline);
        // The list of all spaces is a third place that could claim there are none, and it has to
        // be opened before it can be checked.
        QTest::mouseClick(screen.findChild<QAbstractButton *>(QStringLiteral("plantrailNavSpaces")), Qt::LeftButton);
        QTRY_COMPARE(screen.content().key(), QStringLiteral("spaces-list"));
        QCOMPARE(saysNoSpaces(), !offline);

        // Back online, a refresh reads the company: now it has no spaces, and says so.
        b.setRefusing(false);
        QTest::mouseClick(screen.findChild<QToolButton *>(QStringLiteral("plantrailSpacesRefresh")), Qt::LeftButton);
        QTRY_VERIFY(saysNoSpaces());
        QVERIFY(!error->isVisible());
    }

    void noCompanyShowsItsErrorAndDisablesCreating()
    {
        // Without a company the refresh started by open() ends in an error message instead of a
        // list. The company has to be removed before that call.
        _engine->session().setSelectedCompany(std::nullopt);
        DesktopPlantrailScreen &screen = open();
        QTRY_COMPARE(screen.findChild<QLabel *>(QStringLiteral("plantrailError"))->text(),
                     QStringLiteral("Keine Firma ausgewählt."));
        // Switches the content at once, so the next line can compare the key without polling. The
        // list is reachable without a company, but its button for a new space stays disabled.
        screen.onShowSpaces();
        QCOMPARE(screen.content().key(), QStringLiteral("spaces-list"));
        QVERIFY(!screen.findChild<QToolButton *>(QStringLiteral("plantrailNewSpace"))->isEnabled());
    }

    // Opens a project of another space in slow motion: while the columns of s2 are held, the
    // space's overview is shown and no tasks are asked for; after their release the project's tabs
    // appear and the board loads once. Later calls show when the tabs are reused and when they are
    // built anew.
    void openingAProjectStepsThroughTheSelection()
    {
        // Without the dashboard, whose loads would take the held reply.
        setHidden(Json{"dashboard"});
        DesktopPlantrailScreen &screen = open();
        QTRY_COMPARE(model().selectedSpaceId(), std::optional<QString>(QStringLiteral("s1")));
        // The new space's columns are held: the content follows the view model step by step.
        auto &b = _engine->backend;
        // The held reply has to be registered before those of serveCompany(), or the repeated
        // columns would be answered at once and there would be no state in between to look at.
        b.clear();
        ReplyHandle columns = b.on("GET", api("plantrail/columns/list"),
                                   reply(200, Json{{"columns", Json::array()}}).held());
        serveCompany(b);
        // Empties the record, so that the count of task requests below starts with this
        // openProject() and not with the first load.
        _engine->backend.takeRequests();
        // Waiting for the coroutine here would never end, since it cannot finish before the
        // columns are released further down.
        fireAndForget(screen.openProject(QStringLiteral("s2"), QStringLiteral("p1"), 0),
                      _engine->context->log(), QStringLiteral("test"));
        // The navigation has already moved when the call returns, before any reply has come in.
        QCOMPARE(screen.selectedNav(), Nav::board);
        QTRY_VERIFY(columns.isWaiting());
        QCOMPARE(screen.content().key(), QStringLiteral("space-s2"));
        // The board's tasks wait for the columns, so no request for them may exist yet.
        QVERIFY(_engine->requestsTo("GET", "plantrail/board/tasks").isEmpty());
        columns.release();
        // The key is made of the project and the tab asked for, here p1 and 0. An unchanged key
        // keeps the widget, a changed one replaces it, as the calls below show.
        QTRY_COMPARE(screen.content().key(), QStringLiteral("project-tabs-p1-0"));
        QTRY_COMPARE(_engine->requestsTo("GET", "plantrail/board/tasks").size(), 1);
        auto *tabs = qobject_cast<PlantrailProjectTabs *>(screen.contentWidget());
        QVERIFY(tabs);
        QCOMPARE(tabs->title(), QStringLiteral("Küche"));

        // The user's tab survives a notify and a reopening with the same tab index.
        tabs->setCurrentTab(2);
        // The same project and tab give the same key, project-tabs-p1-0. The widget stays and with
        // it tab 2, which the user chose; the 0 passed here does not override it.
        QCoro::waitFor(screen.openProject(QStringLiteral("s2"), QStringLiteral("p1"), 0));
        QCOMPARE(screen.contentWidget(), tabs);
        QCOMPARE(tabs->currentTab(), 2);
        // From the overview's resources the tabs start afresh at Resources.
        QCoro::waitFor(screen.openProject(QStringLiteral("s2"), QStringLiteral("p1"), 3));
        auto *resources = qobject_cast<PlantrailProjectTabs *>(screen.contentWidget());
        // Tab 3 changes the key, so a different widget must have taken the place of the old one.
        // The old pointer is only compared here and not followed.
        QVERIFY(resources && resources != tabs);
        QCOMPARE(resources->currentTab(), 3);
    }

    void theBarrierSwallowsClicksOnTheContent()
    {
        setHidden(Json{"dashboard"});
        DesktopPlantrailScreen &screen = open();
        QTRY_COMPARE(screen.content().key(), QStringLiteral("space-s1"));
        // Turns on customise mode, which lays the barrier over the content pane.
        screen.sidebar()->tapCustomize();
        QVERIFY(screen.isSidebarCustomizing());
        auto *barrier = screen.findChild<QWidget *>(QStringLiteral("plantrailCustomizeBarrier"));
        QVERIFY(barrier->isVisible());
        // A button that would open the members dialog if the click got through, so the absence of
        // that dialog is the evidence.
        auto *members = screen.findChild<QToolButton *>(QStringLiteral("plantrailOverviewMembers"));
        // The barrier covers the pane exactly, so pane coordinates are the barrier's.
        const QPoint at = members->mapTo(barrier->parentWidget(), members->rect().center());
        QTest::mouseClick(barrier, Qt::LeftButton, {}, at);
        // Whatever the click queued has run.
        QVERIFY(passTimersOf(0ms));
        QVERIFY(!findAnywhere<PlantrailMembersDialog>());
        QVERIFY(barrier->isVisible());
        // The tree in the sidebar is shown but inert.
        QVERIFY(!screen.sidebar()->tree()->isInteractive());
    }

    // The sidebar's, the overview's and the tabs' pictograms are drawn, none typed; the selected
    // tile draws its icon in the primary colour with an extra bold title, and a theme switch
    // draws the icons again in the new colours.
    void iconsAreDrawnAndFollowTheTheme()
    {
        // This styles the whole application and not just the window, which is why the style sheet
        // is cleared again at the end of the test.
        installThemeOnApplication(_engine->context->theme());
        setHidden(Json::array());
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        // With nothing hidden the screen starts on the dashboard, so the space has to be chosen
        // before its overview and its pictograms can be checked.
        QCoro::waitFor(screen.onSelectSpace(QStringLiteral("s1")));
        QTRY_COMPARE(screen.content().key(), QStringLiteral("space-s1"));
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("plantrailTreeProject_p1")));
        // Lists the pictograms found as text, so an empty list is the pass and a failure prints
        // the offending ones. It is repeated for each state, because customise mode and the
        // project tabs bring in widgets of their own.
        QCOMPARE(typedPictograms(&screen), QStringList());
        screen.sidebar()->tapCustomize();
        QVERIFY(screen.findChild<QToolButton *>(QStringLiteral("plantrailNavSpacesVisibility"))->isVisibleTo(&screen));
        QCOMPARE(typedPictograms(&screen), QStringList());
        // Nothing was toggled, so this second tap leaves customise mode without a save; no reply
        // for one is registered.
        screen.sidebar()->tapCustomize();
        QTRY_VERIFY(!screen.isSidebarCustomizing());
        QCoro::waitFor(screen.openProject(QStringLiteral("s1"), QStringLiteral("p1"), 0));
        QTRY_VERIFY(qobject_cast<PlantrailProjectTabs *>(screen.contentWidget()));
        auto *bar = screen.contentWidget()->findChild<QTabBar *>(QStringLiteral("plantrailProjectTabBar"));
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY(!bar->tabIcon(i).isNull());
        QCOMPARE(typedPictograms(&screen), QStringList());

        // Selects the Spaces tile. It and the unselected dashboard tile now form the pair whose
        // colours and weights are compared.
        screen.onShowSpaces();
        // A muted text and a divider of the module take the new theme's colours too.
        auto *muted = new QLabel(QStringLiteral("leise"), screen.sidebar());
        plantrail_ui::setMuted(muted);
        QFrame *line = plantrail_ui::divider(screen.sidebar());
        // One pixel high and 40 wide, so that pixel (20, 0) read further down lies in the middle
        // of the line.
        line->resize(40, 1);
        muted->show();
        line->show();
        auto *spaces = screen.findChild<QToolButton *>(QStringLiteral("plantrailNavSpaces"));
        auto *dashboard = screen.findChild<QToolButton *>(QStringLiteral("plantrailNavDashboard"));
        // Taken before the switch, as it is the reference for both the light icons and the check
        // that the dark theme is really different.
        const ThemeColors light = themeColorsOf(spaces);
        QVERIFY(iconDrawnIn(spaces->icon(), light.primary));
        QVERIFY(iconDrawnIn(dashboard->icon(), light.onSurfaceVariant));
        QCOMPARE(spaces->font().weight(), QFont::ExtraBold);
        QCOMPARE(dashboard->font().weight(), QFont::Normal);
        _engine->context->settings().isDarkModeNotifier.setValue(true);
        const ThemeColors dark = themeColorsOf(spaces);
        // If both themes had the same primary colour, an icon that was never redrawn would pass
        // the checks below. This line rules that out.
        QVERIFY(dark.primary != light.primary);
        QTRY_VERIFY(iconDrawnIn(spaces->icon(), dark.primary));
        QTRY_VERIFY(iconDrawnIn(dashboard->icon(), dark.onSurfaceVariant));
        QCOMPARE(spaces->font().weight(), QFont::ExtraBold);
        // The style sheet holds the colour as text with its alpha, so the expected colour is
        // written in the same format before the search.
        QTRY_VERIFY(muted->styleSheet().contains(dark.onSurfaceVariant.name(QColor::HexArgb)));
        QCOMPARE(line->grab().toImage().pixelColor(20, 0), dark.outlineVariant);
        _engine->context->settings().isDarkModeNotifier.setValue(false);
        // The style sheet belongs to the application and outlives this test's engine. Left in
        // place, it would change fonts and sizes for the tests that follow.
        qApp->setStyleSheet(QString());
    }

    // The two rows sit on either side of the limit: 1100 still gets the narrow sidebar of 260, and
    // 1101 is the first width with 320.
    void sidebarWidthFollowsTheScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sidebar");
        QTest::newRow("1100") << 1100 << 260;
        QTest::newRow("1101") << 1101 << 320;
    }
    void sidebarWidthFollowsTheScreen()
    {
        QFETCH(int, width);
        QFETCH(int, sidebar);
        DesktopPlantrailScreen &screen = open();
        _window->resize(width, 800);
        // open() sizes the screen by hand to match the window, so resizing the window alone is not
        // relied on here either.
        screen.resize(width, 800);
        QTRY_COMPARE(screen.sidebar()->width(), sidebar);
    }

    // Destroys the screen while one of its coroutines is suspended. The model outlives the screen
    // and completes the selection; the part of the handler that comes after it must notice that
    // the screen is gone and stop.
    void aHandlerAfterCloseDoesNothing()
    {
        // Nothing on the content pane loads a workload of its own.
        setHidden(Json{"dashboard", "spaces"});
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        // The call returns at its first wait, with the selection of s2 still on its way. That is
        // the moment at which the window goes.
        auto task = screen.onSelectSpace(QStringLiteral("s2"));
        // The screen is a child of the window and is deleted with it, while the engine and the
        // model stay.
        _window.reset();
        QCoro::waitFor(std::move(task));
        QCOMPARE(model().selectedSpaceId(), std::optional<QString>(QStringLiteral("s2")));
        // The workload load after the selection did not run for a screen that is gone: it
        // would be under way, or answered and recorded, by now.
        QTRY_COMPARE(_engine->callsUnderWay(), 0);
        QVERIFY(_engine->requestsTo("GET", "plantrail/projects/workload").isEmpty());
    }

    // Each row gives the stored value, the tiles toggled and the list expected in the request. A
    // null in the last column means that no request may be sent.
    void customiseSavesOnlyAChangedSet_data()
    {
        QTest::addColumn<Json>("stored");
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<Json>("sent");
        QTest::newRow("no change") << Json{"board"} << QStringList() << Json();
        // Two toggles of the same tile lead back to the stored set. What counts is the difference
        // at the end and not whether something was clicked.
        QTest::newRow("toggled twice") << Json::array() << QStringList{"spaces", "spaces"} << Json();
        // Toggling the dashboard must not drop "board", which was stored before and is not touched
        // here.
        QTest::newRow("board is kept") << Json{"board"} << QStringList{"dashboard"}
                                       << Json{"board", "dashboard"};
        // Pairs that begin with a string make this an object. Only names set to true count as
        // hidden, so the start is the dashboard alone, and toggling spaces gives both, now written
        // as a list.
        QTest::newRow("a map becomes a list")
            << Json{{"dashboard", true}, {"spaces", false}} << QStringList{"spaces"}
            << Json{"dashboard", "spaces"};
        // The capital letter makes "Dashboard" an unknown name. It hides nothing and is left out
        // of the saved list, so only "spaces" is sent.
        QTest::newRow("names are exact") << Json{"Dashboard"} << QStringList{"spaces"} << Json{"spaces"};
    }
    void customiseSavesOnlyAChangedSet()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, toggles);
        QFETCH(Json, sent);
        setHidden(stored);
        DesktopPlantrailScreen &screen = open();
        // The reply carries the expected set back as the user's new preferences. In the rows
        // without a change it is never asked for.
        _engine->backend.on("PUT", api("user/preferences/update"),
                            reply(200, Json{{"preferences",
                                             {{"user_id", kUserId},
                                              {"prefs", {{"plantrail", {{"sidebar_hidden_items", sent}}}}}}}}));
        PlantrailSidebar *sidebar = screen.sidebar();
        // The first tap enters customise mode, the second one below leaves it and saves if the set
        // has changed.
        sidebar->tapCustomize();
        for (const QString &toggle : toggles)
            sidebar->toggle(toggle == u"spaces" ? Nav::spaces : Nav::dashboard);
        sidebar->tapCustomize();
        QTRY_VERIFY(!sidebar->isCustomizing());
        const auto requests = _engine->requestsTo("PUT", "user/preferences/update");
        // Customise mode has ended by now, so a save would already be on record.
        if (sent.is_null()) {
            QVERIFY(requests.isEmpty());
            return;
        }
        QCOMPARE(requests.size(), 1);
        // Compares the whole list, so the order of the names matters as well as their presence.
        QCOMPARE(requests.first().json()["prefs"]["plantrail"]["sidebar_hidden_items"], sent);
        QCOMPARE(findAnywhere<Toast>()->text(), QStringLiteral("Gespeichert"));
        QVERIFY(!screen.isSidebarCustomizing());
    }

    // While the save is held, a toggle and a further tap must have no effect. When it then fails,
    // the sidebar stays in customise mode with the user's choice, so that it can be tried again.
    void aFailedSaveKeepsCustomiseModeAndAHeldOneIgnoresToggles()
    {
        DesktopPlantrailScreen &screen = open();
        ReplyHandle save = _engine->backend.on(
            "PUT", api("user/preferences/update"), reply(500, Json{{"error", "kaputt"}}).held());
        PlantrailSidebar *sidebar = screen.sidebar();
        sidebar->tapCustomize();
        // init() has hidden the dashboard already, so hiding spaces too makes the set of both that
        // is expected below.
        sidebar->toggle(Nav::spaces);
        sidebar->tapCustomize();
        QTRY_VERIFY(save.isWaiting());
        QVERIFY(sidebar->isSaving());
        // If this toggle took effect, the dashboard would drop out of the set. The comparison two
        // lines further down would then see spaces alone.
        sidebar->toggle(Nav::dashboard);
        sidebar->tapCustomize();
        QCOMPARE(sidebar->shownHidden(), (plantrail_screen::NavItems{Nav::dashboard, Nav::spaces}));
        save.release();
        QTRY_VERIFY(!sidebar->isSaving());
        QCOMPARE(findAnywhere<Toast>()->text(), QStringLiteral("Failed to save preferences: kaputt"));
        QVERIFY(sidebar->isCustomizing());
        QVERIFY(screen.isSidebarCustomizing());
        QCOMPARE(sidebar->shownHidden(), (plantrail_screen::NavItems{Nav::dashboard, Nav::spaces}));
        // The tap made during the save must not have sent a second request, neither at once nor
        // after the failure.
        QCOMPARE(_engine->requestsTo("PUT", "user/preferences/update").size(), 1);
    }

    // A refresh makes the model notify its listeners. The list has to be updated in place, since a
    // new widget would come with an empty search field.
    void theSpacesListKeepsItsSearchOverANotify()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && !model().spaces().isEmpty());
        screen.onShowSpaces();
        auto *list = screen.findChild<PlantrailSpacesList *>();
        auto *search = list->findChild<QLineEdit *>(QStringLiteral("plantrailSpacesSearch"));
        search->setText(QStringLiteral("werk"));
        // "werk" finds "Werkstatt" in spite of the capital letter and does not match "Aufträge",
        // which leaves one of the two.
        QCOMPARE(list->shownSpaces().size(), 1);
        QCoro::waitFor(model().refresh());
        QCOMPARE(screen.findChild<PlantrailSpacesList *>(), list);
        QCOMPARE(search->text(), QStringLiteral("werk"));
        // With spaces present but none matching, the text is "Keine Treffer". The text for a
        // company without spaces would be wrong here.
        search->setText(QStringLiteral("zzz"));
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("plantrailSpacesEmpty"))->text(),
                 QStringLiteral("Keine Treffer"));
    }

    void theSearchKeepsTheFocusAndItsKeysThroughARefresh()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && !model().spaces().isEmpty());
        screen.onShowSpaces();
        // Keyboard focus exists only in an active window; without this QApplication::focusWidget()
        // could be null below.
        QVERIFY(activate());
        auto *list = screen.findChild<PlantrailSpacesList *>();
        auto *search = list->findChild<QLineEdit *>(QStringLiteral("plantrailSpacesSearch"));
        auto *veil = list->findChild<QWidget *>(QStringLiteral("plantrailLoadingOverlay"));
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        _engine->backend.clear();
        // Held, so that the loading veil stays up long enough to type beneath it.
        ReplyHandle spaces = _engine->backend.on(
            "GET", api("plantrail/spaces/list"),
            reply(200, Json{{"spaces", maps({space("s1", "Werkstatt"), space("s2", "Aufträge")})}}).held());
        serveCompany(_engine->backend);
        auto *refresh = list->findChild<QToolButton *>(QStringLiteral("plantrailSpacesRefresh"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(veil->isVisible());
        // The keys go to whatever has the focus and not to the search field by name. If the veil
        // or the refresh button had taken the focus, the letters would be missing from the field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wer"));
        spaces.release();
        QTRY_VERIFY(!model().isBusy());
        QVERIFY(!veil->isVisible());
        // The last letter follows after the release. Together with "wer" it gives "werk" only if
        // neither showing nor hiding the veil moved the focus or reset the text.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(search->text(), QStringLiteral("werk"));
        QCOMPARE(list->shownSpaces().size(), 1);
    }

    // Typed right after opening and confirmed by Enter alone, from the keyboard only.
    void createDialogsTakeTheNameAndEnter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("space") << "space" << QByteArray("plantrail/spaces/create");
        QTest::newRow("project, whose space comes first") << "project" << QByteArray("plantrail/projects/create");
        QTest::newRow("column") << "column" << QByteArray("plantrail/columns/create");
    }
    void createDialogsTakeTheNameAndEnter()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, path);
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        QVERIFY(activate());
        _engine->backend.on("POST", api(path.constData()), reply(200, Json{{"id", "n1"}}));
        // The coroutine runs up to the open dialog before it returns, so the dialog can be looked
        // up on the next line. The task is kept, as it ends only when the dialog is done.
        QCoro::Task<> task = kind == u"space" ? plantrail_dialogs::createSpace(&screen, *_engine->context, model())
                             : kind == u"project"
                                 ? plantrail_dialogs::createProject(&screen, *_engine->context, model())
                                 : plantrail_dialogs::createColumn(&screen, *_engine->context, model());
        auto *dialog = findAnywhere<PlantrailCreateDialog>();
        QVERIFY(dialog);
        // In the project dialog the space field comes before the name, yet the focus has to be on
        // the name in each of the three.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Halle 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Runs the event loop until the dialog's coroutine is through, after which the request is
        // on record.
        QCoro::waitFor(std::move(task));
        const auto sent = _engine->requestsTo("POST", path.constData());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json()["name"], Json("Halle 3"));
    }

    // Blanks only: Enter and a click on "Erstellen" leave the form open and send nothing.
    void createDialogsRefuseABlankName_data() { createDialogsTakeTheNameAndEnter_data(); }
    void createDialogsRefuseABlankName()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, path);
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        QVERIFY(activate());
        // No request is expected. Should one be sent all the same, it is answered and recorded,
        // and the last check of the test shows it.
        _engine->backend.on("POST", api(path.constData()), reply(200, Json{{"id", "n1"}}));
        QCoro::Task<> task = kind == u"space" ? plantrail_dialogs::createSpace(&screen, *_engine->context, model())
                             : kind == u"project"
                                 ? plantrail_dialogs::createProject(&screen, *_engine->context, model())
                                 : plantrail_dialogs::createColumn(&screen, *_engine->context, model());
        auto *dialog = findAnywhere<PlantrailCreateDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameField());
        QVERIFY(!dialog->createButton()->isEnabled());
        // Three blanks are text but not a name, so the button has to judge the trimmed value and
        // not the raw length.
        QTest::keyClicks(dialog->nameField(), QStringLiteral("   "));
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->createButton()->isEnabled());

        // One letter after the blanks is enough to enable the button. Removing it leaves the three
        // blanks and must disable the button again, so the check runs on each change and not only
        // once.
        QTest::keyClick(dialog->nameField(), Qt::Key_A);
        QVERIFY(dialog->createButton()->isEnabled());
        QTest::keyClick(dialog->nameField(), Qt::Key_Backspace);
        QVERIFY(!dialog->createButton()->isEnabled());
        // Cancels the dialog so that its coroutine ends; waiting for the task while the dialog is
        // open would not return.
        QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
        QCoro::waitFor(std::move(task));
        QVERIFY(_engine->requestsTo("POST", path.constData()).isEmpty());
    }

    // The field opens with the present name and the cursor behind it, unselected. Typing " Ost"
    // therefore appends to "Werkstatt"; had the text been selected, it would have been replaced.
    void theEditSpaceDialogOpensOnItsNameAndSavesOnEnter()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && !model().spaces().isEmpty());
        QVERIFY(activate());
        _engine->backend.on("POST", api("plantrail/spaces/update"), reply(200, Json{{"id", "s1"}}));
        auto task = plantrail_dialogs::editSpace(&screen, model(), *_engine->context,
                                                 model().spaces().first());
        auto *dialog = findAnywhere<PlantrailEditEntityDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameField());
        // A blank goes into the name; it does not press the first button ("Abbrechen").
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Ost"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoro::waitFor(std::move(task));
        const auto sent = _engine->requestsTo("POST", "plantrail/spaces/update");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json()["name"], Json("Werkstatt Ost"));
    }

    // Covers two failures in one dialog: a blank name is caught before anything is sent, and a
    // refusal by the server comes after. Both leave the dialog open with what was typed.
    void editDialogsCheckAndKeepTheirInputOnFailure()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && !model().spaces().isEmpty());
        auto task = plantrail_dialogs::editSpace(&screen, model(), *_engine->context,
                                                 model().spaces().first());
        auto *dialog = findAnywhere<PlantrailEditEntityDialog>();
        QVERIFY(dialog);
        // Set directly instead of typed, then confirmed with the button. Here the button can be
        // pressed with a blank name and answers with a message, unlike in the create dialogs,
        // where it is disabled.
        dialog->nameField()->setText(QStringLiteral("   "));
        confirm(dialog);
        QCOMPARE(dialog->errorText(), QStringLiteral("Name darf nicht leer sein."));
        QVERIFY(_engine->requestsTo("POST", "plantrail/spaces/update").isEmpty());

        // Registered only now, since the blank name before it must not lead to a request at all.
        _engine->backend.on("POST", api("plantrail/spaces/update"), reply(500, Json{{"error", "nein"}}));
        dialog->nameField()->setText(QStringLiteral(" Halle "));
        confirm(dialog);
        QTRY_VERIFY(!dialog->isBusy() && !dialog->errorText().isEmpty());
        // The user reads a fixed sentence; the server's own "nein" is not shown.
        QCOMPARE(dialog->errorText(), QStringLiteral("Space konnte nicht gespeichert werden."));
        // The request carries the trimmed "Halle", but the field keeps the blanks around it,
        // because a failed save must not alter the user's input.
        QCOMPARE(dialog->nameField()->text(), QStringLiteral(" Halle "));
        const auto sent = _engine->requestsTo("POST", "plantrail/spaces/update").first().json();
        QCOMPARE(sent["name"], Json("Halle"));
        // The field is sent as an explicit null and not left out. The lookup on a const object
        // needs the key to be there, since nlohmann's const operator[] defines no result for a
        // missing one.
        QVERIFY(sent["description"].is_null());
        // After a failure the dialog remains open, so it is closed here to let the coroutine end.
        dialog->reject();
        QCoro::waitFor(std::move(task));
    }

    void theProjectDialogSelectsItsSpaceFirst()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        // The choices come in the order of their names and not in that of the backend, so
        // "Aufträge" (s2) stands before "Werkstatt" (s1).
        QCOMPARE(plantrail_dialogs::projectSpaceChoices(model()).first().second, QStringLiteral("Aufträge"));
        _engine->backend.on("POST", api("plantrail/projects/create"),
                            reply(200, Json{{"project", {{"id", "p9"}}}}));
        auto task = plantrail_dialogs::createProject(&screen, *_engine->context, model());
        auto *dialog = findAnywhere<PlantrailCreateDialog>();
        // What is preselected is the space open in the model, here s1, and not the first entry of
        // the list.
        QCOMPARE(dialog->spaceField()->currentData().toString(), QStringLiteral("s1"));
        dialog->spaceField()->setCurrentIndex(dialog->spaceField()->findData(QStringLiteral("s2")));
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user. The signal is sent by hand so that the dialog reacts as it would to a real pick.
        Q_EMIT dialog->spaceField()->activated(dialog->spaceField()->currentIndex());
        dialog->nameField()->setText(QStringLiteral(" Bad "));
        QVERIFY(dialog->createButton()->isEnabled());
        // The key is trimmed and put in capitals before it is sent, so " ops " arrives as "OPS".
        dialog->findChild<QLineEdit *>(QStringLiteral("plantrailKeyField"))->setText(QStringLiteral(" ops "));
        dialog->createButton()->click();
        QCoro::waitFor(std::move(task));
        // Creating a project in another space also moves the model's selection there, from s1 to
        // s2.
        QCOMPARE(model().selectedSpaceId(), std::optional<QString>(QStringLiteral("s2")));
        const auto body = _engine->requestsTo("POST", "plantrail/projects/create").first().json();
        QCOMPARE(body["space_id"], Json("s2"));
        QCOMPARE(body["name"], Json("Bad"));
        QCOMPARE(body["project_key"], Json("OPS"));
        // An empty description is left out altogether here, whereas the dialog for editing a space
        // sends null.
        QVERIFY(!body.contains("description"));
    }

    // The tile of the selected space may be folded, but opens itself again shortly after. A tile
    // that is not selected keeps the state the user gave it.
    void theSelectedTileOpensAgainAfterTheFrame()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        PlantrailSpaceTile *selected = screen.sidebar()->tree()->tile(QStringLiteral("s1"));
        PlantrailSpaceTile *other = screen.sidebar()->tree()->tile(QStringLiteral("s2"));
        QTRY_VERIFY(selected->isExpanded());
        selected->toggleExpanded();
        // Opened and folded again, so the other tile ends as it began. It must not be opened along
        // with the selected one.
        other->toggleExpanded();
        other->toggleExpanded();
        // Checked before the event loop runs again: the fold takes effect at once, and only the
        // reopening is deferred.
        QVERIFY(!selected->isExpanded());
        QTRY_VERIFY(selected->isExpanded());
        // Past the frame that opened the selected one again.
        QVERIFY(passTimersOf(0ms));
        QVERIFY(!other->isExpanded());
    }

    // The fold button stays a button while its space's projects load; a project without id is
    // listed but leads nowhere.
    void aTileFoldsWhileItsProjectsLoad()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        auto &b = _engine->backend;
        // The held list answers the first request for projects, the repeated one any later
        // request. serveCompany() comes last, so that its own list of p1 is not used.
        b.clear();
        // An id of one blank counts as no id, so the first entry gets the row for projects without
        // one.
        const Json listed{{"projects", maps({{{"id", " "}, {"name", "Ohne Id"}}, {{"id", "p2"}, {"name", "Bad"}}})}};
        ReplyHandle projects = b.on("GET", api("plantrail/projects/list"), reply(200, listed).held());
        // A load that follows the held one (the fold clicked while it waits) reads the same list.
        b.on("GET", api("plantrail/projects/list"), reply(200, listed).repeated());
        serveCompany(b);
        QWidget *tile = screen.findChild<QWidget *>(QStringLiteral("plantrailSpaceTile_s2"));
        auto *fold = tile->findChild<QToolButton *>(QStringLiteral("plantrailSpaceFold"));
        QWidget *body = tile->findChild<QWidget *>(QStringLiteral("plantrailSpaceTileBody"));
        QTRY_VERIFY(fold->isVisible());
        QTest::mouseClick(fold, Qt::LeftButton);
        // The load starts when the tile is unfolded. Up to the release the body is open and a
        // spinner sits inside the fold button, which must stay usable.
        QTRY_VERIFY(projects.isWaiting());
        QVERIFY(body->isVisible());
        QVERIFY(fold->isVisible() && fold->isEnabled());
        QVERIFY(fold->findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());
        // Folds and unfolds the tile while the reply is still held. Each click has to act at once
        // and must not wait for the load.
        QTest::mouseClick(fold, Qt::LeftButton);
        QVERIFY(!body->isVisible());
        QTest::mouseClick(fold, Qt::LeftButton);
        QVERIFY(body->isVisible());
        projects.release();
        QTRY_VERIFY(!fold->findChild<QWidget *>(QStringLiteral("spinner"))->isVisible());
        QWidget *withoutId = nullptr;
        // The rows come into being only after the reply, so the lookup is repeated within the
        // condition until it finds one.
        QTRY_VERIFY((withoutId = tile->findChild<QWidget *>(QStringLiteral("plantrailTreeProjectWithoutId"))) &&
                    withoutId->isVisible());
        QCOMPARE(withoutId->findChild<ElidedLabel *>()->fullText(), QStringLiteral("Ohne Id"));
        QVERIFY(tile->findChild<QWidget *>(QStringLiteral("plantrailTreeProject_p2"))->isVisible());
        const QString before = screen.content().key();
        QTest::mouseClick(withoutId, Qt::LeftButton);
        // Gives an action queued by the click the chance to run, so that the unchanged key below
        // means the click had none.
        QVERIFY(passTimersOf(0ms));
        QCOMPARE(screen.content().key(), before);
        QCOMPARE(model().selectedProjectId(), std::nullopt);
    }

    // A refresh drops the sidebar's project lists and loads them again. A project row pressed
    // before it and let go after it opens its project: the row is the same widget throughout,
    // renamed in place, and a project the reload adds gets a row of its own.
    void aProjectRowTakesItsClickWhileTheSidebarReloads()
    {
        DesktopPlantrailScreen &screen = open();
        // The mouse events below are sent to the native window, which has to be on screen to pass
        // them on to the widgets.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        const auto rowOf = [&](const char *id) {
            return screen.findChild<QWidget *>(QStringLiteral("plantrailTreeProject_") + QLatin1String(id));
        };
        QTRY_VERIFY(rowOf("p1") && rowOf("p1")->isVisible());
        // A QPointer turns null when its widget is deleted. If the reload replaced the row, the
        // check below would fail cleanly instead of reading freed memory.
        const QPointer<QWidget> row = rowOf("p1");
        // Worked out once and used for both press and release, because the pointer does not move
        // in between, whatever the sidebar does below it.
        const QPoint at = row->mapTo(_window.get(), row->rect().center());

        auto &b = _engine->backend;
        b.clear();
        ReplyHandle spaces = b.on("GET", api("plantrail/spaces/list"),
                                  reply(200, Json{{"spaces", maps({space("s1", "Werkstatt"), space("s2", "Aufträge")})}})
                                      .held());
        // The same project under a new name and one that was not there before. This comes ahead of
        // the list in serveCompany(), so the reload reads these two.
        b.on("GET", api("plantrail/projects/list"),
             reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche neu"}}, {{"id", "p3"}, {"name", "Bad"}}})}})
                 .repeated());
        serveCompany(b);
        fireAndForget(model().refresh(), _engine->context->log(), QStringLiteral("test"));
        QTRY_VERIFY(spaces.isWaiting());
        // Sent to the window and not to the row, so Qt itself finds the widget under the point and
        // ties the release to it. A row replaced in the meantime would lose its click.
        QTest::mousePress(_window->windowHandle(), Qt::LeftButton, {}, at);
        spaces.release();
        // The refresh has dropped the cached lists and announced it; the tile loads its own again.
        QTRY_VERIFY(!model().isBusy());
        QVERIFY(row && row->isVisible());
        QTest::mouseRelease(_window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(screen.content().key(), QStringLiteral("project-tabs-p1-0"));
        QTRY_VERIFY(rowOf("p3"));
        // Same widget, new text: the reload has matched the row to its project by id and changed
        // only the label.
        QCOMPARE(rowOf("p1"), row.data());
        QCOMPARE(row->findChild<ElidedLabel *>()->fullText(), QStringLiteral("Küche neu"));
    }

    // The overview's and the sidebar's project rows take the focus; the menu key offers the
    // row's menu and Enter opens the project.
    void projectRowsWorkFromTheKeyboard()
    {
        DesktopPlantrailScreen &screen = open();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        QTRY_COMPARE(screen.content().key(), QStringLiteral("space-s1"));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = screen.contentWidget()->findChild<QWidget *>(QStringLiteral("plantrailOverviewProject_p1"))));
        row->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->hasFocus());
        // Asks for the context menu with the keyboard alone. The menu opens without blocking,
        // since the test goes on to poll for it.
        QTest::keyClick(row, Qt::Key_Menu);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{"Öffnen", "Bearbeiten", "Löschen"}));
        // The menu has to be gone before the next key, because an open popup would receive it in
        // place of the row.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(row, Qt::Key_Return);
        QTRY_COMPARE(screen.content().key(), QStringLiteral("project-tabs-p1-0"));

        // Leaves the project again, so that the sidebar's row is tested from the same starting
        // point as the one in the overview.
        QCoro::waitFor(screen.onSelectSpace(QStringLiteral("s1")));
        QTRY_COMPARE(screen.content().key(), QStringLiteral("space-s1"));
        QTRY_VERIFY((row = screen.findChild<QWidget *>(QStringLiteral("plantrailTreeProject_p1"))) && row->isVisible());
        row->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(row->hasFocus());
        // The Enter key of the keypad has its own key code, apart from Key_Return, so handling one
        // does not cover the other. The two rows test one each.
        QTest::keyClick(row, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(screen.content().key(), QStringLiteral("project-tabs-p1-0"));
    }

    void theOverviewShowsWorkloadAndItsOwnFiles()
    {
        setHidden(Json{"dashboard"});
        DesktopPlantrailScreen &screen = open();
        QTRY_COMPARE(screen.content().key(), QStringLiteral("space-s1"));
        auto *overview = qobject_cast<PlantrailSpaceOverview *>(screen.contentWidget());
        QTRY_VERIFY(overview->findChild<PlantrailPieChart *>());
        auto *chart = overview->findChild<PlantrailPieChart *>();
        // The three counts of p1 make three slices. The unassigned 7 comes first, ahead of the two
        // columns with 5 each.
        QTRY_COMPARE(chart->slices().size(), 3);
        QCOMPARE(chart->slices()[0].label, QStringLiteral("Unassigned"));
        QCOMPARE(chart->slices()[0].value, 7.0);
        QCOMPARE(chart->slices()[2].color, QColor(0x00, 0x96, 0x88));
        QCOMPARE(overview->findChild<QLabel *>(QStringLiteral("plantrailWorkloadTotal"))->text(),
                 QStringLiteral("Total: 17"));
        // Loading the same figures once more must not make the chart repaint, so the number of its
        // repaint requests is compared before and after.
        const int repaints = chart->repaintRequests();
        QCoro::waitFor(model().loadWorkloadByProjectForSpace(QStringLiteral("s1"), true));
        QCOMPARE(chart->repaintRequests(), repaints);
        QTRY_VERIFY(overview->findChild<QLabel *>(QStringLiteral("plantrailResourceCount")));
        QCOMPARE(overview->findChild<QLabel *>(QStringLiteral("plantrailResourceCount"))->text(),
                 QStringLiteral("1 Datei"));
        // Files loaded for another space are not this space's.
        QCoro::waitFor(model().loadSpaceAttachments(QStringLiteral("s2"), true));
        QTRY_VERIFY(overview->findChild<QLabel *>(QStringLiteral("plantrailResourcesEmpty"))->isVisibleTo(overview));
    }

    // The values 1 and 3 make the first slice a quarter of the circle, 90 degrees clockwise from
    // the top. The chart is painted into an image, so no window is needed.
    void aQuarterWedgeSpansAQuarterFromTwelve()
    {
        PlantrailPieChart chart;
        chart.setSlices({{QStringLiteral("a"), 1, Qt::red}, {QStringLiteral("b"), 3, Qt::blue}}, Qt::white);
        QImage image(180, 180, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.paintChart(painter, image.size());
        // Painting has to be finished before the pixels are read from the image.
        painter.end();
        // Centre (90, 90), radius 88: the first quarter lies between twelve and three o'clock.
        QCOMPARE(image.pixelColor(90 + 40, 90 - 40), QColor(Qt::red));
        QCOMPARE(image.pixelColor(90 + 40, 90 + 40), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(90 - 40, 90 - 40), QColor(Qt::blue));
        // The last two points are 5 pixels to either side of twelve o'clock. They fix the edge
        // where the first slice starts, so a small turn of the chart would show.
        QCOMPARE(image.pixelColor(90 + 5, 90 - 70), QColor(Qt::red));
        QCOMPARE(image.pixelColor(90 - 5, 90 - 70), QColor(Qt::blue));
    }

    // Follows one dialog through finding a user, choosing a role and adding the member, and then
    // shows that picking the role a member already has does not send anything.
    void membersDialogOffersAndChangesRoles()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        auto &b = _engine->backend;
        b.on("GET", api("company/users"),
             reply(200, Json{{"users", maps({{{"id", "u1"}, {"firstname", "Anna"}, {"lastname", "Berger"},
                                              {"email", "anna@x.example"}},
                                             {{"id", "u2"}, {"firstname", "Jonas"}, {"email", "j@x.example"}}})}})
                 .repeated());
        b.on("GET", api("plantrail/spaces/members/list"),
             reply(200, Json{{"members", maps({{{"user_id", "u2"}, {"email", "j@x.example"}, {"role", "Owner"}}})}})
                 .repeated());
        b.on("POST", api("plantrail/spaces/members/add"), reply(200, Json{{"member", {{"user_id", "u1"}}}}));
        screen.manageMembersDialog();
        QTRY_VERIFY(findAnywhere<PlantrailMembersDialog>());
        auto *dialog = findAnywhere<PlantrailMembersDialog>();
        QTRY_COMPARE(model().spaceMembers().size(), 1);
        // Of the two company users u2 is a member already, so only u1 is offered.
        QTRY_COMPARE(dialog->candidates().size(), 1);
        // Matches across the first and last name, with the last name begun but not finished and
        // without regard to capitals.
        QTest::keyClicks(dialog->searchField(), QStringLiteral("anna ber"));
        QCOMPARE(dialog->candidates().size(), 1);
        // Typed text alone names nobody. The button needs a chosen entry, even if just one user
        // matches.
        QVERIFY(!dialog->addButton()->isEnabled());
        dialog->chooseCandidate(0);
        QCOMPARE(dialog->searchField()->text(), QStringLiteral("Anna Berger <anna@x.example>"));
        QVERIFY(dialog->addButton()->isEnabled());
        // Changing the text after a choice drops the choice, or the dialog would add a user whose
        // name is no longer in the field.
        QTest::keyClick(dialog->searchField(), Qt::Key_Backspace);
        QVERIFY(!dialog->addButton()->isEnabled());
        dialog->searchField()->clear();
        QTest::keyClicks(dialog->searchField(), QStringLiteral("ANNA"));
        dialog->chooseCandidate(0);
        dialog->roleField()->setCurrentIndex(1);
        // As in the project dialog, the signal of a user's pick has to be sent by hand. Index 1 is
        // "editor", which the request below confirms.
        Q_EMIT dialog->roleField()->activated(1);
        dialog->addButton()->click();
        QTRY_COMPARE(_engine->requestsTo("POST", "plantrail/spaces/members/add").size(), 1);
        QCOMPARE(_engine->requestsTo("POST", "plantrail/spaces/members/add").first().json()["role"],
                 Json("editor"));
        QTRY_VERIFY(!model().isBusy());
        // An unknown role reads viewer; choosing viewer again sends nothing.
        dialog->chooseMemberRole(QStringLiteral("u2"), QStringLiteral("viewer"));
        QTRY_COMPARE(_engine->callsUnderWay(), 0);
        QVERIFY(_engine->requestsTo("POST", "plantrail/spaces/members/update").isEmpty());
        dialog->reject();
    }

    void membersEmptySearchOffersAllAndARefusedRoleGoesBack()
    {
        DesktopPlantrailScreen &screen = open();
        QTRY_VERIFY(!model().isBusy() && model().selectedSpaceId());
        auto &b = _engine->backend;
        b.on("GET", api("company/users"),
             reply(200, Json{{"users", maps({{{"id", "u1"}, {"firstname", "Anna"}, {"email", "anna@x.example"}},
                                             {{"id", "u2"}, {"firstname", "Jonas"}, {"email", "j@x.example"}},
                                             {{"id", "u3"}, {"email", "c@x.example"}}})}})
                 .repeated());
        // With u2 as a member, the offer has to consist of u1 and u3. The latter has no name and
        // is listed by the email alone.
        b.on("GET", api("plantrail/spaces/members/list"),
             reply(200, Json{{"members", maps({{{"user_id", "u2"}, {"email", "j@x.example"}, {"role", "editor"}}})}})
                 .repeated());
        b.on("POST", api("plantrail/spaces/members/update"), reply(403, Json{{"error", "forbidden"}}));
        screen.manageMembersDialog();
        QTRY_VERIFY(findAnywhere<PlantrailMembersDialog>());
        auto *dialog = findAnywhere<PlantrailMembersDialog>();
        QTRY_COMPARE(model().spaceMembers().size(), 1);
        QTRY_VERIFY(!model().isBusy());
        // A click into the empty field offers every company user who is not a member yet.
        QLineEdit *search = dialog->searchField();
        QTest::mouseClick(search, Qt::LeftButton);
        // The offer is the completer's popup, a window of its own, so the Escape keys below are
        // sent to it and not to the field.
        QAbstractItemView *offer = search->completer()->popup();
        QTRY_VERIFY(offer->isVisible());
        QStringList offered;
        for (int row = 0; row < offer->model()->rowCount(); ++row)
            offered << offer->model()->index(row, 0).data().toString();
        QCOMPARE(offered, (QStringList{"Anna <anna@x.example>", "c@x.example"}));
        QTest::keyClick(offer, Qt::Key_Escape);
        QTRY_VERIFY(!offer->isVisible());
        // Typed and wiped out again, the offer is back; so is it with Down.
        QTest::keyClicks(search, QStringLiteral("c"));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTRY_VERIFY(offer->isVisible());
        QTest::keyClick(offer, Qt::Key_Escape);
        QTRY_VERIFY(!offer->isVisible());
        QTest::keyClick(search, Qt::Key_Down);
        QTRY_VERIFY(offer->isVisible());
        QTest::keyClick(offer, Qt::Key_Escape);

        // The server refuses the new role: the row shows the member's role again.
        auto *row = dialog->findChild<QWidget *>(QStringLiteral("plantrailMemberRow_u2"));
        auto *role = row->findChild<QComboBox *>(QStringLiteral("plantrailMemberRowRole"));
        QCOMPARE(role->currentText(), QStringLiteral("editor"));
        role->setFocus(Qt::TabFocusReason);
        // One step down from "editor" is "manager", and the box takes it at once, which sends the
        // request.
        QTest::keyClick(role, Qt::Key_Down);
        QTRY_COMPARE(_engine->requestsTo("POST", "plantrail/spaces/members/update").size(), 1);
        QCOMPARE(_engine->requestsTo("POST", "plantrail/spaces/members/update").first().json()["role"],
                 Json("manager"));
        QTRY_COMPARE(role->currentText(), QStringLiteral("editor"));
        QTRY_VERIFY(!model().isBusy());
        // Compared again after the model has come to rest, so a later update that put "manager"
        // back into the row would be noticed.
        QCOMPARE(role->currentText(), QStringLiteral("editor"));
        dialog->reject();
    }

    // Fractions are cut towards zero, so -3.9 gives -3 and not -4. Text counts only if it is a
    // whole number, hence 12 for "12" but 0 for "1.5".
    void helpersReadNumbersAndDates_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<qint64>("whole");
        QTest::newRow("3.9") << Json(3.9) << qint64(3);
        QTest::newRow("-3.9") << Json(-3.9) << qint64(-3);
        QTest::newRow("text 12") << Json("12") << qint64(12);
        QTest::newRow("text 1.5") << Json("1.5") << qint64(0);
        QTest::newRow("none") << Json() << qint64(0);
        QTest::newRow("infinite") << Json(INFINITY) << qint64(0);
        // What does not fit into a signed 64-bit number gives 0 instead of a wrapped or undefined
        // value. The next row is the largest unsigned one, about twice the signed maximum.
        QTest::newRow("beyond 64 bits") << Json(1e30) << qint64(0);
        QTest::newRow("unsigned beyond") << Json(std::uint64_t(18446744073709551615ull)) << qint64(0);
    }
    void helpersReadNumbersAndDates()
    {
        QFETCH(Json, value);
        QFETCH(qint64, whole);
        QCOMPARE(plantrail_tasks::asInt(value), whole);
    }

    void datesParseAndFormatTheirOwnFields()
    {
        using namespace plantrail_tasks;
        // A date without a time is read as midnight in local time.
        const auto plain = parseDate(QStringLiteral("2026-06-03"));
        QVERIFY(plain);
        QCOMPARE(*plain, QDateTime(QDate(2026, 6, 3), QTime(0, 0), Qt::LocalTime));
        // A value with an offset is converted to UTC: 10:00 at +02:00 becomes 08:00.
        const auto zoned = parseDate(QStringLiteral("2026-06-03T10:00+02:00"));
        QVERIFY(zoned);
        QCOMPARE(zoned->timeSpec(), Qt::UTC);
        QCOMPARE(zoned->time(), QTime(8, 0));
        // Only the order year, month, day is accepted. The next line shows the variations allowed:
        // a blank instead of the T, fractions of a second and a Z.
        QVERIFY(!parseDate(QStringLiteral("03.06.2026")));
        QVERIFY(parseDate(QStringLiteral("2026-06-03 10:15:30.250Z")));
        // The value's own fields, not Berlin's: midnight UTC stays on its day everywhere.
        QCOMPARE(formatDateTime(zoned), QStringLiteral("2026-06-03 08:00"));
        QCOMPARE(formatDateTime(parseDate(QStringLiteral("2026-06-03T00:00:00.000Z"))),
                 QStringLiteral("2026-06-03 00:00"));
        // The year is filled up to four digits, so year 5 prints as 0005.
        QCOMPARE(formatDateTime(QDateTime(QDate(5, 1, 2), QTime(7, 5), Qt::LocalTime)),
                 QStringLiteral("0005-01-02 07:05"));
        QCOMPARE(formatDateTime(std::nullopt), QString());
        // The key is trimmed before it is compared, and its name is found although the list of
        // columns passed in is empty.
        QCOMPARE(columnName(*_engine->context, {}, QStringLiteral(" __unassigned__ ")),
                 QStringLiteral("Unassigned"));
        // The first name is trimmed and preferred to the email.
        QCOMPARE(userPrimaryLabel(PlantrailMap(Json{{"user_firstname", " Eva "}, {"email", "e@x"}})),
                 QStringLiteral("Eva"));
        // An entry without a user id is dropped, so of the two only the one with id 7 is left.
        QCOMPARE(assigneeEntries({PlantrailMap(Json{{"id_users", "7"}}), PlantrailMap(Json{{"email", "x"}})})
                     .size(),
                 1);
    }

    // The pickers start from the value's own fields and answer a local date-time.
    void aPickStartsFromTheValuesOwnFields()
    {
        QWidget anchor;
        anchor.resize(800, 600);
        anchor.show();
        // A locale whose weeks start on Sunday.
        struct LocaleBack {
            QLocale before;
            ~LocaleBack() { QLocale::setDefault(before); }
        } localeBack;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto zoned = plantrail_tasks::parseDate(QStringLiteral("2026-06-03T10:00+02:00"));
        // Runs until the date picker is open and then waits. The time picker follows only once a
        // date has been accepted.
        auto picking = plantrail_tasks::pickDateTime(&anchor, *_engine->context, zoned);
        auto *date = findAnywhere<DatePickerDialog>();
        QVERIFY(date);
        QCOMPARE(date->selectedDate(), QDate(2026, 6, 3));
        // Its weeks start on Monday, as the gantt chart's do, whatever the locale says.
        QCOMPARE(date->calendar()->firstDayOfWeek(), Qt::Monday);
        date->accept();
        QTRY_VERIFY(findAnywhere<TimePickerDialog>());
        auto *time = findAnywhere<TimePickerDialog>();
        // The value was parsed from 10:00 at +02:00 and is held as 08:00 UTC. The picker shows the
        // 8 of that value and does not convert it to local time.
        QCOMPARE(time->selectedTime(), QTime(8, 0));
        time->accept();
        const auto picked = QCoro::waitFor(std::move(picking));
        QVERIFY(picked);
        // Day and hour are the same as in the value, but the result is local time. Accepting both
        // pickers unchanged can therefore name another instant than the one passed in.
        QCOMPARE(*picked, QDateTime(QDate(2026, 6, 3), QTime(8, 0), Qt::LocalTime));
    }

private:
    // Valid only after open(), which creates the view model; before that the pointer is null.
    PlantrailViewModel &model() { return *_engine->viewModel; }

    // Stores the given JSON as it is, so that tests can also pass a map or a misspelt name. It
    // replaces the user's preferences as a whole and needs a user to be logged in, as the optional
    // is dereferenced unchecked.
    void setHidden(const Json &hidden)
    {
        auto user = *_engine->session().user();
        user.preferences = mervane_shared::UserPreferences(
            QString::fromLatin1(kUserId), Json{{"plantrail", {{"sidebar_hidden_items", hidden}}}});
        _engine->session().setUser(user);
    }

    // Returns while the first refresh is still running, so callers have to poll before they rely
    // on spaces or a selection. The window owns the screen, and the reference is valid until
    // cleanup() or the test resets the window.
    DesktopPlantrailScreen &open()
    {
        PlantrailViewModel &viewModel = _engine->makeViewModel();
        auto *screen = new DesktopPlantrailScreen(*_engine->context, viewModel, true, _window.get());
        // No layout places the screen in the window, so it is given the window's size by hand.
        screen->resize(_window->size());
        _window->show();
        fireAndForget(viewModel.refresh(), _engine->context->log(), QStringLiteral("test"));
        return *screen;
    }

    // Tests that read the focus widget or type into it call this first, since a window that is not
    // active has no focus widget.
    bool activate()
    {
        _window->activateWindow();
        return QTest::qWaitForWindowActive(_window.get());
    }

    // An empty string means that the content has no placeholder headline, so a comparison fails
    // with a readable message instead of a crash.
    static QString headline(DesktopPlantrailScreen &screen)
    {
        auto *label = screen.contentWidget()->findChild<QLabel *>(QStringLiteral("plantrailPlaceholderHeadline"));
        return label ? label->text() : QString();
    }

    // Finds the button by its object name, so the dialog must have one of that name; the pointer
    // is used unchecked.
    static void confirm(QDialog *dialog)
    {
        dialog->findChild<QPushButton *>(QStringLiteral("plantrailDialogConfirm"))->click();
    }

    // Declared before the window because members are destroyed in reverse order: the window and
    // its screen go first, while the context and the model they refer to still exist.
    std::unique_ptr<PlantrailTestEngine> _engine;
    std::unique_ptr<QWidget> _window;
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class. As
// the class with Q_OBJECT is defined in this source and not in a header, the generated moc code
// has to be included after it.
QTEST_MAIN(TstPlantrailScreen)
#include "tst_plantrail_screen.moc"
