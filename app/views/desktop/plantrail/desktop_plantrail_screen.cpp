#include "views/desktop/plantrail/desktop_plantrail_screen.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_dashboard_desktop.h"
#include "views/desktop/plantrail/plantrail_resources_view.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>

namespace palvero {

namespace {

constexpr int kIdRole = Qt::UserRole;

QString displayName(const PlantrailMap &map)
{
    const QString name = map.text("name").trimmed();
    return name.isEmpty() ? map.trimmedId() : name;
}

// Fills the list from the maps, marking the entry whose id is `selected`.
void fill(QListWidget *list, const PlantrailMaps &maps, const std::optional<QString> &selected)
{
    const QSignalBlocker blocker(list);
    list->clear();
    for (const PlantrailMap &map : maps) {
        auto *item = new QListWidgetItem(displayName(map), list);
        item->setData(kIdRole, map.trimmedId());
        if (selected && map.trimmedId() == selected->trimmed())
            list->setCurrentItem(item);
    }
}

// The dashboard's callbacks act only while the screen is still shown.
PlantrailDashboardCallbacks callbacksFor(DesktopPlantrailScreen *screen, PlantrailViewModel &model)
{
    QPointer<DesktopPlantrailScreen> shown(screen);
    PlantrailDashboardCallbacks callbacks;
    callbacks.onShowSpaces = [shown] {
        if (shown)
            shown->showItem(DesktopPlantrailScreen::Item::spaces);
    };
    callbacks.onOpenSpace = [shown, &model](QString spaceId) -> QCoro::Task<> {
        if (!shown)
            co_return;
        shown->showItem(DesktopPlantrailScreen::Item::spaces);
        co_await model.setSelectedSpaceId(spaceId);
        co_await model.setSelectedProjectId(std::nullopt);
        co_await model.loadWorkloadByProjectForSpace(spaceId);
    };
    callbacks.onOpenProject = [shown, &model](QString spaceId,
                                              QString projectId) -> QCoro::Task<> {
        if (!shown)
            co_return;
        shown->showItem(DesktopPlantrailScreen::Item::spaces);
        shown->showProjectTab(DesktopPlantrailScreen::ProjectTab::tasks);
        co_await model.setSelectedSpaceId(spaceId);
        co_await model.setSelectedProjectId(projectId);
    };
    // The dialogs that create spaces and projects belong to the boards, which are not here yet.
    callbacks.onCreateSpace = [] {};
    callbacks.onCreateProject = [] {};
    return callbacks;
}

} // namespace

DesktopPlantrailScreen::DesktopPlantrailScreen(EngineContext &context,
                                               PlantrailViewModel &viewModel, bool embedded,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _embedded(embedded),
      _nav(new QListWidget(this)), _pages(new QStackedWidget(this)),
      _dashboard(new PlantrailDashboardDesktop(context, viewModel, callbacksFor(this, viewModel))),
      _error(new QLabel), _spacesTitle(new QLabel), _projectsTitle(new QLabel),
      _spaces(new QListWidget), _projects(new QListWidget), _projectTabs(new QTabWidget),
      _tasks(new QListWidget),
      _resources(new PlantrailResourcesView(
          context, viewModel, viewModel.selectedProjectId().value_or(QString())))
{
    setObjectName(QStringLiteral("DesktopPlantrailScreen"));
    _nav->setObjectName(QStringLiteral("plantrailNav"));
    _nav->setFixedWidth(180);
    new QListWidgetItem(_nav);
    new QListWidgetItem(_nav);
    _nav->setCurrentRow(0);
    _error->setObjectName(QStringLiteral("plantrailError"));
    _error->setWordWrap(true);
    _spaces->setObjectName(QStringLiteral("plantrailSpaces"));
    _projects->setObjectName(QStringLiteral("plantrailProjects"));
    _projectTabs->setObjectName(QStringLiteral("plantrailProjectTabs"));
    _tasks->setObjectName(QStringLiteral("plantrailTasks"));
    _projectTabs->addTab(_tasks, QString());
    _projectTabs->addTab(_resources, QString());

    auto *spacesPage = new QWidget;
    auto *grid = new QGridLayout(spacesPage);
    grid->addWidget(_error, 0, 0, 1, 3);
    grid->addWidget(_spacesTitle, 1, 0);
    grid->addWidget(_projectsTitle, 1, 1);
    grid->addWidget(_spaces, 2, 0);
    grid->addWidget(_projects, 2, 1);
    grid->addWidget(_projectTabs, 1, 2, 2, 1);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(2, 1);
    _pages->addWidget(_dashboard);
    _pages->addWidget(spacesPage);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_nav);
    layout->addWidget(_pages, 1);

    connect(_nav, &QListWidget::currentRowChanged, _pages, &QStackedWidget::setCurrentIndex);
    connect(_spaces, &QListWidget::itemClicked, this, [this] { select(_spaces, true); });
    connect(_projects, &QListWidget::itemClicked, this, [this] { select(_projects, false); });
    connect(_tasks, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        Q_EMIT taskOpened(item->data(kIdRole).toString(), item->text());
    });
    connect(_resources, &PlantrailResourcesView::taskOpened, this,
            &DesktopPlantrailScreen::taskOpened);
    connect(&_viewModel, &ChangeNotifier::changed, this, &DesktopPlantrailScreen::sync);
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this,
            &DesktopPlantrailScreen::sync);
    sync();
}

void DesktopPlantrailScreen::showItem(Item item)
{
    _nav->setCurrentRow(item == Item::dashboard ? 0 : 1);
}

void DesktopPlantrailScreen::showProjectTab(ProjectTab tab)
{
    _projectTabs->setCurrentIndex(tab == ProjectTab::tasks ? 0 : 1);
}

void DesktopPlantrailScreen::select(QListWidget *list, bool space)
{
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return;
    const QString id = item->data(kIdRole).toString();
    if (space)
        fireAndForget(_viewModel.setSelectedSpaceId(id), _context.log(),
                      QStringLiteral("Plantrail space not opened"));
    else
        fireAndForget(_viewModel.setSelectedProjectId(id), _context.log(),
                      QStringLiteral("Plantrail project not opened"));
}

void DesktopPlantrailScreen::sync()
{
    _nav->item(0)->setText(_context.moduleText(QStringLiteral("plantrail.nav.dashboard")));
    _nav->item(1)->setText(_context.moduleText(QStringLiteral("plantrail.nav.spaces")));
    _spacesTitle->setText(_context.moduleText(QStringLiteral("plantrail.spaces")));
    _projectsTitle->setText(_context.moduleText(QStringLiteral("plantrail.projects")));
    _projectTabs->setTabText(0, _context.moduleText(QStringLiteral("plantrail.tab.tasks")));
    _projectTabs->setTabText(1, _context.moduleText(QStringLiteral("plantrail.tab.resources")));
    _error->setText(_viewModel.error().value_or(QString()));
    _error->setVisible(_viewModel.error().has_value());
    fill(_spaces, _viewModel.spaces(), _viewModel.selectedSpaceId());
    fill(_projects, _viewModel.projects(), _viewModel.selectedProjectId());
    fill(_tasks, _viewModel.tasks(), std::nullopt);
    _projectTabs->setEnabled(_viewModel.selectedProjectId().has_value());
    _resources->setProjectId(_viewModel.selectedProjectId().value_or(QString()));
    _resources->sync();
    _dashboard->sync();
}

} // namespace palvero
