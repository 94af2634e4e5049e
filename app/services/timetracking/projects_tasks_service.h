#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

namespace palvero {

class Api;

struct ProjectInfo {
    QString id;
    QString name;
    friend bool operator==(const ProjectInfo &, const ProjectInfo &) = default;
};

struct TaskInfo {
    QString id;
    QString name;
    /// The project the tasks were asked for.
    QString projectId;
    friend bool operator==(const TaskInfo &, const TaskInfo &) = default;
};

/// The project and task choices of a company; holds no state. Items without an id are dropped;
/// the rest come sorted by name, UTF-16 code unit by code unit (capitals first).
class ProjectsTasksService final {
public:
    explicit ProjectsTasksService(Api &api) : _api(api) {}

    /// Fails with `TimetrackingFailure` "projects/list failed" for no reply or a status other than 200.
    QCoro::Task<QList<ProjectInfo>> listProjects(QString companyId) const;
    /// Fails with `TimetrackingFailure` "tasks/list failed" for no reply or a status other than 200.
    QCoro::Task<QList<TaskInfo>> listTasks(QString companyId, QString projectId) const;

private:
    Api &_api;
};

} // namespace palvero
