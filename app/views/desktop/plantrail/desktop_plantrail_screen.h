#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;

namespace palvero {

class EngineContext;
class PlantrailDashboardDesktop;
class PlantrailResourcesView;
class PlantrailViewModel;

/// The project module's main screen, for now: a sidebar with the module dashboard and the
/// spaces; the spaces page lists the spaces, the selected space's projects and, in the project's
/// tabs, its tasks and its files. Selects through the view model.
class DesktopPlantrailScreen final : public QWidget {
    Q_OBJECT
public:
    enum class Item { dashboard, spaces };
    enum class ProjectTab { tasks, resources };

    DesktopPlantrailScreen(EngineContext &context, PlantrailViewModel &viewModel, bool embedded,
                           QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }
    void showItem(Item item);
    void showProjectTab(ProjectTab tab);

Q_SIGNALS:
    /// A task row (or a file's task) was opened: the host opens its page.
    void taskOpened(const QString &taskId, const QString &taskName);

private:
    void sync();
    void select(QListWidget *list, bool space);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    bool _embedded;
    QListWidget *_nav;
    QStackedWidget *_pages;
    PlantrailDashboardDesktop *_dashboard;
    QLabel *_error;
    QLabel *_spacesTitle;
    QLabel *_projectsTitle;
    QListWidget *_spaces;
    QListWidget *_projects;
    QTabWidget *_projectTabs;
    QListWidget *_tasks;
    PlantrailResourcesView *_resources;
};

} // namespace palvero
