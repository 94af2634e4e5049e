/*
 * Loads the selected company's spaces, columns, projects and tasks, and keeps the selection and
 * the per-space caches in step with the session. A company change starts refresh(), which runs
 * refreshInternal() and then loadColumnsProjectsAndTasks(); the selection setters reach that last
 * step too, with fewer parts switched on. What was read before an await is checked again after it:
 * a Guard covers the model and the company, the selected ids and the tasks revision cover the
 * rest. refresh(), refreshCompanyUsers() and, by default, refreshSpaceMembers() share one busy
 * flag, and a call that finds it set returns without being queued.
 */
#include "viewmodels/plantrail/plantrail_view_model.h"

#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/plantrail/plantrail_view_model_loads.h"

namespace palvero {

namespace {

bool anyHasId(const PlantrailMaps &maps, const QString &id)
{
    return std::any_of(maps.cbegin(), maps.cend(),
                       [&id](const PlantrailMap &map) { return map.text("id") == id; });
}

// Gives ids one form for comparing: " 7 " and "7" both become "7", and a blank text counts as no
// id.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

std::optional<QString> sessionUserId(const SessionState &session)
{
    return session.user() ? trimmedOrNone(session.user()->id) : std::nullopt;
}

} // namespace

// The user and company are recorded before the signal is connected, so a first notification that
// changes neither resets nothing. companyId() reads _session, which therefore has to stay declared
// ahead of _sessionCompanyId.
PlantrailViewModel::PlantrailViewModel(SessionState &session, PlantrailService &service,
                                       SessionLog &log, QObject *parent)
    : ChangeNotifier(parent), _session(session), _service(service), _log(log),
      _sessionUserId(sessionUserId(session)), _sessionCompanyId(companyId())
{
    connect(&_session, &ChangeNotifier::changed, this, &PlantrailViewModel::onSessionChanged);
}

PlantrailViewModel::~PlantrailViewModel() = default;

void PlantrailViewModel::dispose()
{
    // Requests in flight are not cancelled: they still finish and store their answers, and
    // notify() then stays silent.
    _disposed = true;
    disconnect(&_session, nullptr, this, nullptr);
}

void PlantrailViewModel::notify()
{
    if (!_disposed)
        notifyListeners();
}

PlantrailViewModel::Guard PlantrailViewModel::guard()
{
    return Guard(this);
}

QString PlantrailViewModel::failureText(std::exception_ptr failure)
{
    return QStringLiteral("Exception: ") + exceptionReason(failure);
}

std::optional<QString> PlantrailViewModel::companyId() const
{
    const auto company = _session.selectedCompany();
    return company ? trimmedOrNone(company->companyId) : std::nullopt;
}

std::optional<QString> PlantrailViewModel::trimmedSpaceId() const
{
    return trimmedOrNone(_selectedSpaceId);
}

std::optional<QString> PlantrailViewModel::trimmedProjectId() const
{
    return trimmedOrNone(_selectedProjectId);
}

void PlantrailViewModel::onSessionChanged()
{
    if (_disposed)
        return;
    // The session notifies on every setter; only a new user or company makes the state stale.
    const auto userId = sessionUserId(_session);
    const auto company = companyId();
    if (userId == _sessionUserId && company == _sessionCompanyId)
        return;
    const bool companyChanged = company != _sessionCompanyId;
    _sessionUserId = userId;
    _sessionCompanyId = company;

    // This part is reset for a new user as well as for a new company. The company generation stays
    // as it is for a new user alone, so a busy operation still passes its guard and lowers its own
    // flag.
    _selectedSpaceId.reset();
    _selectedProjectId.reset();
    _columns = {};
    _projects = {};
    _tasks = {};
    _taskEvents = {};
    _spaceMembers = {};
    _companyUsers = {};
    _taskDependencies = {};
    _projectsBySpace.clear();
    _isTaskDetailsLoading = false;
    _taskDetailsError.reset();
    _taskDetailsTaskId.reset();
    _taskDetails.reset();
    _uniqueMembersCountAllSpaces.reset();
    _isUniqueMembersCountLoading = false;
    _pendingMoveTaskIds.clear();
    _pendingScheduleTaskIds.clear();
    _pendingDependencyIds.clear();
    _isDependenciesLoading = false;
    _error.reset();

    if (companyChanged) {
        // Everything in flight belongs to the old company: its answers are dropped, so nothing
        // may be left waiting for them.
        ++_companyGeneration;
        // The operation that raised this flag now stops at its guard and never lowers it. It has
        // to be down before the refresh() below, which would otherwise return at once.
        _isBusy = false;
        _spaces = {};
        _spacesLoaded = false;
        _columnsBySpace.clear();
        _workloadBySpace.clear();
        _workloadByProjectBySpace.clear();
        emptySubtaskCache();
        _isTaskCommentsLoading = false;
        _taskAttachments.loading = false;
        _taskSubtasks.loading = false;
        _projectAttachments.loading = false;
        _spaceAttachments.loading = false;
        _isTagSuggestionsLoading = false;
    }
    notify();
    if (companyChanged)
        fireAndForget(refresh(), _log, QStringLiteral("Plantrail refresh failed"));
}

QCoro::Task<> PlantrailViewModel::refresh()
{
    const auto company = companyId();
    if (!company) {
        _spaces = {};
        _spacesLoaded = false;
        _columns = {};
        _projects = {};
        _tasks = {};
        _error = kNoCompanyText;
        notify();
        co_return;
    }
    // This test and the raising of the flag have no await between them, so two calls cannot both
    // get through.
    if (_isBusy)
        co_return;
    _isBusy = true;
    _error.reset();
    notify();

    Guard guard(this);
    // The text is kept aside until the guard has been checked, so that a failure of the old
    // company's request is not shown under the new one.
    std::optional<QString> failure;
    try {
        co_await refreshInternal(*company);
    } catch (...) { // shown through `error`
        failure = failureText(std::current_exception());
    }
    // After a company change the busy flag may already belong to the new company's refresh, so it
    // must not be touched here.
    if (!guard)
        co_return;
    if (failure)
        _error = failure;
    _isBusy = false;
    notify();
}

QCoro::Task<> PlantrailViewModel::refreshInternal(QString companyId)
{
    Guard guard(this);
    PlantrailMaps spaces = co_await _service.listSpaces(companyId);
    if (!guard)
        co_return;
    // Nothing is replaced before the spaces have arrived; if the request fails, the previous
    // spaces and caches remain.
    _spaces = std::move(spaces);
    _spacesLoaded = true;
    _uniqueMembersCountAllSpaces.reset();
    _isUniqueMembersCountLoading = false;
    _columnsBySpace.clear();
    _projectsBySpace.clear();
    _workloadBySpace.clear();
    _workloadByProjectBySpace.clear();
    // A selection that the new list no longer holds falls back to the first space: with "b"
    // selected and spaces "a" and "c" read, "a" becomes selected. The project is left to the
    // projects step, which drops it when it is not in the loaded list.
    if (!_selectedSpaceId || !anyHasId(_spaces, *_selectedSpaceId))
        _selectedSpaceId =
            _spaces.isEmpty() ? std::nullopt : std::optional<QString>(_spaces.first().text("id"));
    co_await loadColumnsProjectsAndTasks(true, true, true);
}

QCoro::Task<> PlantrailViewModel::loadColumnsProjectsAndTasks(bool loadColumns, bool loadProjects,
                                                              bool loadTasks)
{
    // Both ids are fixed here for the whole run, so the later steps can compare the current
    // selection with the one they asked for.
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space)
        co_return;
    Guard guard(this);
    // An answer for a space that is no longer selected is dropped: the new selection loads its own.
    if (loadColumns) {
        PlantrailMaps columns = co_await _service.listColumns(*company, *space);
        if (!guard || trimmedSpaceId() != space)
            co_return;
        _columns = std::move(columns);
    }
    // Projects come before tasks because this step can clear the selected project, and the tasks
    // step reads the selection afterwards.
    if (loadProjects) {
        PlantrailMaps projects = co_await _service.listProjects(*company, *space);
        if (!guard || trimmedSpaceId() != space)
            co_return;
        _projects = std::move(projects);
        if (_selectedProjectId && !anyHasId(_projects, *_selectedProjectId))
            _selectedProjectId.reset();
    }
    if (loadTasks) {
        const auto project = trimmedProjectId();
        if (!project) {
            // Raising the revision also here makes a task answer still on its way too old to fill
            // the list just emptied.
            ++_tasksRevision;
            _tasks = {};
            co_return;
        }
        // Each load takes its own number. If loads 4 and 5 overlap and the answer to 4 arrives
        // last, the revision is 5 and that answer is dropped. The project comparison is needed as
        // well, because selecting another space clears the project without raising the revision.
        const int revision = ++_tasksRevision;
        PlantrailMaps tasks = co_await _service.listBoardTasks(*company, *project);
        if (!guard)
            co_return;
        if (_tasksRevision == revision && trimmedProjectId() == project)
            _tasks = std::move(tasks);
    }
}

QCoro::Task<> PlantrailViewModel::refreshTasks()
{
    Guard guard(this);
    co_await loadColumnsProjectsAndTasks(false, false, true);
    // The model may be gone after the await, so the guard is asked before any member is used. A
    // failed request skips this line and goes to the caller.
    if (guard)
        notify();
}

QCoro::Task<> PlantrailViewModel::refreshColumns()
{
    Guard guard(this);
    co_await loadColumnsProjectsAndTasks(true, false, false);
    if (guard)
        notify();
}

QCoro::Task<> PlantrailViewModel::refreshProjects()
{
    Guard guard(this);
    co_await loadColumnsProjectsAndTasks(false, true, false);
    if (guard)
        notify();
}

QCoro::Task<> PlantrailViewModel::refreshColumnsAndProjects()
{
    Guard guard(this);
    co_await loadColumnsProjectsAndTasks(true, true, false);
    if (guard)
        notify();
}

void PlantrailViewModel::emptySubtaskCache()
{
    _subtasksByTask.clear();
    // clear() leaves the epoch alone, so it is raised here to mark answers requested before the
    // drop as outdated.
    ++_subtasksByTask.epoch;
}

QCoro::Task<> PlantrailViewModel::setSelectedSpaceId(std::optional<QString> spaceId)
{
    if (spaceId == _selectedSpaceId)
        co_return;
    _selectedSpaceId = std::move(spaceId);
    _columns = {};
    _projects = {};
    _tasks = {};
    _spaceMembers = {};
    _selectedProjectId.reset();
    _taskSubtasks.ownerId.reset();
    _taskSubtasks.items = {};
    emptySubtaskCache();
    // Listeners see the emptied board at once, before the new space's requests are answered.
    notify();
    // Tasks are not requested, since no project is selected at this point.
    co_await refreshColumnsAndProjects();
}

QCoro::Task<> PlantrailViewModel::setSelectedProjectId(std::optional<QString> projectId)
{
    projectId = trimmedOrNone(projectId);
    if (projectId == _selectedProjectId)
        co_return;
    _selectedProjectId = std::move(projectId);
    // Outdates a task answer for the previous project before the new load begins; that load raises
    // the revision once more, for example from 7 to 8 here and to 9 there.
    ++_tasksRevision;
    _tasks = {};
    _taskSubtasks.ownerId.reset();
    _taskSubtasks.items = {};
    emptySubtaskCache();
    notify();
    co_await refreshTasks();
}

// Not a coroutine itself: it hands the key and the request to loadCached() and returns that task.
// Without a force option, a cached space is asked for again only after its entry has been cleared,
// as refreshInternal() does.
QCoro::Task<> PlantrailViewModel::loadColumnsForSpace(QString spaceId)
{
    return loadCached<PlantrailMaps>(_columnsBySpace, std::move(spaceId), false,
                                     [this](const QString &company, const QString &space) {
                                         return _service.listColumns(company, space);
                                     });
}

QCoro::Task<> PlantrailViewModel::loadProjectsForSpace(QString spaceId, bool force)
{
    return loadCached<PlantrailMaps>(_projectsBySpace, std::move(spaceId), force,
                                     [this](const QString &company, const QString &space) {
                                         return _service.listProjects(company, space);
                                     });
}

QCoro::Task<> PlantrailViewModel::loadWorkloadForSpace(QString spaceId)
{
    return loadCached<PlantrailWorkload>(_workloadBySpace, std::move(spaceId), false,
                                         [this](const QString &company, const QString &space) {
                                             return _service.getSpaceWorkload(company, space);
                                         });
}

QCoro::Task<> PlantrailViewModel::loadWorkloadByProjectForSpace(QString spaceId, bool force)
{
    return loadCached<PlantrailProjectsWorkload>(
        _workloadByProjectBySpace, std::move(spaceId), force,
        [this](const QString &company, const QString &space) {
            return _service.getProjectsWorkload(company, space);
        });
}

// An unknown space gives an empty list, just like a space without projects. The loading and error
// queries below tell these cases apart.
PlantrailMaps PlantrailViewModel::projectsForSpace(const QString &spaceId) const
{
    return _projectsBySpace.entries.value(spaceId.trimmed());
}

std::optional<QString> PlantrailViewModel::projectsForSpaceError(const QString &spaceId) const
{
    const auto it = _projectsBySpace.errors.constFind(spaceId.trimmed());
    return it == _projectsBySpace.errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool PlantrailViewModel::isProjectsForSpaceLoading(const QString &spaceId) const
{
    return _projectsBySpace.loading.contains(spaceId.trimmed());
}

PlantrailProjectsWorkload
PlantrailViewModel::workloadByProjectForSpace(const QString &spaceId) const
{
    return _workloadByProjectBySpace.entries.value(spaceId.trimmed());
}

std::optional<QString>
PlantrailViewModel::workloadByProjectForSpaceError(const QString &spaceId) const
{
    const auto it = _workloadByProjectBySpace.errors.constFind(spaceId.trimmed());
    return it == _workloadByProjectBySpace.errors.cend() ? std::nullopt
                                                         : std::optional<QString>(*it);
}

bool PlantrailViewModel::isWorkloadByProjectForSpaceLoading(const QString &spaceId) const
{
    return _workloadByProjectBySpace.loading.contains(spaceId.trimmed());
}

QCoro::Task<> PlantrailViewModel::loadUniqueMembersCountAllSpaces()
{
    const auto company = companyId();
    if (!company) {
        _uniqueMembersCountAllSpaces.reset();
        _isUniqueMembersCountLoading = false;
        notify();
        co_return;
    }
    // The test is for a stored value, not for a non-zero one, so a count of 0 also ends the call.
    // refreshInternal() clears the count, and the next call asks again.
    if (_uniqueMembersCountAllSpaces || _isUniqueMembersCountLoading)
        co_return;
    _isUniqueMembersCountLoading = true;
    notify();
    Guard guard(this);
    std::optional<int> count;
    try {
        count = co_await _service.countUniqueMembersAllSpaces(*company);
    } catch (...) { // the count is decoration: a failure leaves it unknown
    }
    if (!guard)
        co_return;
    // After a failure this stores none with the loading flag down, so a later call tries again.
    _uniqueMembersCountAllSpaces = count;
    _isUniqueMembersCountLoading = false;
    notify();
}

QCoro::Task<> PlantrailViewModel::refreshSpaceMembers(bool manageLoading)
{
    const auto company = companyId();
    const auto space = trimmedSpaceId();
    if (!company || !space) {
        _spaceMembers = {};
        notify();
        co_return;
    }
    // With manageLoading false the load neither checks nor raises the busy flag and does not
    // notify at the end, which leaves both to a caller that already holds the flag.
    if (manageLoading) {
        if (_isBusy)
            co_return;
        _isBusy = true;
        _error.reset();
        notify();
    }
    Guard guard(this);
    try {
        PlantrailMaps members = co_await _service.listSpaceMembers(*company, *space);
        if (!guard)
            co_return;
        // When the space has changed meanwhile, just the store is skipped; the code below must
        // still run to lower the busy flag.
        if (trimmedSpaceId() == space)
            _spaceMembers = std::move(members);
    } catch (...) { // shown through `error`
        // The guard is asked in the failure path too, because the exception can arrive after the
        // model is gone or the company has changed.
        if (!guard)
            co_return;
        _error = failureText(std::current_exception());
    }
    if (manageLoading) {
        _isBusy = false;
        notify();
    }
}

QCoro::Task<> PlantrailViewModel::refreshCompanyUsers()
{
    const auto company = companyId();
    if (!company) {
        _companyUsers = {};
        notify();
        co_return;
    }
    if (_isBusy)
        co_return;
    _isBusy = true;
    _error.reset();
    notify();
    Guard guard(this);
    try {
        PlantrailMaps users = co_await _service.listCompanyUsers(*company);
        if (!guard)
            co_return;
        // The list belongs to the company and not to a space, so the guard alone decides whether
        // the answer still fits. A failure keeps the previous list.
        _companyUsers = std::move(users);
    } catch (...) { // shown through `error`
        if (!guard)
            co_return;
        _error = failureText(std::current_exception());
    }
    _isBusy = false;
    notify();
}

} // namespace palvero
