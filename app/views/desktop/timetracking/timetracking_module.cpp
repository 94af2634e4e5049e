#include "views/desktop/timetracking/timetracking_module.h"

#include "global/engine_context.h"
#include "global/module_providers.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "services/timetracking/appointment_reminder_state.h"
#include "services/timetracking/timetracking_sync_retry.h"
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

/// Starts the engine's retry of the offline queue whenever a signed-in user and a company come
/// together (at start-up, a sign-in, a company switch), so that bookings left waiting by an
/// earlier run go out whatever page is shown.
class QueueRetryAtStart final : public QObject {
public:
    explicit QueueRetryAtStart(EngineContext &context) : _context(context)
    {
        connect(&context.session(), &ChangeNotifier::changed, this, &QueueRetryAtStart::follow);
        follow();
    }

private:
    void follow()
    {
        const SessionState &session = _context.session();
        const auto &user = session.user();
        const auto company = session.selectedCompany();
        std::optional<std::pair<QString, QString>> now;
        if (user && user->id && !user->id->isEmpty() && company && company->companyId && !company->companyId->isEmpty())
            now = std::pair(*user->id, *company->companyId);
        if (now == _seen)
            return;
        _seen = now;
        if (now)
            TimetrackingScope::engineSyncRetry(_context).startRetryIfNeeded();
    }

    EngineContext &_context;
    std::optional<std::pair<QString, QString>> _seen;
};

} // namespace

void registerTimetrackingModule(ModuleRegistry &registry)
{
    registry.addTexts({kTimetrackingGerman, kTimetrackingEnglish});
    registry.addShellEntry({
        QString::fromLatin1(kTimetrackingModuleId),
        LineIcon::timer,
        QStringLiteral("timetracking.moduleLabel"),
        10,
        [](EngineContext &context) {
            return ModulePage{
                new TimetrackingScope(context, TimetrackingScope::ScreenInputs{true, QStringLiteral("bookings"), std::nullopt}),
                {}};
        },
        ShellEntry::WhenShown::Nothing,
    });
    // A move within one of the two activity patterns keeps the page and hands it the new inputs;
    // a move between them builds it anew.
    registry.addRouterPage(QLatin1String(route_pages::kTimetracking),
                           [](EngineContext &context, const PageRequest &request) -> QWidget * {
                               if (auto *kept = qobject_cast<TimetrackingRouteScreen *>(request.reuse)) {
                                   kept->setInputs(request.category, request.sub);
                                   return kept;
                               }
                               return new TimetrackingRouteScreen(context, request.category, request.sub);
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
    registry.addProvider<QueueRetryAtStart>(
        61, [](ModuleProviders &providers) { return std::make_unique<QueueRetryAtStart>(providers.context()); },
        ProviderStart::AtOnce);
}

} // namespace palvero
