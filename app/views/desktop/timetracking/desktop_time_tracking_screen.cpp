/*
 * Builds the time-tracking screen, with a sidebar and a tab bar over stacked pages, around one
 * screen view model that holds the state. User input goes to the view model, and its changed
 * signal runs sync(), which pushes the state back into the tab bar, pages, busy layer and sidebar.
 * The view model reaches the router, the shell and the bookings through hooks filled in by the
 * constructor, so those hooks depend on members created after it. Exporting is a chain of
 * coroutines: a dialog collects the choices, the view model stores them, and the export runner
 * works from a request built out of them. Teardown deletes the widgets that use the view models
 * before the view models go.
 */
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "toolkit/busy_veil.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/clock.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/save_bytes_to_user_location.h"
#include "utils/session_log.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"
#include "viewmodels/timetracking/timetracking_export_runner.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/timetracking_bookings_tab.h"
#include "views/desktop/timetracking/timetracking_export_dialog.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"
#include "views/desktop/timetracking/timetracking_sidebar.h"
#include "views/desktop/timetracking/timetracking_tab_pages.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr qreal kBusyLayerOpacity = 0.55;
constexpr int kBusySpinnerDiameter = 24;

// The label is a UTF-16 literal rather than a QString so that the table can be constexpr; the
// constructor converts it once, while the icon is drawn again on each theme change.
struct TabFace {
    const char16_t *label;
    LineIcon icon;
};
// A row's position is its tab index, both when the tabs are added and when applyTheme() sets
// icons. A surplus row fails to compile, but a missing one is zero-filled and would give a tab
// without a label.
constexpr TabFace kTabFaces[timetracking::kScreenTabCount] = {
    {u"Zeiterfassung", LineIcon::schedule},    {u"Kalender", LineIcon::event},
    {u"Schichtplanung", LineIcon::viewWeek},   {u"Abwesenheit", LineIcon::beachAccess},
    {u"Verwaltung", LineIcon::adminPanelSettings},
};

// A coroutine so that the fallback has the same task type as openExportUserSelectionDialog() and
// can stand in the other branch of a conditional.
QCoro::Task<std::optional<QSet<QString>>> noExportUserSelection()
{
    co_return std::nullopt;
}

// The search starts at the parent, so the widget itself is never the result. A null widget, or one
// outside a shell, gives null.
AppShell *shellAbove(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<AppShell *>(w))
            return shell;
    }
    return nullptr;
}

} // namespace

DesktopTimeTrackingScreen::DesktopTimeTrackingScreen(EngineContext &context, TimetrackingScope &scope, bool embedded,
                                                     QString initialCategory, std::optional<QString> initialSub,
                                                     QWidget *parent)
    : QWidget(parent), _context(context), _scope(scope), _embedded(embedded),
      _initialCategory(std::move(initialCategory)), _initialSub(std::move(initialSub))
{
    setObjectName(QStringLiteral("DesktopTimeTrackingScreen"));

    // The scope's objects, once, in their order.
    scope.databaseProvider();
    TimetrackingSyncService &syncService = scope.syncService();
    scope.projectsTasksService();
    scope.entriesService();
    // Filled by position, so this order has to follow the member order of Services.
    TimetrackingScreenViewModel::Services services{
        context.session(),
        context.events(),
        context.log(),
        context.clock(),
        syncService,
        scope.syncRetry(),
        scope.punchViewModel(),
        scope.appointmentsViewModel(),
        scope.gpsLocationsViewModel(),
        scope.vacationViewModel(),
        scope.shiftPlanningViewModel(),
        scope.closingViewModel(),
    };
    TimetrackingScreenViewModel::Hooks hooks;
    // The router is fetched on each call because it can be null; a null router and an empty
    // location both count as having no route.
    hooks.route.location = [&context]() -> std::optional<RouteState> {
        AppRouter *router = context.router();
        if (!router)
            return std::nullopt;
        const RouteState &state = router->router().state();
        if (state.location.isEmpty())
            return std::nullopt;
        return state;
    };
    // A std::exception from the router ends here as a logged warning, so a location that can't be
    // written doesn't interrupt the view model's own work.
    hooks.route.replace = [&context](const QString &target) {
        AppRouter *router = context.router();
        if (!router)
            return;
        try {
            router->replace(target);
        } catch (const std::exception &error) {
            context.log().warn(QStringLiteral("Time-tracking location not written: ") + QString::fromUtf8(error.what()));
        }
    };
    // Looked up on each call instead of being stored, because the parent chain may not yet reach a
    // shell during construction.
    hooks.shell = [this]() -> AppShellViewModel * {
        AppShell *shell = shellAbove(this);
        return shell ? &shell->viewModel() : nullptr;
    };
    hooks.showMessage = [this](const QString &message) { showErrorSnack(this, message); };
    // These steps use _bookings, which is created only after the view model that receives them.
    // They read the member when called, so they must not run before the constructor has made it.
    hooks.steps.loadProjectOptions = [this] { return _bookings->loadProjects(); };
    hooks.steps.reloadEntries = [this](bool fetchServer) { return _bookings->reloadEntries(fetchServer); };
    hooks.steps.reloadAfterSync = [this](bool reachedServer) { return _bookings->reloadAfterSync(reachedServer); };
    hooks.steps.refreshRunningEntry = [this] { return _bookings->refreshRunningEntry(); };
    hooks.steps.updateRunningTicker = [this] { _bookings->updateRunningTicker(); };
    // Entering the tab reloads the tab's own week and users, so it never shows another range.
    hooks.steps.reloadShiftPlanning = [this]() -> QCoro::Task<> {
        // The page factory fills _shiftTab further down. Until that tab exists and has inputs, the
        // view model does the reload itself.
        if (_shiftTab && _shiftTab->hasInputs())
            return _shiftTab->reload();
        return _viewModel->reloadShiftPlanning();
    };
    // Must come before the bookings view model, which takes a reference to it. The initial
    // category and sub are passed without a move, so the members keep their values.
    _viewModel = std::make_unique<TimetrackingScreenViewModel>(services, _initialCategory, _initialSub,
                                                               std::move(hooks));
    _bookings = std::make_unique<TimetrackingBookingsTabViewModel>(
        TimetrackingBookingsTabViewModel::Services{context.session(), context.clock(), scope.databaseProvider(),
                                                   scope.entriesService(), scope.projectsTasksService(),
                                                   scope.punchViewModel(), syncService},
        *_viewModel);
    TimetrackingExportRunner::Hooks exportHooks;
    // The loading dialog gets a guarded pointer, since the export task can still be running when
    // the screen is destroyed.
    exportHooks.underLoading = [this](QCoro::Task<> task, QString message) {
        return palvero::runWithLoadingDialog(QPointer<QWidget>(this), std::move(task), std::move(message));
    };
    exportHooks.chooseSavePath = [&context](QString name, QList<engine::FileTypeGroup> groups) {
        return chooseUserSaveLocation(context, std::move(name), std::move(groups));
    };
    exportHooks.writeFile = [](QString path, QByteArray bytes) {
        return writeBytesToUserLocation(std::move(path), std::move(bytes));
    };
    exportHooks.showError = [this](const QString &message) { _bookings->showSyncError(message); };
    exportHooks.showSaved = [this](const QString &message) { showSnack(this, message, std::chrono::seconds(3)); };
    _export = std::make_unique<TimetrackingExportRunner>(
        TimetrackingExportRunner::Services{context.session(), scope.entriesService(), scope.vacationViewModel(),
                                           context.log()},
        std::move(exportHooks));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Neither callback can await, so the export dialog is started as a detached task that reports
    // to the log.
    _sidebar = new TimetrackingSidebar(
        *_viewModel, [this](const QString &userId) { switchCalendarUser(userId); },
        [this] { fireAndForget(openExportDialog(), _context.log(), QStringLiteral("Uncaught zone error")); }, this);
    layout->addWidget(_sidebar);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("timetrackingSidebarDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    layout->addWidget(divider);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("timetrackingTabArea"));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    _tabBar = new QTabBar(area);
    _tabBar->setObjectName(QStringLiteral("timetrackingTabBar"));
    // Tabs keep their natural width and full label; when the window is too narrow for all of them,
    // scroll buttons appear instead of cut text.
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setElideMode(Qt::ElideNone);
    _tabBar->setDrawBase(true);
    _tabBar->setIconSize(QSize(18, 18));
    for (const TabFace &face : kTabFaces)
        _tabBar->addTab(QString::fromUtf16(face.label));
    areaLayout->addWidget(_tabBar);
    _pages = new QStackedWidget(area);
    _pages->setObjectName(QStringLiteral("timetrackingTabPages"));
    // The position here is the stack index that sync() selects with tabIndex(), so the order
    // matters. The shift planning factory also writes its tab to _shiftTab.
    _tabPages = {
        new TimetrackingBookingsTab(*_bookings, scope.closingViewModel(), context.log(), _pages),
        timetracking_tabs::makeAppointmentsPage(_context, *_viewModel, _scope, _pages),
        timetracking_tabs::makeShiftPlanningPage(_pages, &_shiftTab),
        timetracking_tabs::makeVacationPage(_pages),
        timetracking_tabs::makeAdministrationPage(_pages),
    };
    for (TimetrackingTabPage *page : std::as_const(_tabPages))
        _pages->addWidget(page);
    areaLayout->addWidget(_pages, 1);
    layout->addWidget(area, 1);
    // Over the tab pages only: the tab bar and the sidebar stay usable.
    _busyLayer = new BusyVeil(_pages, QString(), kBusyLayerOpacity, kBusySpinnerDiameter);
    _busyLayer->setObjectName(QStringLiteral("timetrackingBusyLayer"));

    // Set before the signal is connected, so that the starting tab isn't reported back as a user's
    // choice.
    _tabBar->setCurrentIndex(_viewModel->controllerIndex());
    // Two cases are ignored: changes made by sync() itself, and index -1, which QTabBar reports
    // when no tab is current.
    connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (!_syncing && index >= 0)
            _viewModel->setControllerIndex(index);
    });
    connect(_viewModel.get(), &ChangeNotifier::changed, this, &DesktopTimeTrackingScreen::sync);
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &DesktopTimeTrackingScreen::applyTheme);
    // The connections above only cover later changes, so the first icons and state are applied by
    // hand.
    applyTheme();
    sync();
}

// Left to QWidget, the children would be deleted in the base destructor, after the members that
// own the view models are gone. Deleting them here also detaches them from their parent, so they
// aren't deleted twice.
DesktopTimeTrackingScreen::~DesktopTimeTrackingScreen()
{
    // The tab bar, the pages and the sidebar use the view model: they go before it.
    _tabBar->disconnect(this);
    delete _sidebar;
    _sidebar = nullptr;
    qDeleteAll(_tabPages);
    // Pointed to one of the pages just deleted; cleared so that the reload hook takes its fallback
    // instead of touching it.
    _shiftTab = nullptr;
    _tabPages.clear();
}

void DesktopTimeTrackingScreen::setRouteInputs(QString category, std::optional<QString> sub)
{
    // Copied here before the arguments are moved from below; the other way round the members could
    // end up empty.
    _initialCategory = category;
    _initialSub = sub;
    _viewModel->setRouteInputs(std::move(category), std::move(sub));
}

QString DesktopTimeTrackingScreen::formatDuration(std::chrono::milliseconds duration)
{
    return timetracking::formatDuration(duration);
}

void DesktopTimeTrackingScreen::switchCalendarUser(const QString &userId)
{
    fireAndForget(_viewModel->switchCalendarUser(userId), _context.log(), QStringLiteral("Uncaught zone error"));
}

QCoro::Task<> DesktopTimeTrackingScreen::openExportDialog()
{
    // Checked after the await, because the screen can be destroyed while the dialog is open. The
    // session references taken below are used only before that point.
    Mounted self(this);
    const SessionState &session = _context.session();
    const auto &user = session.user();
    const bool manager = timetracking::isCompanyManager(session.selectedCompany(), user);
    TimetrackingExportDialogResult working = _viewModel->exportSettings().choices;
    // Works on a copy. Whatever was stored, for instance several users chosen while the role was
    // manager, a non-manager starts with the single-user scope and no ids.
    if (!manager) {
        working.userScope = TimetrackingExportUserScope::selectedUser;
        working.selectedUserIds.clear();
    }
    const QString ownId = user ? user->id.value_or(QString()).trimmed() : QString();
    // The dialog lies over the window and may outlive the screen.
    TimetrackingExportDialog::SelectUsers selectUsers = [screen = QPointer(this)] {
        return screen ? screen->openExportUserSelectionDialog() : noExportUserSelection();
    };
    QCoro::Task<std::optional<TimetrackingExportDialogResult>> asking =
        TimetrackingExportDialog::ask(this, std::move(working), manager, ownId, _bookings->projects(),
                                      _context.clock().now().date(), std::move(selectUsers), _context.log());
    const std::optional<TimetrackingExportDialogResult> result = co_await std::move(asking);
    if (!self || !result)
        co_return;
    // Stored first, because performExport() reads the choices back from the view model.
    _viewModel->setExportChoices(*result);
    QCoro::Task<> running = performExport();
    co_await std::move(running);
}

QCoro::Task<> DesktopTimeTrackingScreen::performExport()
{
    // Has to precede the request, which takes its choices from the export settings as they stand
    // after this call. Without a calendar user the request carries an empty id.
    _viewModel->applyExportRoleForRun();
    TimetrackingExportRunner::Request request{_viewModel->exportSettings().choices,
                                              _viewModel->calendarUserId().value_or(QString()), _bookings->projects()};
    QCoro::Task<> running = _export->performExport(std::move(request));
    co_await std::move(running);
}

QCoro::Task<std::optional<QSet<QString>>> DesktopTimeTrackingScreen::openExportUserSelectionDialog()
{
    Mounted self(this);
    const SessionState &session = _context.session();
    const auto company = session.selectedCompany();
    const auto &user = session.user();
    QList<mervane_shared::User> members = company ? company->member.value_or(QList<mervane_shared::User>{})
                                                  : QList<mervane_shared::User>{};
    const QString ownId = user ? user->id.value_or(QString()).trimmed() : QString();
    QCoro::Task<std::optional<QSet<QString>>> asking = TimetrackingExportUserSelectionDialog::ask(
        this, std::move(members), ownId, _viewModel->exportSelectedUserIds());
    const std::optional<QSet<QString>> chosen = co_await std::move(asking);
    if (!self)
        co_return std::nullopt;
    // A dismissed dialog leaves the stored selection alone: with {a, b} stored, cancelling returns
    // {a, b}. Only a destroyed screen gives nullopt.
    if (chosen)
        _viewModel->setExportSelectedUserIds(*chosen);
    co_return _viewModel->exportSelectedUserIds();
}

void DesktopTimeTrackingScreen::showEvent(QShowEvent *event)
{
    // Also picks up the current colours when the constructor found no ThemeRoles to listen to.
    QWidget::showEvent(event);
    applyTheme();
}

void DesktopTimeTrackingScreen::applyTheme()
{
    const ThemeColors c = themeColorsOf(this);
    for (int i = 0; i < timetracking::kScreenTabCount; ++i)
        _tabBar->setTabIcon(i, lineIcon(kTabFaces[i].icon, c.onSurfaceVariant));
}

void DesktopTimeTrackingScreen::sync()
{
    // QTabBar emits currentChanged inside setCurrentIndex, so the flag only has to cover this call
    // to keep the change from going back to the view model.
    _syncing = true;
    if (_tabBar->currentIndex() != _viewModel->controllerIndex())
        _tabBar->setCurrentIndex(_viewModel->controllerIndex());
    _syncing = false;
    _pages->setCurrentIndex(_viewModel->tabIndex());
    _busyLayer->setBusy(_viewModel->busy());
    // Runs before the sidebar refresh, so that the sidebar is synced after the export settings fit
    // the current role.
    _viewModel->alignExportSettingsWithRole();
    _sidebar->sync();

    const SessionState &session = _context.session();
    const auto company = session.selectedCompany();
    const auto &user = session.user();
    TimetrackingTabContext context{*_viewModel, _scope, std::nullopt, QString(), _viewModel->isManager(), {}};
    // A missing or empty company id counts as no company: the pages then get neither an id nor
    // members, even if the company lists some.
    if (company && company->companyId && !company->companyId->isEmpty()) {
        context.companyId = company->companyId;
        context.members = company->member.value_or(QList<mervane_shared::User>{});
    }
    context.ownUserId = user ? user->id.value_or(QString()).trimmed() : QString();
    // Hidden pages are synced too, so a tab is up to date when it is switched to. The context is a
    // local, so a page must copy what it wants to keep.
    for (TimetrackingTabPage *page : std::as_const(_tabPages))
        page->syncFrom(context);
    _viewModel->scheduleShareUriSync();
}

} // namespace palvero
