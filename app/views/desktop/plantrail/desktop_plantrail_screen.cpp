/*
 * Turns navigation into what a two-pane screen shows. Callbacks and handlers write the navigation
 * fields and call sync(), which updates the sidebar, the busy and error rows and the barrier, then
 * has chooseContent() pick the pane's content. showContent() keeps, retargets or replaces the
 * pane's widget, and syncContent() then refreshes it by its kind, so the two must run in that
 * order. The selected space and project live in the view model and change in coroutines; its
 * changed signal leads back into sync(). Callbacks hold a QPointer and awaiting coroutines a
 * Mounted guard, because the screen may go before they run or resume.
 */
#include "views/desktop/plantrail/desktop_plantrail_screen.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/input_barrier.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_create_dialogs.h"
#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"
#include "views/desktop/plantrail/plantrail_members_dialog.h"
#include "views/desktop/plantrail/plantrail_project_tabs.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_sidebar.h"
#include "views/desktop/plantrail/plantrail_space_overview.h"
#include "views/desktop/plantrail/plantrail_spaces_list.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace screen_parts {

using plantrail_screen::Content;
using plantrail_screen::ContentCase;

/// Covers the content pane while the sidebar is customised: dark, and deaf to every click.
class CustomizeBarrier final : public InputBarrier {
public:
    explicit CustomizeBarrier(QWidget *pane) : InputBarrier(pane)
    {
        setObjectName(QStringLiteral("plantrailCustomizeBarrier"));
        // Starts hidden; sync() shows it while _sidebarCustomizing is set.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The alpha is 0.45 * 255 = 114.75, rounded to 115, so the content stays visible
        // underneath. The temporary painter ends with the statement, before paintEvent() returns,
        // as Qt requires.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, qRound(0.45 * 255)));
    }
};

// Turns a blank id into "no selection": "  s1 " gives "s1", while "" and "   " give nullopt.
// openProject() relies on this so that a blank id never reaches the view model as a selected one.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace screen_parts

using namespace screen_parts;

// Builds every child before the closing sync(), which dereferences the sidebar, spinner, error
// label and barrier without null checks. That first sync() also creates the first content widget.
DesktopPlantrailScreen::DesktopPlantrailScreen(EngineContext &context, PlantrailViewModel &viewModel,
                                               bool embedded, QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _embedded(embedded)
{
    setObjectName(QStringLiteral("DesktopPlantrailScreen"));
    // The callbacks capture this pointer instead of the bare this: it turns null when the screen
    // is destroyed, and each callback tests it first.
    QPointer<DesktopPlantrailScreen> self(this);
    PlantrailSidebar::Callbacks sidebar;
    sidebar.onCustomizeModeChanged = [self](bool on) {
        if (self)
            self->onCustomizeModeChanged(on);
    };
    sidebar.onShowDashboard = [self] {
        if (self)
            self->onShowDashboard();
    };
    sidebar.onShowSpaces = [self] {
        if (self)
            self->onShowSpaces();
    };
    sidebar.onSelectSpace = [self](QString spaceId) {
        if (self)
            self->start(self->onSelectSpace(spaceId), "Plantrail space not opened");
    };
    sidebar.onOpenProject = [self](QString spaceId, QString projectId) {
        if (self)
            self->start(self->openProject(spaceId, projectId, 0), "Plantrail project not opened");
    };
    _sidebar = new PlantrailSidebar(context, viewModel, std::move(sidebar), this);

    _contentPane = new QWidget(this);
    _contentPane->setObjectName(QStringLiteral("plantrailContentPane"));
    auto *pane = new QVBoxLayout(_contentPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 4, 12, 4);
    header->addStretch();
    _spinner = new Spinner(_contentPane, 18);
    _spinner->setObjectName(QStringLiteral("plantrailBusy"));
    header->addWidget(_spinner);
    auto *headerBox = new QWidget(_contentPane);
    // The fixed height keeps the row in place when the spinner hides, so the content below doesn't
    // jump whenever the busy state changes.
    headerBox->setFixedHeight(26);
    headerBox->setLayout(header);
    pane->addWidget(headerBox);
    _error = new QLabel(_contentPane);
    _error->setObjectName(QStringLiteral("plantrailError"));
    _error->setWordWrap(true);
    _error->setContentsMargins(12, 0, 12, 6);
    pane->addWidget(_error);
    // A layout of its own for the exchangeable widget: showContent() can swap what is in here
    // without touching the header and error rows above it.
    _contentLayout = new QVBoxLayout;
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    pane->addLayout(_contentLayout, 1);
    // A child of the pane but in none of its layouts, so it lies over the other children instead
    // of taking a row. Its place in the stacking order therefore matters; see the raise() calls.
    _barrier = new CustomizeBarrier(_contentPane);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_sidebar);
    layout->addWidget(divider);
    layout->addWidget(_contentPane, 1);
    _sidebar->setFixedWidth(width() >= kWideFrom ? kWideSidebar : kNarrowSidebar);

    // Both signals lead to the same full sync(), so a change of language and a change of data need
    // no separate paths.
    connect(&_viewModel, &ChangeNotifier::changed, this, &DesktopPlantrailScreen::sync);
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this,
            &DesktopPlantrailScreen::sync);
    if (dashboardHidden())
        _selectedNav = NavItem::board;
    sync();
}

// The view model may be gone already (the scope owns it and ends first); Qt drops the
// connections of whichever side goes.
DesktopPlantrailScreen::~DesktopPlantrailScreen() = default;

// Runs a coroutine that nobody awaits, with what as the text that goes with the log. The
// coroutines started here take their strings by value, because they can outlive the caller's
// arguments.
void DesktopPlantrailScreen::start(QCoro::Task<> task, const char *what)
{
    fireAndForget(std::move(task), _context.log(), QString::fromLatin1(what));
}

void DesktopPlantrailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit is inclusive: a width of 1100 gives the 260 sidebar, 1101 gives 320. The
    // constructor applies the same rule, so the width is set before the first resize event.
    _sidebar->setFixedWidth(width() >= kWideFrom ? kWideSidebar : kNarrowSidebar);
}

bool DesktopPlantrailScreen::dashboardHidden() const
{
    const auto &user = _context.session().user();
    return plantrail_screen::hiddenItemsFromPreferences(user ? user->preferences : std::nullopt)
        .contains(NavItem::dashboard);
}

void DesktopPlantrailScreen::onCustomizeModeChanged(bool on)
{
    _sidebarCustomizing = on;
    sync();
}

void DesktopPlantrailScreen::onShowDashboard()
{
    _selectedNav = NavItem::dashboard;
    sync();
}

void DesktopPlantrailScreen::onShowSpaces()
{
    _selectedNav = NavItem::spaces;
    _showSpacesList = true;
    sync();
    // Started after sync(), so the navigation has already switched while the project selection is
    // still being cleared.
    start(_viewModel.setSelectedProjectId(std::nullopt), "Plantrail project not cleared");
}

// The navigation changes at once and the selection follows. Choosing the space that is already
// selected only clears the project: with "s1" selected, " s1 " matches after trimming and the
// space isn't set again. Another id goes to setSelectedSpaceId() instead. The workload is loaded
// in both cases.
QCoro::Task<> DesktopPlantrailScreen::onSelectSpace(QString spaceId)
{
    Mounted mounted(this);
    _selectedNav = NavItem::spaces;
    _showSpacesList = false;
    sync();
    PlantrailViewModel &model = _viewModel;
    const QString id = spaceId.trimmed();
    if (id == model.selectedSpaceId().value_or(QString()).trimmed())
        co_await model.setSelectedProjectId(std::nullopt);
    else
        co_await model.setSelectedSpaceId(spaceId);
    // The screen may have been destroyed during the await. From here on its members must not be
    // touched unless the guard still holds, and the remaining steps are dropped.
    if (!mounted)
        co_return;
    co_await model.loadWorkloadByProjectForSpace(id);
}

// Unlike onSelectSpace(), this sets the space even if it is selected already, then clears the
// project. With fromList the current navigation item stays as it is; otherwise it moves to spaces.
// The awaits run in turn, so an exception in one skips those after it.
QCoro::Task<> DesktopPlantrailScreen::openSpace(QString spaceId, bool fromList)
{
    Mounted mounted(this);
    if (!fromList)
        _selectedNav = NavItem::spaces;
    _showSpacesList = false;
    sync();
    PlantrailViewModel &model = _viewModel;
    co_await model.setSelectedSpaceId(spaceId);
    if (!mounted)
        co_return;
    co_await model.setSelectedProjectId(std::nullopt);
    if (!mounted)
        co_return;
    co_await model.loadWorkloadByProjectForSpace(spaceId);
}

// Stores the tab before sync(), because chooseContent() receives _projectTabIndex. The space is
// set before the project, and each await must finish before the next step. The overview's
// resources callback passes tab 3; the other callers here pass 0.
QCoro::Task<> DesktopPlantrailScreen::openProject(QString spaceId, QString projectId, int tab)
{
    Mounted mounted(this);
    _selectedNav = NavItem::board;
    _showSpacesList = false;
    _projectTabIndex = tab;
    sync();
    PlantrailViewModel &model = _viewModel;
    co_await model.setSelectedSpaceId(trimmedOrNone(spaceId));
    if (!mounted)
        co_return;
    co_await model.setSelectedProjectId(trimmedOrNone(projectId));
}

// Tasks are requested only after the columns have been refreshed; if that throws, the tasks are
// left alone.
QCoro::Task<> DesktopPlantrailScreen::refreshColumnsThenTasks()
{
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    co_await model.refreshColumns();
    if (!mounted)
        co_return;
    co_await model.refreshTasks();
}

// Like the other dialog methods below, this returns as soon as the dialog's coroutine first
// suspends. The result comes back through the view model, not through a return value.
void DesktopPlantrailScreen::createSpaceDialog()
{
    start(plantrail_dialogs::createSpace(this, _context, _viewModel),
          "Plantrail space not created");
}

void DesktopPlantrailScreen::createProjectDialog()
{
    start(plantrail_dialogs::createProject(this, _context, _viewModel),
          "Plantrail project not created");
}

void DesktopPlantrailScreen::createColumnDialog()
{
    start(plantrail_dialogs::createColumn(this, _context, _viewModel),
          "Plantrail column not created");
}

void DesktopPlantrailScreen::createTaskDialog()
{
    start(plantrail_task_dialogs::createTask(this, _context, _viewModel), "Plantrail task not created");
}

void DesktopPlantrailScreen::manageMembersDialog()
{
    start(plantrail_dialogs::manageMembers(this, _context, _viewModel),
          "Plantrail members dialog failed");
}

// Derives everything visible from the session, the view model and the navigation fields. It may be
// called at any time and repeatedly: unchanged content keeps its widget.
void DesktopPlantrailScreen::sync()
{
    const auto &user = _context.session().user();
    const auto hidden =
        plantrail_screen::hiddenItemsFromPreferences(user ? user->preferences : std::nullopt);
    const bool spacesHidden = hidden.contains(NavItem::spaces);
    // The fallback is written back to the field, so showing the dashboard item again later doesn't
    // by itself return the user to it.
    if (_selectedNav == NavItem::dashboard && hidden.contains(NavItem::dashboard))
        _selectedNav = NavItem::board;

    _sidebar->setSelected(_selectedNav);
    _sidebar->sync();
    _spinner->setVisible(_viewModel.isBusy());
    const auto &error = _viewModel.error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    plantrail_ui::setErrorColor(_error);
    _barrier->setVisible(_sidebarCustomizing);
    if (_sidebarCustomizing)
        _barrier->raise();

    // This must precede syncContent(), which casts the widget according to the _content stored
    // here.
    showContent(plantrail_screen::chooseContent(_selectedNav, spacesHidden, _showSpacesList,
                                                _viewModel.selectedProjectId(),
                                                _viewModel.selectedSpaceId(), _projectTabIndex));
    syncContent();
}

void DesktopPlantrailScreen::showContent(const Content &content)
{
    const QString key = content.key();
    // Compared before _content is overwritten on the next line; afterwards the kinds would always
    // match.
    const bool sameCase = _contentWidget && content.kind == _content.kind;
    _content = content;
    if (sameCase && key == _contentKey)
        return;
    // Another space keeps the overview: it reloads for the new id.
    if (sameCase && content.kind == ContentCase::overview) {
        // The cast holds because sameCase means that the current widget was built for an overview.
        static_cast<PlantrailSpaceOverview *>(_contentWidget.data())->setSpaceId(content.id);
        _contentKey = key;
        return;
    }
    if (_contentWidget) {
        // The call may come from a click inside this very widget, for example a dashboard callback
        // that runs sync(). Deleting it at once would destroy an object whose code is still on the
        // stack, so it is hidden now and deleted from the event loop.
        _contentLayout->removeWidget(_contentWidget);
        _contentWidget->hide();
        _contentWidget->deleteLater();
    }
    _contentKey = key;
    _contentWidget = buildContent(content);
    _contentLayout->addWidget(_contentWidget);
    // A newly added child lies above its siblings, so the barrier must go back on top. The raise()
    // in sync() ran before this widget existed.
    _barrier->raise();
}

// Returns a widget without a parent; showContent() adds it to the layout, which gives it the
// content pane as parent.
QWidget *DesktopPlantrailScreen::buildContent(const Content &content)
{
    QPointer<DesktopPlantrailScreen> self(this);
    switch (content.kind) {
    case ContentCase::dashboard: {
        PlantrailDashboardCallbacks callbacks;
        callbacks.onShowSpaces = [self] {
            if (!self)
                return;
            self->_selectedNav = NavItem::spaces;
            self->_showSpacesList = true;
            self->sync();
        };
        // Has a coroutine's type but never suspends: it hands the opening to start() and
        // completes. The work thus belongs to the screen, not to the dashboard, which may be
        // replaced as soon as openSpace() calls sync().
        callbacks.onOpenSpace = [self](QString spaceId) -> QCoro::Task<> {
            if (self)
                self->start(self->openSpace(spaceId, false), "Plantrail space not opened");
            co_return;
        };
        callbacks.onOpenProject = [self](QString spaceId, QString projectId) -> QCoro::Task<> {
            if (self)
                self->start(self->openProject(spaceId, projectId, 0), "Plantrail project not opened");
            co_return;
        };
        callbacks.onCreateSpace = [self] {
            if (self)
                self->createSpaceDialog();
        };
        callbacks.onCreateProject = [self] {
            if (self)
                self->createProjectDialog();
        };
        return new PlantrailDashboardDesktop(_context, _viewModel, std::move(callbacks));
    }
    case ContentCase::spacesDisabled:
        return new plantrail_ui::ContentPlaceholder(
            plantrail_ui::text(_context, "plantrail.screen.spacesOff"),
            plantrail_ui::text(_context, "plantrail.screen.spacesOffHint"));
    case ContentCase::spacesList: {
        auto *list = new PlantrailSpacesList(
            _context, _viewModel,
            [self](QString spaceId) {
                // Passing true leaves the navigation item unchanged, since the user is already
                // coming from the list.
                if (self)
                    self->start(self->openSpace(spaceId, true), "Plantrail space not opened");
            },
            false,
            [self] {
                if (self)
                    self->createSpaceDialog();
            });
        // The host only adds margins. It makes the list a child of the content widget, which is
        // why syncContent() looks it up with findChild() instead of casting.
        auto *host = new QWidget;
        host->setObjectName(QStringLiteral("plantrailSpacesListHost"));
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(16, 4, 16, 16);
        layout->addWidget(list);
        return host;
    }
    case ContentCase::projectTabs: {
        PlantrailProjectTabs::Callbacks callbacks;
        callbacks.onCreateTask = [self] {
            if (self)
                self->createTaskDialog();
        };
        callbacks.onCreateColumn = [self] {
            if (self)
                self->createColumnDialog();
        };
        callbacks.onRefresh = [self] {
            if (self)
                self->start(self->refreshColumnsThenTasks(), "Plantrail board not refreshed");
        };
        auto *tabs = new PlantrailProjectTabs(_context, _viewModel, content.id, content.initialTab,
                                              std::move(callbacks));
        connect(tabs, &PlantrailProjectTabs::taskOpened, this, &DesktopPlantrailScreen::taskOpened);
        return tabs;
    }
    case ContentCase::overview: {
        PlantrailOverviewCallbacks callbacks;
        callbacks.onOpenProject = [self](QString spaceId, QString projectId) {
            if (self)
                self->start(self->openProject(spaceId, projectId, 0), "Plantrail project not opened");
        };
        callbacks.onOpenProjectResources = [self](QString spaceId, QString projectId) {
            if (self)
                self->start(self->openProject(spaceId, projectId, 3), "Plantrail project not opened");
        };
        callbacks.onCreateProject = [self] {
            if (self)
                self->createProjectDialog();
        };
        callbacks.onManageMembers = [self] {
            if (self)
                self->manageMembersDialog();
        };
        return new PlantrailSpaceOverview(_context, _viewModel, content.id, std::move(callbacks));
    }
    // Leaves the switch for the placeholder below, which also gives the function a result for a
    // value outside the cases.
    case ContentCase::noSpace:
        break;
    }
    return new plantrail_ui::ContentPlaceholder(
        plantrail_ui::text(_context, "plantrail.screen.noSpace"),
        plantrail_ui::text(_context, "plantrail.screen.noSpaceHint"));
}

// The casts depend on _content.kind and _contentWidget being set together in showContent(). A new
// kind needs a branch both here and in buildContent().
void DesktopPlantrailScreen::syncContent()
{
    if (!_contentWidget)
        return;
    switch (_content.kind) {
    case ContentCase::dashboard:
        static_cast<PlantrailDashboardDesktop *>(_contentWidget.data())->sync();
        break;
    case ContentCase::spacesList: {
        auto *list = _contentWidget->findChild<PlantrailSpacesList *>();
        const auto company = _context.session().selectedCompany();
        // Creating needs a selected company with a usable id: no company, a missing id and an id
        // of blanks all turn it off.
        list->setCanCreate(company && !company->companyId.value_or(QString()).trimmed().isEmpty());
        list->sync();
        break;
    }
    case ContentCase::projectTabs:
        static_cast<PlantrailProjectTabs *>(_contentWidget.data())->sync();
        break;
    case ContentCase::overview:
        static_cast<PlantrailSpaceOverview *>(_contentWidget.data())->sync();
        break;
    case ContentCase::spacesDisabled:
    case ContentCase::noSpace:
        break;
    }
}

} // namespace palvero
