/*
 * Loads and edits what belongs to a task: details, events, comments, tag suggestions, subtasks and
 * attachments. Opening a task resets the page state and then fills it, dropping answers for a task
 * that is no longer open. Subtasks live in two places, the `_taskSubtasks` slot for one task and
 * the `_subtasksByTask` cache for several; an edit goes to the server first and is then run over
 * whichever of the two holds the task. Attachment changes reload their slot instead. A Guard is
 * tested after an await before members are touched again.
 */
#include "viewmodels/plantrail/plantrail_view_model.h"

#include "viewmodels/plantrail/plantrail_view_model_loads.h"

#include <algorithm>

namespace palvero {

using mervane_shared::PlantrailTaskSubtask;

namespace {

// The sort is stable, so subtasks that share a position keep their relative order: positions 2, 1,
// 2 become 1 followed by the two 2s as they came.
PlantrailSubtasks sortedByPosition(PlantrailSubtasks subtasks)
{
    std::stable_sort(subtasks.begin(), subtasks.end(),
                     [](const PlantrailTaskSubtask &a, const PlantrailTaskSubtask &b) {
                         return a.position < b.position;
                     });
    return subtasks;
}

// Turns a load into one that yields a sorted list. The task is taken by value, so it stays alive
// in this coroutine's frame until the answer is there.
QCoro::Task<PlantrailSubtasks> sortedWhenAnswered(QCoro::Task<PlantrailSubtasks> load)
{
    co_return sortedByPosition(co_await load);
}

} // namespace

// --- details --------------------------------------------------------------------------------

QCoro::Task<> PlantrailViewModel::loadTaskDetails(QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return;
    // The id is set and the old data cleared before the first await. The page then doesn't mix two
    // tasks, and an earlier load sees from `_taskDetailsTaskId` that it has lost the page.
    _isTaskDetailsLoading = true;
    _taskDetailsError.reset();
    _taskDetailsTaskId = task;
    _taskDetails.reset();
    _taskEvents = {};
    _taskComments = {};
    _taskCommentsError.reset();
    // The values are loading flag, error, owner and items: both sections start out loading for
    // this task, with nothing in them.
    _taskAttachments = {true, std::nullopt, task, {}};
    _taskSubtasks = {true, std::nullopt, task, {}};
    notify();

    Guard guard(this);
    // Another task opened meanwhile owns the page; this load then ends quietly.
    const auto stillOpen = [&guard, &task](const PlantrailViewModel *model) {
        // The guard must come first, because the member can't be read once the model is gone.
        return guard && model->_taskDetailsTaskId == task;
    };
    // To be called only while `stillOpen` holds. A load that has lost the page leaves the flags
    // alone, as they then belong to the newer load.
    const auto stopLoading = [this] {
        _isTaskDetailsLoading = false;
        _taskAttachments.loading = false;
        _taskSubtasks.loading = false;
    };
    try {
        co_await refreshSpaceMembers(false);
        if (!stillOpen(this))
            co_return;
        auto details = co_await _service.getTaskDetails(*company, *project, task);
        if (!stillOpen(this))
            co_return;
        if (!details) {
            _taskDetailsError = kTaskNotLoadedText;
            stopLoading();
            notify();
            co_return;
        }
        // Stored before the four loads below, so if one of them fails the details stay and the
        // error is set beside them.
        _taskDetails = std::move(details);

        // All four run at once and are applied together, or not at all.
        auto eventsLoad = _service.listTaskEvents(*company, *project, task);
        auto commentsLoad = _service.listTaskComments(*company, *project, task);
        auto subtasksLoad = _service.listTaskSubtasks(*company, *project, task);
        auto attachmentsLoad = _service.listTaskAttachments(*company, *project, task);
        // QCoro starts a task when it is called, so the four requests are under way before this
        // first await. An exception from one of them jumps to the catch before a result is stored.
        PlantrailMaps events = co_await eventsLoad;
        PlantrailMaps comments = co_await commentsLoad;
        PlantrailSubtasks subtasks = co_await subtasksLoad;
        PlantrailMaps attachments = co_await attachmentsLoad;
        if (!stillOpen(this))
            co_return;
        _taskEvents = std::move(events);
        _taskComments = std::move(comments);
        // The slot may have passed to another task during the awaits, so its owner is checked
        // separately from the page's. The items are copied here because the list is moved into the
        // cache below.
        if (_taskSubtasks.ownerId == task)
            _taskSubtasks.items = subtasks;
        if (_taskAttachments.ownerId == task)
            _taskAttachments.items = std::move(attachments);
        // The cache entry is replaced too, so `subtasksForTask` has this task's subtasks without a
        // load of its own.
        _subtasksByTask.entries.insert(task, sortedByPosition(std::move(subtasks)));
        stopLoading();
        notify();
    } catch (...) { // shown on the task page and in both sections
        // The failure of an outdated load is dropped as well, so its error doesn't land on another
        // task's page.
        if (!stillOpen(this))
            co_return;
        const QString text = failureText(std::current_exception());
        _taskDetailsError = text;
        _taskSubtasks.error = text;
        _taskAttachments.error = text;
        stopLoading();
        notify();
    }
}

// --- comments and tags ----------------------------------------------------------------------

QCoro::Task<> PlantrailViewModel::loadTaskComments(QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return;
    // Comments already shown stay until the answer replaces them, and they also stay if the load
    // fails.
    _isTaskCommentsLoading = true;
    _taskCommentsError.reset();
    notify();
    Guard guard(this);
    try {
        PlantrailMaps comments = co_await _service.listTaskComments(*company, *project, task);
        if (!guard)
            co_return;
        _taskComments = std::move(comments);
    } catch (...) { // shown below the comments
        if (!guard)
            co_return;
        _taskCommentsError = failureText(std::current_exception());
    }
    _isTaskCommentsLoading = false;
    notify();
}

// Saves a comment, shows it at once and then reloads the list. `loadTaskComments` catches its own
// failures, so a failed reload still gives true for a comment that was saved. An empty answer
// gives false without an error text.
QCoro::Task<bool> PlantrailViewModel::addTaskComment(QString body, QStringList mentionedUserIds,
                                                     QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString text = body.trimmed();
    const QString task = taskId.trimmed();
    if (!company || !project || text.isEmpty() || task.isEmpty())
        co_return false;
    Guard guard(this);
    try {
        const auto comment =
            co_await _service.createTaskComment(*company, *project, task, text, mentionedUserIds);
        if (!guard || !comment)
            co_return false;
        // Appended before the reload, so the comment is visible while that request runs.
        PlantrailMaps comments = _taskComments;
        comments.append(*comment);
        _taskComments = std::move(comments);
        notify();
        co_await loadTaskComments(task);
        co_return bool(guard);
    } catch (...) { // shown below the comments
        if (!guard)
            co_return false;
        _taskCommentsError = failureText(std::current_exception());
    }
    notify();
    co_return false;
}

QCoro::Task<> PlantrailViewModel::loadTagSuggestions(QString query)
{
    const auto company = companyId();
    if (!company)
        co_return;
    const QString text = query.trimmed();
    // The same search is already running, so its answer will do. Once it has finished, the same
    // text is searched again.
    if (_isTagSuggestionsLoading && _tagSuggestionsQuery == text)
        co_return;
    _isTagSuggestionsLoading = true;
    // An answer is recognized by this text. If "de" is followed by "des", the answer for "de"
    // finds "des" here and is dropped; it leaves the loading flag alone, which belongs to the
    // newer search.
    _tagSuggestionsQuery = text;
    notify();
    Guard guard(this);
    PlantrailMaps tags;
    try {
        // If this throws, `tags` stays empty and is still stored below, which removes the
        // suggestions of an earlier search.
        tags = co_await _service.searchTags(*company, text);
    } catch (...) { // suggestions are a help only: a failure offers none
    }
    // A newer search (or a clear) owns the suggestions now.
    if (!guard || _tagSuggestionsQuery != text)
        co_return;
    _tagSuggestions = std::move(tags);
    _isTagSuggestionsLoading = false;
    notify();
}

// Clearing the query also disowns a running search: an answer for "des" no longer matches and is
// thrown away, so old suggestions don't come back.
void PlantrailViewModel::clearTagSuggestions()
{
    _isTagSuggestionsLoading = false;
    _tagSuggestionsQuery.clear();
    _tagSuggestions = {};
    notify();
}

// --- subtasks -------------------------------------------------------------------------------

QCoro::Task<> PlantrailViewModel::loadTaskSubtasks(QString taskId, bool force)
{
    // This is a plain function that hands on the task from `loadSlot`, or a finished one if there
    // is no project. The project id is copied into the lambda, so the request keeps the project
    // that was open at the call.
    const auto project = trimmedProjectId();
    if (!project)
        return readyTask();
    return loadSlot<PlantrailTaskSubtask>(
        _taskSubtasks, std::move(taskId), force,
        [this, project = *project](const QString &company, const QString &task) {
            return _service.listTaskSubtasks(company, project, task);
        });
}

QCoro::Task<> PlantrailViewModel::loadSubtasksForTask(QString taskId, bool force)
{
    const auto project = trimmedProjectId();
    if (!project)
        return readyTask();
    return loadCached<PlantrailSubtasks>(
        _subtasksByTask, std::move(taskId), force,
        [this, project = *project](const QString &company, const QString &task) {
            // Sorted before it reaches the cache, so `subtasksForTask` can return an entry as it
            // stands.
            return sortedWhenAnswered(_service.listTaskSubtasks(company, project, task));
        });
}

// An empty list can mean that the task has no subtasks or that none were loaded;
// `isSubtasksForTaskLoading` and `subtasksForTaskError` help to tell these apart.
PlantrailSubtasks PlantrailViewModel::subtasksForTask(const QString &taskId) const
{
    return _subtasksByTask.entries.value(taskId.trimmed());
}

std::optional<QString> PlantrailViewModel::subtasksForTaskError(const QString &taskId) const
{
    const auto it = _subtasksByTask.errors.constFind(taskId.trimmed());
    return it == _subtasksByTask.errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool PlantrailViewModel::isSubtasksForTaskLoading(const QString &taskId) const
{
    return _subtasksByTask.loading.contains(taskId.trimmed());
}

// Counts in the `_taskSubtasks` slot and not in the cache, so the number belongs to the task that
// slot holds.
int PlantrailViewModel::taskSubtasksDoneCount() const
{
    return int(std::count_if(_taskSubtasks.items.cbegin(), _taskSubtasks.items.cend(),
                             [](const PlantrailTaskSubtask &subtask) { return subtask.isDone; }));
}

// Runs an edit over the slot and the cache entry, as far as they hold this task, and tells whether
// either did. The edit may run twice on lists that differ, so it must not use up what it captured.
// A task without a cache entry gets none here: a list made from one edit would pass for the
// complete one.
bool PlantrailViewModel::applySubtasks(
    const QString &taskId, const std::function<PlantrailSubtasks(PlantrailSubtasks)> &change)
{
    bool applied = false;
    if (_taskSubtasks.ownerId == taskId) {
        _taskSubtasks.items = change(_taskSubtasks.items);
        applied = true;
    }
    if (const auto it = _subtasksByTask.entries.find(taskId); it != _subtasksByTask.entries.end()) {
        *it = change(*it);
        applied = true;
    }
    return applied;
}

// Common end of creating, updating and deleting a subtask: waits for the server step and applies
// the edit it yields. An empty edit means the service reported no success and gives false without
// an error text. If neither list holds the task the result is still true, because the server has
// made the change.
QCoro::Task<bool> PlantrailViewModel::finishSubtaskChange(QString taskId,
                                                          QCoro::Task<SubtaskEdit> edit)
{
    Guard guard(this);
    try {
        // The await belongs inside the try: a QCoro task keeps its exception and throws it here,
        // even if the request failed before this method was entered.
        const SubtaskEdit change = co_await edit;
        if (!guard || !change)
            co_return false;
        if (applySubtasks(taskId, change))
            notify();
        co_return true;
    } catch (...) { // shown in the subtasks section
        if (!guard)
            co_return false;
        _taskSubtasks.error = failureText(std::current_exception());
    }
    notify();
    co_return false;
}

// Sends the new subtask and returns the matching list change as a function, which `applySubtasks`
// runs later. The function holds a copy of the subtask and nothing of the model. As the sort is
// stable, a new subtask at position 2 comes after one already at 2.
QCoro::Task<PlantrailViewModel::SubtaskEdit>
PlantrailViewModel::createdSubtask(QString companyId, QString projectId, QString taskId,
                                   QString name)
{
    const auto subtask = co_await _service.createTaskSubtask(companyId, projectId, taskId, name);
    if (!subtask)
        co_return SubtaskEdit();
    co_return [created = *subtask](PlantrailSubtasks list) {
        list.append(created);
        return sortedByPosition(std::move(list));
    };
}

// The returned edit puts the server's version in place of the old entry, or appends it if the list
// lacks that id, for example because it was loaded earlier. The list is sorted again since the
// position may have changed.
QCoro::Task<PlantrailViewModel::SubtaskEdit>
PlantrailViewModel::updatedSubtask(QString companyId, QString projectId, QString taskId,
                                   QString subtaskId, std::optional<QString> name,
                                   std::optional<bool> isDone)
{
    const auto subtask =
        co_await _service.updateTaskSubtask(companyId, projectId, taskId, subtaskId, name, isDone);
    if (!subtask)
        co_return SubtaskEdit();
    co_return [updated = *subtask, subtaskId](PlantrailSubtasks list) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&subtaskId](const PlantrailTaskSubtask &entry) {
                return entry.id == subtaskId;
            });
        if (it == list.end())
            list.append(updated);
        else
            *it = updated;
        return sortedByPosition(std::move(list));
    };
}

QCoro::Task<PlantrailViewModel::SubtaskEdit>
PlantrailViewModel::deletedSubtask(QString companyId, QString projectId, QString taskId,
                                   QString subtaskId)
{
    if (!co_await _service.deleteTaskSubtask(companyId, projectId, taskId, subtaskId))
        co_return SubtaskEdit();
    // An id that isn't in the list leaves it unchanged, so the edit works even if the slot or the
    // cache has already lost the subtask. Removal keeps the order, hence no sort.
    co_return [subtaskId](PlantrailSubtasks list) {
        list.removeIf(
            [&subtaskId](const PlantrailTaskSubtask &entry) { return entry.id == subtaskId; });
        return list;
    };
}

// Blank input is refused with a finished task before a request is made. Otherwise the request
// starts while the argument for `finishSubtaskChange` is being built, and that method waits for
// it.
QCoro::Task<bool> PlantrailViewModel::createTaskSubtask(QString name, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString text = name.trimmed();
    const QString task = taskId.trimmed();
    if (!company || !project || text.isEmpty() || task.isEmpty())
        return readyTask(false);
    return finishSubtaskChange(task, createdSubtask(*company, *project, task, text));
}

QCoro::Task<bool> PlantrailViewModel::updateTaskSubtask(QString subtaskId, QString taskId,
                                                        std::optional<bool> isDone,
                                                        std::optional<QString> name)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString id = subtaskId.trimmed();
    const QString task = taskId.trimmed();
    if (!company || !project || id.isEmpty() || task.isEmpty())
        return readyTask(false);
    // An absent name means this change doesn't concern the name; a blank one is refused, so it
    // can't wipe the existing name.
    if (name && name->trimmed().isEmpty())
        return readyTask(false);
    const auto trimmedName = name ? std::optional<QString>(name->trimmed()) : std::nullopt;
    return finishSubtaskChange(task,
                               updatedSubtask(*company, *project, task, id, trimmedName, isDone));
}

QCoro::Task<bool> PlantrailViewModel::deleteTaskSubtask(QString subtaskId, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString id = subtaskId.trimmed();
    const QString task = taskId.trimmed();
    if (!company || !project || id.isEmpty() || task.isEmpty())
        return readyTask(false);
    return finishSubtaskChange(task, deletedSubtask(*company, *project, task, id));
}

// Sends the wanted order and takes the server's list as the new one. Until then the old lists stay
// as they are. An empty answer changes neither of them and gives false without an error text.
QCoro::Task<bool> PlantrailViewModel::reorderTaskSubtasks(QStringList subtaskIds, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || task.isEmpty())
        co_return false;
    QStringList ids;
    for (const QString &id : subtaskIds) {
        // Blank ids are dropped while the rest keep their sequence, which is the order being
        // requested.
        if (!id.trimmed().isEmpty())
            ids.append(id.trimmed());
    }
    if (ids.isEmpty())
        co_return false;
    _taskSubtasks.loading = true;
    _taskSubtasks.error.reset();
    notify();
    Guard guard(this);
    bool reordered = false;
    try {
        const PlantrailSubtasks subtasks =
            co_await _service.reorderTaskSubtasks(*company, *project, task, ids);
        if (!guard)
            co_return false;
        if (!subtasks.isEmpty()) {
            // The answer replaces the lists in the order the server gave, without sorting by
            // position. Capturing by reference works because `applySubtasks` runs the function
            // before it returns.
            applySubtasks(task, [&subtasks](PlantrailSubtasks) { return subtasks; });
            reordered = true;
        }
    } catch (...) { // shown in the subtasks section
        if (!guard)
            co_return false;
        _taskSubtasks.error = failureText(std::current_exception());
    }
    _taskSubtasks.loading = false;
    notify();
    co_return reordered;
}

// --- attachments ----------------------------------------------------------------------------

QCoro::Task<> PlantrailViewModel::loadTaskAttachments(QString taskId, bool force)
{
    const auto project = trimmedProjectId();
    if (!project)
        return readyTask();
    return loadSlot<PlantrailMap>(
        _taskAttachments, std::move(taskId), force,
        [this, project = *project](const QString &company, const QString &task) {
            return _service.listTaskAttachments(company, project, task);
        });
}

// Uploads a file and reloads the attachments section if it shows this task. Empty content is
// refused before a request is made, and exceptions pass to the caller, not into the section's
// error.
QCoro::Task<bool> PlantrailViewModel::uploadTaskAttachment(QByteArray bytes, QString contentType,
                                                           QString fileName, QString taskId)
{
    const auto company = companyId();
    const auto project = trimmedProjectId();
    const QString task = taskId.trimmed();
    if (!company || !project || bytes.isEmpty() || task.isEmpty())
        co_return false;
    Guard guard(this);
    const auto attachment = co_await _service.uploadTaskAttachment(
        *company, *project, task, fileName, contentType, std::move(bytes));
    if (!attachment)
        co_return false;
    // The slot already belongs to this task, so the load is forced to replace a list that the
    // upload made out of date. If the model has closed, the upload still counts as done.
    if (guard && _taskAttachments.ownerId == task)
        co_await loadTaskAttachments(task, true);
    co_return true;
}

// The service needs just the attachment id. The task id decides whether the section is reloaded
// afterwards, yet a blank one is refused as well.
QCoro::Task<bool> PlantrailViewModel::deleteTaskAttachment(QString attachmentId, QString taskId)
{
    const QString id = attachmentId.trimmed();
    const QString task = taskId.trimmed();
    if (id.isEmpty() || task.isEmpty())
        co_return false;
    Guard guard(this);
    const bool deleted = co_await _service.deleteTaskAttachment(id);
    if (!deleted)
        co_return false;
    if (guard && _taskAttachments.ownerId == task)
        co_await loadTaskAttachments(task, true);
    co_return true;
}

QCoro::Task<std::optional<PlantrailDownloadedAttachment>>
PlantrailViewModel::downloadTaskAttachment(QString attachmentId)
{
    // No Guard is needed, as no member is touched after the await. A failed download passes to the
    // caller as an exception.
    const QString id = attachmentId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return co_await _service.downloadTaskAttachment(id);
}

// The slot's owner here is the project passed in, which needn't be the open one; `loadSlot`
// supplies the company for the request.
QCoro::Task<> PlantrailViewModel::loadProjectAttachments(QString projectId, bool force)
{
    return loadSlot<PlantrailMap>(_projectAttachments, std::move(projectId), force,
                                  [this](const QString &company, const QString &project) {
                                      return _service.listProjectAttachments(company, project);
                                  });
}

// Works as for projects, with a space as the owner and a slot of its own, so loading one list
// doesn't displace the other.
QCoro::Task<> PlantrailViewModel::loadSpaceAttachments(QString spaceId, bool force)
{
    return loadSlot<PlantrailMap>(_spaceAttachments, std::move(spaceId), force,
                                  [this](const QString &company, const QString &space) {
                                      return _service.listSpaceAttachments(company, space);
                                  });
}

} // namespace palvero
