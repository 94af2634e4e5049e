// The loads of the time-tracking screen: the start-up chain, the viewed-user switch, the
// vacation and absence reloads, the appointments and shift planning, and the bus event that
// opens a day of the appointments tab.

#include "viewmodels/timetracking/timetracking_screen_view_model.h"

#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/appointments/appointment_calendar_rules.h"
#include "viewmodels/timetracking/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"


namespace palvero {


// Runs the start-up loads strictly one after another: project options, bookings, appointments,
// absences, running entry. The screen may be destroyed during an await, so `self` is tested after
// each one before `_hooks` or another member is read again. A step that throws skips the steps
// after it, but not the retry at the end.
QCoro::Task<> TimetrackingScreenViewModel::runLoadChain()
{
    Mounted self(this);
    // A screen opened straight on the shift plan or the vacation tab never sees a tab change, which
    // is what loads those tabs otherwise; the appointments are part of the chain below.
    if (_tabIndex == static_cast<int>(timetracking::ScreenTab::shiftPlanning)
        || _tabIndex == static_cast<int>(timetracking::ScreenTab::vacation))
        reloadTabData(_tabIndex);
    // A load that fails (the backend unreachable) ends the chain, but rows left waiting from an
    // earlier run must still be retried: the retry starts, then the failure goes on.
    std::exception_ptr failure;
    // A coroutine cannot await inside a catch handler. The exception is therefore kept in
    // `failure`, and the retry is awaited after the handler has ended.
    try {
        // Each step is taken into a local before it is awaited (GCC and temporaries in co_await).
        if (_hooks.steps.loadProjectOptions) {
            QCoro::Task<> step = _hooks.steps.loadProjectOptions();
            co_await std::move(step);
            if (!self)
                co_return;
        }
        if (_hooks.steps.reloadEntries) {
            QCoro::Task<> step = _hooks.steps.reloadEntries(true);
            co_await std::move(step);
            if (!self)
                co_return;
        }
        {
            // No test for an empty step here, unlike the steps around it: the constructor fills in
            // `reloadAppointments`, `reloadVacationAbsences` and `startRetryIfNeeded` when the
            // hooks leave them out.
            QCoro::Task<> step = _hooks.steps.reloadAppointments();
            co_await std::move(step);
            if (!self)
                co_return;
        }
        {
            QCoro::Task<> step = _hooks.steps.reloadVacationAbsences();
            co_await std::move(step);
            if (!self)
                co_return;
        }
        if (_hooks.steps.refreshRunningEntry) {
            QCoro::Task<> step = _hooks.steps.refreshRunningEntry();
            co_await std::move(step);
            if (!self)
                co_return;
        }
    } catch (...) { // handed on below, once the retry has started
        failure = std::current_exception();
    }
    // The handler above can also be reached by a step that failed after the screen had gone, so
    // `self` is tested again before `_hooks` is read.
    if (!self)
        co_return;
    // The constructor's own version of this step only starts the retry and returns a finished
    // task, so this await does not wait until the waiting rows are sent.
    QCoro::Task<> retry = _hooks.steps.startRetryIfNeeded();
    co_await std::move(retry);
    if (failure)
        std::rethrow_exception(failure);
}

// Shows another user's calendar. State is switched and listeners are told first, then bookings,
// running entry and appointments load in that order under the busy flag. Calls may overlap: each
// takes a number from `_calendarSwitchSeq`, and only the latest one clears the flag and passes its
// failure on.
QCoro::Task<> TimetrackingScreenViewModel::switchCalendarUser(QString userId)
{
    Mounted self(this);
    const QString wanted = userId.trimmed();
    // Without a company, with a blank id or for the user already shown, the call ends before any
    // state changes, so the busy flag stays as it was.
    if (!selectedCompanyId() || wanted.isEmpty() || _calendarUserId == userId)
        co_return;
    const int seq = ++_calendarSwitchSeq;
    // Has to be set before the loads start, because `reloadAppointments` asks `viewedUserId()`,
    // which reads this field, for whom to load.
    _calendarUserId = userId;
    _busy = true;
    notifyListeners();
    // The running entry and the appointments still belong to the user viewed before. They are
    // dropped now, so they do not stand under the new user while the loads run, and the ticker
    // step runs after that.
    _services.punch.clearRunning();
    _services.appointments.clear();
    if (_hooks.steps.updateRunningTicker)
        _hooks.steps.updateRunningTicker();
    std::exception_ptr failure;
    try {
        if (_hooks.steps.reloadEntries) {
            QCoro::Task<> entries = _hooks.steps.reloadEntries(true);
            co_await std::move(entries);
        }
        // A vanished screen skips the remaining steps here instead of returning; the check after
        // the try block then ends the call.
        if (self && _hooks.steps.refreshRunningEntry) {
            QCoro::Task<> running = _hooks.steps.refreshRunningEntry();
            co_await std::move(running);
        }
        if (self) {
            QCoro::Task<> appointments = _hooks.steps.reloadAppointments();
            co_await std::move(appointments);
        }
    } catch (...) { // handed on below, once the covering layer is cleared
        failure = std::current_exception();
    }
    // Example: a switch to user A takes number 1, then a switch to B takes 2 while A still loads.
    // When A's loads end, 1 is not 2, so A leaves the busy flag to B and its own failure is
    // dropped.
    if (!self || seq != _calendarSwitchSeq)
        co_return;
    // Reached after a failure too, so a failed load does not leave the screen busy.
    _busy = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

// Fills the lists of the vacation tab one by one. Everybody gets the departments and their own
// requests; managers also get the pending, the approved and the pending cancellations. The first
// failure ends the sequence, and lists not reached yet are not refreshed.
QCoro::Task<> TimetrackingScreenViewModel::reloadVacationRequests()
{
    Mounted self(this);
    const std::optional<QString> companyId = selectedCompanyId();
    if (!companyId)
        co_return;
    // Read once before the first await, so a role that changes while the lists load does not
    // change which lists this run fetches.
    const bool manager = isManager();
    TimetrackingVacationViewModel &vacation = _services.vacation;
    try {
        co_await vacation.refreshDepartments(*companyId);
        if (!self)
            co_return;
        co_await vacation.refreshMy(*companyId);
        if (!self || !manager)
            co_return;
        co_await vacation.refreshPending(*companyId);
        if (!self)
            co_return;
        co_await vacation.refreshApproved(*companyId);
        if (!self)
            co_return;
        co_await vacation.refreshPendingCancellations(*companyId);
    } catch (...) { // the vacation tab shows what its view model holds
    }
}

void TimetrackingScreenViewModel::startVacationReload()
{
    startTask(reloadVacationRequests(), QStringLiteral("Vacation reload"));
}

// The smaller sibling of `reloadVacationRequests`: it refreshes just the two lists that
// `absenceMarkersForCalendar` reads, the user's own requests and, for managers, the approved ones.
QCoro::Task<> TimetrackingScreenViewModel::reloadVacationAbsencesForCalendar()
{
    Mounted self(this);
    const std::optional<QString> companyId = selectedCompanyId();
    const auto &user = _services.session.user();
    if (!companyId || !user || !user->id)
        co_return;
    const bool manager = isManager();
    TimetrackingVacationViewModel &vacation = _services.vacation;
    try {
        co_await vacation.refreshMy(*companyId);
        if (!self)
            co_return;
        if (manager) {
            co_await vacation.refreshApproved(*companyId);
            if (!self)
                co_return;
        }
    } catch (...) { // the markers keep what the lists held
        co_return;
    }
    // The constructor forwards the changes of the appointments view model but not those of the
    // vacation one, so listeners learn of new markers through this call.
    notifyListeners();
}

// Nothing is cached: the markers are worked out on each call from the lists the vacation view
// model holds, so they are as fresh as its last refresh.
timetracking::AbsenceMarkers TimetrackingScreenViewModel::absenceMarkersForCalendar(const QDateTime &rangeStart,
                                                                                    const QDateTime &rangeEnd,
                                                                                    const QString &calendarUserId) const
{
    const auto &user = _services.session.user();
    return timetracking::absenceMarkersForCalendar(user ? user->id : std::nullopt, rangeStart, isManager(), rangeEnd,
                                                   calendarUserId, _services.vacation.myRequests(),
                                                   _services.vacation.approvedRequests());
}

// The default appointments step. It handles its own failure by showing a message, so the start-up
// chain and the user switch carry on with their next step when the appointments cannot be loaded.
// The viewed user, the visible range and the cancelled flag are read when the call starts.
QCoro::Task<> TimetrackingScreenViewModel::reloadAppointments()
{
    Mounted self(this);
    const std::optional<QString> companyId = selectedCompanyId();
    const QString userId = viewedUserId();
    if (!companyId || userId.isEmpty())
        co_return;
    try {
        QCoro::Task<> refresh =
            _services.appointments.refresh(*companyId, mervane_shared::Timestamp(_range.visibleRangeStart().toUTC()),
                                           _showCancelledAppointments,
                                           mervane_shared::Timestamp(_range.visibleRangeEnd().toUTC()), userId);
        co_await std::move(refresh);
    } catch (...) {
        const QString reason = exceptionReason(std::current_exception());
        // `_hooks` is a member, so `self` has to be tested before it; the reason above needs only
        // the exception.
        if (self && _hooks.showMessage)
            _hooks.showMessage(QStringLiteral("Termine konnten nicht geladen werden: ") + reason);
    }
}

// Wraps the optional bookings step so that callers such as `onSendRejected` need no test of their
// own: without the step this is a task that does nothing.
QCoro::Task<> TimetrackingScreenViewModel::reloadEntries(bool fetchServer)
{
    if (!_hooks.steps.reloadEntries)
        co_return;
    QCoro::Task<> step = _hooks.steps.reloadEntries(fetchServer);
    co_await std::move(step);
}

// Loads the shift plan for every company member with a non-blank id when the user is a manager,
// otherwise for the user alone.
QCoro::Task<> TimetrackingScreenViewModel::reloadShiftPlanning()
{
    const std::optional<QString> companyId = selectedCompanyId();
    const auto &user = _services.session.user();
    if (!companyId || !user)
        co_return;
    QStringList userIds;
    if (isManager()) {
        const auto company = _services.session.selectedCompany();
        // `company` can be dereferenced because `isManager()` is true only for a selected company
        // that has a member list.
        for (const auto &member : company->member.value_or(QList<mervane_shared::User>{})) {
            const QString id = member.id.value_or(QString()).trimmed();
            if (!id.isEmpty())
                userIds.append(id);
        }
    } else if (user->id) {
        userIds.append(*user->id);
    }
    const QDateTime now = _services.clock.nowUtc();
    // The window runs from 7 days before now to 14 days after, 21 days in all: at noon on the 10th
    // it spans noon on the 3rd to noon on the 24th. No member is touched after the await, so no
    // `Mounted` is needed.
    QCoro::Task<> refresh = _services.shiftPlanning.refresh(*companyId, now.addDays(-7), now.addDays(14), userIds);
    co_await std::move(refresh);
}

// Turns the bus event into the day view of the appointments tab. An event that is no object, has
// no payload or yields no day is ignored without touching the range.
void TimetrackingScreenViewModel::onOpenAppointmentsDay(const Json &event)
{
    const auto payload = event.is_object() ? event.find("payload") : event.end();
    if (!event.is_object() || payload == event.end())
        return;
    const std::optional<QDate> day = appointments::dayOfOpenPayload(*payload);
    if (!day)
        return;
    // The range is moved before a load starts, because `reloadAppointments` takes its bounds from
    // `_range`.
    _range.viewMode = timetracking::TimeViewMode::day;
    _range.focusedDate = day->startOfDay();
    notifyListeners();
    // `setControllerIndex` loads nothing when the tab is already the current one, so in that case
    // the reload is started here. Otherwise the tab change starts it and also updates the route.
    if (_tabIndex == static_cast<int>(timetracking::ScreenTab::appointments))
        startTask(_hooks.steps.reloadAppointments(), QStringLiteral("Appointments reload"));
    else
        setControllerIndex(static_cast<int>(timetracking::ScreenTab::appointments));
}

} // namespace palvero
