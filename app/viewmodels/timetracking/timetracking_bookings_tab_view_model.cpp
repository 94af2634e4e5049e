/*
 * Keeps the booking rows current and carries changes to them through to the queue and the server.
 * A load builds its list apart from `_entries`, lays the queue's rows over it and swaps it in only
 * when no newer load has begun. Edits are staged, shown by a local reload and then sent in the
 * background, while the calendar's copy and delete actions and the clock calls are awaited first
 * and followed by a reload with the server. The coroutines outlive single event-loop turns, so
 * they hold a `Mounted` guard and test it after a `co_await` before touching members again.
 */
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"

#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/projects_tasks_service.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "services/timetracking/timetracking_failure.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "viewmodels/timetracking/timetracking_bookings_merge.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace palvero {

namespace {

using mervane_shared::Timestamp;

QString newBookingLocalId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Turns a missing database into an exception. The caller's shared pointer keeps the database
// object alive across its suspensions, even if the provider moves on to another one.
std::shared_ptr<AppDatabase> bookingsDatabase(DatabaseProvider &provider)
{
    std::shared_ptr<AppDatabase> db = provider.current();
    if (!db)
        throw TimetrackingFailure(QStringLiteral("No local database"));
    return db;
}

// An already finished task, for the functions here that return another coroutine's task instead of
// being coroutines themselves.
QCoro::Task<> nothingToDo()
{
    co_return;
}

// Rows hold their description as plain text, the queue takes an optional one: "" becomes no
// description, any other text passes unchanged, blanks included.
std::optional<QString> descriptionOrNone(const QString &description)
{
    return description.isEmpty() ? std::nullopt : std::optional<QString>(description);
}

} // namespace

// Services and screen are kept as references, so they must outlive this object. The shown user is
// recorded before the screen is connected, which gives `onScreenChanged` a value to compare its
// first signal with. Changes of the punch clock are passed straight on, since `punchLabel` reads
// its state.
TimetrackingBookingsTabViewModel::TimetrackingBookingsTabViewModel(Services services,
                                                                   TimetrackingScreenViewModel &screen,
                                                                   std::chrono::milliseconds tickPeriod,
                                                                   QObject *parent)
    : ChangeNotifier(parent), _services(services), _screen(screen), _tickPeriod(tickPeriod)
{
    _shownUserId = viewedUserId();
    connect(&_screen, &ChangeNotifier::changed, this, &TimetrackingBookingsTabViewModel::onScreenChanged);
    connect(&_services.punch, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners);
}

// Defined here because the header only declares `OneShotTimer`, and destroying the `unique_ptr` to
// it needs the complete type.
TimetrackingBookingsTabViewModel::~TimetrackingBookingsTabViewModel() = default;

// An empty company id counts as none, so callers need to test only the optional.
std::optional<QString> TimetrackingBookingsTabViewModel::companyId() const
{
    const auto company = _services.session.selectedCompany();
    if (!company || !company->companyId || company->companyId->isEmpty())
        return std::nullopt;
    return company->companyId;
}

QString TimetrackingBookingsTabViewModel::viewedUserId() const
{
    return _screen.viewedUserId();
}

QDateTime TimetrackingBookingsTabViewModel::now() const
{
    return _services.clock.now();
}

// Counts up and never reuses a number within this object: "row:1", "row:2" and so on. Rows built
// by a later load therefore cannot share a key with rows still on screen.
QString TimetrackingBookingsTabViewModel::freshKey()
{
    return QStringLiteral("row:%1").arg(++_nextKey);
}

void TimetrackingBookingsTabViewModel::onScreenChanged()
{
    // Another viewed user: the rows of the last one go at once.
    const QString viewed = viewedUserId();
    // The screen also signals changes that have nothing to do with the user; those must leave the
    // rows alone.
    if (viewed == _shownUserId)
        return;
    _shownUserId = viewed;
    if (_entries.isEmpty())
        return;
    _entries.clear();
    notifyListeners();
}

// False both for a project whose tasks were not loaded and for one that has none.
bool TimetrackingBookingsTabViewModel::hasTasksOf(const QString &projectId) const
{
    return std::any_of(_tasks.cbegin(), _tasks.cend(),
                       [&](const TimetrackingTaskOption &task) { return task.projectId == projectId; });
}

// ---- loading ----------------------------------------------------------------------------

QCoro::Task<> TimetrackingBookingsTabViewModel::reloadEntries(bool fetchServer)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    const QString user = viewedUserId();
    if (!company || user.isEmpty())
        co_return;
    // Taken before the first suspension, so the numbers follow the order in which loads were
    // started, not the order in which they finish.
    const int seq = ++_entriesReloadSeq;
    std::shared_ptr<AppDatabase> db = bookingsDatabase(_services.database);
    // Outside both `try` blocks: a failure here, like a missing database, reaches the caller and
    // leaves the rows as they were.
    co_await db->cachePurgeRejected(user, *company);
    if (!self)
        co_return;

    // Read once and used for the server list, the purge and the queue query alike, so that all
    // three cover the same range even if the user pages on meanwhile.
    const QDateTime from = _screen.range().visibleRangeStart();
    const QDateTime to = _screen.range().visibleRangeEnd();
    TimeEntries list;
    std::optional<QDateTime> listedAt;
    QString failureText;
    if (fetchServer) {
        // Taken before the request, not after the answer. With a request at 10:00:00 answered at
        // 10:00:03, a row confirmed at 10:00:01 may be absent from the answer; a cutoff of
        // 10:00:03 would purge it and the booking would vanish from view.
        const QDateTime askedAt = now();
        try {
            QCoro::Task<QList<TimetrackingEntryDto>> listing = _services.entries.list(user, *company, from, to);
            const QList<TimetrackingEntryDto> dtos = co_await std::move(listing);
            if (!self)
                co_return;
            list.reserve(dtos.size());
            for (const TimetrackingEntryDto &dto : dtos)
                list.append(timetracking::bookingFromServer(dto, freshKey()));
            listedAt = askedAt;
        } catch (...) { // every failed list is told; the queue's rows still show
            // The text is built inside the handler, where `std::current_exception` still refers to
            // the failure. `listedAt` stays empty, which later skips the purge and marks the list
            // as failed.
            failureText = timetracking::listFailureText(std::current_exception());
            if (self)
                showSyncError(failureText);
        }
        if (!self)
            co_return;
    } else {
        // Only confirmed rows are carried over; the waiting ones come back from the queue below,
        // so a change dropped from the queue does not linger on screen.
        list = timetracking::confirmedRows(_entries, _screen.calendarUserId());
    }

    // A failure in here costs the overlay, not the load: `list` is still applied below with what
    // it holds.
    try {
        // Confirmed rows are the local copy only until the server has listed them; rows
        // confirmed while the list was on its way stay, they may be newer than its answer.
        if (listedAt) {
            QCoro::Task<> purge = db->cachePurgeConfirmedInRange(user, *company, Timestamp(from), Timestamp(to),
                                                                 Timestamp(*listedAt));
            co_await std::move(purge);
            if (!self)
                co_return;
        }
        QCoro::Task<SqlRows> waitingQuery = db->cacheListPending(user, *company);
        const SqlRows waiting = co_await std::move(waitingQuery);
        if (!self)
            co_return;
        QCoro::Task<SqlRows> rangeQuery = db->cacheListByRange(user, *company, Timestamp(from), Timestamp(to));
        const SqlRows rows = co_await std::move(rangeQuery);
        if (!self)
            co_return;
        // Holds references to the query results and to members, including the rows still on
        // screen. It must be used before the next suspension and before `_entries` is replaced.
        const timetracking::CacheOverlay overlay{rows, waiting, _entries, _projects, _tasks, *company, user};
        // A false result means the overlay stopped at an unreadable row; the rows placed up to
        // there are shown all the same.
        timetracking::overlayCache(list, overlay, [this] { return freshKey(); });
    } catch (...) { // the overlay ends quietly; the rows placed so far stay
    }
    if (!self)
        co_return;
    // If load 3 is overtaken by load 4, the counter stands at 4 when 3 finishes, and the list of
    // load 3 is dropped.
    if (seq == _entriesReloadSeq) {
        _entries = std::move(list);
        // A local reload leaves both fields alone, so a failed server list stays known until a
        // later load with the server replaces that outcome.
        if (fetchServer) {
            _serverListed = listedAt.has_value();
            _listFailure = _serverListed ? std::nullopt : std::optional<QString>(failureText);
        }
        notifyListeners();
    }
    // Runs for an overtaken load too; it looks at the rows held now, not at the dropped list.
    updateRunningTicker();
}

// Asks the server only if it was reached and its list is lacking. Reached with the list already
// held, or not reached at all, gives a local reload. Before the first server load the list counts
// as lacking.
QCoro::Task<> TimetrackingBookingsTabViewModel::reloadAfterSync(bool reachedServer)
{
    return reloadEntries(reachedServer && !_serverListed);
}

QCoro::Task<> TimetrackingBookingsTabViewModel::refreshRunningEntry()
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    const QString user = viewedUserId();
    if (!company || user.isEmpty())
        co_return;
    // Counted apart from the row loads, so a reload and a refresh under way together do not cancel
    // each other.
    const int seq = ++_runningRefreshSeq;
    QCoro::Task<> refresh = _services.punch.refreshRunning(*company, user);
    co_await std::move(refresh);
    if (!self || seq != _runningRefreshSeq)
        co_return;
    const std::optional<Json> &entry = _services.punch.runningEntry();
    // The punch clock reports nothing running, so running rows of this user and company are stale;
    // finished rows and those of others stay.
    if (!entry) {
        _entries.removeIf([&](const TimeEntryPtr &row) {
            return row->running && row->userId == user && row->companyId == *company;
        });
    } else {
        TimeEntryPtr row = timetracking::runningRow(*entry, *company, user, now(), freshKey());
        // Clears the place for the new row: the same booking by server id, which the list may
        // already hold, and any earlier running row of this user and company. Without this,
        // repeated refreshes would pile up copies. Rows without a server id match only through the
        // second test.
        _entries.removeIf([&](const TimeEntryPtr &other) {
            return (row->serverId && other->serverId == row->serverId) ||
                   (other->running && other->userId == row->userId && other->companyId == row->companyId);
        });
        _entries.append(row);
    }
    notifyListeners();
    updateRunningTicker();
}

void TimetrackingBookingsTabViewModel::updateRunningTicker()
{
    // Either source is enough: the punch clock may know an entry that has no row yet, or a row may
    // be running before the punch clock was asked.
    const bool known = _services.punch.runningEntry().has_value() ||
                       std::any_of(_entries.cbegin(), _entries.cend(), [](const TimeEntryPtr &row) { return row->running; });
    if (!known) {
        _runningTicker.reset();
        return;
    }
    // An armed timer is left as it is. Restarting it on each call would push the next tick back,
    // and frequent reloads could keep it from ever firing.
    if (_runningTicker && _runningTicker->isActive())
        return;
    _runningTicker = _services.clock.createTimer();
    armRunningTicker();
}

bool TimetrackingBookingsTabViewModel::isRunningTickerActive() const
{
    return _runningTicker && _runningTicker->isActive();
}

void TimetrackingBookingsTabViewModel::armRunningTicker()
{
    // The callback may fire after this object is gone; the `QPointer` is null then and the tick
    // does nothing.
    QPointer<TimetrackingBookingsTabViewModel> self(this);
    _runningTicker->start(_tickPeriod, [self] {
        if (self)
            self->onRunningTick();
    });
}

// Moves the end of running rows in place, so whoever shares a row sees the new time. The one-shot
// timer is armed again before notifying because a listener may end up in `updateRunningTicker`,
// which can reset it: arming afterwards would then go through a null pointer.
void TimetrackingBookingsTabViewModel::onRunningTick()
{
    const QDateTime moment = now();
    for (const TimeEntryPtr &row : std::as_const(_entries)) {
        if (row->running)
            row->end = moment;
    }
    // Periodic: the next tick is armed before the listeners run.
    armRunningTicker();
    notifyListeners();
}

// Each filter applies only when it is set: without a calendar user, rows of any user pass, and
// without a selected company, rows of any company.
TimeEntries TimetrackingBookingsTabViewModel::filteredEntries() const
{
    return timetracking::rowsOf(_entries, _screen.calendarUserId(), companyId());
}

TimeEntries TimetrackingBookingsTabViewModel::entriesVisible() const
{
    const timetracking::VisibleRange &range = _screen.range();
    return timetracking::rowsOverlapping(filteredEntries(), range.visibleRangeStart(), range.visibleRangeEnd(), now());
}

// Rows are not cut at the edge of the range: a booking from 22:00 to 02:00 adds four hours even if
// the range ends at midnight.
std::chrono::milliseconds TimetrackingBookingsTabViewModel::totalVisibleDuration() const
{
    return timetracking::totalDuration(entriesVisible(), now());
}

QCoro::Task<> TimetrackingBookingsTabViewModel::loadProjects()
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    try {
        QCoro::Task<QList<ProjectInfo>> listing = _services.projectsTasks.listProjects(*company);
        const QList<ProjectInfo> projects = co_await std::move(listing);
        if (!self)
            co_return;
        // Cleared only once the answer is there, so the dialogs keep their choices while waiting
        // and after a failure.
        _projects.clear();
        for (const ProjectInfo &project : projects)
            _projects.append({project.id, project.name});
        notifyListeners();
    } catch (...) { // the choices stay as they were; the dialogs show what is held
    }
}

QCoro::Task<> TimetrackingBookingsTabViewModel::loadTasksForProject(QString projectId)
{
    Mounted self(this);
    const std::optional<QString> company = companyId();
    if (!company)
        co_return;
    try {
        QCoro::Task<QList<TaskInfo>> listing = _services.projectsTasks.listTasks(*company, projectId);
        const QList<TaskInfo> tasks = co_await std::move(listing);
        if (!self)
            co_return;
        // Only this project's tasks are replaced. Removing them first keeps a second load from
        // listing them twice, and tasks of other projects stay available.
        _tasks.removeIf([&](const TimetrackingTaskOption &task) { return task.projectId == projectId; });
        for (const TaskInfo &task : tasks)
            _tasks.append({task.id, task.name, projectId});
        notifyListeners();
    } catch (...) { // the choices stay as they were; the dialogs show what is held
    }
}

// ---- changes ----------------------------------------------------------------------------

QCoro::Task<> TimetrackingBookingsTabViewModel::showStagedAndSend(QCoro::Task<QString> staging, TimeEntryPtr row)
{
    Mounted self(this);
    const QString localId = co_await std::move(staging);
    // Done before the guard is tested, since the row is shared and can outlive this object. With
    // the id set, a later change of the same row is staged under it instead of a newly made one.
    if (row)
        row->localId = localId;
    if (!self)
        co_return;
    // Local only, as the server does not know the change yet. The background send starts after
    // this, so the staged state is read from the queue first.
    co_await reloadEntries(false);
    if (self)
        _screen.syncRetry().syncLocalInBackground(localId);
}

// A failure while staging or sending leaves by the `co_await`, before any reload, and so reaches
// the caller.
QCoro::Task<> TimetrackingBookingsTabViewModel::reloadAfterStagedSend(QCoro::Task<QString> staging)
{
    Mounted self(this);
    co_await std::move(staging);
    if (self)
        co_await reloadEntries();
}

QCoro::Task<> TimetrackingBookingsTabViewModel::saveEntry(std::optional<TimeEntry> existing,
                                                          TimetrackingBookingDraft draft)
{
    // Reversed or odd times are put right before staging: 10:20 to 09:05 becomes 09:00 to 10:15.
    const auto [start, end] = timetracking::normalizedBookingTimes(draft.start, draft.end);
    const std::optional<QString> company = companyId();
    if (!company)
        return nothingToDo();
    // The last argument must fit the follow-up: false leaves the sending to `showStagedAndSend`,
    // while `duplicateEntry` passes true and goes through `reloadAfterStagedSend`.
    if (!existing)
        return showStagedAndSend(_services.sync.createEntry(draft.userId, *company, draft.projectId, draft.taskId,
                                                            draft.description, draft.billable, Timestamp(start),
                                                            Timestamp(end), false));
    // A row known only from the server has no local id, so its change is staged under a new one;
    // the server id passed along ties it to the existing booking.
    return showStagedAndSend(_services.sync.updateEntry(existing->localId.value_or(newBookingLocalId()),
                                                        existing->serverId, draft.userId, *company, draft.projectId,
                                                        draft.taskId, draft.description, draft.billable,
                                                        Timestamp(start), Timestamp(end)));
}

QCoro::Task<> TimetrackingBookingsTabViewModel::deleteEntry(TimeEntry existing)
{
    const std::optional<QString> company = companyId();
    if (!company)
        return nothingToDo();
    // Rows without a user are deleted on behalf of the viewed one.
    return showStagedAndSend(_services.sync.deleteEntry(existing.localId.value_or(newBookingLocalId()),
                                                        existing.serverId, existing.userId.value_or(viewedUserId()),
                                                        *company, false));
}

QCoro::Task<> TimetrackingBookingsTabViewModel::persistEntryTimeChange(TimeEntryPtr row)
{
    const std::optional<QString> company = companyId();
    if (!company || !row)
        return nothingToDo();
    // Unlike `saveEntry`, this does not align the times again. The row itself is handed on so that
    // it receives the id its change was staged under.
    return showStagedAndSend(_services.sync.updateEntry(row->localId.value_or(newBookingLocalId()), row->serverId,
                                                        row->userId.value_or(viewedUserId()), *company, row->projectId,
                                                        row->taskId, descriptionOrNone(row->description),
                                                        row->billable, Timestamp(row->start), Timestamp(row->end)),
                             row);
}

QCoro::Task<> TimetrackingBookingsTabViewModel::duplicateEntry(TimeEntryPtr row)
{
    const std::optional<QString> company = companyId();
    if (!company || !row)
        return nothingToDo();
    // Passes neither the local nor the server id of the row, so the copy is a booking of its own.
    return reloadAfterStagedSend(_services.sync.createEntry(row->userId.value_or(viewedUserId()), *company,
                                                            row->projectId, row->taskId,
                                                            descriptionOrNone(row->description), row->billable,
                                                            Timestamp(row->start), Timestamp(row->end), true));
}

QCoro::Task<> TimetrackingBookingsTabViewModel::deleteEntryNow(TimeEntryPtr row)
{
    const std::optional<QString> company = companyId();
    if (!company || !row)
        return nothingToDo();
    return reloadAfterStagedSend(_services.sync.deleteEntry(row->localId.value_or(newBookingLocalId()), row->serverId,
                                                            row->userId.value_or(viewedUserId()), *company, true));
}

// The order matters: the reload replaces the whole list, and the refresh then puts the running row
// into the new one. The other way round, the reload could drop that row again. A failed clock call
// skips both.
QCoro::Task<> TimetrackingBookingsTabViewModel::reloadAfterPunch(QCoro::Task<Json> punching)
{
    Mounted self(this);
    co_await std::move(punching);
    if (!self)
        co_return;
    co_await reloadEntries(true);
    if (!self)
        co_return;
    co_await refreshRunningEntry();
}

QCoro::Task<> TimetrackingBookingsTabViewModel::clockIn(TimetrackingClockInDraft draft)
{
    // Company and user come from the dialog's draft, not from the current selection, and are not
    // tested here.
    return reloadAfterPunch(_services.punch.clockIn(draft.billable, draft.companyId, draft.description,
                                                    draft.projectId, draft.taskId, draft.userId));
}

QCoro::Task<> TimetrackingBookingsTabViewModel::clockOut()
{
    const std::optional<QString> company = companyId();
    const QString user = viewedUserId();
    if (!company || user.isEmpty())
        return nothingToDo();
    TimetrackingClockOut fields;
    // If no running entry is known, no entry id is filled in and the call goes out with company
    // and user alone.
    if (const std::optional<Json> &entry = _services.punch.runningEntry())
        fields.entryId = mervane_shared::readText(mervane_shared::field(*entry, "id"));
    return reloadAfterPunch(_services.punch.clockOut(*company, user, fields));
}

// Only the presence of a running entry decides between the two words. A missing or unreadable
// start just drops the time in brackets, so clocking out stays on offer.
QString TimetrackingBookingsTabViewModel::punchLabel() const
{
    const std::optional<Json> &entry = _services.punch.runningEntry();
    if (!entry)
        return QStringLiteral("Einstempeln");
    const auto start = mervane_shared::readText(mervane_shared::field(*entry, "start"));
    const auto stamp = start ? mervane_shared::parseTimestamp(*start) : std::nullopt;
    if (!stamp)
        return QStringLiteral("Ausstempeln");
    // Shown in the machine's local time: a start of 07:30 UTC reads "Ausstempeln (09:30)" at
    // UTC+2.
    return QStringLiteral("Ausstempeln (%1)").arg(stamp->dateTime().toLocalTime().toString(QStringLiteral("HH:mm")));
}

void TimetrackingBookingsTabViewModel::showSyncError(const QString &message)
{
    _screen.showSyncError(message);
}

} // namespace palvero
