/*
 * Shows the complete time tracking screen for different roles and categories without any server
 * behind it. buildVariant fills the session with one company of five members and then creates the
 * route screen, so what appears comes from the session and from the screen's own frame. Two
 * screens go further in a second callback: one holds the busy layer on, the other opens the
 * loading dialog.
 */
#include "tools/screenshot/timetracking_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "toolkit/busy_veil.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_loading_dialog.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// role is optional so that a member without a company role can be shown, as u5 is.
User person(const char *id, const char *first, const char *last, const char *email, std::optional<CompanyRole> role)
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.email = QString::fromUtf8(email);
    user.companyRole = role;
    return user;
}

// The same role is set on the user and on the company. category selects the part the route screen
// opens, here "bookings", "appointments" or "locations". The session is filled first, since the
// screen is constructed with the context.
void buildVariant(EngineContext &context, QWidget &window, CompanyRole role, const char *category)
{
    // Nothing answers: the loads fail quietly and the screen shows its frame.
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(QUrl(QStringLiteral("http://127.0.0.1:1/api/")),
                                                              QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    const User me = person("u1", "Maximilian Alexander", "Mustermann-Lüdenscheid",
                           "maximilian.mustermann-luedenscheid@mustermann-bau.example", role);
    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Mustermann Bau GmbH");
    company.companyRole = role;
    // The list includes the signed-in user and stretches the layout: long names and addresses for
    // u1 and u3, and for u5 an empty first name, an empty address and no role.
    company.member = QList<User>{
        me,
        person("u2", "Erika", "Musterfrau", "erika@mustermann-bau.example", CompanyRole::admin),
        person("u3", "Jonas", "Becker", "jonas.becker.mit.sehr.langer.adresse@mustermann-bau.example", CompanyRole::user),
        person("u4", "Lea", "Schmidt", "lea@mustermann-bau.example", CompanyRole::user),
        person("u5", "", "Wagner", "", std::nullopt),
    };
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TimetrackingRouteScreen(context, QString::fromLatin1(category), std::nullopt, &window));
}

} // namespace

QList<Screen> timetrackingScreens()
{
    return {
        {QStringLiteral("timetracking-manager"),
         [](EngineContext &context, QWidget &window) { buildVariant(context, window, CompanyRole::owner, "bookings"); },
         {}},
        {QStringLiteral("timetracking-member"),
         [](EngineContext &context, QWidget &window) { buildVariant(context, window, CompanyRole::user, "bookings"); },
         {}},
        {QStringLiteral("timetracking-busy"),
         [](EngineContext &context, QWidget &window) { buildVariant(context, window, CompanyRole::admin, "appointments"); },
         [](EngineContext &, QWidget &window) {
             // If either widget is missing, the callback leaves the window as it was built,
             // without the busy layer.
             auto *screen = window.findChild<DesktopTimeTrackingScreen *>();
             auto *layer = window.findChild<BusyVeil *>(QStringLiteral("timetrackingBusyLayer"));
             if (!screen || !layer)
                 return;
             // As while a viewed-user switch loads; the screen's own syncs would lift it.
             layer->setBusy(true);
             // Qt calls slots in the order they were connected, so this one runs after those the
             // screen connected while it was being built and puts the layer back on. With the
             // layer as context object, the connection ends when the layer is destroyed.
             QObject::connect(&screen->viewModel(), &ChangeNotifier::changed, layer, [layer] { layer->setBusy(true); });
         }},
        {QStringLiteral("timetracking-loading-dialog"),
         [](EngineContext &context, QWidget &window) { buildVariant(context, window, CompanyRole::owner, "bookings"); },
         [](EngineContext &, QWidget &window) {
             // The text is passed in directly, so the dialog does not depend on a load being in
             // progress.
             TimetrackingLoadingDialog::openOver(&window, QStringLiteral("Buchungen werden geladen…"));
         }},
        {QStringLiteral("timetracking-administration"),
         [](EngineContext &context, QWidget &window) { buildVariant(context, window, CompanyRole::owner, "locations"); },
         {}},
    };
}

} // namespace palvero::screenshot
