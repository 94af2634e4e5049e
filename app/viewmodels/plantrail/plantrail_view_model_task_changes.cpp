/*
 * Changes tasks, task dependencies and sidebar preferences through `_service` and keeps the
 * model's own copies in step. Moving or rescheduling a task alters `_tasks` at once, marks the id
 * as pending and puts the old entry back if the service refuses; creating, saving, archiving and
 * reverting wait for the answer and then call `refreshTasks`. A Guard is tested after an await
 * before members are touched again, because the model may have closed meanwhile. Some failures end
 * up in an error field or a false result, while creating, archiving, moving and saving preferences
 * let exceptions reach the caller.
 */
#include "viewmodels/plantrail/plantrail_view_model.h"

#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_view_model_loads.h"

#include <algorithm>

namespace palvero {

using mervane_shared::UserPreferences;

namespace {

// No column is written as an explicit JSON null, so storing it in a task overwrites the old column
// instead of leaving it.
Json columnJson(const std::optional<QString> &columnId)
{
    return columnId ? Json(columnId->toStdString()) : Json(nullptr);
}

// The calendar day as the task's date keys hold it: that day at midnight UTC.
QString dayText(const QDate &day)
{
    // The day is printed as it stands, with no time zone conversion: 7 May 2024 gives
    // "2024-05-07T00:00:00.000Z" whatever the local zone.
    return QString::asprintf("%04d-%02d-%02dT00:00:00.000Z", day.year(), day.month(), day.day());
}

// Every key of `over` laid over a copy of `base`.
Json laidOver(Json base, const Json &over)
{
    // Keys missing from `over` keep their value from `base`, but a null in `over` still replaces
    // it: {a:1, b:2} under {b:null} gives {a:1, b:null}.
    for (const auto &[key, value] : over.items())
        base[key] = value;
    return base;
}

} // namespace

// Turns a blank id into no column, so that a blank and an absent id compare equal and are sent the
// same way.
std::optional<QString> PlantrailViewModel::normalizeColumnId(const std::optional<QString> &columnId)
{
    return columnId ? trimmedNonBlank(*columnId) : std::nullopt;
}

// Finds the first task with this id, or gives -1. The stored id is trimmed here but the argument
// is not, so callers must pass a trimmed one.
int PlantrailViewModel::taskIndex(const QString &taskId) const
{
    for (qsizetype i = 0; i < _tasks.size(); ++i) {
        if (_tasks[i].trimmedId() == taskId)
            return int(i);
    }
    return -1;
}

// Swaps in a new entry for a task that is in the list; false means it isn't, and nothing changed.
// Notifying and raising `_tasksRevision` are left to the caller.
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

// --- tasks ----------------------------------------------------------------------------------

QCoro::Task<std::optional<PlantrailMap>>
PlantrailViewModel::createTaskAndReturn(std::optional<QString> columnId,
                                        std::optional<QString> description, QString name)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    if (!company || !project)
        co_return std::nullopt;
    // There is no try block here: a failed request reaches the caller as an exception.
    Guard guard(this);
    auto task = co_await _service.createTask(*company, *project, name, description,
                                             normalizeColumnId(columnId));
    // The server has answered even if the model is gone, so the caller still gets the task, just
    // without the refresh.
    if (!guard)
        co_return task;
    if (task)
        co_await refreshTasks();
    co_return task;
}

// Sends an edited task and reloads the list once it is saved. An empty answer gives false without
// an error text, whereas an exception is kept in `_taskDetailsError`. The result is also false if
// the model closed during the reload, though the save had gone through by then.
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
    // The priority was also lowercased above, so " High " goes out as "high"; an assignee keeps
    // its case.
    if (assignee.isSet())
        assignee = FieldUpdate<QString>::fromOptional(trimmedNonBlank(assignee.value()));
    // Values are matched by position, and the order differs from that of the parameters. Two of
    // the same type, such as start and due date, could be swapped without a compile error.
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

// Archives on the server first and then reloads the list, rather than taking the task out locally.
// Exceptions pass to the caller. After the reload the guard needs no further test, as no member is
// read any more.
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

// Asks the service for the revert, reloads the task list and, if that task is open on the details
// page, fetches its events again. The steps share one try block, so an exception during a reload
// also gives false, even though the revert itself was accepted.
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
        // Compared after the refresh and not before it, as another task may have been opened while
        // it ran.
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

// Finds the sort order that puts a task last in a column: the highest order among the other tasks
// there, plus 1. Orders of 1, "2.5" and null give 3.5, and an empty column gives 1. The search
// starts from 0, so negative orders don't pull the result below 1.
double PlantrailViewModel::computeAppendSortOrder(const QString &taskId,
                                                  const std::optional<QString> &columnId) const
{
    const auto column = normalizeColumnId(columnId);
    double max = 0;
    for (const PlantrailMap &task : _tasks) {
        const QString id = task.trimmedId();
        // The task itself is left out: one with order 7 beside others up to 3 gets 4, not 8.
        if (id.isEmpty() || id == taskId)
            continue;
        // Both sides are normalized and no column equals no column, so tasks without one are
        // ordered as a group of their own.
        const auto taskColumn =
            trimmedNonBlank(mervane_shared::textForm(task.value("column_id", "columnId")));
        if (taskColumn != column)
            continue;
        const Json &sortOrder = task.value("sort_order");
        double value = 0;
        // The order may be a number or decimal text; text that can't be parsed counts as 0.
        if (sortOrder.is_number())
            value = sortOrder.get<double>();
        else if (!sortOrder.is_null())
            value =
                mervane_shared::parseDecimalText(mervane_shared::textForm(sortOrder)).value_or(0);
        max = std::max(max, value);
    }
    return max + 1.0;
}

// Moves the card at once and then asks the server. An answer is merged into the entry; after an
// empty answer or an exception the old entry goes back. The exception is thrown on to the caller,
// while an empty answer just gives false. A task that isn't in the list is still sent, without a
// local change and with whatever sort order the caller gave.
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
    // This is a copy because the entry in `_tasks` is replaced below; a rollback restores it from
    // here.
    const auto previous = index >= 0 ? std::optional<PlantrailMap>(_tasks[index]) : std::nullopt;
    _pendingMoveTaskIds.insert(task);
    // An order given by the caller wins; otherwise the card goes to the end of the target column.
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
            // The mark is cleared before `notify`, so a listener that asks `isTaskMovePending`
            // gets false.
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
        // Looked up again because the list may have been reloaded or reordered during the await,
        // which makes `index` stale.
        const int current = taskIndex(task);
        if (current < 0) {
            // The task has dropped out of the list, so there is no entry to merge into and the
            // list is fetched anew.
            co_await refreshTasks();
            co_return true;
        }
        // The answer is laid over the present entry rather than `previous`, so keys that changed
        // during the await survive unless the answer names them.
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

// Moves the task and reloads the details page if it shows that task, since the page holds its own
// copy, which `moveTask` doesn't touch. An exception from the move skips the reload.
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
    // Ids are stored trimmed, so the argument is trimmed to match.
    return _pendingMoveTaskIds.contains(taskId.trimmed());
}

// Sets the start and due day of a task and shows them before the server answers. The update also
// carries name, description, priority, assignee and estimate, read back from the list entry. A
// task that isn't in the list or has a blank name is therefore refused before anything changes.
QCoro::Task<bool> PlantrailViewModel::updateTaskSchedule(QDateTime dueDate, QDateTime startDate,
                                                         QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    // Times are dropped and the days are taken in local time. Reversed dates are swapped instead
    // of refused: a start of 10 May with a due date of 7 May becomes 7 to 10 May.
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
    // A number is taken as it is and text is parsed; null or unreadable text leaves the estimate
    // without a value.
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
    // Writes both spellings of the two date keys, so a lookup under either finds the new day. The
    // texts are captured by reference, which holds across the await below because they live in the
    // coroutine frame.
    const auto withDays = [&startText, &dueText](Json entry) {
        entry["start_date"] = startText;
        entry["startDate"] = startText;
        entry["due_date"] = dueText;
        entry["dueDate"] = dueText;
        return entry;
    };
    const Json optimistic = withDays(previous.json());
    replaceTask(task, PlantrailMap(optimistic));
    // The details page keeps its own copy. The list entry is laid over it, so keys that only the
    // details have remain.
    if (_taskDetailsTaskId == task && _taskDetails)
        _taskDetails = PlantrailMap(laidOver(_taskDetails->json(), optimistic));
    notify();

    // The days are passed as local midnight, in line with the local days taken above; the list
    // entry spells the same days as UTC text.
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
    // Kept apart from `answer` because an empty answer without an exception also counts as a
    // failure, but has no text for `_error`.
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
    // The answer is merged into the entry as it is now and the requested days are written on top,
    // so they stand even where the answer has other dates.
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
    // Without a company or project the list is emptied, so that dependencies of an earlier project
    // don't linger.
    const auto company = companyId();
    const auto project = trimmedProjectId();
    if (!company || !project) {
        _taskDependencies = {};
        _isDependenciesLoading = false;
        notify();
        co_return;
    }
    // With `manageLoading` the method owns the flag: it returns if a load is already running and
    // notifies at the start and the end. Without it, a load touches neither the flag nor the
    // listeners, which is left to the caller.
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
        // Another project may have been opened during the await. The answer for the old one is
        // dropped, but the loading flag below is still cleared.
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
    // A created dependency is appended from the answer, without a reload. A missing company or
    // project, an empty answer and an exception look the same to the caller: nullopt.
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

// Deletes a dependency and drops it from the list once the server confirms. Meanwhile its id is in
// `_pendingDependencyIds`, so a second call for it returns false without a request. With a live
// model each exit after the insert takes the id out again; otherwise it could not be deleted
// later.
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
        // Built from the list as it is now, so dependencies added during the await are kept.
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
    // This reference into the session is read before the await only; afterwards the user is
    // fetched anew.
    const auto &user = _session.user();
    const auto userId = user && user->id ? trimmedNonBlank(*user->id) : std::nullopt;
    if (!userId)
        throw PlantrailError(QStringLiteral("Not logged in"));
    QStringList ids;
    for (const QString &id : hiddenItemIds) {
        if (const auto trimmed = trimmedNonBlank(id))
            ids.append(*trimmed);
    }
    // Sorting makes the same choice of items give the same saved list, in whatever order they were
    // passed. Blanks are gone by now, duplicates stay.
    std::sort(ids.begin(), ids.end());
    Json modulePrefs = Json::object();
    if (user->preferences) {
        // Starts from the module's saved settings, so that its other keys are sent back unchanged.
        // A stored value that isn't an object counts as none.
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
    // From here on only local values are used, since the model may be gone when the reply comes.
    const auto reply = co_await _service.updatePlantrailPreferences(std::move(modulePrefs));
    if (!reply)
        throw PlantrailError(QStringLiteral("Failed to save preferences"));
    const Json body = reply->json();
    // The body is checked before the status, so a 502 without a JSON object reads "Unreadable
    // server answer (HTTP 502)", while one with an "error" key shows that key's text.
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
    // The login may have changed during the request. The session is updated only if its user still
    // has the id the preferences were saved for; otherwise they are just returned.
    auto current = session.user();
    if (current && current->id && current->id->trimmed() == *userId) {
        current->preferences = *preferences;
        session.setUser(std::move(current));
    }
    co_return *preferences;
}

} // namespace palvero
