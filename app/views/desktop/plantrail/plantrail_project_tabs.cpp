#include "views/desktop/plantrail/plantrail_project_tabs.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "viewmodels/plantrail/plantrail_screen_logic.h"
#include "views/desktop/plantrail/plantrail_board_tab.h"
#include "views/desktop/plantrail/plantrail_gantt_tab.h"
#include "views/desktop/plantrail/plantrail_list_tab.h"
#include "views/desktop/plantrail/plantrail_resources_view.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

namespace project_tabs_parts {

// The style's stock icons are drawn dark and vanish on the dark theme: the timeline icon is
// painted in the theme's primary colour instead.
QIcon timelineIcon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(2, 5, 16, 6), 3, 3);
    painter.drawRoundedRect(QRectF(9, 13, 16, 6), 3, 3);
    painter.drawRoundedRect(QRectF(15, 21, 15, 6), 3, 3);
    painter.end();
    return QIcon(pixmap);
}

} // namespace project_tabs_parts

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
    _tabs->addTab(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                  plantrail_ui::text(_context, "plantrail.screen.board"));
    _tabs->addTab(style()->standardIcon(QStyle::SP_FileDialogListView),
                  plantrail_ui::text(_context, "plantrail.screen.list"));
    _tabs->addTab(project_tabs_parts::timelineIcon(_context.theme().current().colors.primary),
                  plantrail_ui::text(_context, "plantrail.screen.gantt"));
    connect(&_context.theme(), &ChangeNotifier::changed, this, [this] {
        _tabs->setTabIcon(2, project_tabs_parts::timelineIcon(_context.theme().current().colors.primary));
    });
    _tabs->addTab(style()->standardIcon(QStyle::SP_DirIcon),
                  plantrail_ui::text(_context, "plantrail.tab.resources"));
    layout->addWidget(_tabs);
    _board = new PlantrailBoardTab(
        context, viewModel, {_callbacks.onCreateTask, _callbacks.onCreateColumn, _callbacks.onRefresh});
    _pages->addWidget(_board);
    _list = new PlantrailListTab(context, viewModel, {_callbacks.onCreateTask, _callbacks.onRefresh});
    _pages->addWidget(_list);
    PlantrailGanttTab::Callbacks gantt{_callbacks.onCreateTask, [&viewModel] {
                                           return PlantrailGanttTab::reloadColumnsThenTasks(viewModel);
                                       }};
    _gantt = new PlantrailGanttTab(context, viewModel, std::move(gantt),
                                   std::clamp(initialTab, 0, 3), _pages);
    _pages->addWidget(_gantt);
    _pages->addWidget(_resources);
    layout->addWidget(_pages, 1);
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
    connect(_tabs, &QTabBar::currentChanged, _gantt, &PlantrailGanttTab::onTabChanged);
    connect(_resources, &PlantrailResourcesView::taskOpened, this, &PlantrailProjectTabs::taskOpened);
    setCurrentTab(std::clamp(initialTab, 0, 3));
    sync();
}

int PlantrailProjectTabs::currentTab() const
{
    return _tabs->currentIndex();
}

void PlantrailProjectTabs::setCurrentTab(int index)
{
    _tabs->setCurrentIndex(index);
    _pages->setCurrentIndex(index);
}

QString PlantrailProjectTabs::title() const
{
    return _title->isVisible() || !_title->fullText().isEmpty() ? _title->fullText() : QString();
}

void PlantrailProjectTabs::sync()
{
    const QString name = plantrail_screen::currentProjectName(_viewModel, _projectId);
    _title->setFullText(name);
    _title->setVisible(!name.isEmpty());
    _board->sync();
    _list->sync();
    _resources->sync();
}

} // namespace palvero
