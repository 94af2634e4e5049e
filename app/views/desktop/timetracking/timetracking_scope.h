#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace palvero {

class DatabaseProvider;
class DesktopTimeTrackingScreen;
class EngineContext;
class ProjectsTasksService;
class TimetrackingAppointmentsViewModel;
class TimetrackingBookingsViewModel;
class TimetrackingClosingService;
class TimetrackingClosingViewModel;
class TimetrackingEntriesService;
class TimetrackingGpsLocationsViewModel;
class TimetrackingPunchViewModel;
class TimetrackingShiftPlanningViewModel;
class TimetrackingSyncRetry;
class TimetrackingSyncService;
class TimetrackingVacationViewModel;

/// Provides the time-tracking screen's services and view models and hosts the screen.
///
/// Twelve objects, in this order: the engine's database provider; the engine's sync service;
/// the engine's shared projects-and-tasks, entries and closing services; then its own
/// bookings, punch, appointments, GPS locations, vacation, shift-planning and closing view
/// models. All but the first are made when first asked for (a later one may ask for an earlier
/// one). The view models go with the scope; the shared ones stay.
///
/// The sync service and the background sending of the queue (`syncRetry`) are the engine's, not
/// the scope's: rows staged on one screen still go out after it has gone, and two screens never
/// send one row at the same time.
class TimetrackingScope final : public QWidget {
    Q_OBJECT
public:
    /// The screen's inputs.
    struct ScreenInputs {
        bool embedded = true;
        /// A tab alias ("bookings" from the module button, the route's category otherwise).
        QString initialCategory;
        std::optional<QString> initialSub;
    };

    /// Hosts a new `DesktopTimeTrackingScreen` made with `inputs`; none: the scope alone.
    TimetrackingScope(EngineContext &context, std::optional<ScreenInputs> inputs, QWidget *parent = nullptr);
    ~TimetrackingScope() override;

    /// The engine's queue and its background sending, made on first use; the scopes share them.
    static TimetrackingSyncService &engineSyncService(EngineContext &context);
    static TimetrackingSyncRetry &engineSyncRetry(EngineContext &context);

    DesktopTimeTrackingScreen *screen() const { return _screen; }
    EngineContext &context() const { return _context; }

    DatabaseProvider &databaseProvider();
    TimetrackingSyncService &syncService();
    TimetrackingSyncRetry &syncRetry();
    ProjectsTasksService &projectsTasksService();
    TimetrackingEntriesService &entriesService();
    TimetrackingClosingService &closingService();
    TimetrackingBookingsViewModel &bookingsViewModel();
    TimetrackingPunchViewModel &punchViewModel();
    TimetrackingAppointmentsViewModel &appointmentsViewModel();
    TimetrackingGpsLocationsViewModel &gpsLocationsViewModel();
    TimetrackingVacationViewModel &vacationViewModel();
    TimetrackingShiftPlanningViewModel &shiftPlanningViewModel();
    TimetrackingClosingViewModel &closingViewModel();

    /// The provided objects asked for so far, by class name, in the order they were made.
    const QStringList &madeObjects() const { return _made; }

private:
    struct Objects;

    EngineContext &_context;
    std::unique_ptr<Objects> _objects;
    QStringList _made;
    DesktopTimeTrackingScreen *_screen = nullptr;
};

} // namespace palvero
