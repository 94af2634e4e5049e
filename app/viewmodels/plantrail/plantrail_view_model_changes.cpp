#include "viewmodels/plantrail/plantrail_view_model.h"

#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_view_model_loads.h"

#include <algorithm>

namespace palvero {

using mervane_shared::UserPreferences;

namespace {

Json columnJson(const std::optional<QString> &columnId)
{
    return columnId ? Json(columnId->toStdString()) : Json(nullptr);
}

// The calendar day as the task's date keys hold it: that day at midnight UTC.
QString dayText(const QDate &day)
{
    return QString::asprintf("%04d-%02d-%02dT00:00:00.000Z", day.year(), day.month(), day.day());
}

std::optional<QString> trimmedNonBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Every key of `over` laid over a copy of `base`.
Json laidOver(Json base, const Json &over)
{
    for (const auto &[key, value] : over.items())
        base[key] = value;
    return base;
}

} // namespace

std::optional<QString> PlantrailViewModel::normalizeColumnId(const std::optional<QString> &columnId)
{
    return columnId ? trimmedNonBlank(*columnId) : std::nullopt;
}

int PlantrailViewModel::taskIndex(const QString &taskId) const
{
    for (qsizetype i = 0; i < _tasks.size(); ++i) {
        if (_tasks[i].trimmedId() == taskId)
            return int(i);
    }
    return -1;
}

bool PlantrailViewModel::replaceTask(const QString &taskId, const PlantrailMap &entry)
{
    const int index = taskIndex(taskId);
    if (index < 0)
        return false;
    PlantrailMaps tasks = _tasks;
    tasks[index] = entry;
    _tasks = std::move(tasks);
    return true;
}

// --- busy changes ---------------------------------------------------------------------------

QCoro::Task<bool> PlantrailViewModel::busyChange(std::function<QCoro::Task<bool>()> change,
                                                 std::optional<QString> refusalText)
{
    // Set without testing: a change runs beside a refresh, and the first to end clears the flag.
    _isBusy = true;
    _error.reset();
    notify();
    Guard guard(this);
    bool done = false;
    std::optional<QString> failure;
    try {
        done = co_await change();
    } catch (...) { // shown through `error`
        failure = failureText(std::current_exception());
    }
    if (!guard)
        co_return false;
    if (failure)
        _error = failure;
    else if (!done && refusalText)
        _error = refusalText;
    _isBusy = false;
    notify();
    co_return done && !failure;
}

QCoro::Task<bool> PlantrailViewModel::answered(QCoro::Task<std::optional<PlantrailMap>> change)
{
    co_return (co_await change).has_value();
}

QCoro::Task<bool> PlantrailViewModel::createSpace(std::optional<QString> description, QString name)
{
    const auto company = companyId();
    if (!company)
        return readyTask(false);
    return busyChange([this, company = *company, description,
                       name] { return createSpaceSteps(company, description, name); },
                      QStringLiteral("Space konnte nicht erstellt werden."));
}

QCoro::Task<bool> PlantrailViewModel::createSpaceSteps(QString companyId,
                                                       std::optional<QString> description,
                                                       QString name)
{
    Guard guard(this);
    const auto space = co_await _service.createSpace(companyId, name, description);
    if (!guard || !space)
        co_return false;
    co_await refreshInternal(companyId);
    if (!guard)
        co_return false;
    if (const QString id = space->text("id"); !id.isEmpty())
        co_await setSelectedSpaceId(id);
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::updateSpace(std::optional<QString> description, QString name,
                                                  QString spaceId)
{
    const auto company = companyId();
    const QString space = spaceId.trimmed();
    if (!company || space.isEmpty())
        return readyTask(false);
    return busyChange([this, company = *company, description, name,
                       space] { return updateSpaceSteps(company, description, name, space); },
                      QStringLiteral("Space konnte nicht gespeichert werden."));
}

QCoro::Task<bool> PlantrailViewModel::updateSpaceSteps(QString companyId,
                                                       std::optional<QString> description,
                                                       QString name, QString spaceId)
{
    Guard guard(this);
    const auto space = co_await _service.updateSpace(companyId, spaceId, name, description);
    if (!guard || !space)
        co_return false;
    co_await refreshInternal(companyId);
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::deleteSpace(QString spaceId)
{
    const auto company = companyId();
    const QString space = spaceId.trimmed();
    if (!company || space.isEmpty())
        return readyTask(false);
    return busyChange(
        [this, company = *company, space] { return deleteSpaceSteps(company, space); },
        QStringLiteral("Space konnte nicht gelöscht werden."));
}

QCoro::Task<bool> PlantrailViewModel::deleteSpaceSteps(QString companyId, QString spaceId)
{
    Guard guard(this);
    const bool deleted = co_await _service.deleteSpace(companyId, spaceId);
    if (!guard || !deleted)
        co_return false;
    _projectsBySpace.remove(spaceId);
    _workloadBySpace.remove(spaceId);
    _workloadByProjectBySpace.remove(spaceId);
    if (trimmedSpaceId() == spaceId) {
        _selectedSpaceId.reset();
        _selectedProjectId.reset();
        _columns = {};
        _projects = {};
        _tasks = {};
        _spaceMembers = {};
    }
    co_await refreshInternal(companyId);
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::memberSteps(QCoro::Task<bool> change)
{
    Guard guard(this);
    const bool done = co_await change;
    if (!guard || !done)
        co_return false;
    co_await refreshSpaceMembers(false);
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::addSpaceMember(QString role, QString userId)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    return busyChange(
        [this, company = *company, space = *space, role, userId] {
            return memberSteps(answered(_service.addSpaceMember(company, space, userId, role)));
        },
        std::nullopt);
}

QCoro::Task<bool> PlantrailViewModel::updateSpaceMemberRole(QString role, QString userId)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    return busyChange(
        [this, company = *company, space = *space, role, userId] {
            return memberSteps(
                answered(_service.updateSpaceMemberRole(company, space, userId, role)));
        },
        std::nullopt);
}

QCoro::Task<bool> PlantrailViewModel::removeSpaceMember(QString userId)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    return busyChange(
        [this, company = *company, space = *space, userId] {
            return memberSteps(_service.removeSpaceMember(company, space, userId));
        },
        std::nullopt);
}

QCoro::Task<bool> PlantrailViewModel::projectSteps(QCoro::Task<std::optional<PlantrailMap>> change,
                                                   QString spaceId, bool refreshSelected)
{
    Guard guard(this);
    const auto project = co_await change;
    if (!guard || !project)
        co_return false;
    co_await loadProjectsForSpace(spaceId, true);
    if (!guard)
        co_return false;
    if (refreshSelected && trimmedSpaceId() == spaceId)
        co_await refreshProjects();
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::createProject(std::optional<QString> description,
                                                    QString name, std::optional<QString> projectKey)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    const auto key = projectKey ? trimmedNonBlank(*projectKey) : std::nullopt;
    return busyChange(
        [this, company = *company, space = *space, description, name, key] {
            return projectSteps(_service.createProject(company, space, name, description, key),
                                space, false);
        },
        QStringLiteral("Projekt konnte nicht erstellt werden."));
}

QCoro::Task<bool> PlantrailViewModel::updateProject(std::optional<QString> description,
                                                    QString name, QString projectId,
                                                    std::optional<QString> projectKey,
                                                    QString spaceId)
{
    const auto company = companyId();
    const QString project = projectId.trimmed();
    const QString space = spaceId.trimmed();
    if (!company || project.isEmpty() || space.isEmpty())
        return readyTask(false);
    const auto key = projectKey ? trimmedNonBlank(*projectKey) : std::nullopt;
    return busyChange(
        [this, company = *company, space, project, description, name, key] {
            return projectSteps(
                _service.updateProject(company, space, project, name, description, key), space,
                true);
        },
        QStringLiteral("Projekt konnte nicht gespeichert werden."));
}

QCoro::Task<bool> PlantrailViewModel::deleteProject(QString projectId, QString spaceId)
{
    const auto company = companyId();
    const QString project = projectId.trimmed();
    const QString space = spaceId.trimmed();
    if (!company || project.isEmpty() || space.isEmpty())
        return readyTask(false);
    return busyChange([this, company = *company, project,
                       space] { return deleteProjectSteps(company, project, space); },
                      QStringLiteral("Projekt konnte nicht gelöscht werden."));
}

QCoro::Task<bool> PlantrailViewModel::deleteProjectSteps(QString companyId, QString projectId,
                                                         QString spaceId)
{
    Guard guard(this);
    const bool deleted = co_await _service.deleteProject(companyId, spaceId, projectId);
    if (!guard || !deleted)
        co_return false;
    if (trimmedProjectId() == projectId) {
        _selectedProjectId.reset();
        _tasks = {};
    }
    _projectsBySpace.remove(spaceId);
    co_await loadProjectsForSpace(spaceId, true);
    if (!guard)
        co_return false;
    if (trimmedSpaceId() == spaceId)
        co_await refreshProjects();
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::columnSteps(QCoro::Task<bool> change, bool reloadTasks)
{
    Guard guard(this);
    const bool done = co_await change;
    if (!guard || !done)
        co_return false;
    co_await refreshColumns();
    if (!guard)
        co_return false;
    if (reloadTasks)
        co_await refreshTasks();
    co_return bool(guard);
}

QCoro::Task<bool> PlantrailViewModel::createColumn(std::optional<QString> description, bool isDone,
                                                   QString name)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    const int position = int(_columns.size());
    return busyChange(
        [this, company = *company, space = *space, description, isDone, name, position] {
            return columnSteps(answered(_service.createColumn(company, space, name, description,
                                                              position, isDone)),
                               false);
        },
        QStringLiteral("Column konnte nicht erstellt werden."));
}

QCoro::Task<bool> PlantrailViewModel::updateColumn(QString columnId,
                                                   std::optional<QString> description, bool isDone,
                                                   QString name)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    return busyChange(
        [this, company = *company, space = *space, column = columnId.trimmed(), description, isDone,
         name] {
            return columnSteps(
                answered(_service.updateColumn(company, space, column, name, description, isDone)),
                false);
        },
        QStringLiteral("Column konnte nicht aktualisiert werden."));
}

QCoro::Task<bool> PlantrailViewModel::deleteColumn(QString columnId)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        return readyTask(false);
    return busyChange(
        [this, company = *company, space = *space, column = columnId.trimmed()] {
            return columnSteps(_service.deleteColumn(company, space, column), true);
        },
        QStringLiteral("Column konnte nicht gelöscht werden."));
}

QCoro::Task<bool> PlantrailViewModel::reorderColumns(QStringList columnIds)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        co_return false;
    QStringList ids;
    for (const QString &id : columnIds) {
        if (!id.trimmed().isEmpty())
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return false;
    Guard guard(this);
    try {
        PlantrailMaps columns = co_await _service.reorderColumns(*company, *space, ids);
        if (!guard)
            co_return false;
        if (columns.isEmpty()) {
            co_await refreshColumns();
            co_return false;
        }
        _columns = std::move(columns);
        notify();
        co_return true;
    } catch (...) { // shown through `error`
        if (!guard)
            co_return false;
        _error = failureText(std::current_exception());
    }
    notify();
    co_return false;
}

// --- tasks ----------------------------------------------------------------------------------

QCoro::Task<std::optional<PlantrailMap>>
PlantrailViewModel::createTaskAndReturn(std::optional<QString> columnId,
                                        std::optional<QString> description, QString name)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    if (!company || !project)
        co_return std::nullopt;
    Guard guard(this);
    auto task = co_await _service.createTask(*company, *project, name, description,
                                             normalizeColumnId(columnId));
    if (!guard)
        co_return task;
    if (task)
        co_await refreshTasks();
    co_return task;
}

QCoro::Task<bool> PlantrailViewModel::saveTaskDetails(
    FieldUpdate<QString> assignee, std::optional<QString> description,
    FieldUpdate<QDateTime> dueDate, FieldUpdate<double> estimateHours, QString name,
    FieldUpdate<QString> priority, FieldUpdate<QDateTime> startDate,
    std::optional<QStringList> tags, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    // A blank value counts as not given; only an explicit clear empties a field.
    if (priority.isSet())
        priority = FieldUpdate<QString>::fromOptional(trimmedNonBlank(priority.value().toLower()));
    if (assignee.isSet())
        assignee = FieldUpdate<QString>::fromOptional(trimmedNonBlank(assignee.value()));
    PlantrailTaskUpdate update{name,      description, priority,      assignee,
                               startDate, dueDate,     estimateHours, tags};

    Guard guard(this);
    try {
        const auto answer =
            co_await _service.updateTask(*company, *project, task, std::move(update));
        if (!guard || !answer)
            co_return false;
        co_await refreshTasks();
        co_return bool(guard);
    } catch (...) { // shown on the task page
        if (!guard)
            co_return false;
        _taskDetailsError = failureText(std::current_exception());
    }
    notify();
    co_return false;
}

QCoro::Task<bool> PlantrailViewModel::archiveTask(QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    Guard guard(this);
    const bool archived = co_await _service.archiveTask(*company, *project, task);
    if (!guard || !archived)
        co_return false;
    co_await refreshTasks();
    co_return true;
}

QCoro::Task<bool> PlantrailViewModel::revertTaskStatusToEvent(QString eventId, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString event = eventId.trimmed();
    const QString task = taskId.trimmed();
    if (!company || !project || event.isEmpty() || task.isEmpty())
        co_return false;
    Guard guard(this);
    try {
        const bool reverted = co_await _service.revertTaskStatus(*company, *project, task, event);
        if (!guard || !reverted)
            co_return false;
        co_await refreshTasks();
        if (!guard)
            co_return false;
        if (_taskDetailsTaskId == task) {
            PlantrailMaps events = co_await _service.listTaskEvents(*company, *project, task);
            if (!guard)
                co_return false;
            _taskEvents = std::move(events);
            notify();
        }
        co_return true;
    } catch (...) { // shown on the task page
        if (!guard)
            co_return false;
        _taskDetailsError = failureText(std::current_exception());
    }
    notify();
    co_return false;
}

double PlantrailViewModel::computeAppendSortOrder(const QString &taskId,
                                                  const std::optional<QString> &columnId) const
{
    const auto column = normalizeColumnId(columnId);
    double max = 0;
    for (const PlantrailMap &task : _tasks) {
        const QString id = task.trimmedId();
        if (id.isEmpty() || id == taskId)
            continue;
        const auto taskColumn =
            trimmedNonBlank(mervane_shared::textForm(task.value("column_id", "columnId")));
        if (taskColumn != column)
            continue;
        const Json &sortOrder = task.value("sort_order");
        double value = 0;
        if (sortOrder.is_number())
            value = sortOrder.get<double>();
        else if (!sortOrder.is_null())
            value =
                mervane_shared::parseDecimalText(mervane_shared::textForm(sortOrder)).value_or(0);
        max = std::max(max, value);
    }
    return max + 1.0;
}

QCoro::Task<bool> PlantrailViewModel::moveTask(std::optional<QString> columnId, QString taskId,
                                               std::optional<double> sortOrder)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    const auto column = normalizeColumnId(columnId);
    const int index = taskIndex(task);
    const auto previous = index >= 0 ? std::optional<PlantrailMap>(_tasks[index]) : std::nullopt;
    _pendingMoveTaskIds.insert(task);
    if (!sortOrder && previous)
        sortOrder = computeAppendSortOrder(task, column);
    if (previous) {
        ++_tasksRevision;
        Json entry = previous->json();
        entry["column_id"] = columnJson(column);
        if (sortOrder)
            entry["sort_order"] = *sortOrder;
        replaceTask(task, PlantrailMap(std::move(entry)));
        notify();
    }

    Guard guard(this);
    std::optional<PlantrailMap> answer;
    try {
        answer = co_await _service.moveTask(*company, *project, task, column, sortOrder);
    } catch (...) {
        // No answer at all: the move did not happen as far as we know, so the card goes back.
        if (guard) {
            _pendingMoveTaskIds.remove(task);
            if (previous && replaceTask(task, *previous))
                notify();
        }
        throw;
    }
    if (!guard)
        co_return false;
    _pendingMoveTaskIds.remove(task);
    if (answer) {
        const int current = taskIndex(task);
        if (current < 0) {
            co_await refreshTasks();
            co_return true;
        }
        ++_tasksRevision;
        // The requested column stands, whatever the answer names.
        Json entry = laidOver(_tasks[current].json(), answer->json());
        entry["column_id"] = columnJson(column);
        replaceTask(task, PlantrailMap(std::move(entry)));
        notify();
        co_return true;
    }
    if (previous && replaceTask(task, *previous))
        notify();
    co_return false;
}

QCoro::Task<bool> PlantrailViewModel::moveTaskAndReloadDetails(std::optional<QString> columnId,
                                                               QString taskId)
{
    Guard guard(this);
    const bool moved = co_await moveTask(columnId, taskId);
    if (!guard)
        co_return moved;
    if (moved && _taskDetailsTaskId == taskId.trimmed())
        co_await loadTaskDetails(taskId.trimmed());
    co_return moved;
}

bool PlantrailViewModel::isTaskMovePending(const QString &taskId) const
{
    return _pendingMoveTaskIds.contains(taskId.trimmed());
}

QCoro::Task<bool> PlantrailViewModel::updateTaskSchedule(QDateTime dueDate, QDateTime startDate,
                                                         QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    const QDate first = startDate.toLocalTime().date();
    const QDate second = dueDate.toLocalTime().date();
    const QDate startDay = std::min(first, second);
    const QDate dueDay = std::max(first, second);

    const int index = taskIndex(task);
    if (index < 0)
        co_return false;
    const PlantrailMap previous = _tasks[index];
    const QString name = previous.text("name");
    if (name.trimmed().isEmpty())
        co_return false;
    const Json &descriptionValue = previous.value("description");
    const auto description =
        descriptionValue.is_null()
            ? std::nullopt
            : std::optional<QString>(mervane_shared::textForm(descriptionValue));
    const auto assignee =
        trimmedNonBlank(mervane_shared::textForm(previous.value("assigned_to", "assignedTo")));
    const Json &hoursValue = previous.value("estimate_hours", "estimateHours");
    std::optional<double> hours;
    if (hoursValue.is_number())
        hours = hoursValue.get<double>();
    else if (!hoursValue.is_null())
        hours = mervane_shared::parseDecimalText(mervane_shared::textForm(hoursValue));
    const auto priority = trimmedNonBlank(previous.text("priority"));

    ++_tasksRevision;
    _pendingScheduleTaskIds.insert(task);
    const Json startText = dayText(startDay).toStdString();
    const Json dueText = dayText(dueDay).toStdString();
    const auto withDays = [&startText, &dueText](Json entry) {
        entry["start_date"] = startText;
        entry["startDate"] = startText;
        entry["due_date"] = dueText;
        entry["dueDate"] = dueText;
        return entry;
    };
    const Json optimistic = withDays(previous.json());
    replaceTask(task, PlantrailMap(optimistic));
    if (_taskDetailsTaskId == task && _taskDetails)
        _taskDetails = PlantrailMap(laidOver(_taskDetails->json(), optimistic));
    notify();

    PlantrailTaskUpdate update{name,
                               description,
                               FieldUpdate<QString>::fromOptional(priority),
                               FieldUpdate<QString>::fromOptional(assignee),
                               QDateTime(startDay, QTime(0, 0)),
                               QDateTime(dueDay, QTime(0, 0)),
                               FieldUpdate<double>::fromOptional(hours),
                               std::nullopt};
    Guard guard(this);
    std::optional<PlantrailMap> answer;
    std::optional<QString> failure;
    try {
        answer = co_await _service.updateTask(*company, *project, task, std::move(update));
    } catch (...) { // shown through `error`
        failure = failureText(std::current_exception());
    }
    if (!guard)
        co_return false;
    _pendingScheduleTaskIds.remove(task);
    if (!answer) {
        replaceTask(task, previous);
        if (failure)
            _error = failure;
        notify();
        co_return false;
    }
    ++_tasksRevision;
    if (const int current = taskIndex(task); current >= 0)
        replaceTask(task, PlantrailMap(withDays(laidOver(_tasks[current].json(), answer->json()))));
    notify();
    co_return true;
}

bool PlantrailViewModel::isTaskSchedulePending(const QString &taskId) const
{
    return _pendingScheduleTaskIds.contains(taskId.trimmed());
}

// --- dependencies ---------------------------------------------------------------------------

QCoro::Task<> PlantrailViewModel::refreshTaskDependencies(bool manageLoading)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    if (!company || !project) {
        _taskDependencies = {};
        _isDependenciesLoading = false;
        notify();
        co_return;
    }
    if (manageLoading) {
        if (_isDependenciesLoading)
            co_return;
        _isDependenciesLoading = true;
        notify();
    }
    Guard guard(this);
    try {
        PlantrailMaps dependencies = co_await _service.listTaskDependencies(*company, *project);
        if (!guard)
            co_return;
        if (trimmedProjectId() == project)
            _taskDependencies = std::move(dependencies);
    } catch (...) { // the gantt chart draws without arrows rather than show an error
        if (!guard)
            co_return;
    }
    if (manageLoading) {
        _isDependenciesLoading = false;
        notify();
    }
}

QCoro::Task<std::optional<PlantrailMap>>
PlantrailViewModel::createTaskDependency(QString dependencyType, QString dependsOnTaskId,
                                         int lagDays, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    if (!company || !project)
        co_return std::nullopt;
    Guard guard(this);
    try {
        auto dependency = co_await _service.createTaskDependency(
            *company, *project, taskId, dependsOnTaskId, dependencyType, lagDays);
        if (!guard || !dependency)
            co_return std::nullopt;
        PlantrailMaps dependencies = _taskDependencies;
        dependencies.append(*dependency);
        _taskDependencies = std::move(dependencies);
        notify();
        co_return dependency;
    } catch (...) { // the caller learns of it from the missing dependency
        if (!guard)
            co_return std::nullopt;
    }
    notify();
    co_return std::nullopt;
}

QCoro::Task<bool> PlantrailViewModel::deleteTaskDependency(QString dependencyId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString id = dependencyId.trimmed();
    if (!company || !project || id.isEmpty() || _pendingDependencyIds.contains(id))
        co_return false;
    _pendingDependencyIds.insert(id);
    notify();
    Guard guard(this);
    bool deleted = false;
    try {
        deleted = co_await _service.deleteTaskDependency(*company, *project, id);
    } catch (...) { // the arrow stays, which tells the user
        if (!guard)
            co_return false;
        _pendingDependencyIds.remove(id);
        notify();
        co_return false;
    }
    if (!guard)
        co_return false;
    if (deleted) {
        PlantrailMaps kept;
        for (const PlantrailMap &dependency : std::as_const(_taskDependencies)) {
            if (dependency.trimmedId() != id)
                kept.append(dependency);
        }
        _taskDependencies = std::move(kept);
    }
    _pendingDependencyIds.remove(id);
    notify();
    co_return deleted;
}

bool PlantrailViewModel::isDependencyPending(const QString &dependencyId) const
{
    return _pendingDependencyIds.contains(dependencyId.trimmed());
}

// --- sidebar preferences --------------------------------------------------------------------

QCoro::Task<UserPreferences>
PlantrailViewModel::updatePlantrailSidebarHiddenItems(QStringList hiddenItemIds)
{
    const auto &user = _session.user();
    const auto userId = user && user->id ? trimmedNonBlank(*user->id) : std::nullopt;
    if (!userId)
        throw PlantrailError(QStringLiteral("Not logged in"));
    QStringList ids;
    for (const QString &id : hiddenItemIds) {
        if (const auto trimmed = trimmedNonBlank(id))
            ids.append(*trimmed);
    }
    std::sort(ids.begin(), ids.end());
    Json modulePrefs = Json::object();
    if (user->preferences) {
        const auto it = user->preferences->prefs.find("plantrail");
        if (it != user->preferences->prefs.end() && it->is_object())
            modulePrefs = *it;
    }
    Json hidden = Json::array();
    for (const QString &id : ids)
        hidden.push_back(id.toStdString());
    modulePrefs["sidebar_hidden_items"] = std::move(hidden);

    // The session outlives this model; the saved preferences reach it even if the module closed.
    SessionState &session = _session;
    const auto reply = co_await _service.updatePlantrailPreferences(std::move(modulePrefs));
    if (!reply)
        throw PlantrailError(QStringLiteral("Failed to save preferences"));
    const Json body = reply->json();
    if (!body.is_object())
        throw PlantrailError(
            QStringLiteral("Unreadable server answer (HTTP %1)").arg(reply->statusCode));
    if (reply->statusCode != 200) {
        const Json &message = mervane_shared::field(body, "error");
        throw PlantrailError(message.is_null() ? QStringLiteral("Failed to save preferences")
                                               : mervane_shared::textForm(message));
    }
    const auto it = body.find("preferences");
    if (it == body.end() || !it->is_object())
        throw PlantrailError(QStringLiteral("Invalid preferences response"));
    const auto preferences = UserPreferences::fromJson(*it);
    if (!preferences)
        throw PlantrailError(QStringLiteral("Invalid preferences response"));
    auto current = session.user();
    if (current && current->id && current->id->trimmed() == *userId) {
        current->preferences = *preferences;
        session.setUser(std::move(current));
    }
    co_return *preferences;
}

} // namespace palvero
