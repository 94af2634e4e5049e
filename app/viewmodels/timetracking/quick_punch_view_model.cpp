/*
 * Loads the projects and tasks a quick punch can choose from and refreshes the running entry
 * through the punch view model. Both list loads take the same course: a guard, a loading mark with
 * a notification, the await, then a new list or an error text and a second notification. They
 * share one error text, so starting a load clears what another one reported.
 */
#include "viewmodels/timetracking/quick_punch_view_model.h"

#include "toolkit/mounted.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"

namespace palvero {

QuickPunchViewModel::QuickPunchViewModel(const ProjectsTasksService &lookup, TimetrackingPunchViewModel &punch,
                                         QObject *parent)
    : ChangeNotifier(parent), _lookup(lookup), _punch(punch)
{
}

QList<TaskInfo> QuickPunchViewModel::tasksForProject(const QString &projectId) const
{
    return _tasksByProject.value(projectId);
}

bool QuickPunchViewModel::loadingTasks(const QString &projectId) const
{
    return _loadingTaskProjects.contains(projectId);
}

QCoro::Task<> QuickPunchViewModel::bootstrap(QString companyId, QString userId)
{
    Mounted self(this);
    _error.reset();
    notifyListeners();
    // A QCoro task runs at once up to its first suspension, so creating both tasks before awaiting
    // either lets the requests overlap.
    auto projects = loadProjects(companyId);
    if (userId.trimmed().isEmpty()) {
        co_await projects;
        co_return;
    }
    auto running = refreshRunning(companyId, userId);
    co_await projects;
    co_await running;
}

QCoro::Task<> QuickPunchViewModel::loadProjects(QString companyId)
{
    if (_loadingProjects)
        co_return;
    Mounted self(this);
    _loadingProjects = true;
    _error.reset();
    notifyListeners();
    try {
        auto loading = _lookup.listProjects(companyId);
        QList<ProjectInfo> projects = co_await loading;
        if (!self)
            co_return;
        _projects = std::move(projects);
    } catch (const std::exception &) { // shown as the error text; the old list stays
        // The await can also resume by throwing, so this path needs its own check before it
        // touches a member.
        if (!self)
            co_return;
        _error = QStringLiteral("Projekte konnten nicht geladen werden");
    }
    _loadingProjects = false;
    notifyListeners();
}

QCoro::Task<> QuickPunchViewModel::loadTasks(QString companyId, QString projectId)
{
    // The trimmed id is the key of both the task lists and the loading set; the set lets different
    // projects load at the same time.
    const QString project = projectId.trimmed();
    if (project.isEmpty() || _loadingTaskProjects.contains(project))
        co_return;
    Mounted self(this);
    _loadingTaskProjects.insert(project);
    _error.reset();
    notifyListeners();
    try {
        auto loading = _lookup.listTasks(companyId, project);
        QList<TaskInfo> tasks = co_await loading;
        if (!self)
            co_return;
        _tasksByProject.insert(project, std::move(tasks));
    } catch (const std::exception &) { // shown as the error text; the old list stays
        if (!self)
            co_return;
        _error = QStringLiteral("Tasks konnten nicht geladen werden");
    }
    _loadingTaskProjects.remove(project);
    notifyListeners();
}

QCoro::Task<> QuickPunchViewModel::refreshRunning(QString companyId, QString userId)
{
    // A failure here sets no error text, so what the project load reported stays visible.
    try {
        auto refreshing = _punch.refreshRunning(companyId, userId);
        co_await refreshing;
    } catch (const std::exception &) { // the window keeps what it knew of the running entry
    }
}

} // namespace palvero
