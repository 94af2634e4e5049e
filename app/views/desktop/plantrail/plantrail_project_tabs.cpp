/*
 * Shows one project as four tabs: board, list, Gantt chart and resources, under the project's
 * name. The tab bar drives the stacked pages through showPage(). sync() refreshes the title and
 * the resources at once but only marks board and list as stale; syncShownPage() then brings the
 * one on screen up to date, and the other waits until its tab is chosen. The tabs keep references
 * to the context and the view model, which must outlive them.
 */
#include "views/desktop/plantrail/plantrail_project_tabs.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "views/desktop/plantrail/plantrail_board_tab.h"
#include "views/desktop/plantrail/plantrail_gantt_tab.h"
#include "views/desktop/plantrail/plantrail_list_tab.h"
#include "views/desktop/plantrail/plantrail_resources_view.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

PlantrailProjectTabs::PlantrailProjectTabs(EngineContext &context, PlantrailViewModel &viewModel,
                                           QString projectId, int initialTab, Callbacks callbacks,
                                           QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _projectId(projectId.trimmed()),
      _callbacks(std::move(callbacks)), _title(new ElidedLabel(this)),
      _tabs(new QTabBar(this)), _pages(new QStackedWidget(this)),
      _resources(new PlantrailResourcesView(context, viewModel, _projectId))
{
    setObjectName(QStringLiteral("plantrailProjectTabs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    _title->setObjectName(QStringLiteral("plantrailProjectTitle"));
    plantrail_ui::setBold(_title);
    QFont font = _title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    _title->setFont(font);
    layout->addWidget(_title);
    _tabs->setObjectName(QStringLiteral("plantrailProjectTabBar"));
    _tabs->setUsesScrollButtons(true);
    _tabs->setExpanding(false);
    // The order of the tabs is also that of the pages added below and of the icons in
    // applyTabIcons(), since all three share one index.
    _tabs->addTab(plantrail_ui::text(_context, "plantrail.screen.board"));
    _tabs->addTab(plantrail_ui::text(_context, "plantrail.screen.list"));
    _tabs->addTab(plantrail_ui::text(_context, "plantrail.screen.gantt"));
    _tabs->addTab(plantrail_ui::text(_context, "plantrail.tab.resources"));
    applyTabIcons();
    connect(&_context.theme(), &ChangeNotifier::changed, this, &PlantrailProjectTabs::applyTabIcons);
    layout->addWidget(_tabs);
    _board = new PlantrailBoardTab(
        context, viewModel, {_callbacks.onCreateTask, _callbacks.onCreateColumn, _callbacks.onRefresh});
    _pages->addWidget(_board);
    // The list of a big project is a second of widgets: it is made when its tab is first shown.
    _listPage = new QWidget;
    auto *listLayout = new QVBoxLayout(_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    _pages->addWidget(_listPage);
    PlantrailGanttTab::Callbacks gantt{_callbacks.onCreateTask, [&viewModel] {
                                           return PlantrailGanttTab::reloadColumnsThenTasks(viewModel);
                                       }};
    // The chart is told the first tab here, because currentChanged is connected to it only after
    // that tab has been set.
    _gantt = new PlantrailGanttTab(context, viewModel, std::move(gantt),
                                   std::clamp(initialTab, 0, 3), _pages);
    _pages->addWidget(_gantt);
    _pages->addWidget(_resources);
    layout->addWidget(_pages, 1);
    // An index out of range goes to the nearest tab: -1 opens the board, 7 the resources.
    _tabs->setCurrentIndex(std::clamp(initialTab, 0, 3));
    _pages->setCurrentIndex(std::clamp(initialTab, 0, 3));
    connect(_tabs, &QTabBar::currentChanged, this, &PlantrailProjectTabs::showPage);
    connect(_tabs, &QTabBar::currentChanged, _gantt, &PlantrailGanttTab::onTabChanged);
    connect(_resources, &PlantrailResourcesView::taskOpened, this, &PlantrailProjectTabs::taskOpened);
    // Marks board and list as stale and fills the page on show. If that is the list, it is made
    // here, as no tab change has been signalled yet.
    sync();
}

// The icons are drawn in the theme's primary colour, so they have to be made again whenever the
// theme changes.
void PlantrailProjectTabs::applyTabIcons()
{
    const QColor ink = _context.theme().current().colors.primary;
    const PlantrailScreenIcon icons[] = {PlantrailScreenIcon::viewKanban, PlantrailScreenIcon::viewList,
                                         PlantrailScreenIcon::timeline, PlantrailScreenIcon::folder};
    for (int i = 0; i < 4; ++i)
        _tabs->setTabIcon(i, plantrailScreenIcon(icons[i], ink, 18));
}

int PlantrailProjectTabs::currentTab() const
{
    return _tabs->currentIndex();
}

void PlantrailProjectTabs::setCurrentTab(int index)
{
    _tabs->setCurrentIndex(index);
    // The tab bar signals only a real change. The direct call covers the tab that is already
    // current, and after a signal it finds nothing stale left to do.
    showPage(index);
}

void PlantrailProjectTabs::showPage(int index)
{
    _pages->setCurrentIndex(index);
    syncShownPage();
}

void PlantrailProjectTabs::syncShownPage()
{
    // A hidden board or list of a big project would lay out hundreds of tasks on every notify:
    // it catches up when it is shown.
    if (_pages->currentWidget() == _board && _boardStale) {
        _boardStale = false;
        // The flag is cleared before the work, so a sync() arriving during it marks the board as
        // stale again instead of being lost.
        _board->sync();
    } else if (_pages->currentWidget() == _listPage && !_list) {
        // It reads the tasks as it is made.
        _listStale = false;
        // Made once and kept, so what the list remembers survives changes of tab. Later visits
        // take the branch below, which may use _list because this one has caught the case without
        // it.
        _list = new PlantrailListTab(_context, _viewModel, {_callbacks.onCreateTask, _callbacks.onRefresh});
        _listPage->layout()->addWidget(_list);
        _list->show();
    } else if (_pages->currentWidget() == _listPage && _listStale) {
        _listStale = false;
        _list->sync();
    }
}

// Gives the whole name even where the label shows it shortened, and an empty string when the
// project has none.
QString PlantrailProjectTabs::title() const
{
    return _title->isVisible() || !_title->fullText().isEmpty() ? _title->fullText() : QString();
}

// With the board on show, the board is synced now and _listStale stays set; several calls in a row
// still cost the list a single sync when its tab is opened. A project without a name hides the
// title line.
void PlantrailProjectTabs::sync()
{
    const QString name = plantrail_screen::currentProjectName(_viewModel, _projectId);
    _title->setFullText(name);
    _title->setVisible(!name.isEmpty());
    _boardStale = true;
    _listStale = true;
    syncShownPage();
    _resources->sync();
}

} // namespace palvero
