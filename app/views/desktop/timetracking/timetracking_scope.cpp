/*
 * Hands out the services and view models of the time-tracking screen, making or fetching each on
 * first request and returning the same one afterwards. Services come from the engine and are only
 * pointed to here, so they are shared with other scopes; view models belong to this scope and end
 * with it. The screen gets a reference to the scope and asks it for what it needs. Each getter
 * that depends on another object calls that object's getter first, which fixes the order in which
 * names are added to _made.
 */
#include "views/desktop/timetracking/timetracking_scope.h"

#include "database/database_provider.h"
#include "global/engine_context.h"
#include "services/timetracking/projects_tasks_service.h"
#include "services/timetracking/timetracking_closing_service.h"
#include "services/timetracking/timetracking_entries_service.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "toolkit/clock.h"
#include "viewmodels/timetracking/timetracking_appointments_view_model.h"
#include "viewmodels/timetracking/timetracking_bookings_view_model.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "viewmodels/timetracking/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

/// The objects the scope handed out; it owns the view models.
struct TimetrackingScope::Objects {
    // These raw pointers are borrowed from the engine and must not be deleted here. Null means
    // that this scope has not asked yet, not that the engine lacks the object.
    TimetrackingSyncService *sync = nullptr;
    TimetrackingSyncRetry *retry = nullptr;
    ProjectsTasksService *projectsTasks = nullptr;
    TimetrackingEntriesService *entries = nullptr;
    TimetrackingClosingService *closingService = nullptr;
    // No getter resets or replaces a view model once it is made, so a reference to it stays valid
    // until the scope is destroyed.
    std::unique_ptr<TimetrackingBookingsViewModel> bookings;
    std::unique_ptr<TimetrackingPunchViewModel> punch;
    std::unique_ptr<TimetrackingAppointmentsViewModel> appointments;
    std::unique_ptr<TimetrackingGpsLocationsViewModel> gpsLocations;
    std::unique_ptr<TimetrackingVacationViewModel> vacation;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> shiftPlanning;
    std::unique_ptr<TimetrackingClosingViewModel> closing;
};

// _objects is created before the screen because the screen receives *this and may call the getters
// from its own constructor. During that time screen() still returns null, as _screen is assigned
// only afterwards.
TimetrackingScope::TimetrackingScope(EngineContext &context, std::optional<ScreenInputs> inputs, QWidget *parent)
    : QWidget(parent), _context(context), _objects(std::make_unique<Objects>())
{
    setObjectName(QStringLiteral("TimetrackingScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (inputs) {
        _screen = new DesktopTimeTrackingScreen(context, *this, inputs->embedded, inputs->initialCategory,
                                                inputs->initialSub, this);
        layout->addWidget(_screen);
    }
}

// Left to Qt, the screen would be deleted as a child in the QWidget destructor, which runs after
// _objects and its view models are destroyed.
TimetrackingScope::~TimetrackingScope()
{
    // The screen goes first: it leaves the view models it listens to.
    delete _screen;
    _screen = nullptr;
}

// Passed straight through from the engine, so it is neither cached nor listed in _made.
DatabaseProvider &TimetrackingScope::databaseProvider()
{
    return _context.databaseProvider();
}

// Static, so that code without a scope reaches the same queue; the retry at start-up gets to it
// this way through engineSyncRetry.
TimetrackingSyncService &TimetrackingScope::engineSyncService(EngineContext &context)
{
    return context.engineObject<TimetrackingSyncService>([&context] {
        return std::make_shared<TimetrackingSyncService>(context.databaseProvider(), context.api(), context.log());
    });
}

TimetrackingSyncRetry &TimetrackingScope::engineSyncRetry(EngineContext &context)
{
    // The retry keeps working on this service, so the service is fetched before the retry can be
    // made.
    TimetrackingSyncService &sync = engineSyncService(context);
    return context.engineObject<TimetrackingSyncRetry>([&context, &sync] {
        return std::make_shared<TimetrackingSyncRetry>(sync, context.session(), context.log());
    });
}

TimetrackingSyncService &TimetrackingScope::syncService()
{
    if (!_objects->sync) {
        _objects->sync = &engineSyncService(_context);
        // The name is added on this scope's first request, even if another scope or the start-up
        // retry had the engine make the object long before. The other getters that record a name
        // do the same, so _made tells what this scope asked for, not what was newly built.
        _made << QStringLiteral("TimetrackingSyncService");
    }
    return *_objects->sync;
}

TimetrackingSyncRetry &TimetrackingScope::syncRetry()
{
    if (!_objects->retry) {
        // Called for its side effect: it caches the sync service and lists it in _made ahead of
        // anything made later. The retry itself is not listed.
        syncService();
        _objects->retry = &engineSyncRetry(_context);
    }
    return *_objects->retry;
}

ProjectsTasksService &TimetrackingScope::projectsTasksService()
{
    if (!_objects->projectsTasks) {
        _objects->projectsTasks = &_context.engineObject<ProjectsTasksService>(
            [this] { return std::make_shared<ProjectsTasksService>(_context.api()); });
        _made << QStringLiteral("ProjectsTasksService");
    }
    return *_objects->projectsTasks;
}

TimetrackingEntriesService &TimetrackingScope::entriesService()
{
    if (!_objects->entries) {
        // The clock function below is kept by a service that outlives the scope, so it must be
        // bound to the engine and not to this.
        EngineContext *context = &_context;
        _objects->entries = &_context.engineObject<TimetrackingEntriesService>([context] {
            // A list under way reads the clock when its answer comes, which may be after the
            // engine went; its answer then goes nowhere.
            QPointer<EngineContext> engine(context);
            return std::make_shared<TimetrackingEntriesService>(context->api(), [engine] {
                return engine ? engine->clock().now() : QDateTime::currentDateTime();
            });
        });
        _made << QStringLiteral("TimetrackingEntriesService");
    }
    return *_objects->entries;
}

TimetrackingClosingService &TimetrackingScope::closingService()
{
    if (!_objects->closingService) {
        _objects->closingService = &_context.engineObject<TimetrackingClosingService>(
            [this] { return std::make_shared<TimetrackingClosingService>(_context.api()); });
        _made << QStringLiteral("TimetrackingClosingService");
    }
    return *_objects->closingService;
}

TimetrackingBookingsViewModel &TimetrackingScope::bookingsViewModel()
{
    if (!_objects->bookings) {
        // Fetched into locals one after the other because C++ leaves the evaluation order of call
        // arguments open. On a fresh scope _made thus always reads entries service,
        // projects-and-tasks service, bookings view model.
        TimetrackingEntriesService &entries = entriesService();
        ProjectsTasksService &projectsTasks = projectsTasksService();
        _objects->bookings = std::make_unique<TimetrackingBookingsViewModel>(entries, projectsTasks);
        _made << QStringLiteral("TimetrackingBookingsViewModel");
    }
    return *_objects->bookings;
}

// Needs only the engine's API, so asking for it makes no service and adds a single name.
TimetrackingPunchViewModel &TimetrackingScope::punchViewModel()
{
    if (!_objects->punch) {
        _objects->punch = std::make_unique<TimetrackingPunchViewModel>(_context.api());
        _made << QStringLiteral("TimetrackingPunchViewModel");
    }
    return *_objects->punch;
}

TimetrackingAppointmentsViewModel &TimetrackingScope::appointmentsViewModel()
{
    if (!_objects->appointments) {
        // Takes the engine's clock as well, the same one the entries service reads while the
        // engine lives.
        _objects->appointments = std::make_unique<TimetrackingAppointmentsViewModel>(_context.api(), _context.clock());
        _made << QStringLiteral("TimetrackingAppointmentsViewModel");
    }
    return *_objects->appointments;
}

TimetrackingGpsLocationsViewModel &TimetrackingScope::gpsLocationsViewModel()
{
    if (!_objects->gpsLocations) {
        // This view model takes the API as a pointer; it is never null here, being the address of
        // a reference.
        _objects->gpsLocations = std::make_unique<TimetrackingGpsLocationsViewModel>(&_context.api());
        _made << QStringLiteral("TimetrackingGpsLocationsViewModel");
    }
    return *_objects->gpsLocations;
}

// A second scope gets a vacation view model of its own, so state held in it is not shared between
// two screens, unlike that of the services.
TimetrackingVacationViewModel &TimetrackingScope::vacationViewModel()
{
    if (!_objects->vacation) {
        _objects->vacation = std::make_unique<TimetrackingVacationViewModel>(_context.api());
        _made << QStringLiteral("TimetrackingVacationViewModel");
    }
    return *_objects->vacation;
}

TimetrackingShiftPlanningViewModel &TimetrackingScope::shiftPlanningViewModel()
{
    if (!_objects->shiftPlanning) {
        _objects->shiftPlanning = std::make_unique<TimetrackingShiftPlanningViewModel>(_context.api());
        _made << QStringLiteral("TimetrackingShiftPlanningViewModel");
    }
    return *_objects->shiftPlanning;
}

TimetrackingClosingViewModel &TimetrackingScope::closingViewModel()
{
    if (!_objects->closing) {
        // If the closing service was already requested through this scope, only the view model's
        // name is added; otherwise the service's name comes first.
        TimetrackingClosingService &service = closingService();
        _objects->closing = std::make_unique<TimetrackingClosingViewModel>(service);
        _made << QStringLiteral("TimetrackingClosingViewModel");
    }
    return *_objects->closing;
}

} // namespace palvero
