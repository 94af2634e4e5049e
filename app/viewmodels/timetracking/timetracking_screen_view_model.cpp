/*
 * Builds the state of the time-tracking screen and keeps tab, route, visible range, searches and
 * export choices in step. The constructor derives the first state from the route, fills in missing
 * load steps and subscribes to the session, the appointments, the retry and the event bus; the
 * loads start once the event loop runs. From then on setters change the state, tell listeners and,
 * where needed, queue a new share link or start a load without waiting for it. Loads read the
 * shared range and viewed user, so these must be set before a load starts.
 */
#include "viewmodels/timetracking/timetracking_screen_view_model.h"

#include "global/session_state.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/timetracking/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QTimer>

#include <algorithm>

namespace palvero {

namespace {

const QString kOpenAppointmentsDay = QStringLiteral("ui.timetracking.open_appointments_day");

// Gives a plain function a finished task to return. The retry step in the constructor uses it and
// so is no coroutine itself, which would refer to the lambda's captures for as long as it ran.
QCoro::Task<> noStepTask()
{
    co_return;
}

} // namespace

// The order matters: the tab is settled before its sub-page and searches, and the steps are filled
// in before anything can call them. No load is started directly; the first ones wait for the event
// loop.
TimetrackingScreenViewModel::TimetrackingScreenViewModel(Services services, QString initialCategory,
                                                         std::optional<QString> initialSub, Hooks hooks,
                                                         QObject *parent)
    : ChangeNotifier(parent), _services(services), _hooks(std::move(hooks)), _inputCategory(std::move(initialCategory)),
      _inputSub(std::move(initialSub))
{
    const QDateTime now = _services.clock.now();
    _range.focusedDate = now;
    _shiftFocusedDay = now;
    _export = timetracking::defaultExportSettings(now.date());

    // 1 to 3: the tab, its sub-page and the search texts of the location.
    _tabIndex = timetracking::tabIndexFromCategory(_inputCategory);
    // Remembered in canonical form, so `applyCategoryFromRouteIfNeeded` finds nothing to do after
    // the first frame unless the route has changed by then.
    _appliedCategory = timetracking::categoryForTabIndex(_tabIndex);
    if (_appliedCategory == u"vacation-planning") {
        _vacationSub = timetracking::normalizeVacationSub(_inputSub);
        if (_vacationSub == u"manage")
            _vacationManageSearch = queryValue("vac_q").value_or(QString()).trimmed();
    }
    if (_appliedCategory == u"administration") {
        // A category such as "standorte" names the page itself and wins over the sub-page from the
        // route.
        _administrationSub =
            timetracking::isLocationsCategory(_inputCategory) ? QStringLiteral("locations") : timetracking::normalizeAdministrationSub(_inputSub);
        if (_hooks.route.location && _hooks.route.location()) {
            _membersSearch = queryValue("mem_q").value_or(QString()).trimmed();
            _departmentsSearch = queryValue("dept_q").value_or(QString()).trimmed();
            // The key "q" is read only when the locations page is open, whereas the other two
            // searches are taken over for any administration page.
            if (_administrationSub == u"locations")
                _locationsSearch = queryValue("q").value_or(QString()).trimmed();
        }
    }

    // Steps supplied from outside are kept and only empty ones are filled. `loadProjectOptions`,
    // `reloadEntries`, `refreshRunningEntry` and `updateRunningTicker` get no default, so each use
    // has to test them first.
    Steps &steps = _hooks.steps;
    if (!steps.reloadVacationAbsences)
        steps.reloadVacationAbsences = [this] { return reloadVacationAbsencesForCalendar(); };
    if (!steps.reloadAppointments)
        steps.reloadAppointments = [this] { return reloadAppointments(); };
    if (!steps.reloadShiftPlanning)
        steps.reloadShiftPlanning = [this] { return reloadShiftPlanning(); };
    if (!steps.startRetryIfNeeded) {
        steps.startRetryIfNeeded = [this]() -> QCoro::Task<> {
            _services.retry.startRetryIfNeeded();
            return noStepTask();
        };
    }
    // The default ignores whether the server was reached and reloads the bookings with
    // `fetchServer` false.
    if (!steps.reloadAfterSync)
        steps.reloadAfterSync = [this](bool) { return reloadEntries(false); };
    // The retry runs on when the screen has gone; while it is shown, the screen follows it.
    connect(&_services.retry, &TimetrackingSyncRetry::synced, this, &TimetrackingScreenViewModel::onQueueSynced);
    connect(&_services.retry, &TimetrackingSyncRetry::rejected, this, &TimetrackingScreenViewModel::onSendRejected);

    // 4 to 9: the session and appointments listeners, the tab bar, the bus listener.
    connect(&_services.session, &ChangeNotifier::changed, this, &TimetrackingScreenViewModel::onSessionChanged);
    // The calendar starts with the signed-in user. When nobody is known yet, `onSessionChanged`
    // fills this in later.
    if (const auto &user = _services.session.user(); user && user->id)
        _calendarUserId = user->id;
    // Called by hand because a session that is already complete may send no further change.
    onClosingSessionChanged();
    connect(&_services.appointments, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners);
    _controllerIndex = std::clamp(_tabIndex, 0, timetracking::kScreenTabCount - 1);
    // The bus is given a plain callback, not a Qt connection with a receiver, so the weak pointer
    // is what tells it that the screen has gone.
    QPointer<TimetrackingScreenViewModel> self(this);
    _openDayListener = _services.events.registerListener(kOpenAppointmentsDay, [self](const Json &event) {
        if (self)
            self->onOpenAppointmentsDay(event);
    });
    alignExportSettingsWithRole();

    // 10: after the first frame.
    QTimer::singleShot(0, this, &TimetrackingScreenViewModel::afterFirstFrame);
}

TimetrackingScreenViewModel::~TimetrackingScreenViewModel()
{
    // The retry timer is the engine's: rows still waiting go out after the screen.
    _services.events.unregisterListener(kOpenAppointmentsDay, _openDayListener);
}

// Brings the state up to date with a route that may have moved since construction, offers the
// first share link, then starts the loads. The tab comes first, since the search syncs act only on
// the tab and sub-page that are shown.
void TimetrackingScreenViewModel::afterFirstFrame()
{
    applyCategoryFromRouteIfNeeded(false);
    syncVacationManageSearchFromRouteIfPossible();
    syncAdministrationMembersSearchFromRouteIfPossible();
    syncAdministrationDepartmentsSearchFromRouteIfPossible();
    syncAdministrationLocationsSearchFromRouteIfPossible();
    syncShareUriIfNeeded();
    startTask(runLoadChain(), QStringLiteral("Time-tracking start-up loads"));
}

void TimetrackingScreenViewModel::onQueueSynced(bool reachedServer)
{
    startTask(_hooks.steps.reloadAfterSync(reachedServer), QStringLiteral("Bookings reload"));
}

// After a refused send the message is shown and the bookings are reloaded with `fetchServer` true,
// unlike the default after a successful sync.
void TimetrackingScreenViewModel::onSendRejected(const QString &message)
{
    showSyncError(message);
    startTask(reloadEntries(true), QStringLiteral("Bookings reload"));
}

void TimetrackingScreenViewModel::showSyncError(const QString &message)
{
    if (_hooks.showMessage)
        _hooks.showMessage(message);
}

// Starts a load from code that is no coroutine and cannot await it. Nobody waits for its end, so a
// load that uses members after an await has to check for itself that the screen still exists.
void TimetrackingScreenViewModel::startTask(QCoro::Task<> task, const QString &what)
{
    fireAndForget(std::move(task), _services.log, what);
}

// A missing company, a missing id and an empty id all give nullopt, so callers need only one test.
std::optional<QString> TimetrackingScreenViewModel::selectedCompanyId() const
{
    const auto company = _services.session.selectedCompany();
    if (!company || !company->companyId || company->companyId->isEmpty())
        return std::nullopt;
    return company->companyId;
}

bool TimetrackingScreenViewModel::isManager() const
{
    return timetracking::isCompanyManager(_services.session.selectedCompany(), _services.session.user());
}

// The user picked for the calendar comes before the signed-in one. With neither the id is empty,
// which `reloadAppointments` takes as nothing to load.
QString TimetrackingScreenViewModel::viewedUserId() const
{
    if (_calendarUserId)
        return *_calendarUserId;
    const auto &user = _services.session.user();
    return user ? user->id.value_or(QString()) : QString();
}

// ---- tabs -------------------------------------------------------------------------------

void TimetrackingScreenViewModel::setControllerIndex(int index)
{
    index = std::clamp(index, 0, timetracking::kScreenTabCount - 1);
    _controllerIndex = index;
    // Choosing the current tab again only tells listeners; neither the route nor the data is
    // touched.
    if (index == _tabIndex) {
        notifyListeners();
        return;
    }
    _tabIndex = index;
    notifyListeners();
    // Changing the route can replace the screen and destroy this object, so the pointer is tested
    // before the load is started.
    QPointer<TimetrackingScreenViewModel> self(this);
    syncUrlToTabIndex(index);
    if (self)
        reloadTabData(index);
}

// Only the tabs with their own load do anything here. The bookings are loaded by the start-up
// chain and the range changes instead.
void TimetrackingScreenViewModel::reloadTabData(int index)
{
    switch (static_cast<timetracking::ScreenTab>(index)) {
    case timetracking::ScreenTab::appointments:
        startTask(_hooks.steps.reloadAppointments(), QStringLiteral("Appointments reload"));
        return;
    case timetracking::ScreenTab::shiftPlanning:
        startTask(_hooks.steps.reloadShiftPlanning(), QStringLiteral("Shift planning reload"));
        return;
    case timetracking::ScreenTab::vacation:
        startTask(reloadVacationRequests(), QStringLiteral("Vacation reload"));
        return;
    case timetracking::ScreenTab::bookings:
    case timetracking::ScreenTab::administration:
        return;
    }
}

// Shared by three search setters; `field` refers to the member to change. The trimmed text is
// compared, so going from "abc" to "abc " notifies nobody and leaves the link alone.
void TimetrackingScreenViewModel::setSearch(QString &field, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == field)
        return;
    field = trimmed;
    notifyListeners();
    scheduleShareUriSync();
}

void TimetrackingScreenViewModel::setVacationManageSearch(const QString &text) { setSearch(_vacationManageSearch, text); }
void TimetrackingScreenViewModel::setMembersSearch(const QString &text) { setSearch(_membersSearch, text); }
void TimetrackingScreenViewModel::setDepartmentsSearch(const QString &text) { setSearch(_departmentsSearch, text); }

void TimetrackingScreenViewModel::setLocationsSearch(const QString &text)
{
    // Unlike the other searches this text is compared and kept as typed, blanks included.
    if (text == _locationsSearch)
        return;
    _locationsSearch = text;
    notifyListeners();
    scheduleShareUriSync();
}

// Blank ids are dropped and the rest trimmed; as a set, " u1" and "u1" end up as one entry.
void TimetrackingScreenViewModel::setShiftUserIds(const QSet<QString> &ids)
{
    QSet<QString> kept;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty())
            kept.insert(id.trimmed());
    }
    _shiftUserIds = kept;
    notifyListeners();
    scheduleShareUriSync();
}

void TimetrackingScreenViewModel::setShiftFocusedDay(const QDateTime &day)
{
    _shiftFocusedDay = timetracking::VisibleRange::dateOnly(day);
    notifyListeners();
    scheduleShareUriSync();
}

// An unknown filter counts as "__all__". The ids are kept only for "__selected__", so any other
// filter also forgets an earlier selection.
void TimetrackingScreenViewModel::setShiftDepartmentFilter(const QString &filter, const QSet<QString> &ids)
{
    const QString trimmed = filter.trimmed();
    if (trimmed == u"__all__" || trimmed == u"__none__" || trimmed == u"__selected__")
        _shiftDepartmentFilter = trimmed;
    else
        _shiftDepartmentFilter = QStringLiteral("__all__");
    _shiftDepartmentIds.clear();
    if (_shiftDepartmentFilter == u"__selected__") {
        for (const QString &id : ids) {
            if (!id.trimmed().isEmpty())
                _shiftDepartmentIds.insert(id.trimmed());
        }
    }
    notifyListeners();
    scheduleShareUriSync();
}

// ---- session and sidebar ----------------------------------------------------------------

void TimetrackingScreenViewModel::onSessionChanged()
{
    // Fills the viewed user only while there is none, so a colleague picked for the calendar
    // survives later session changes.
    if (!_calendarUserId) {
        if (const auto &user = _services.session.user(); user && user->id)
            _calendarUserId = user->id;
    }
    onClosingSessionChanged();
    notifyListeners();
}

// Refreshes the month closing when the selected company changes, and does nothing for other
// session changes. The work is queued with the id it was meant for: if company A is followed at
// once by B, the first call finds B in `_closingCompanyId` and stops.
void TimetrackingScreenViewModel::onClosingSessionChanged()
{
    const std::optional<QString> companyId = selectedCompanyId();
    if (companyId == _closingCompanyId)
        return;
    _closingCompanyId = companyId;
    QTimer::singleShot(0, this, [this, companyId] {
        // A newer company change owns the refresh.
        if (_closingCompanyId != companyId)
            return;
        if (!companyId)
            _services.closing.clear();
        else
            startTask(_services.closing.refresh(*companyId), QStringLiteral("Month-closing refresh"));
    });
}

void TimetrackingScreenViewModel::setMemberSearch(const QString &text)
{
    if (text == _memberSearch)
        return;
    _memberSearch = text;
    notifyListeners();
}

// Fits the export defaults to the role when the screen is made. A manager without a selection
// starts with the own id; anybody else loses the all-users scope and any selected ids.
void TimetrackingScreenViewModel::alignExportSettingsWithRole()
{
    TimetrackingExportDialogResult &choices = _export.choices;
    if (isManager()) {
        if (_export.allUsers)
            choices.userScope = TimetrackingExportUserScope::allUsers;
        const auto &user = _services.session.user();
        const QString own = user ? user->id.value_or(QString()).trimmed() : QString();
        if (choices.selectedUserIds.isEmpty() && !own.isEmpty())
            choices.selectedUserIds = {own};
        return;
    }
    _export.allUsers = false;
    choices.userScope = TimetrackingExportUserScope::selectedUser;
    choices.selectedUserIds.clear();
}

void TimetrackingScreenViewModel::setExportChoices(const TimetrackingExportDialogResult &choices)
{
    _export.choices = choices;
    notifyListeners();
}

void TimetrackingScreenViewModel::setExportSelectedUserIds(const QSet<QString> &ids)
{
    _export.choices.selectedUserIds = ids;
    notifyListeners();
}

// Checks the role again for the export itself, since it may have changed since the choices were
// made. For a manager the flag follows the chosen scope, the reverse of
// `alignExportSettingsWithRole`, where the scope follows the flag.
void TimetrackingScreenViewModel::applyExportRoleForRun()
{
    if (!isManager()) {
        _export.allUsers = false;
        _export.choices.userScope = TimetrackingExportUserScope::selectedUser;
        _export.choices.selectedUserIds.clear();
        return;
    }
    _export.allUsers = _export.choices.userScope == TimetrackingExportUserScope::allUsers;
}

// ---- visible range ----------------------------------------------------------------------

void TimetrackingScreenViewModel::syncExportRangeToFocusedMonthIfNeeded()
{
    // Index 0 is the bookings tab. On other tabs and in other view modes the chosen export dates
    // stay as they are.
    if (_tabIndex != 0 || _range.viewMode != timetracking::TimeViewMode::month)
        return;
    _export.choices.fromDate = _range.monthStart();
    // One day back from the start of the next month gives the last day of any month length: for a
    // 28-day February, 1 March becomes 28 February.
    _export.choices.toDate = _range.nextMonthStart().date().addDays(-1).startOfDay();
}

// The bookings step may be missing and is tested; the appointments step has a default from the
// constructor. The two loads run side by side.
void TimetrackingScreenViewModel::startRangeReloads()
{
    if (_hooks.steps.reloadEntries)
        startTask(_hooks.steps.reloadEntries(true), QStringLiteral("Bookings reload"));
    startTask(_hooks.steps.reloadAppointments(), QStringLiteral("Appointments reload"));
}

// The range moves first, since the export dates are taken from it and the reloads read it.
// `navigateNext`, `today` and `selectViewMode` keep the same order.
void TimetrackingScreenViewModel::navigatePrev()
{
    _range.navigatePrev();
    syncExportRangeToFocusedMonthIfNeeded();
    notifyListeners();
    startRangeReloads();
}

void TimetrackingScreenViewModel::navigateNext()
{
    _range.navigateNext();
    syncExportRangeToFocusedMonthIfNeeded();
    notifyListeners();
    startRangeReloads();
}

void TimetrackingScreenViewModel::today()
{
    _range.today(_services.clock.now());
    syncExportRangeToFocusedMonthIfNeeded();
    notifyListeners();
    startRangeReloads();
}

void TimetrackingScreenViewModel::selectViewMode(int index)
{
    // The clamp keeps the cast within the values 0 to 2, so an index of -1 gives 0 and 7 gives 2.
    _range.viewMode = static_cast<timetracking::TimeViewMode>(std::clamp(index, 0, 2));
    syncExportRangeToFocusedMonthIfNeeded();
    notifyListeners();
    startRangeReloads();
}

// Changes only what is shown; no load follows, unlike with the cancelled appointments below.
void TimetrackingScreenViewModel::setShowWeekend(bool show)
{
    if (show == _range.showWeekend)
        return;
    _range.showWeekend = show;
    notifyListeners();
}

void TimetrackingScreenViewModel::setShowCancelledAppointments(bool show)
{
    if (show == _showCancelledAppointments)
        return;
    _showCancelledAppointments = show;
    notifyListeners();
    // The flag is an argument of the appointments refresh, so the list has to be fetched again for
    // it to take effect.
    startTask(_hooks.steps.reloadAppointments(), QStringLiteral("Appointments reload"));
}

// Moves the range to one day and tells listeners, but loads nothing and keeps the tab, unlike
// `onOpenAppointmentsDay`.
void TimetrackingScreenViewModel::showDay(const QDate &day)
{
    _range.viewMode = timetracking::TimeViewMode::day;
    _range.focusedDate = day.startOfDay();
    notifyListeners();
}

} // namespace palvero
