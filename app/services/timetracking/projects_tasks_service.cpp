#include "services/timetracking/projects_tasks_service.h"

#include "api/timetracking/timetracking_api.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_failure.h"

#include <algorithm>

namespace palvero {

namespace {

struct NamedItem {
    QString id;
    QString name;
};

// The id and name of every object under `key` with a non-blank id, sorted by name.
QList<NamedItem> namedItems(const std::optional<ApiReply> &reply, const char *key, const QString &failure)
{
    if (!reply || reply->statusCode != 200)
        throw TimetrackingFailure(failure);
    const Json &answer = reply->decodedJson();
    QList<NamedItem> items;
    const Json &list = mervane_shared::field(answer, key);
    if (list.is_array())
        for (const Json &item : list) {
            if (!item.is_object())
                continue;
            NamedItem named{mervane_shared::readTextOr(mervane_shared::field(item, "id")),
                            mervane_shared::readTextOr(mervane_shared::field(item, "name"))};
            if (!named.id.trimmed().isEmpty())
                items.append(std::move(named));
        }
    // QString's operator< compares UTF-16 code units, case-sensitively.
    std::stable_sort(items.begin(), items.end(), [](const NamedItem &a, const NamedItem &b) { return a.name < b.name; });
    return items;
}

} // namespace

QCoro::Task<QList<ProjectInfo>> ProjectsTasksService::listProjects(QString companyId) const
{
    const auto reply = co_await TimetrackingApi(_api).projects(companyId);
    QList<ProjectInfo> projects;
    for (NamedItem &item : namedItems(reply, "projects", QStringLiteral("projects/list failed")))
        projects.append({std::move(item.id), std::move(item.name)});
    co_return projects;
}

QCoro::Task<QList<TaskInfo>> ProjectsTasksService::listTasks(QString companyId, QString projectId) const
{
    const auto reply = co_await TimetrackingApi(_api).tasks(companyId, projectId);
    QList<TaskInfo> tasks;
    for (NamedItem &item : namedItems(reply, "tasks", QStringLiteral("tasks/list failed")))
        tasks.append({std::move(item.id), std::move(item.name), projectId});
    co_return tasks;
}

} // namespace palvero
