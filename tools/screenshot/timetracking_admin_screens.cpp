/*
 * Builds the administration tab against a local HTTP server with canned JSON, with one screen per
 * sub-tab, data state or dialog. Build callbacks go through buildTab, which starts an AdminServer,
 * points the context's endpoints at it and wires view models into the tab. Where a screen has a
 * second callback, it acts on widgets the first one created, so both need the same window and that
 * order. The window is the parent of the server, the view models and the tab, and it also carries
 * state from one callback to the other.
 */
#include "tools/screenshot/timetracking_admin_screens.h"

#include "api/backend_endpoints.h"
#include "tools/screenshot/screen_reply_server.h"
#include "tools/screenshot/screen_steps.h"
#include "global/engine_context.h"
#include "services/timetracking/timetracking_closing_service.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking_admin/gps_location_picker_dialog.h"
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

// days and hours are Json rather than numbers so that a caller can pass 30, 27.5 or nullptr, which
// becomes a JSON null. The list in answer uses this for u2 (27.5 days, null hours) and u3 (null
// days, 120 hours).
Json member(const char *id, const char *first, const char *last, const char *email, const char *role, Json days,
            Json hours, int workdays)
{
    return {{"user_id", id},        {"email", email},        {"firstname", first},         {"lastname", last},
            {"company_role", role}, {"allowance_days", days}, {"monthly_work_hours", hours}, {"workdays_per_week", workdays}};
}

// company_id is fixed to c1, the same id buildTab puts into the tab's inputs and passes to the GPS
// refresh. Change them together.
Json gps(const char *id, const char *name, double latitude, double longitude, int radius, bool active)
{
    return {{"id", id},         {"company_id", "c1"},    {"name", name}, {"latitude", latitude},
            {"longitude", longitude}, {"radius_m", radius}, {"active", active}};
}

/// Answers the administration's loads by path, or refuses every one with 500.
class AdminServer final : public RecordingServer {
public:
    AdminServer(bool empty, bool failing, QObject *parent) : RecordingServer(parent), _empty(empty), _failing(failing)
    {
        // Port 0 makes the system choose a free port, which buildTab reads back through
        // serverPort(), so listening has to start in the constructor. Connecting newConnection
        // afterwards loses nothing, because the signal is only delivered once the event loop runs.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // Recording comes before the hold check, so a delete that is held back is
                    // recorded as well.
                    record(request);
                    if (holdDeletes && request.contains("/delete"))
                        return; // stays busy
                    const QByteArray body = QByteArray::fromStdString(answer(request).dump());
                    // Content-Length counts bytes, not characters: dump() yields UTF-8 and
                    // body.size() is its byte length. A refused request still carries a JSON body,
                    // the error object from answer.
                    socket->write("HTTP/1.1 " + QByteArray(_failing ? "500 Error" : "200 OK")
                                  + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes are written. Each connection serves one
                    // reply, as the Connection: close header announces, and the socket then
                    // deletes itself through the disconnected handler.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Read when a request arrives, so it can be switched on after construction. While it is true,
    // a request containing "/delete" gets neither a reply nor a disconnect and stays in flight.
    bool holdDeletes = false;

private:
    // The first match wins, so the order matters: failing beats everything, and the geocoder is
    // tested before _empty, so an empty server still returns its two places. Matching looks at the
    // raw request text, and an unknown path gets an empty object.
    Json answer(const QByteArray &request) const
    {
        if (_failing)
            return {{"error", "Datenbank nicht erreichbar"}};
        if (request.contains("geocoder/search"))
            return Json::array({{{"display_name", "Alexanderplatz, Mitte, Berlin, 10178, Deutschland"}, {"lat", "52.5219184"}, {"lon", "13.4132147"}},
                                {{"display_name", "Berlin, Deutschland"}, {"lat", "52.5200066"}, {"lon", "13.404954"}}});
        // Only the closing request gets a shaped empty reply, with manual mode and no closed
        // months. Other requests get {}, in which the list key itself is absent.
        if (_empty)
            return request.contains("closing") ? Json{{"settings", {{"mode", "manual"}}}, {"closed_months", Json::array()}}
                                               : Json::object();
        if (request.contains("members/list"))
            return {{"members", {member("u1", "Miriam", "Hoffmann", "inhaber@demo.example", "owner", 30, 160, 5),
                                 member("u2", "Anna", "Berger", "anna.berger@demo.example", "admin", 27.5, nullptr, 5),
                                 member("u3", "Jonas", "Keller", "jonas.keller@demo.example", "user", nullptr, 120, 6)}}};
        // The id "x" belongs to none of the members above, so d1 has four ids of which three can
        // be resolved. The empty list needs Json::array(), since empty braces would produce null
        // instead of [].
        if (request.contains("departments/list"))
            return {{"departments", {{{"id", "d1"}, {"name", "Montage"}, {"user_ids", {"u1", "u2", "u3", "x"}}},
                                     {{"id", "d2"}, {"name", "Werkstatt"}, {"user_ids", Json::array()}}}}};
        if (request.contains("gps_locations/list"))
            return {{"locations", {gps("g1", "Werkstatt Kreuzberg", 52.4972, 13.4214, 150, true),
                                   gps("g2", "Baustelle Mitte", 52.520008, 13.404954, 100, true),
                                   gps("g3", "Lager Tempelhof", 52.47, 13.403, 250, false)}}};
        // The two months differ on purpose in shape: the first has a note and a closed_at with
        // milliseconds, the second has no note and microseconds.
        if (request.contains("closing/settings/get"))
            return {{"settings", {{"mode", "auto"}, {"auto_day", 1}, {"auto_hour", 3}, {"auto_minute", 0}}},
                    {"closed_months", {{{"year", 2026}, {"month", 1}, {"closed_at", "2026-02-01T03:00:00.000Z"}, {"note", "Abgerechnet"}},
                                       {{"year", 2025}, {"month", 11}, {"closed_at", "2025-12-01T03:00:00.123456Z"}}}}};
        return Json::object();
    }

    bool _empty;
    bool _failing;
};

// Plain borrowed pointers: the window owns both objects, so a Built must not be used after the
// window is gone. base is the geocoder address, not the API address.
struct Built {
    TimetrackingAdministrationTab *tab;
    TimetrackingGpsLocationsViewModel *gps;
    QUrl base;
};

// Call it once per window, because it installs the window's layout. The endpoints are set before
// the view models and the tab exist, so whatever they load goes to the local server.
Built buildTab(EngineContext &context, QWidget &window, const QString &sub, bool manager, bool empty = false,
               bool failing = false)
{
    auto *server = new AdminServer(empty, failing, &window);
    const QUrl origin(QStringLiteral("http://127.0.0.1:%1/").arg(server->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(origin.resolved(QUrl(QStringLiteral("api/"))),
                                                              QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    auto *vacation = new TimetrackingVacationViewModel(context.api(), &window);
    auto *service = new TimetrackingClosingService(context.api());
    auto *closing = new TimetrackingClosingViewModel(*service, &window);
    // The view model keeps working with the service by reference, and the service has no parent.
    // destroyed is emitted from the QObject base destructor, after the view model's own destructor
    // body has run, so the service outlives that body.
    QObject::connect(closing, &QObject::destroyed, [service] { delete service; });
    auto *gpsVm = new TimetrackingGpsLocationsViewModel(&context.api(), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *tab = new TimetrackingAdministrationTab(&window);
    layout->addWidget(tab);
    TimetrackingAdministrationTab::Inputs inputs;
    inputs.companyId = QStringLiteral("c1");
    inputs.manager = manager;
    inputs.vacation = vacation;
    inputs.closing = closing;
    inputs.gpsLocations = gpsVm;
    inputs.sub = sub;
    inputs.clock = &context.clock();
    inputs.log = &context.log();
    QUrl geocoder = origin;
    // setPath replaces the whole path, which gives /geocoder beside /api/ on the same port. The
    // geocoder branch in answer looks for "geocoder/search".
    geocoder.setPath(QStringLiteral("/geocoder"));
    inputs.geocoderBase = geocoder;
    tab->setInputs(std::move(inputs));
    // Only the locations sub-tab has its GPS list loaded from here; for the others this function
    // starts no GPS request.
    if (sub == u"locations")
        fireAndForget(gpsVm->refresh(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot GPS"));
    return {tab, gpsVm, geocoder};
}

/// Clicks the button once the page shows it.
template <typename T>
void clickLater(QWidget &window, const QString &name)
{
    onceShown<T>(window, name, [](T &button) { button.click(); });
}

// Makes a screen without a second callback. The lambda captures its values by copy because it runs
// after this function has returned.
Screen tabScreen(const char *name, const char *sub, bool manager = true, bool empty = false, bool failing = false)
{
    const QString s = QString::fromUtf8(sub);
    return {QString::fromUtf8(name),
            [s, manager, empty, failing](EngineContext &context, QWidget &window) {
                buildTab(context, window, s, manager, empty, failing);
            },
            {},
            1200};
}

} // namespace

QList<Screen> timetrackingAdminScreens()
{
    QList<Screen> list{
        tabScreen("admin-members", "members"),
        tabScreen("admin-members-empty", "members", true, true),
        tabScreen("admin-members-error", "members", true, false, true),
        tabScreen("admin-departments", "departments"),
        tabScreen("admin-locations", "locations"),
        tabScreen("admin-locations-readonly", "locations", false),
        tabScreen("admin-locations-empty", "locations", true, true),
        tabScreen("admin-closing", "closing"),
        tabScreen("admin-closing-error", "closing", true, false, true),
    };
    list.append({QStringLiteral("admin-member-dialog"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("members"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QToolButton>(window, QStringLiteral("memberEdit:u2")); },
                 1600});
    list.append({QStringLiteral("admin-department-dialog"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("departments"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QToolButton>(window, QStringLiteral("departmentEdit")); },
                 1600});
    list.append({QStringLiteral("admin-department-new"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("departments"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QPushButton>(window, QStringLiteral("departmentsNew")); },
                 1600});
    list.append({QStringLiteral("admin-department-deleting"),
                 [](EngineContext &context, QWidget &window) {
                     buildTab(context, window, QStringLiteral("departments"), true);
                     // The server exists only after buildTab, so the flag is set here, before the
                     // second callback starts the clicks that lead to the delete.
                     window.findChild<AdminServer *>()->holdDeletes = true;
                 },
                 [](EngineContext &, QWidget &window) {
                     // Both waits are registered at once. The confirm click happens when
                     // confirmButton is shown, and the unanswered delete then leaves the page in
                     // its busy state.
                     clickLater<QToolButton>(window, QStringLiteral("departmentDelete"));
                     clickLater<QPushButton>(window, QStringLiteral("confirmButton"));
                 },
                 1600});
    list.append({QStringLiteral("admin-reopen-month-dialog"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("closing"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QToolButton>(window, QStringLiteral("closedMonthReopen")); },
                 1600});
    list.append({QStringLiteral("admin-close-month-dialog"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("closing"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QPushButton>(window, QStringLiteral("closeMonthOpen")); },
                 1600});
    list.append({QStringLiteral("admin-gps-dialog"),
                 [](EngineContext &context, QWidget &window) { buildTab(context, window, QStringLiteral("locations"), true); },
                 [](EngineContext &, QWidget &window) { clickLater<QToolButton>(window, QStringLiteral("gpsEdit")); },
                 1600});
    list.append({QStringLiteral("admin-gps-picker"),
                 [](EngineContext &context, QWidget &window) {
                     const Built built = buildTab(context, window, QStringLiteral("locations"), true);
                     // The two callbacks share nothing but the context and the window, so the
                     // environment lives on the heap, travels as a void pointer in a window
                     // property and is deleted with the window. The cast that reads it back must
                     // name the same type.
                     auto *env = new GpsDialogEnvironment{&context.clock(), &context.log(), built.base, {}, {}};
                     QObject::connect(&window, &QObject::destroyed, [env] { delete env; });
                     window.setProperty("pickerEnv", QVariant::fromValue(static_cast<void *>(env)));
                 },
                 [](EngineContext &, QWidget &window) {
                     auto *env = static_cast<GpsDialogEnvironment *>(window.property("pickerEnv").value<void *>());
                     // The lambda captures nothing and takes its arguments as parameters.
                     // Parameters are copied into the coroutine frame and survive suspension,
                     // while captures would die with the temporary lambda at the end of this
                     // statement.
                     fireAndForget(
                         [](QWidget *anchor, GpsDialogEnvironment environment) -> QCoro::Task<> {
                             co_await GpsLocationPickerDialog::open(anchor, environment, 52.520008, 13.404954, 150);
                         }(&window, *env),
                         *env->log, QStringLiteral("Screenshot picker"));
                     // Gives the dialog time to appear; if the search field is not there after 400
                     // ms, nothing is typed. Passing the window as context cancels the timer when
                     // the window goes first.
                     QTimer::singleShot(400, &window, [&window] {
                         if (auto *search = window.findChild<QLineEdit *>(QStringLiteral("gpsPickerSearch"))) {
                             search->setText(QStringLiteral("Berlin"));
                             // setText does not emit returnPressed, so the signal is raised by
                             // hand to submit the search.
                             Q_EMIT search->returnPressed();
                         }
                     });
                 },
                 2000});
    return list;
}

} // namespace palvero::screenshot
