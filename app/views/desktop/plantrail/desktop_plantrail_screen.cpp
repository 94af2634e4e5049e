#include "views/desktop/plantrail/desktop_plantrail_screen.h"

#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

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

} // namespace

DesktopPlantrailScreen::DesktopPlantrailScreen(EngineContext &context,
                                               PlantrailViewModel &viewModel, bool embedded,
                                               QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel), _embedded(embedded),
      _error(new QLabel(this)), _spacesTitle(new QLabel(this)), _projectsTitle(new QLabel(this)),
      _tasksTitle(new QLabel(this)), _spaces(new QListWidget(this)),
      _projects(new QListWidget(this)), _tasks(new QListWidget(this))
{
    setObjectName(QStringLiteral("DesktopPlantrailScreen"));
    _error->setObjectName(QStringLiteral("plantrailError"));
    _error->setWordWrap(true);
    _spaces->setObjectName(QStringLiteral("plantrailSpaces"));
    _projects->setObjectName(QStringLiteral("plantrailProjects"));
    _tasks->setObjectName(QStringLiteral("plantrailTasks"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(_error, 0, 0, 1, 3);
    layout->addWidget(_spacesTitle, 1, 0);
    layout->addWidget(_projectsTitle, 1, 1);
    layout->addWidget(_tasksTitle, 1, 2);
    layout->addWidget(_spaces, 2, 0);
    layout->addWidget(_projects, 2, 1);
    layout->addWidget(_tasks, 2, 2);
    layout->setRowStretch(2, 1);

    connect(_spaces, &QListWidget::itemClicked, this, [this] { select(_spaces, true); });
    connect(_projects, &QListWidget::itemClicked, this, [this] { select(_projects, false); });
    connect(_tasks, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        Q_EMIT taskOpened(item->data(kIdRole).toString(), item->text());
    });
    connect(&_viewModel, &ChangeNotifier::changed, this, &DesktopPlantrailScreen::sync);
    connect(&_context.localizationScope(), &ChangeNotifier::changed, this,
            &DesktopPlantrailScreen::sync);
    sync();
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
    _spacesTitle->setText(_context.moduleText(QStringLiteral("plantrail.spaces")));
    _projectsTitle->setText(_context.moduleText(QStringLiteral("plantrail.projects")));
    _tasksTitle->setText(_context.moduleText(QStringLiteral("plantrail.tasks")));
    _error->setText(_viewModel.error().value_or(QString()));
    _error->setVisible(_viewModel.error().has_value());
    fill(_spaces, _viewModel.spaces(), _viewModel.selectedSpaceId());
    fill(_projects, _viewModel.projects(), _viewModel.selectedProjectId());
    fill(_tasks, _viewModel.tasks(), std::nullopt);
}

} // namespace palvero
