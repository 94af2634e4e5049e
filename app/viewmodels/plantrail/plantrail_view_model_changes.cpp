/*
 * Carries out changes to spaces, their members, projects and columns, sending one service call per
 * operation and then bringing the held lists into line with the result. The entry methods check
 * and trim ids, capture them by value and hand a lambda to busyChange, which raises the busy flag,
 * runs the change and turns an exception or a refusal into _error. Inside it, the step coroutines
 * await the service first and reload only after it succeeded. Since an await may outlast the view
 * model, a Guard is tested before members are touched again. Reordering columns stands apart: it
 * awaits the service itself and leaves the busy flag alone.
 */
#include "viewmodels/plantrail/plantrail_view_model.h"

#include "viewmodels/plantrail/plantrail_view_model_loads.h"

namespace palvero {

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
        // Only kept in a local here, because _error is a member and may not be written before the
        // guard is tested.
        failure = failureText(std::current_exception());
    }
    if (!guard)
        co_return false;
    // An exception's text wins over the refusal text. A change that merely answers false, such as
    // a service returning no space, shows refusalText; with std::nullopt, as the member changes
    // pass, _error is left as it stands.
    if (failure)
        _error = failure;
    else if (!done && refusalText)
        _error = refusalText;
    // Cleared after _error is settled, so the single notify below shows the end of the work
    // together with its message.
    _isBusy = false;
    notify();
    co_return done && !failure;
}

// Lets calls that answer with a map use the steps that expect a bool. Having a map is what counts
// as success; its contents are not looked at.
QCoro::Task<bool> PlantrailViewModel::answered(QCoro::Task<std::optional<PlantrailMap>> change)
{
    co_return (co_await change).has_value();
}

QCoro::Task<bool> PlantrailViewModel::createSpace(std::optional<QString> description, QString name)
{
    // Ids are read once, up front, so a company or selection switched during the change cannot
    // redirect the later steps. When one is missing, the operation answers false without touching
    // the busy flag or _error.
    const auto company = companyId();
    if (!company)
        return readyTask(false);
    // Returned and not awaited, which keeps this a plain function; readyTask in the loads header
    // tells why that matters.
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
    // The list is reloaded before the selection moves, so the new space is selected only after the
    // refresh has run.
    co_await refreshInternal(companyId);
    if (!guard)
        co_return false;
    // A space that comes back without an id still counts as created; the selection then stays
    // where it was.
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
    // Several neighbouring parameters are QStrings and their order differs between this method,
    // its steps and the service, so a swapped name and id would still compile.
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
    // Answers for the change, not the reload's outcome: once the service has accepted, the result
    // is true if the view model is still there. An exception from the reload does pass up to
    // busyChange and makes it answer false.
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
    // These entries are keyed by the space and go whether or not it is selected.
    _projectsBySpace.remove(spaceId);
    _workloadBySpace.remove(spaceId);
    _workloadByProjectBySpace.remove(spaceId);
    // The selection and its lists are emptied only if they belong to the deleted space, and before
    // the refresh, so that it does not run with a deleted space still selected. Deleting "s1"
    // while "s2" is selected leaves them alone.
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

// Shared ending of the three member changes. The task is handed in by the busyChange lambda, so a
// failure while awaiting it reaches that method's catch.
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
    // The selection is compared after the reload because it can change during the await. Creating
    // passes false for refreshSelected and updating passes true.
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
    // A blank key becomes none and others are trimmed: " AB " is sent as "AB", while "   " is sent
    // as no key at all.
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
    // The selected project and its tasks go before any reload, so neither is left pointing at the
    // deleted project while the lists are fetched.
    if (trimmedProjectId() == projectId) {
        _selectedProjectId.reset();
        _tasks = {};
    }
    // Dropped ahead of the reload: loadCached leaves an existing entry in place when a load fails,
    // which would keep the deleted project listed.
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
    // Requested by column deletion only; creating and updating a column reload just the columns.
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
    // The new column goes behind those currently held: with three in _columns the position is 3,
    // with none it is 0. It is fixed before the change starts.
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
    // Blank entries are dropped and the rest keep their order and text: "a", " ", "b" is sent as
    // "a", "b". If nothing remains, the service is not called.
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
        // An empty answer counts as a refusal. The columns are fetched again and false is
        // returned, with no message set here; no member is used after that await, so no second
        // guard test is needed.
        if (columns.isEmpty()) {
            co_await refreshColumns();
            co_return false;
        }
        // The service's answer is itself the new column list, so success needs no further reload.
        _columns = std::move(columns);
        notify();
        co_return true;
    } catch (...) { // shown through `error`
        // The exception may arrive after the view model is gone, so the guard comes before _error
        // here too.
        if (!guard)
            co_return false;
        _error = failureText(std::current_exception());
    }
    // Reached only through the catch block, since every path in the try returns; it announces the
    // error just set.
    notify();
    co_return false;
}

} // namespace palvero
