/*
 * Registers the appointment reminders with the application. One provider hands the reminder state
 * its API, clock, log and registrar, plus a callback that passes a reminder payload to the pop-up
 * window manager. A secondary window kind is registered beside it, and its factory builds the
 * pop-up's root widget from the launch context and arguments.
 */
#include "views/desktop/appointments/appointments_module.h"

#include "global/engine_context.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "services/appointments/timetracking_appointment_reminder_popup_window_manager_io.h"
#include "services/appointments/timetracking_appointment_reminder_state.h"
#include "views/desktop/appointments/timetracking_appointment_reminder_popup_window.h"
#include "multi_window_entry.h"

namespace palvero {

namespace {

/// Gives the root's reminder scheduler what it works with, once, right after it is made.
struct AppointmentReminderWiring {};

} // namespace

void registerAppointmentsModule(ModuleRegistry &registry)
{
    registry.addProvider<AppointmentReminderWiring>(
        61,
        [](ModuleProviders &providers) {
            EngineContext &context = providers.context();
            TimetrackingAppointmentReminderState::Dependencies deps;
            deps.api = &context.api();
            deps.clock = &context.clock();
            deps.log = &context.log();
            deps.registrar = context.registrar();
            // The callback is kept after this factory has returned, so it holds a plain pointer to
            // the engine context, which must outlive the reminders shown through it.
            EngineContext *engine = &context;
            deps.showReminder = [engine](Json payload) {
                return TimetrackingAppointmentReminderPopupWindowManager::instance(*engine)
                    .maybeShowForAppointmentReminder(std::move(payload));
            };
            providers.get<TimetrackingAppointmentReminderState>().attach(std::move(deps));
            // The wiring object is empty: the work is the attach call above, done as a side effect
            // of making it.
            return std::make_unique<AppointmentReminderWiring>();
        },
        ProviderStart::AtOnce);
    registry.addSecondaryWindow({secondaryWindowKindText(SecondaryWindowKind::TimetrackingAppointmentReminderPopup), {},
                                 [](const SecondaryWindowLaunch &launch) -> QWidget * {
                                     return new TimetrackingAppointmentReminderPopupWindowApp(launch.context,
                                                                                              launch.arguments);
                                 }});
}

} // namespace palvero
