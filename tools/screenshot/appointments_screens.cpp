/*
 * Sets up the appointment pictures in two ways. The reminder pop-up is built straight from a JSON
 * argument string, while the calendar pictures show the real time tracking screen talking to a
 * small HTTP server on this machine that answers with canned JSON. Appointments and vacation are
 * dated relative to today, so they fall in the week the calendar calls current. Server, endpoints
 * and session are put in place before the screen is created; steps that run afterwards then switch
 * the view, hover over an item or open a dialog. Steps that need a loaded appointment wait on a
 * timer first.
 */
#include "tools/screenshot/appointments_screens.h"
#include "tools/screenshot/screen_reply_server.h"

#include "api/backend_endpoints.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/appointments/timetracking_appointment_reminder_popup_window.h"
#include "views/desktop/appointments/timetracking_appointments_tab.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <nlohmann/json.hpp>

#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtGui/QMouseEvent>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;
using ShotJson = nlohmann::ordered_json;

namespace {

// How much the pop-up is told: full arguments, arguments whose start is the word "unbekannt"
// instead of a timestamp, or nothing but the kind.
enum class Detail { titleAndTime, titleOnly, none };

void buildReminderPopup(EngineContext &context, QWidget &window, Detail detail)
{
    ShotJson args = {
        {"kind", "timetracking_appointment_reminder_popup"},
        {"mainWindowId", "0"},
        {"companyId", "c1"},
        {"appointmentId", "a1"},
        {"startsAt", detail == Detail::titleAndTime ? "2026-03-09T09:30:00.000Z" : "unbekannt"},
        {"endsAt", "2026-03-09T10:30:00.000Z"},
        {"title", "Kundentermin Schulz: Abnahme der Küchenzeile und Besprechung der Restarbeiten"},
        {"isDarkMode", context.settings().isDarkMode()}};
    // Replaces the whole object, so the title, times, ids and theme set above are all dropped for
    // this variant.
    if (detail == Detail::none)
        args = {{"kind", "timetracking_appointment_reminder_popup"}};
    // The size the pop-up gives its own window.
    window.setFixedSize(TimetrackingAppointmentReminderPopupWindowApp::kSize);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *popup = new TimetrackingAppointmentReminderPopupWindowApp(context, QString::fromStdString(args.dump()), &window);
    layout->addWidget(popup);
    // The pop-up takes its theme from its arguments alone: the dark half sends them again.
    QObject::connect(&context.settings().isDarkModeNotifier, &ChangeNotifier::changed, popup, [popup, args, &context] {
        // The captured arguments are const inside this lambda, hence the copy. For Detail::none
        // the assignment adds the missing key, so the pop-up then gets the kind and the theme. The
        // connection ends with the popup, its context object.
        ShotJson again = args;
        again["isDarkMode"] = context.settings().isDarkMode();
        popup->applyArgsString(QString::fromStdString(again.dump()));
    });
}

ShotJson place(const char *id, const char *name, int radius, bool active)
{
    return {{"id", id},          {"company_id", "c1"},  {"name", name},      {"latitude", 52.5},
            {"longitude", 13.4}, {"radius_m", radius}, {"active", active}};
}

/// Answers every request of the screen from fixed replies, so the tab shows real items.
class CannedBackend final : public RecordingServer {
public:
    CannedBackend(ShotJson appointments, QObject *parent) : RecordingServer(parent), _appointments(std::move(appointments))
    {
        // Port 0 lets the system pick a free port; buildTab reads the result from serverPort(), so
        // listening has to start in the constructor.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes all waiting connections, since several may be queued by the time the signal is
            // handled; a null pointer ends the loop.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        record(request);
        // The second word of the request line: "GET /api/tasks/list HTTP/1.1" gives
        // "/api/tasks/list". The first matching branch below wins, and a target that matches none,
        // even an empty one, gets status 200 with an empty object.
        const QByteArray target = request.split(' ').value(1);
        int status = 200;
        ShotJson body = ShotJson::object();
        if (target.contains("appointments/list")) {
            body = {{"appointments", _appointments}};
        } else if (target.contains("appointments/group")) {
            // The group lookup fails on purpose with an error body, while the appointment list
            // itself still loads. Among the canned items only a1 carries a group_id.
            status = 503;
            body = {{"error", "Gruppe nicht erreichbar"}, {"detail", "Zeitüberschreitung"}};
        } else if (target.contains("vacation/list_my")) {
            // Approved vacation over Thursday and Friday of this week: the calendars hatch them.
            const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
            // Monday is today plus 1 minus the ISO weekday: on a Wednesday (3) that is two days
            // back. Adding 3 and 4 days gives the Thursday and Friday, and user u1 is the one
            // buildTab signs in.
            body = {{"requests",
                     {{{"id", "v1"}, {"user_id", "u1"}, {"type", "vacation"}, {"status", "approved"},
                       {"start_date", monday.addDays(3).toString(Qt::ISODate).toStdString()},
                       {"end_date", monday.addDays(4).toString(Qt::ISODate).toStdString()}}}}};
        } else if (target.contains("gps_locations/list")) {
            body = {{"locations",
                     {place("g1", "Werkstatt Lindenstraße", 150, true), place("g2", "Baustelle Kreuzberg", 300, true),
                      place("g3", "Altes Lager", 100, false)}}};
        } else if (target.contains("projects/list")) {
            body = {{"projects", {{{"id", "p1"}, {"name", "Küche Schulz"}}, {{"id", "p2"}, {"name", "Werkstatt intern"}}}}};
        } else if (target.contains("tasks/list")) {
            body = {{"tasks", {{{"id", "t1"}, {"name", "Aufmaß"}}, {{"id", "t2"}, {"name", "Montage"}}}}};
        }
        // Content-Length must count bytes, not characters. The size is therefore taken from the
        // UTF-8 text, where an umlaut counts as two.
        const QByteArray text = QByteArray::fromStdString(body.dump());
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text);
        // Qt sends the bytes still waiting before it closes the connection. The disconnected
        // signal then deletes the socket, which matches the "Connection: close" header.
        socket->disconnectFromHost();
    }

    ShotJson _appointments;
};

User person(const char *id, const char *first, const char *last, std::optional<CompanyRole> role)
{
    User user;
    user.id = QString::fromLatin1(id);
    user.firstname = QString::fromUtf8(first);
    user.lastname = QString::fromUtf8(last);
    user.companyRole = role;
    return user;
}

/// An appointment of this week: `weekday` 1 (Monday) to 7, local hours.
ShotJson appointment(const char *id, int weekday, int from, int to, const char *title, const char *status,
                     ShotJson extra = ShotJson::object())
{
    const QDate today = QDate::currentDate();
    // The difference of the weekdays leads to the wanted day of the same Monday-to-Sunday week: on
    // a Wednesday (3), weekday 1 is two days back and weekday 4 one day ahead.
    const QDate day = today.addDays(weekday - today.dayOfWeek());
    // Hours are taken as local time and sent as UTC, so 9 o'clock in a zone one hour ahead of UTC
    // becomes 08:00:00.000Z. They must lie between 0 and 23, as QTime is invalid beyond that.
    ShotJson a = {{"id", id},
                  {"group_id", nullptr},
                  {"company_id", "c1"},
                  {"user_id", "u1"},
                  {"created_by", "u1"},
                  {"start", QDateTime(day, QTime(from, 0)).toUTC().toString(Qt::ISODateWithMs).toStdString()},
                  {"end", QDateTime(day, QTime(to, 0)).toUTC().toString(Qt::ISODateWithMs).toStdString()},
                  {"title", title},
                  {"status", status}};
    // Extra fields are applied last, so they win over the defaults: a1 replaces the null group_id,
    // a5 and a6 replace the creator, and unknown keys such as notes are added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        a[it.key()] = it.value();
    return a;
}

ShotJson weekOfAppointments()
{
    // The items cover different cases: a1 belongs to a group and requires a location, a3 is
    // cancelled, a4 is booked, and a5 has no title and falls on the Thursday of the canned
    // vacation. a6 is placed on today's date; because the helper takes whole hours only, it passes
    // 23 to 23 and then overrides the end with 23:45. Screens refer to a1, a2 and a6 by id, so
    // keep those ids.
    return ShotJson::array({
        appointment("a1", 1, 9, 10, "Teambesprechung", "planned", {{"group_id", "g1"}, {"location_required", true},
                                                                      {"gps_location_id", "g1"}}),
        appointment("a2", 2, 10, 12, "Kundentermin Schulz", "planned", {{"notes", "Küche abnehmen, Restarbeiten"}}),
        appointment("a3", 3, 13, 14, "Holzlieferung", "cancelled"),
        appointment("a4", 1, 7, 8, "Aufmaß Meyer", "booked", {{"booked_time_entry_id", "e1"}}),
        appointment("a5", 4, 6, 14, "", "planned", {{"created_by", "u2"}, {"notes", "__vrk_shift__\nFrühschicht Halle 2"}}),
        appointment("a6", QDate::currentDate().dayOfWeek(), 23, 23, "Steuerberater", "planned",
                    {{"created_by", "u2"},
                     {"end", QDateTime(QDate::currentDate(), QTime(23, 45)).toUTC().toString(Qt::ISODateWithMs).toStdString()}}),
    });
}

void buildTab(EngineContext &context, QWidget &window, ShotJson appointments)
{
    // Owned by the window, so the server keeps answering for as long as the screen built in that
    // window exists.
    auto *backend = new CannedBackend(std::move(appointments), &window);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(backend->serverPort());
    // Only the HTTP address uses the canned server's port. The WebSocket address has a fixed port
    // of its own, as CannedBackend speaks plain HTTP.
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(QUrl(base + QStringLiteral("api/")),
                                                              QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    const User me = person("u1", "Miriam", "Hoffmann", CompanyRole::owner);
    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Hoffmann Werkstatt GmbH");
    company.companyRole = CompanyRole::owner;
    // The ids tie in with the canned data: u1 owns the appointments and u2 is the creator of a5
    // and a6.
    company.member = QList<User>{me, person("u2", "Anna", "Berger", CompanyRole::admin),
                                 person("u3", "Jonas", "Keller", CompanyRole::user)};
    // The session is filled before the route screen is created below, so the screen starts with a
    // user and a selected company.
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TimetrackingRouteScreen(context, QStringLiteral("appointments"), std::nullopt, &window));
}

/// Moves the pointer over the item once the week shows it, trying every 100 ms.
void hoverOnceLoaded(QWidget &window, QString key, int attempts)
{
    auto *tab = window.findChild<TimetrackingAppointmentsTab *>();
    auto *week = tab ? tab->findChild<TimetrackingWeekCalendar *>() : nullptr;
    TimetrackingWeekGrid *grid = week ? week->grid() : nullptr;
    const auto segment = grid ? grid->segmentOf(key) : std::nullopt;
    // No segment means that the tab, the calendar or the item is not there yet. With 20 attempts
    // the search runs up to 21 times over about two seconds, then gives up silently and the
    // picture is taken without the hover. The window is the timer's context, so a pending retry is
    // dropped when it is destroyed.
    if (!segment) {
        if (attempts > 0)
            QTimer::singleShot(100, &window, [&window, key, attempts] { hoverOnceLoaded(window, key, attempts - 1); });
        return;
    }
    const QPointF at = grid->blockRect(*segment).center();
    // The event needs the same point in grid and in screen coordinates. No button is held, which
    // makes it a hover and not a drag. sendEvent delivers it before returning, so the event can
    // live on the stack.
    QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
}

TimetrackingAppointmentsTab *tabIn(QWidget &window)
{
    return window.findChild<TimetrackingAppointmentsTab *>();
}

} // namespace

QList<Screen> appointmentsScreens()
{
    const auto tabScreen = [](const char *name, ShotJson appointments,
                              std::function<void(EngineContext &, QWidget &)> afterShow) {
        // The build function keeps its own copy of the appointments and passes buildTab a fresh
        // one on each call, so building a screen again starts from the same data.
        return Screen{QString::fromLatin1(name),
                      [appointments](EngineContext &context, QWidget &window) { buildTab(context, window, appointments); },
                      std::move(afterShow)};
    };
    return {
        {QStringLiteral("reminder-popup"),
         [](EngineContext &context, QWidget &window) { buildReminderPopup(context, window, Detail::titleAndTime); },
         {}},
        {QStringLiteral("reminder-popup-title-only"),
         [](EngineContext &context, QWidget &window) { buildReminderPopup(context, window, Detail::titleOnly); },
         {}},
        {QStringLiteral("reminder-popup-empty"),
         [](EngineContext &context, QWidget &window) { buildReminderPopup(context, window, Detail::none); },
         {}},
        tabScreen("appointments-week", weekOfAppointments(),
                  [](EngineContext &, QWidget &window) {
                      // The canned week contains the cancelled a3, which this setting is meant to
                      // bring into the picture.
                      if (auto *screen = window.findChild<DesktopTimeTrackingScreen *>())
                          screen->viewModel().setShowCancelledAppointments(true);
                  }),
        // The pointer over Tuesday's appointment: its book, delete and cancel buttons.
        tabScreen("appointments-week-actions", weekOfAppointments(),
                  [](EngineContext &, QWidget &window) { hoverOnceLoaded(window, QStringLiteral("appt:a2"), 20); }),
        tabScreen("appointments-month", weekOfAppointments(),
                  [](EngineContext &, QWidget &window) {
                      if (auto *screen = window.findChild<DesktopTimeTrackingScreen *>())
                          screen->viewModel().selectViewMode(2);
                  }),
        tabScreen("appointments-empty-week", ShotJson::array(), {}),
        tabScreen("appointments-create-dialog", weekOfAppointments(),
                  [](EngineContext &context, QWidget &window) {
                      // A new appointment depends on no loaded item, so this dialog opens without
                      // the delay used for editing and booking.
                      if (auto *tab = tabIn(window))
                          fireAndForget(tab->openCreateAppointmentDialog(), context.log(), QStringLiteral("shot"));
                  }),
        tabScreen("appointments-edit-dialog", weekOfAppointments(),
                  [](EngineContext &context, QWidget &window) {
                      auto *tab = tabIn(window);
                      // The dialog is opened by appointment id, so the list gets 250 ms to arrive
                      // first. This is a single fixed wait, unlike the retries in hoverOnceLoaded.
                      // With the tab as context, the call is dropped if the tab is destroyed in
                      // the meantime.
                      QTimer::singleShot(250, tab, [tab, &context] {
                          fireAndForget(tab->openEditAppointmentDialog(QStringLiteral("a1")), context.log(),
                                        QStringLiteral("shot"));
                      });
                  }),
        tabScreen("appointments-book-dialog", weekOfAppointments(),
                  [](EngineContext &context, QWidget &window) {
                      auto *tab = tabIn(window);
                      // Same wait as for editing, here for a6, the appointment that is dated today
                      // whatever the weekday.
                      QTimer::singleShot(250, tab, [tab, &context] {
                          fireAndForget(tab->openBookAppointmentDialog(QStringLiteral("a6")), context.log(),
                                        QStringLiteral("shot"));
                      });
                  }),
    };
}

} // namespace palvero::screenshot
