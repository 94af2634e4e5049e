#include "views/desktop/timetracking/timetracking_module.h"

#include "global/engine_context.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "routes/app_router.h"
#include "services/timetracking/appointment_reminder_state.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/shell/shell_icons.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"
#include "views/desktop/timetracking/timetracking_scope.h"

namespace palvero {

namespace {

constexpr l10n::TextRow kTimetrackingGerman[] = {
    {u"timetracking.moduleLabel", u"Timetracker"},
};
constexpr l10n::TextRow kTimetrackingEnglish[] = {
    {u"timetracking.moduleLabel", u"Timetracker"},
};

} // namespace

void registerTimetrackingModule(ModuleRegistry &registry)
{
    registry.addTexts({kTimetrackingGerman, kTimetrackingEnglish});
    registry.addShellEntry({
        QString::fromLatin1(kTimetrackingModuleId),
        glyphs::timer,
        QStringLiteral("timetracking.moduleLabel"),
        10,
        [](EngineContext &) {
            return ModulePage{
                new TimetrackingScope(new DesktopTimeTrackingScreen(true, QStringLiteral("bookings"), std::nullopt)),
                {}};
        },
        ShellEntry::WhenShown::Nothing,
    });
    registry.addRouterPage(QLatin1String(route_pages::kTimetracking), [](EngineContext &context, const PageRequest &request) {
        return AppShell::aroundRouterPage(context, new TimetrackingRouteScreen(request.category, request.sub),
                                          QString::fromLatin1(kTimetrackingModuleId));
    });
    // The reminder scheduler runs from the start, not from its first use, and follows the session.
    registry.addProvider<TimetrackingAppointmentReminderState>(
        60,
        [](ModuleProviders &providers) {
            auto reminders = std::make_unique<TimetrackingAppointmentReminderState>();
            reminders->setSession(&providers.context().session());
            return reminders;
        },
        ProviderStart::AtOnce);
}

} // namespace palvero
