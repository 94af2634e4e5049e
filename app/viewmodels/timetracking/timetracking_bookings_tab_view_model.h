#pragma once

#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/timetracking/time_entry.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <chrono>
#include <memory>
#include <optional>

namespace palvero {

class Clock;
class DatabaseProvider;
class OneShotTimer;
class ProjectsTasksService;
class SessionState;
class TimetrackingEntriesService;
class TimetrackingPunchViewModel;
class TimetrackingScreenViewModel;
class TimetrackingSyncService;

/// A booking as the entry dialog hands it over for saving.
struct TimetrackingBookingDraft {
    QDateTime start;
    QDateTime end;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QString description;
    bool billable = true;
    QString userId;
};

/// What the clock-in dialog starts the punch clock with.
struct TimetrackingClockInDraft {
    QString companyId;
    QString userId;
    std::optional<QString> projectId;
    std::optional<QString> taskId;
    QString description;
    bool billable = true;
};

/// The bookings tab's state: the rows of the viewed user in the visible range (the server's
/// list with the offline queue laid over it), the running entry and its ticker, the project and
/// task choices, and the changes the dialogs make. Every change is staged in the queue, shown
/// from it, then sent in the background; clocking in and out go to the server directly.
///
/// The viewed user and the range are the screen's; overlapping loads of one kind apply only the
/// newest result.
class TimetrackingBookingsTabViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRunningTickPeriod{30'000};

    struct Services {
        SessionState &session;
        const Clock &clock;
        DatabaseProvider &database;
        TimetrackingEntriesService &entries;
        ProjectsTasksService &projectsTasks;
        TimetrackingPunchViewModel &punch;
        TimetrackingSyncService &sync;
    };

    TimetrackingBookingsTabViewModel(Services services, TimetrackingScreenViewModel &screen,
                                     std::chrono::milliseconds tickPeriod = kRunningTickPeriod,
                                     QObject *parent = nullptr);
    ~TimetrackingBookingsTabViewModel() override;

    TimetrackingScreenViewModel &screen() const { return _screen; }
    TimetrackingPunchViewModel &punch() const { return _services.punch; }
    std::optional<QString> companyId() const;
    /// The viewed user, else the signed-in one; empty when neither is known.
    QString viewedUserId() const;
    QDateTime now() const;
    const Clock &clock() const { return _services.clock; }

    const TimeEntries &entries() const { return _entries; }
    const QList<TimetrackingProjectOption> &projects() const { return _projects; }
    const QList<TimetrackingTaskOption> &tasks() const { return _tasks; }
    bool hasTasksOf(const QString &projectId) const;

    /// Rebuilds the rows of the visible range. A failing purge of refused rows fails it; a
    /// refused server list shows its message, any other list failure is quiet; the queue's rows
    /// are laid over whatever was listed.
    QCoro::Task<> reloadEntries(bool fetchServer = true);
    /// The queue was sent: the rows are read again from it. When the server answered
    /// (`reachedServer`) while the rows shown lack its list (the last one could not be loaded),
    /// the list is asked for again as well, so the week does not show the queue's rows alone.
    QCoro::Task<> reloadAfterSync(bool reachedServer);
    /// Whether the rows shown hold the server's list: false while its last load failed.
    bool hasServerList() const { return _serverListed; }
    /// Why the last server list failed, while the rows shown lack it: the screen keeps saying so,
    /// so that a failed load never looks like a week without bookings.
    const std::optional<QString> &listFailure() const { return _listFailure; }
    /// Asks for the viewed user's running entry and puts it among the rows.
    QCoro::Task<> refreshRunningEntry();
    /// Runs the ticker exactly while a running entry is known.
    void updateRunningTicker();
    bool isRunningTickerActive() const;

    /// The rows of the viewed user and company.
    TimeEntries filteredEntries() const;
    /// Those overlapping the visible range; a running row ends now.
    TimeEntries entriesVisible() const;
    /// Each visible row counted whole.
    std::chrono::milliseconds totalVisibleDuration() const;

    QCoro::Task<> loadProjects();
    /// Replaces the task choices of one project; a failure keeps them.
    QCoro::Task<> loadTasksForProject(QString projectId);

    /// Stages a new booking (no `existing`) or a change, shows it from the queue and sends it.
    /// Nothing is stored without a selected company.
    QCoro::Task<> saveEntry(std::optional<TimeEntry> existing, TimetrackingBookingDraft draft);
    QCoro::Task<> deleteEntry(TimeEntry existing);
    /// The week calendar moved or resized `row`: its new times are staged as they are.
    QCoro::Task<> persistEntryTimeChange(TimeEntryPtr row);
    /// The week calendar's actions: a copy at the same times, or the row's deletion, each sent
    /// at once, then a reload with the server. Their failures reach the caller.
    QCoro::Task<> duplicateEntry(TimeEntryPtr row);
    QCoro::Task<> deleteEntryNow(TimeEntryPtr row);
    /// Clocks in, then reloads with the server and refreshes the running entry.
    QCoro::Task<> clockIn(TimetrackingClockInDraft draft);
    /// Clocks the viewed user's running entry out (its fields unchanged), then reloads.
    QCoro::Task<> clockOut();

    /// "Einstempeln", or "Ausstempeln (<start HH:mm>)" while an entry runs.
    QString punchLabel() const;
    void showSyncError(const QString &message);

private:
    /// Awaits a change staged without sending, shows it from the queue, then sends it in the
    /// background; `row`, when given, takes the local id it was staged under.
    QCoro::Task<> showStagedAndSend(QCoro::Task<QString> staging, TimeEntryPtr row = {});
    /// Awaits a change staged to be sent at once, then reloads with the server.
    QCoro::Task<> reloadAfterStagedSend(QCoro::Task<QString> staging);
    /// Awaits a clock call, then reloads with the server and refreshes the running entry.
    QCoro::Task<> reloadAfterPunch(QCoro::Task<Json> punching);
    void onScreenChanged();
    void armRunningTicker();
    void onRunningTick();
    QString freshKey();

    Services _services;
    TimetrackingScreenViewModel &_screen;
    std::chrono::milliseconds _tickPeriod;
    TimeEntries _entries;
    QList<TimetrackingProjectOption> _projects;
    QList<TimetrackingTaskOption> _tasks;
    int _entriesReloadSeq = 0;
    bool _serverListed = false;
    std::optional<QString> _listFailure;
    int _runningRefreshSeq = 0;
    quint64 _nextKey = 0;
    QString _shownUserId;
    std::unique_ptr<OneShotTimer> _runningTicker;
};

} // namespace palvero
