#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QListWidget;

namespace palvero {

class EngineContext;
class PlantrailViewModel;

/// The project module's main screen. For now it lists the spaces, the selected space's
/// projects and the selected project's tasks, and selects through the view model.
class DesktopPlantrailScreen final : public QWidget {
    Q_OBJECT
public:
    DesktopPlantrailScreen(EngineContext &context, PlantrailViewModel &viewModel, bool embedded,
                           QWidget *parent = nullptr);

    bool embedded() const { return _embedded; }

Q_SIGNALS:
    /// A task row was clicked: the host opens its page.
    void taskOpened(const QString &taskId, const QString &taskName);

private:
    void sync();
    void select(QListWidget *list, bool space);

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    bool _embedded;
    QLabel *_error;
    QLabel *_spacesTitle;
    QLabel *_projectsTitle;
    QLabel *_tasksTitle;
    QListWidget *_spaces;
    QListWidget *_projects;
    QListWidget *_tasks;
};

} // namespace palvero
