/*
 * Tests the time tracking module inside the app against a fake backend, by signing a user in,
 * moving by route or click and comparing widgets, view models, the offline queue and the requests
 * sent. A new engine and app are made before each slot and torn down after it, so no slot builds
 * on another. Widgets are found by object name, and the screen is looked up again after a change
 * of route, since the old one may be gone. What must hold at once is checked directly; what needs
 * the event loop is polled.
 */
#include "api/api.h"
#include "app_modules.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/support/task_helpers.h"
#include "toolkit/busy_veil.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/spinner.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/common/placeholder_panel.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_loading_dialog.h"
#include "views/desktop/timetracking/timetracking_module.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/desktop/timetracking/timetracking_sidebar.h"
#include "views/desktop/timetracking/timetracking_tab_pages.h"
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"
#include "views/my_app.h"

#include <QCoro/QCoroSignal>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace tst_desktop_time_tracking {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

// Holds a coroutine back until the test lets it go on. The await takes the next emission, so an
// open() before the coroutine waits would be lost; a QCoro task runs at once up to its first wait,
// so the wait is in place when the call returns.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

namespace {

QCoro::Task<int> answerAfter(Gate *gate, int value)
{
    co_await qCoro(gate, &Gate::opened);
    co_return value;
}

QCoro::Task<int> failAfter(Gate *gate)
{
    co_await qCoro(gate, &Gate::opened);
    throw std::runtime_error("Export kaputt");
}

/// Awaits the waiting dialog's task and notes whether the dialog was closed when the result
/// (or the failure) arrived.
QCoro::Task<> awaitAndLook(QCoro::Task<int> task, QPointer<TimetrackingLoadingDialog> *dialog, bool *closedFirst,
                           QString *failure)
{
    // Caught here, so that the look at the dialog below happens after a failure as well as after a
    // result. The three pointers are the caller's and must stay valid until this task ends.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        *failure = QString::fromUtf8(error.what());
    }
    *closedFirst = !*dialog || !(*dialog)->isVisible();
}

User member(const QString &id, const QString &first, const QString &last, const QString &email, CompanyRole role)
{
    return test::person(id, first, last, email, role);
}

} // namespace

class TstDesktopTimeTracking final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test slot. The modules are registered before the app is built
    // on the same context, and the default reply answers a request without a reply of its own with
    // 200 and an empty object.
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        registerAppModules(_engine->context->moduleRegistry());
        _engine->backend.setDefaultReply(test::reply(200, Json::object()));
        _app = std::make_unique<MyApp>(*_engine->context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
        _app->resize(1280, 800);
        // isVisible() is true only when the ancestors are shown as well, so the visibility checks
        // need the window up.
        _app->show();
    }
    // Takes things down in the reverse order of init(): the app, which works on the engine's
    // context, then the open database, if there is one, then the engine.
    void cleanup()
    {
        _app.reset();
        // The screens' queue look-ups answer before the engine and its log go.
        if (const auto database = _engine->context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        _engine.reset();
    }

    // The page is built directly, without the router. The checks after signIn() do not wait, so
    // the shell must be built by the time that call returns.
    void routePageWaitsForAUser()
    {
        TimetrackingRouteScreen page(*_engine->context, QStringLiteral("bookings"), std::nullopt);
        page.resize(1000, 700);
        page.show();
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("timetrackingRouteSpinner"))->isVisible());
        QVERIFY(!page.shell());
        signIn(CompanyRole::owner, {});
        QVERIFY(page.shell());
        QCOMPARE(page.shell()->moduleId(), std::optional<QString>(QString::fromLatin1(kTimetrackingModuleId)));
        QVERIFY(page.scope()->screen()->isVisible());
        QCOMPARE(page.scope()->screen()->viewModel().tabIndex(), 0);
    }

    void sessionWithoutCompaniesGivesTheShellNone()
    {
        // Only the user is set, not through signIn(), so the session has a user but no company.
        _engine->context->session().setUser(test::person("u1", "Max", "Muster"));
        TimetrackingRouteScreen page(*_engine->context, QStringLiteral("bookings"), std::nullopt);
        QVERIFY(page.shell());
        QVERIFY(page.shell()->viewModel().companies().isEmpty());
        page.show();
        auto *shiftPage = page.findChild<QWidget *>(QStringLiteral("timetrackingShiftPlanningPage"));
        QCOMPARE(shiftPage->findChild<QLabel *>(QStringLiteral("timetrackingNoCompany"))->text(),
                 QStringLiteral("Bitte eine Firma auswählen"));
    }

    // Max has the role user here although the company also has an owner: the sidebar must keep
    // Anna from him and show neither the search nor the heading.
    void plainMemberSeesOnlyTheOwnAccount()
    {
        signIn(CompanyRole::user, {member("u2", "Anna", "Chef", "anna@bau.example", CompanyRole::owner)});
        router().go(QStringLiteral("/activity/bookings"));
        DesktopTimeTrackingScreen *shown = screen();
        QVERIFY(shown);
        QCOMPARE(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow"))->title(),
                 QStringLiteral("Max Muster"));
        QCOMPARE(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow"))->subtitle(),
                 QStringLiteral("Mein Account"));
        QVERIFY(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow"))->isSelected());
        QVERIFY(visible(shown, "noOtherAccounts"));
        QVERIFY(!visible(shown, "memberSearch"));
        QVERIFY(!visible(shown, "otherAccountsHeading"));
        QVERIFY(shown->findChild<CollapsibleSection *>(QStringLiteral("timetrackingAccounts"))->isExpanded());
        QCOMPARE(shown->findChild<QWidget *>(QStringLiteral("timetrackingSidebar"))->width(), 240);
    }

    // An admin with no colleagues keeps the heading and the search field. The one account row is
    // the own one, and the line for a search without a match must not exist at all, not just be
    // hidden.
    void managerAloneSeesTheHeadingWithoutRows()
    {
        signIn(CompanyRole::admin, {});
        router().go(QStringLiteral("/activity/bookings"));
        DesktopTimeTrackingScreen *shown = screen();
        QVERIFY(visible(shown, "otherAccountsHeading"));
        QVERIFY(visible(shown, "memberSearch"));
        QVERIFY(!visible(shown, "noOtherAccounts"));
        QVERIFY(shown->findChildren<TimetrackingAccountRow *>().size() == 1);
        QVERIFY(!shown->findChild<QLabel *>(QStringLiteral("noMemberMatches")));
    }

    // Filters by role, by e-mail and without a match, then clears the search and switches the
    // viewed user there and back. Members are given as Anna, Lina, Ben and expected as Anna, Ben,
    // Lina, an order that both the names and the roles owner, admin, user would give.
    void managerSearchesAndSwitchesTheViewedUser()
    {
        signIn(CompanyRole::owner, {member("u2", "Anna", "Chef", "anna@bau.example", CompanyRole::owner),
                                    member("u3", "Lina", "Klein", "lina.klein@bau.example", CompanyRole::user),
                                    member("u4", "Ben", "Admin", "ben@bau.example", CompanyRole::admin)});
        router().go(QStringLiteral("/activity/bookings"));
        DesktopTimeTrackingScreen *shown = screen();
        QTRY_COMPARE(memberRowTitles(shown), (QStringList{"Anna Chef", "Ben Admin", "Lina Klein"}));
        auto *search = shown->findChild<QLineEdit *>(QStringLiteral("memberSearch"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Member suchen (Name oder E-Mail)"));
        auto *clear = search->findChild<QAction *>(QStringLiteral("memberSearchClear"));
        QVERIFY(!clear->isVisible());
        // No member's name or e-mail holds this word, so the match comes from Anna's role. Max is
        // an owner too but is shown as the own account, not as a member row.
        QTest::keyClicks(search, QStringLiteral("owner"));
        QTRY_COMPARE(memberRowTitles(shown), QStringList{"Anna Chef"});
        QVERIFY(clear->isVisible());
        QCOMPARE(clear->toolTip(), QStringLiteral("Leeren"));
        search->clear();
        // Found in the middle of Lina's e-mail, so the search is not tied to the start of a field.
        QTest::keyClicks(search, QStringLiteral("klein@bau"));
        QTRY_COMPARE(memberRowTitles(shown), QStringList{"Lina Klein"});
        search->setText(QStringLiteral("niemand"));
        QTRY_COMPARE(memberRowTitles(shown), QStringList{});
        QTRY_VERIFY(visible(shown, "noMemberMatches"));
        clear->trigger();
        QCOMPARE(search->text(), QString());
        QCOMPARE(shown->viewModel().memberSearch(), QString());
        QTRY_COMPARE(memberRowTitles(shown).size(), 3);
        auto *lina = shown->findChild<TimetrackingAccountRow *>(QStringLiteral("memberRow:u3"));
        QTest::mouseClick(lina, Qt::LeftButton);
        QTRY_COMPARE(shown->viewModel().calendarUserId(), std::optional<QString>("u3"));
        QTRY_VERIFY(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("memberRow:u3"))->isSelected());
        QVERIFY(!shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow"))->isSelected());
        // The viewed member carries the filled check circle, the others an empty circle.
        QCOMPARE(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("memberRow:u3"))->icon(), LineIcon::checkCircle);
        QCOMPARE(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("memberRow:u2"))->icon(), LineIcon::circle);
        QCOMPARE(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow"))->icon(), LineIcon::person);
        QTest::mouseClick(shown->findChild<TimetrackingAccountRow *>(QStringLiteral("ownAccountRow")), Qt::LeftButton);
        QTRY_COMPARE(shown->viewModel().calendarUserId(), std::optional<QString>("u1"));
    }

    void busyLayerCoversOnlyTheTabPages()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/activity/bookings"));
        DesktopTimeTrackingScreen *shown = screen();
        auto *layer = shown->findChild<BusyVeil *>(QStringLiteral("timetrackingBusyLayer"));
        QVERIFY(!layer->isVisible());
        QCOMPARE(layer->parentWidget(), shown->findChild<QStackedWidget *>(QStringLiteral("timetrackingTabPages")));
        // The surface at 55 % with a small spinner.
        QCOMPARE(layer->opacity(), 0.55);
        QVERIFY(layer->spinner()->sizeHint().width() < Spinner::kDefaultDiameter);
        layer->setBusy(true);
        auto *tabBar = shown->findChild<QTabBar *>(QStringLiteral("timetrackingTabBar"));
        const QPoint onTabBar = tabBar->mapTo(_app.get(), tabBar->rect().center());
        QVERIFY(_app->childAt(onTabBar) != layer);
        const QPoint onPages = layer->mapTo(_app.get(), layer->rect().center());
        // childAt() gives the innermost visible child at the point, so the layer itself must be
        // what the middle of the pages hits, as it must not be for the tab bar above.
        QCOMPARE(_app->childAt(onPages), layer);
    }

    // The address with standort is led on to locations, which opens tab 4 with the inner part
    // locations; the second half checks the same with a search text in the address.
    void deepLinkToStandortShowsTheLocationsOfTheAdministration()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/activity/standort"));
        QCOMPARE(router().router().location(), QStringLiteral("/activity/locations"));
        QCOMPARE(screen()->viewModel().tabIndex(), 4);
        QCOMPARE(screen()->viewModel().administrationSub(), QStringLiteral("locations"));
        // Leaving first makes the next call open the module anew, so the search text has to come
        // from the address and not from a screen already up.
        router().go(QStringLiteral("/"));
        router().go(QStringLiteral("/activity/locations?q=Halle"));
        QTRY_VERIFY(screen());
        DesktopTimeTrackingScreen *shown = screen();
        QCOMPARE(shown->viewModel().tabIndex(), 4);
        QCOMPARE(shown->viewModel().administrationSub(), QStringLiteral("locations"));
        QTRY_COMPARE(shown->viewModel().locationsSearch(), QStringLiteral("Halle"));
        QCOMPARE(shown->findChild<QTabBar *>(QStringLiteral("timetrackingTabBar"))->currentIndex(), 4);
        auto *tab = shown->findChild<TimetrackingAdministrationTab *>();
        QVERIFY(tab->isVisible());
        QCOMPARE(tab->inputs().sub, QStringLiteral("locations"));
        QCOMPARE(tab->currentIndex(), 2);
    }

    // In this walk bookings and appointments share one screen, while vacation planning and
    // administration share a second. Going from the first pair to the second builds a new screen
    // and drops the old one.
    void keptScreenWithinAPatternRebuiltBetweenThem()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/activity/bookings"));
        // A QPointer turns null when its object is deleted, which is how the test tells a rebuilt
        // screen from a kept one.
        QPointer<DesktopTimeTrackingScreen> first = screen();
        clickTab(first, 1);
        QCOMPARE(router().router().location(), QStringLiteral("/activity/appointments"));
        QCOMPARE(screen(), first.data());
        clickTab(first, 3);
        QCOMPARE(router().router().location(), QStringLiteral("/activity/vacation-planning/requests"));
        QTRY_VERIFY(first.isNull());
        QPointer<DesktopTimeTrackingScreen> second = screen();
        QCOMPARE(second->viewModel().tabIndex(), 3);
        clickTab(second, 4);
        QCOMPARE(router().router().location(), QStringLiteral("/activity/administration/members"));
        QCOMPARE(screen(), second.data());
        QCOMPARE(second->viewModel().tabIndex(), 4);
        second->viewModel().syncUrlToInnerSub(QStringLiteral("closing"));
        QCOMPARE(router().router().location(), QStringLiteral("/activity/administration/closing"));
        QCOMPARE(screen(), second.data());
    }

    // Max owns the first company and is a plain user in the second, so the switch has to take his
    // manager rights away on a screen that stays the same object.
    void companySwitchKeepsTheScreen()
    {
        SessionState &session = _engine->context->session();
        signIn(CompanyRole::owner, {});
        Company other = test::company(QStringLiteral("c2"), QStringLiteral("Zweite GmbH"), false, CompanyRole::user);
        other.member = QList<User>{member("u1", "Max", "Muster", "max@bau.example", CompanyRole::user)};
        session.setCompanies(QList{*session.selectedCompany(), other});
        router().go(QStringLiteral("/activity/bookings"));
        QPointer<DesktopTimeTrackingScreen> shown = screen();
        QVERIFY(shown->viewModel().isManager());
        session.setSelectedCompany(other);
        QTRY_COMPARE(shown->viewModel().closingCompanyId(), std::optional<QString>("c2"));
        QVERIFY(!shown->viewModel().isManager());
        QTRY_VERIFY(visible(shown, "noOtherAccounts"));
        // The router refreshes on the session's change as it is made: a new screen would be up.
        QCOMPARE(screen(), shown.data());
    }

    // Opened by the module button, the screen is not tied to the location: a click on a tab leaves
    // that at / and changes the address the shell offers for sharing instead.
    void moduleButtonOpensTheScreenOutsideTheActivityRoutes()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/"));
        const QString name = QStringLiteral("moduleButton:") + QString::fromLatin1(kTimetrackingModuleId);
        QToolButton *button = nullptr;
        QTRY_VERIFY((button = visibleButton(name)));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(screen());
        DesktopTimeTrackingScreen *shown = screen();
        QCOMPARE(shown->initialCategory(), QStringLiteral("bookings"));
        clickTab(shown, 3);
        QCOMPARE(router().router().location(), QStringLiteral("/"));
        AppShell *shell = nullptr;
        for (QWidget *w = shown->parentWidget(); w && !shell; w = w->parentWidget())
            shell = qobject_cast<AppShell *>(w);
        QTRY_COMPARE(shell->viewModel().shareUri(),
                     std::optional<QUrl>(QUrl(QStringLiteral("/activity/vacation-planning/requests"))));
    }

    // The error has to reach the awaiting code only after the dialog is gone, so that a message
    // about it would not lie under the dialog.
    void failingTaskClosesTheWaitingDialogFirst()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/activity/bookings"));
        DesktopTimeTrackingScreen *shown = screen();
        Gate gate;
        auto task = shown->runWithLoadingDialog(failAfter(&gate), QStringLiteral("Export wird geladen..."));
        // The dialog is up although nothing awaits the task yet. The QPointer keeps the later look
        // valid should the dialog be deleted on closing.
        QPointer<TimetrackingLoadingDialog> dialog = _app->findChild<TimetrackingLoadingDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->title(), QStringLiteral("Export wird geladen..."));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("timetrackingLoadingWait"))->text(),
                 QStringLiteral("Bitte warten …"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        bool closedFirst = false;
        QString failure;
        auto looking = awaitAndLook(std::move(task), &dialog, &closedFirst, &failure);
        // Opened after awaitAndLook() has begun to wait, so that it sees the moment at which the
        // failure arrives.
        gate.open();
        QCoro::waitFor(std::move(looking));
        QCOMPARE(failure, QStringLiteral("Export kaputt"));
        QVERIFY(closedFirst);
    }

    // The screen that started the wait is left while the task still runs. The answer 7 must come
    // through all the same, and the dialog must not stay behind over the app.
    void waitingDialogClosesAlsoWhenTheScreenHasGone()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/activity/bookings"));
        Gate gate;
        auto task = screen()->runWithLoadingDialog(answerAfter(&gate, 7), QStringLiteral("Ausstempeln"));
        QPointer<TimetrackingLoadingDialog> dialog = _app->findChild<TimetrackingLoadingDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        router().go(QStringLiteral("/"));
        QTRY_VERIFY(!screen());
        std::optional<int> result;
        gate.open();
        result = QCoro::waitFor(test::caught(std::move(task)));
        QCOMPARE(result, std::optional<int>(7));
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    // Asking for one view model makes it and the service it needs, the service first, and nothing
    // else.
    void scopeMakesItsObjectsOnFirstRequest()
    {
        TimetrackingScope alone(*_engine->context, std::nullopt);
        QVERIFY(alone.madeObjects().isEmpty());
        alone.closingViewModel();
        QCOMPARE(alone.madeObjects(), (QStringList{"TimetrackingClosingService", "TimetrackingClosingViewModel"}));
        TimetrackingScope other(*_engine->context, std::nullopt);
        // Compares addresses: each scope has a view model of its own, while the objects below must
        // be the same in both.
        QVERIFY(&alone.punchViewModel() != &other.punchViewModel());
        // The queue's sending outlives each screen: one for the engine.
        QCOMPARE(&alone.syncService(), &other.syncService());
        QCOMPARE(&alone.syncRetry(), &other.syncRetry());
        QCOMPARE(&alone.projectsTasksService(), &other.projectsTasksService());
        QCOMPARE(&alone.entriesService(), &other.entriesService());
        QCOMPARE(&alone.closingService(), &other.closingService());
        QCOMPARE(&alone.databaseProvider(), &other.databaseProvider());
    }

    // With the backend stopped, two bookings are made and one of them changed; the user goes to
    // another tab, another viewed user, out of the module and back in. Once the backend answers,
    // the next tick sends each row once, with its last values, and the week shows the server's
    // entries again, although the screen it is on was opened while the backend was down.
    // Opened while the backend is down, the bookings say that their list failed and keep saying
    // so after the transient message has gone; an empty week would read as no bookings at all.
    void bookingsOpenedOfflineSayTheListFailed()
    {
        signIn(CompanyRole::owner, {});
        router().go(QStringLiteral("/"));
        test::FakeBackend &backend = _engine->backend;
        // Set before the module is opened, so that its very first list request already fails.
        backend.setRefusing(true);
        const QString timetracker = QStringLiteral("moduleButton:") + QString::fromLatin1(kTimetrackingModuleId);
        QToolButton *button = nullptr;
        QTRY_VERIFY((button = visibleButton(timetracker)));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(screen());
        QPointer<DesktopTimeTrackingScreen> shown = screen();
        auto *failure = shown->findChild<QLabel *>(QStringLiteral("timetrackingListFailure"));
        QVERIFY(failure);
        QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), 15000);
        QCOMPARE(failure->text(), QStringLiteral("Timetracking-Serverfehler: keine Antwort"));

        // Once the backend answers, the next week asked for is listed and the line goes; back on
        // this week its booking shows.
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        backend.on("GET", "/api/timetracking/list",
                   test::reply(200, Json{{"entries", Json::array({serverEntry("S0", QDateTime(monday, QTime(8, 0)),
                                                                              QDateTime(monday, QTime(9, 0)),
                                                                              "Bestand")})}})
                       .repeated());
        // Lifted after the reply is in place; otherwise a list request could meet the default
        // reply, which has no entries.
        backend.setRefusing(false);
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("rangeNext")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!failure->isVisible(), 15000);
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("rangePrev")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(serverIds(shown->bookings()), QStringList{"S0"}, 15000);
        QVERIFY(!failure->isVisible());
    }

    // Goes through one outage from start to end: S0 is loaded, two bookings are saved and one
    // changed without a backend, the user moves about while rounds fail, and then the backend
    // answers. The requests noted at the end must be two creates and nothing else but reads.
    void offlineBookingsArriveOnceWhateverTheUserDidMeanwhile()
    {
        using namespace std::chrono_literals;
        EngineContext &context = *_engine->context;
        test::FakeBackend &backend = _engine->backend;
        constexpr auto kTick = 300ms;
        // Service and retry are asked for before the module opens, so that the engine's one retry
        // is made here with the short tick and the screens later share it.
        TimetrackingSyncService &sync = context.engineObject<TimetrackingSyncService>([&context] {
            return std::make_shared<TimetrackingSyncService>(context.databaseProvider(), context.api(), context.log());
        });
        TimetrackingSyncRetry &retry = context.engineObject<TimetrackingSyncRetry>([&] {
            return std::make_shared<TimetrackingSyncRetry>(sync, context.session(), context.log(), kTick);
        });
        signIn(CompanyRole::owner, {member("u2", "Anna", "Chef", "anna@bau.example", CompanyRole::user)});
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        const auto at = [&monday](int hour, int minute = 0) { return QDateTime(monday, QTime(hour, minute)); };
        const Json standing = serverEntry("S0", at(8), at(9), "Bestand");
        backend.on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", Json::array({standing})}}).repeated());
        router().go(QStringLiteral("/activity/bookings"));
        QPointer<DesktopTimeTrackingScreen> first = screen();
        QTRY_COMPARE(serverIds(first->bookings()), QStringList{"S0"});

        // Only after S0 is shown: the list has to be loaded once for the confirmed row to stand
        // beside the local ones.
        backend.setRefusing(true);
        TimetrackingBookingsTabViewModel &bookings = first->bookings();
        QVERIFY(QCoro::waitFor(test::finished(
            bookings.saveEntry(std::nullopt, {at(13), at(14), std::nullopt, std::nullopt, QStringLiteral("Aufmaß"), true,
                                              QStringLiteral("u1")}))));
        QVERIFY(QCoro::waitFor(test::finished(
            bookings.saveEntry(std::nullopt, {at(15), at(16), std::nullopt, std::nullopt, QStringLiteral("Materialliste"),
                                              true, QStringLiteral("u1")}))));
        // The copy keeps the rows alive for the iterator and for the save that is handed one of
        // them.
        const TimeEntries staged = first->bookings().entries();
        const auto measured = std::find_if(staged.cbegin(), staged.cend(),
                                           [](const TimeEntryPtr &row) { return row->description == u"Aufmaß"; });
        QVERIFY(measured != staged.cend());
        // Changes a row whose create has not reached the backend. The change must be taken into
        // that create, so the queue still has two rows and the server never sees an update.
        QVERIFY(QCoro::waitFor(test::finished(
            bookings.saveEntry(**measured, {at(13), at(14, 30), std::nullopt, std::nullopt,
                                            QStringLiteral("Aufmaß Praxis Weber"), false, QStringLiteral("u1")}))));
        // Between two ticks each waits in the queue, "local" with the failure of its last attempt,
        // and is shown as such.
        // The look-up itself lets the event loop run, and with it the next tick.
        QSignalSpy rounds(&retry, &TimetrackingSyncRetry::synced);
        // Reads the queue and throws the reading away if a tick ran meanwhile: with 4 rounds
        // counted before and 5 after, the answer is a marker that equals no expected list, and the
        // caller polls again.
        const auto betweenTicks = [&] {
            const qsizetype before = rounds.count();
            if (retry.isTickInProgress())
                return QStringList{QStringLiteral("a tick runs")};
            const QStringList states = queueStates(context);
            return retry.isTickInProgress() || rounds.count() != before ? QStringList{QStringLiteral("a tick ran")}
                                                                         : states;
        };
        // Two creates from three saves: the 13:00 booking with its change, and the one at 15:00.
        const QStringList waiting{QStringLiteral("local:create"), QStringLiteral("local:create")};
        QStringList seen;
        QVERIFY2(QTest::qWaitFor([&] { return (seen = betweenTicks()) == waiting; }, 15000),
                 qPrintable(seen.join(u',')));
        QTRY_COMPARE_WITH_TIMEOUT(shownStates(first->bookings()),
                     (QStringList{"S0:confirmed", "Aufmaß Praxis Weber:local", "Materialliste:local"}), 15000);

        // A few failed rounds while the user is elsewhere.
        const auto roundsGoBy = [&rounds](int count) {
            // The goal is fixed at the call: with 7 rounds counted and 2 asked for, the wait ends
            // at 9.
            const qsizetype until = rounds.count() + count;
            return QTest::qWaitFor([&] { return rounds.count() >= until; }, 15000);
        };
        clickTab(first, 1);
        QVERIFY(roundsGoBy(2));
        clickTab(first, 0);
        QTest::mouseClick(first->findChild<TimetrackingAccountRow *>(QStringLiteral("memberRow:u2")), Qt::LeftButton);
        QTRY_COMPARE(first->viewModel().calendarUserId(), std::optional<QString>("u2"));
        QVERIFY(roundsGoBy(2));
        QVERIFY(retry.isTimerRunning());
        router().go(QStringLiteral("/"));
        // With the first screen its view models go too, so the reference bookings must not be used
        // from here on.
        QTRY_VERIFY(first.isNull());
        // Rounds still pass without a time tracking screen, which shows that the retry belongs to
        // the engine.
        QVERIFY(roundsGoBy(2));
        QVERIFY(retry.isTimerRunning());
        const QString timetracker = QStringLiteral("moduleButton:") + QString::fromLatin1(kTimetrackingModuleId);
        QToolButton *button = nullptr;
        QTRY_VERIFY((button = visibleButton(timetracker)));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(screen());
        QPointer<DesktopTimeTrackingScreen> second = screen();
        // Opened without the backend, the week shows the queue's rows alone.
        QTRY_COMPARE_WITH_TIMEOUT(shownStates(second->bookings()), (QStringList{"Aufmaß Praxis Weber:local", "Materialliste:local"}), 15000);
        clickTab(second, 2);
        clickTab(second, 0);
        QVERIFY2(QTest::qWaitFor([&] { return (seen = betweenTicks()) == waiting; }, 15000),
                 qPrintable(seen.join(u',')));

        backend.clear();
        backend.setDefaultReply(test::reply(200, Json::object()).repeated());
        // Both creates are held so that the test can read each body before it lets the answer go.
        test::ReplyHandle firstCreate =
            backend.on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S1"}}).held());
        test::ReplyHandle secondCreate =
            backend.on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S2"}}).held());
        const qsizetype roundsWhileDown = rounds.count();
        backend.setRefusing(false);
        QTRY_VERIFY_WITH_TIMEOUT(firstCreate.isWaiting(), 15000);
        // The next round sends: at most the one under way as the backend came back ended before.
        QVERIFY2(rounds.count() <= roundsWhileDown + 1, qPrintable(QString::number(rounds.count() - roundsWhileDown)));
        // The list the server will give is built from the bodies it was sent, so a wrong
        // description in a create would show up in the week.
        Json listed = Json::array({standing});
        // Read before the release, since lastCreateBody() gives the latest create and the second
        // one is awaited once the first is answered.
        listed.push_back(createdEntry("S1", lastCreateBody(backend)));
        firstCreate.release();
        QTRY_VERIFY_WITH_TIMEOUT(secondCreate.isWaiting(), 15000);
        listed.push_back(createdEntry("S2", lastCreateBody(backend)));
        // In place before the second answer goes out, because the screen may ask for the list as
        // soon as that has come.
        backend.on("GET", "/api/timetracking/list", test::reply(200, Json{{"entries", listed}}).repeated());
        secondCreate.release();

        QTRY_COMPARE_WITH_TIMEOUT(queueStates(context), QStringList{}, 15000);
        // S0 is back although this screen never loaded it, so the list was fetched again without a
        // click since the backend came back.
        QTRY_COMPARE_WITH_TIMEOUT(shownStates(second->bookings()),
                     (QStringList{"S0:confirmed", "Aufmaß Praxis Weber:confirmed", "Materialliste:confirmed"}), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!retry.isTimerRunning(), 15000);
        // Without the timer nothing starts a send any more; what was under way has been answered.
        QTRY_COMPARE(context.api().callsUnderWay(), 0);
        // Takes down each request that is not a read, so an update or a repeated create would add
        // a line and fail the comparison.
        QStringList sent;
        for (const test::RecordedRequest &request : backend.requests()) {
            if (request.method == "GET")
                continue;
            const Json body = request.json();
            // A field the body lacks falls back: an empty text or time, and billable for a missing
            // flag. Times are turned to local ones, so the result does not depend on the zone the
            // test runs in.
            sent << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(QString::fromUtf8(request.method + ' ' + request.path()),
                             QString::fromStdString(body.value("description", "")),
                             QDateTime::fromString(QString::fromStdString(body.value("start", "")), Qt::ISODateWithMs)
                                 .toLocalTime()
                                 .toString(QStringLiteral("HH:mm")),
                             QDateTime::fromString(QString::fromStdString(body.value("end", "")), Qt::ISODateWithMs)
                                 .toLocalTime()
                                 .toString(QStringLiteral("HH:mm")),
                             body.value("billable", true) ? QStringLiteral("billable") : QStringLiteral("not billable"));
        }
        sent.sort();
        QCOMPARE(sent, (QStringList{QStringLiteral("POST /api/timetracking/create Aufmaß Praxis Weber 13:00 14:30 not billable"),
                                    QStringLiteral("POST /api/timetracking/create Materialliste 15:00 16:00 billable")}));
    }

private:
    // An entry as the list gives it, for company c1 and user u1 from signIn(). Times go out in
    // UTC: 08:00 in a zone one hour ahead becomes 07:00:00.000Z.
    static Json serverEntry(const QString &id, const QDateTime &start, const QDateTime &end, const QString &description)
    {
        return Json{{"id", id.toStdString()},
                    {"company_id", "c1"},
                    {"user_id", "u1"},
                    {"start", start.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                    {"end", end.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                    {"description", description.toStdString()}};
    }
    /// The body of the latest create sent: a list the screen asks for meanwhile may have come after.
    static Json lastCreateBody(const test::FakeBackend &backend)
    {
        const QList<test::RecordedRequest> requests = backend.requests();
        // From the newest back, and the first create found wins; without one an empty object is
        // returned.
        for (auto it = requests.crbegin(); it != requests.crend(); ++it)
            if (it->method == "POST" && it->path() == "/api/timetracking/create")
                return it->json();
        return Json::object();
    }
    /// What the server lists for a create it was sent.
    static Json createdEntry(const char *id, const Json &body)
    {
        Json entry = body;
        entry["id"] = id;
        return entry;
    }
    static QStringList serverIds(const TimetrackingBookingsTabViewModel &bookings)
    {
        // A row without a server id counts as a dash, so a comparison with S0 alone also says that
        // no queued row is there.
        QStringList ids;
        for (const TimeEntryPtr &row : bookings.entries())
            ids << row->serverId.value_or(QStringLiteral("-"));
        return ids;
    }
    /// "<description, or the server id of a row without one>:<status>" of the rows, by start.
    static QStringList shownStates(const TimetrackingBookingsTabViewModel &bookings)
    {
        // The copy holds the same rows in a list of its own, so sorting leaves the view model's
        // order alone. Rows with equal starts could come in either order, so test data needs
        // different starts.
        TimeEntries rows = bookings.entries();
        std::sort(rows.begin(), rows.end(), [](const TimeEntryPtr &a, const TimeEntryPtr &b) { return a->start < b->start; });
        QStringList states;
        // A row described as Bestand appears under its server id, as in S0:confirmed; others
        // appear under their description, as in Materialliste:local.
        for (const TimeEntryPtr &row : rows)
            states << (row->description == u"Bestand" ? row->serverId.value_or(QString()) : row->description) + u':'
                          + row->status;
        return states;
    }
    /// "<status>:<op>" of the queue's waiting rows; a "local" one must carry its last failure.
    static QStringList queueStates(EngineContext &context)
    {
        // Waits in a nested event loop, so ticks and replies can be handled before it returns;
        // betweenTicks() is built around that. A database must be open.
        const SqlRows rows =
            QCoro::waitFor(context.databaseProvider().current()->cacheListPending(std::nullopt, std::nullopt));
        QStringList states;
        for (const SqlRow &row : rows) {
            const QString status = row.value(QStringLiteral("status")).toString();
            // Being sent again, a row has no error until the attempt ends.
            const bool failed = !row.value(QStringLiteral("error")).toString().isEmpty();
            states << (status == u"local" && !failed ? QStringLiteral("local without error") : status) + u':'
                          + row.value(QStringLiteral("op")).toString();
        }
        return states;
    }

    // Puts Max, as u1 with the given role, and the others into company c1. Company and selection
    // are set before the user, since a page that waits for a user builds its shell as soon as one
    // is there.
    void signIn(CompanyRole role, QList<User> others)
    {
        SessionState &session = _engine->context->session();
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Muster Bau"), true, role);
        others.prepend(member("u1", "Max", "Muster", "max@bau.example", role));
        company.member = others;
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Max", "Muster", QStringLiteral("max@bau.example")));
    }
    AppRouter &router() { return _app->getOrCreateRouter(); }
    // A screen that has been replaced can still be a child of the app for a while, so only a
    // visible one counts. The result is null when none is shown, which the tests use to see that
    // the module was left.
    DesktopTimeTrackingScreen *screen() const
    {
        for (auto *shown : _app->findChildren<DesktopTimeTrackingScreen *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    // False for a hidden widget and also for one that does not exist, so a negated check passes in
    // both cases.
    static bool visible(QWidget *root, const char *name)
    {
        auto *widget = root->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }
    QToolButton *visibleButton(const QString &name) const
    {
        for (auto *button : _app->findChildren<QToolButton *>(name))
            if (button->isVisible())
                return button;
        return nullptr;
    }
    // The titles come in the order of the child list, which the callers compare as it is. The
    // prefix keeps the own account out, and hidden rows are skipped.
    static QStringList memberRowTitles(QWidget *root)
    {
        QStringList titles;
        for (auto *row : root->findChildren<TimetrackingAccountRow *>()) {
            if (row->objectName().startsWith(u"memberRow:") && row->isVisible())
                titles << row->title();
        }
        return titles;
    }
    static void clickTab(QWidget *shown, int index)
    {
        auto *tabBar = shown->findChild<QTabBar *>(QStringLiteral("timetrackingTabBar"));
        QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(index).center());
    }

    // Declared before the app, so that it is destroyed after it even when cleanup() has not run.
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<MyApp> _app;
};

} // namespace tst_desktop_time_tracking

// Makes the application object and runs the private slots in the order they are declared. The moc
// file is included below because the classes with Q_OBJECT are declared in this source.
QTEST_MAIN(tst_desktop_time_tracking::TstDesktopTimeTracking)
#include "tst_desktop_time_tracking.moc"
