#pragma once

#include "global/event_dispatcher.h"
#include "toolkit/change_notifier.h"
#include "toolkit/route_state.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"
#include "viewmodels/timetracking/timetracking_export.h"
#include "viewmodels/timetracking/timetracking_share_link.h"
#include "viewmodels/timetracking/timetracking_visible_range.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AppShellViewModel;
class Clock;
class SessionLog;
class SessionState;
class TimetrackingAppointmentsViewModel;
class TimetrackingClosingViewModel;
class TimetrackingGpsLocationsViewModel;
class TimetrackingPunchViewModel;
class TimetrackingShiftPlanningViewModel;
class TimetrackingSyncRetry;
class TimetrackingSyncService;
class TimetrackingVacationViewModel;

/// The view state of the time-tracking screen: the shown tab and its sub-pages, the viewed
/// user, the visible range, the search texts and shift filters, the month-closing company,
/// the two-way coupling with the "/activity" location and the share link, and the loads the
/// screen starts. The screen widget syncs from it; it knows no widget.
///
/// "After the frame" is the next turn of the event loop; everything deferred is dropped when
/// the model (and so the screen) has gone.
class TimetrackingScreenViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// What the model takes from the engine and the screen's scope.
    struct Services {
        SessionState &session;
        EventDispatcher &events;
        SessionLog &log;
        const Clock &clock;
        TimetrackingSyncService &sync;
        /// The engine's background sending of the queue; it outlives the screen.
        TimetrackingSyncRetry &retry;
        TimetrackingPunchViewModel &punch;
        TimetrackingAppointmentsViewModel &appointments;
        TimetrackingGpsLocationsViewModel &gpsLocations;
        TimetrackingVacationViewModel &vacation;
        TimetrackingShiftPlanningViewModel &shiftPlanning;
        TimetrackingClosingViewModel &closing;
    };

    /// The router as the screen sees it.
    struct Route {
        /// The current location; none when there is no router or it cannot be read.
        std::function<std::optional<RouteState>()> location;
        /// Goes to the location in place of the current one (no history entry).
        std::function<void(const QString &)> replace;
    };

    /// The loads of the tabs. Empty ones do nothing, except the absences, the shift planning,
    /// the appointments, the retry start and the reload after a sync, which default to the
    /// model's own.
    struct Steps {
        std::function<QCoro::Task<>()> loadProjectOptions;
        std::function<QCoro::Task<>(bool fetchServer)> reloadEntries;
        /// The queue was sent; `reachedServer`: the server answered. Defaults to reloading the
        /// bookings from the queue.
        std::function<QCoro::Task<>(bool reachedServer)> reloadAfterSync;
        std::function<QCoro::Task<>()> reloadAppointments;
        std::function<QCoro::Task<>()> reloadVacationAbsences;
        std::function<QCoro::Task<>()> refreshRunningEntry;
        std::function<QCoro::Task<>()> startRetryIfNeeded;
        std::function<QCoro::Task<>()> reloadShiftPlanning;
        /// Starts or stops the running entry's ticker.
        std::function<void()> updateRunningTicker;
    };

    struct Hooks {
        Route route;
        Steps steps;
        /// The app shell's view model above the screen; none: the share link is not offered.
        std::function<AppShellViewModel *()> shell;
        /// A transient message on the screen.
        std::function<void(const QString &)> showMessage;
    };

    TimetrackingScreenViewModel(Services services, QString initialCategory, std::optional<QString> initialSub,
                                Hooks hooks, QObject *parent = nullptr);
    ~TimetrackingScreenViewModel() override;

    // Tabs
    int tabIndex() const { return _tabIndex; }
    /// The tab bar's selection; it leads `tabIndex` while a move is on its way.
    int controllerIndex() const { return _controllerIndex; }
    /// The tab bar moved (by the user or the program): the tab-change listener.
    void setControllerIndex(int index);
    const QString &vacationSub() const { return _vacationSub; }
    const QString &administrationSub() const { return _administrationSub; }
    const QString &vacationManageSearch() const { return _vacationManageSearch; }
    const QString &membersSearch() const { return _membersSearch; }
    const QString &departmentsSearch() const { return _departmentsSearch; }
    const QString &locationsSearch() const { return _locationsSearch; }
    /// The route shows the screen again with other inputs.
    void setRouteInputs(QString category, std::optional<QString> sub);

    // Change callbacks of the tabs
    void setVacationManageSearch(const QString &text);
    void setMembersSearch(const QString &text);
    void setDepartmentsSearch(const QString &text);
    void setLocationsSearch(const QString &text);
    void setShiftUserIds(const QSet<QString> &ids);
    void setShiftFocusedDay(const QDateTime &day);
    void setShiftDepartmentFilter(const QString &filter, const QSet<QString> &ids);
    const QSet<QString> &shiftUserIds() const { return _shiftUserIds; }
    const QString &shiftDepartmentFilter() const { return _shiftDepartmentFilter; }
    const QSet<QString> &shiftDepartmentIds() const { return _shiftDepartmentIds; }
    const QDateTime &shiftFocusedDay() const { return _shiftFocusedDay; }

    // Session, sidebar
    SessionState &session() const { return _services.session; }
    bool isManager() const;
    const std::optional<QString> &calendarUserId() const { return _calendarUserId; }
    /// The viewed user, else the signed-in one; empty when neither is known.
    QString viewedUserId() const;
    const QString &memberSearch() const { return _memberSearch; }
    void setMemberSearch(const QString &text);
    bool busy() const { return _busy; }
    /// Shows another user's bookings; the newest switch wins. A failure of its loads reaches
    /// the caller.
    QCoro::Task<> switchCalendarUser(QString userId);

    // Visible range
    const timetracking::VisibleRange &range() const { return _range; }
    void navigatePrev();
    void navigateNext();
    void today();
    /// 0 day, 1 week, 2 month; pressing the shown one reloads as well.
    void selectViewMode(int index);
    void setShowWeekend(bool show);
    /// A day of a month calendar was tapped: the day view on it; nothing reloads.
    void showDay(const QDate &day);
    bool showCancelledAppointments() const { return _showCancelledAppointments; }
    /// The "Abgesagte" switch: reloads the appointments.
    void setShowCancelledAppointments(bool show);

    // Export settings
    const TimetrackingExportSettings &exportSettings() const { return _export; }
    const QDateTime &exportFromDate() const { return _export.choices.fromDate; }
    const QDateTime &exportToDate() const { return _export.choices.toDate; }
    bool exportAllUsers() const { return _export.allUsers; }
    TimetrackingExportUserScope exportUserScope() const { return _export.choices.userScope; }
    const QSet<QString> &exportSelectedUserIds() const { return _export.choices.selectedUserIds; }
    /// Every build aligns the export settings with the role.
    void alignExportSettingsWithRole();
    /// The dialog's answer replaces all its settings at once.
    void setExportChoices(const TimetrackingExportDialogResult &choices);
    /// The user selection's answer.
    void setExportSelectedUserIds(const QSet<QString> &ids);
    /// An export starts: a plain member's scope falls back to the calendar's user; an owner's or
    /// admin's all-users flag follows the scope.
    void applyExportRoleForRun();

    // Location and share link
    bool isInTimetrackingRoute() const;
    void syncUrlToTabIndex(int index);
    /// The vacation and administration tabs' sub-page changed.
    void syncUrlToInnerSub(const QString &sub);
    QString buildShareUri() const;
    const QString &lastShareUriText() const { return _lastShareUriText; }
    /// Every build calls it; the sync runs once after the frame.
    void scheduleShareUriSync();
    void syncShareUriIfNeeded();

    // Loads
    /// The bus event "ui.timetracking.open_appointments_day".
    void onOpenAppointmentsDay(const Json &event);
    QCoro::Task<> reloadVacationRequests();
    /// The vacation tab's reload callback: `reloadVacationRequests`, not awaited.
    void startVacationReload();
    QCoro::Task<> reloadVacationAbsencesForCalendar();
    /// The approved vacation and sick days of `calendarUserId` in [rangeStart, rangeEnd), from
    /// the vacation lists as last loaded.
    timetracking::AbsenceMarkers absenceMarkersForCalendar(const QDateTime &rangeStart, const QDateTime &rangeEnd,
                                                           const QString &calendarUserId) const;
    QCoro::Task<> reloadAppointments();
    /// The bookings of the visible range; nothing until the bookings tab provides its reload.
    QCoro::Task<> reloadEntries(bool fetchServer);
    QCoro::Task<> reloadShiftPlanning();
    /// The start-up loads, each awaited, stopping when the model has gone. The retry of waiting
    /// rows starts also when a load before it failed.
    QCoro::Task<> runLoadChain();
    TimetrackingSyncRetry &syncRetry() const { return _services.retry; }
    /// The screen's transient error message; the sync, appointment, export and booking actions
    /// report through it.
    void showSyncError(const QString &message);
    const std::optional<QString> &closingCompanyId() const { return _closingCompanyId; }

private:
    void afterFirstFrame();
    void onQueueSynced(bool reachedServer);
    void onSendRejected(const QString &message);
    void onClosingSessionChanged();
    void onSessionChanged();
    void applyCategoryFromRouteIfNeeded(bool animate);
    void syncSearchFromRoute(int tab, const char *sub, const char *key, QString &field);
    void syncVacationManageSearchFromRouteIfPossible();
    void syncAdministrationMembersSearchFromRouteIfPossible();
    void syncAdministrationDepartmentsSearchFromRouteIfPossible();
    void syncAdministrationLocationsSearchFromRouteIfPossible();
    std::optional<QString> queryValue(const char *key) const;
    void navigateTo(const QString &target);
    void syncExportRangeToFocusedMonthIfNeeded();
    void startRangeReloads();
    void reloadTabData(int index);
    void startTask(QCoro::Task<> task, const QString &what);
    std::optional<QString> selectedCompanyId() const;
    void setSearch(QString &field, const QString &text);

    Services _services;
    Hooks _hooks;
    QString _inputCategory;
    std::optional<QString> _inputSub;

    int _tabIndex = 0;
    int _controllerIndex = 0;
    std::optional<QString> _calendarUserId;
    bool _busy = false;
    timetracking::VisibleRange _range;
    QString _memberSearch;
    QString _vacationSub = QStringLiteral("requests");
    QString _vacationManageSearch;
    QString _administrationSub = QStringLiteral("members");
    QString _membersSearch;
    QString _departmentsSearch;
    QString _locationsSearch;
    QSet<QString> _shiftUserIds;
    QString _shiftDepartmentFilter = QStringLiteral("__all__");
    QSet<QString> _shiftDepartmentIds;
    QDateTime _shiftFocusedDay;
    std::optional<QString> _closingCompanyId;
    bool _showCancelledAppointments = false;
    int _calendarSwitchSeq = 0;

    TimetrackingExportSettings _export;

    QString _appliedCategory;
    QString _lastShareUriText;
    bool _shareSyncScheduled = false;

    EventDispatcher::ListenerHandle _openDayListener;
};

} // namespace palvero
