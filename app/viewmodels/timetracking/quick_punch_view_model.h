#pragma once

#include "services/timetracking/projects_tasks_service.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class TimetrackingPunchViewModel;

/// The project and task choices of the quick-punch window and its running-entry refresh. Its
/// loads never raise: a failure becomes the error text and the earlier lists stay.
class QuickPunchViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    QuickPunchViewModel(const ProjectsTasksService &lookup, TimetrackingPunchViewModel &punch,
                        QObject *parent = nullptr);

    TimetrackingPunchViewModel &punch() const { return _punch; }
    const QList<ProjectInfo> &projects() const { return _projects; }
    bool loadingProjects() const { return _loadingProjects; }
    const std::optional<QString> &errorText() const { return _error; }

    /// The loaded tasks of the project; empty when none are loaded.
    QList<TaskInfo> tasksForProject(const QString &projectId) const;
    bool loadingTasks(const QString &projectId) const;

    /// Loads the projects and, with a user, the running entry, side by side.
    QCoro::Task<> bootstrap(QString companyId, QString userId);
    /// Skipped while projects are loading already.
    QCoro::Task<> loadProjects(QString companyId);
    /// Skipped for a blank project and while that project's tasks are loading.
    QCoro::Task<> loadTasks(QString companyId, QString projectId);
    QCoro::Task<> refreshRunning(QString companyId, QString userId);

private:
    const ProjectsTasksService &_lookup;
    TimetrackingPunchViewModel &_punch;
    QList<ProjectInfo> _projects;
    QHash<QString, QList<TaskInfo>> _tasksByProject;
    bool _loadingProjects = false;
    QSet<QString> _loadingTaskProjects;
    std::optional<QString> _error;
};

} // namespace palvero
