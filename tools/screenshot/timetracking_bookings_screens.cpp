/*
 * Builds the bookings views in two ways. buildBookings starts a BookingsStub, fills the session
 * and shows the whole route screen, which then loads over HTTP; the two calendar builders skip
 * server and session and hand sample rows straight to a calendar widget. Dialog screens add a
 * second callback that runs after buildBookings and opens the dialog over its window. Sample times
 * hang on the current date, so the pictures move with the day they are taken.
 */
#include "tools/screenshot/timetracking_bookings_screens.h"
#include "tools/screenshot/screen_reply_server.h"

#include "api/backend_endpoints.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_bookings_tab.h"
#include "views/desktop/timetracking/timetracking_export_dialog.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"

#include <QtCore/QDateTime>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <tuple>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// The ids continue after u1, the signed-in user of buildBookings, so the lists can be joined
// without duplicates. u4 has a long surname and an address in a different domain from u2 and u3,
// which the search in openExportUserSelection relies on.
QList<User> exportColleagues()
{
    QList<User> users;
    for (const auto &[id, first, last, email] :
         {std::tuple{"u2", "Anna", "Schneider", "anna.schneider@mustermann-bau.example"},
          std::tuple{"u3", "Jonas", "Keller", "jonas.keller@mustermann-bau.example"},
          std::tuple{"u4", "Sophie", "Wagner-Oberhausen", "sophie.wagner-oberhausen@handwerk-partner.example"}}) {
        User user;
        user.id = QString::fromLatin1(id);
        user.firstname = QString::fromUtf8(first);
        user.lastname = QString::fromUtf8(last);
        user.email = QString::fromLatin1(email);
        user.companyRole = CompanyRole::user;
        users.append(user);
    }
    return users;
}

// Takes local wall-clock time and writes it as UTC with a trailing Z. At UTC+1, todayAt(8, 15)
// ends in T07:15:00Z, which is 08:15 again once converted to local time. The UTC date can differ
// from the local one: 06:00 at UTC+9 is 21:00Z on the day before.
QString todayAt(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute)).toUTC().toString(Qt::ISODate);
}

/// Answers the bookings' requests with a fixed day: two bookings and, when `running`, an
/// entry clocked in at 08:15.
class BookingsStub final : public RecordingServer {
public:
    BookingsStub(bool running, QObject *parent) : RecordingServer(parent), _running(running)
    {
        // Port 0 lets the system pick a free port; buildBookings needs it right after construction
        // to form the base address.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        // peek leaves the bytes in the socket. If the header is still incomplete, the early return
        // loses nothing and the next readyRead sees the request from its beginning.
        const QByteArray request = socket->peek(socket->bytesAvailable());
        if (!request.contains("\r\n\r\n"))
            return;
        // Draining the socket only now keeps the same header from being found and answered again
        // on a later readyRead.
        socket->readAll();
        record(request);
        // The second word of the request line is the target: "GET /api/projects/list HTTP/1.1"
        // gives /api/projects/list. value(1) returns an empty array instead of asserting when
        // there is no second word, and bodyFor then answers {}.
        const QByteArray target = request.split(' ').value(1);
        const QByteArray body = bodyFor(target);
        // The length is taken from the encoded body, so "Küche Schulz" counts 13 bytes for its 12
        // characters.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QByteArray bodyFor(const QByteArray &target) const
    {
        // When _running is false this request falls through to the final {}, a reply without an
        // entry.
        if (target.contains("timetracking/running") && _running)
            return QStringLiteral(R"({"entry":{"id":"r1","start":"%1","company_project":"Küche Schulz"}})")
                .arg(todayAt(8, 15))
                .toUtf8();
        // The bookings run from 07:00 to 07:45 and from 06:00 to 06:30, so neither overlaps the
        // running entry that starts at 08:15. The four-argument arg() fills all placeholders in
        // one pass.
        if (target.contains("timetracking/list"))
            return QStringLiteral(R"({"entries":[{"id":"e1","start":"%1","end":"%2","company_project":"Küche Schulz"},)"
                                  R"({"id":"e2","start":"%3","end":"%4","company_project":"Werkstatt intern"}]})")
                .arg(todayAt(7, 0), todayAt(7, 45), todayAt(6, 0), todayAt(6, 30))
                .toUtf8();
        if (target.contains("projects/list"))
            return QByteArrayLiteral(R"({"projects":[{"id":"p1","name":"Küche Schulz"},{"id":"p2","name":"Werkstatt intern"}]})");
        return QByteArrayLiteral("{}");
    }

    bool _running;
};

// role goes to both the user and the company so that the two agree. With colleagues the company
// has four members, u1 to u4, otherwise only u1. The session is complete before the route screen
// is constructed, because the screen receives the context and may read it at once.
void buildBookings(EngineContext &context, QWidget &window, bool running, CompanyRole role = CompanyRole::owner,
                   bool colleagues = false, bool reachable = true)
{
    auto *stub = new BookingsStub(running, &window);
    // The address must be formed before the stub is closed, since serverPort() returns 0 once the
    // server no longer listens.
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/").arg(stub->serverPort()));
    // The backend down: its port refuses every connection.
    if (!reachable)
        stub->close();
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(base, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    User me;
    me.id = QStringLiteral("u1");
    me.firstname = QStringLiteral("Maximilian");
    me.lastname = QStringLiteral("Mustermann");
    me.companyRole = role;
    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Mustermann Bau GmbH");
    company.companyRole = role;
    company.member = QList<User>{me};
    // member is already set to a list holding the user, so appending through the arrow is valid
    // here.
    if (colleagues)
        company.member->append(exportColleagues());
    // Runs without being awaited; the code below does not depend on the switch having finished.
    fireAndForget(context.databaseProvider().switchToUser(QStringLiteral("u1")), context.log(),
                  QStringLiteral("Screenshot database"));
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TimetrackingRouteScreen(context, QStringLiteral("bookings"), std::nullopt, &window));
}

/// The export's user selection: its search narrowed to one colleague.
void openExportUserSelection(EngineContext &, QWidget &window)
{
    // The dialog gets its own member list instead of reading the session: u1 first, then the
    // colleagues. u1 is passed both as the single id and as the only entry of the id list.
    QList<User> members{User{}};
    members.first().id = QStringLiteral("u1");
    members.first().firstname = QStringLiteral("Maximilian");
    members.first().lastname = QStringLiteral("Mustermann");
    members.first().email = QStringLiteral("max.mustermann@mustermann-bau.example");
    members.append(exportColleagues());
    auto *dialog = new TimetrackingExportUserSelectionDialog(members, QStringLiteral("u1"), {QStringLiteral("u1")});
    DialogHost::open(&window, dialog);
    // The text occurs in the addresses of u1, u2 and u3 but not in that of u4. setText emits
    // textChanged, so the field reacts as it would to typing.
    if (auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("exportUserSearch")))
        search->setText(QStringLiteral("bau.example"));
}

// Needs a window built by buildBookings. If no time tracking screen is found in it, no dialog
// opens and the picture shows the bare tab.
void openExportDialog(EngineContext &context, QWidget &window)
{
    if (auto *screen = window.findChild<DesktopTimeTrackingScreen *>())
        fireAndForget(screen->openExportDialog(), context.log(), QStringLiteral("Screenshot dialog"));
}

// Leaves the running flag at its default; a caller that wants a running entry sets it on the
// returned row, as buildWeekCalendar does.
TimeEntryPtr sampleRow(const QString &key, const QString &project, QDateTime start, QDateTime end,
                       const QString &description = {})
{
    auto row = std::make_shared<TimeEntry>();
    row->key = key;
    row->projectName = project;
    row->start = start;
    row->end = end;
    row->description = description;
    return row;
}

/// This week: three overlapping bookings on Tuesday, a night over midnight, short blocks, a
/// running entry today and a closed Monday.
void buildWeekCalendar(EngineContext &context, QWidget &window)
{
    const QDate today = context.clock().today();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday goes back two days and
    // Sunday six, always to the Monday of the current week.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // day counts from 0 for Monday. Capturing by reference is fine because the lambda is only used
    // inside this function.
    const auto at = [&](int day, int hour, int minute = 0) { return QDateTime(monday.addDays(day), QTime(hour, minute)); };
    TimetrackingWeekCalendarInputs inputs;
    for (int i = 0; i < 7; ++i)
        inputs.days << monday.addDays(i);
    // t1, t2 and t3 all cover 11:00 to 11:30 on Tuesday, which needs three columns side by side.
    // t4 lasts 15 minutes, and w1 runs from Wednesday 22:00 to Thursday 02:00.
    inputs.entries = {
        sampleRow("m1", "Küche Schulz", at(0, 10), at(0, 13), "Aufmaß beim Kunden"),
        sampleRow("t1", "Küche Schulz", at(1, 10), at(1, 12, 30), "Montage Unterschränke"),
        sampleRow("t2", "Einbauschrank Meyer", at(1, 10, 30), at(1, 11, 30), "Korpusse"),
        sampleRow("t3", "Werkstatt intern", at(1, 11), at(1, 13)),
        sampleRow("t4", "Büro", at(1, 14), at(1, 14, 15)),
        sampleRow("t5", "Werkstatt intern", at(1, 14, 30), at(1, 15)),
        sampleRow("w1", "Einbauschrank Meyer", at(2, 22), at(3, 2), "Nachtmontage"),
        sampleRow("f1", "Küche Schulz", at(4, 11), at(4, 12, 45)),
    };
    // A running entry still needs an end here, so it gets the present time of the context's clock.
    auto running = sampleRow("run", "Werkstatt intern", QDateTime(today, QTime(9, 15)), context.clock().now());
    running->running = true;
    inputs.entries << running;
    // monday is captured by value because the function is moved into the calendar and called after
    // this builder has returned.
    inputs.isClosedDay = [monday](const QDate &day) { return day == monday; };
    inputs.canCreate = inputs.canEditEntries = inputs.highlightBookedFromAppointment = true;
    auto *calendar = new TimetrackingWeekCalendar(context.clock(), &window);
    calendar->setInputs(std::move(inputs));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(calendar);
}

/// Last month, closed, with bookings and absences handed in.
void buildMonthCalendar(EngineContext &context, QWidget &window, bool closed)
{
    const QDate today = context.clock().today();
    // Steps from the first of the month, so no day clamping occurs and the year rolls over: in
    // January, closed gives 1 December of the previous year. Without closed it is the current
    // month.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(closed ? -1 : 0);
    TimetrackingMonthCalendar::Inputs inputs;
    inputs.monthStart = first;
    inputs.nextMonthStart = first.addMonths(1);
    // day is an offset, so offset 0 is the 1st. Weekends are skipped, and so are offsets 4, 13 and
    // 22, the 5th, 14th and 23rd. Offsets divisible by three get a second, afternoon entry. In the
    // current month this also fills days after today.
    for (int day = 0; day < first.daysInMonth(); ++day) {
        const QDate date = first.addDays(day);
        if (date.dayOfWeek() > 5 || day % 9 == 4)
            continue;
        inputs.entries << sampleRow(QStringLiteral("a%1").arg(day), "Küche Schulz", QDateTime(date, QTime(7, 30)),
                                    QDateTime(date, QTime(12, 0)));
        if (day % 3 == 0)
            inputs.entries << sampleRow(QStringLiteral("b%1").arg(day), "Werkstatt intern", QDateTime(date, QTime(13, 0)),
                                        QDateTime(date, QTime(16, 20)));
    }
    // The markers fall on the 10th, 11th and 12th whatever the weekday, and cover the three flag
    // pairs in which at least one is true.
    inputs.absenceMarkers.insert(first.addDays(9), {true, false});
    inputs.absenceMarkers.insert(first.addDays(10), {true, true});
    inputs.absenceMarkers.insert(first.addDays(11), {false, true});
    // Month and year are both compared, so the same month of another year does not count as
    // closed. For the open variant the function stays unset.
    if (closed)
        inputs.isClosedDay = [first](const QDate &day) { return day.month() == first.month() && day.year() == first.year(); };
    auto *calendar = new TimetrackingMonthCalendar(context.clock(), &window);
    calendar->setInputs(std::move(inputs));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(calendar);
}

// Returns null when the window holds no bookings tab; both dialog callbacks test for that before
// opening anything.
TimetrackingBookingsTab *bookingsTab(QWidget &window)
{
    return window.findChild<TimetrackingBookingsTab *>();
}

} // namespace

// The two export dialog screens differ only in the role given to buildBookings, owner against
// user. The calendar screens never touch the stub or the session.
QList<Screen> timetrackingBookingsScreens()
{
    return {
        {QStringLiteral("bookings-toolbar"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         {}},
        {QStringLiteral("bookings-offline"),
         [](EngineContext &context, QWidget &window) {
             buildBookings(context, window, false, CompanyRole::owner, false, false);
         },
         {}},
        {QStringLiteral("bookings-toolbar-running"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, true); },
         {}},
        {QStringLiteral("bookings-week-calendar"), &buildWeekCalendar, {}},
        {QStringLiteral("bookings-month-calendar"),
         [](EngineContext &context, QWidget &window) { buildMonthCalendar(context, window, false); },
         {}},
        {QStringLiteral("bookings-month-calendar-closed"),
         [](EngineContext &context, QWidget &window) { buildMonthCalendar(context, window, true); },
         {}},
        {QStringLiteral("bookings-entry-dialog"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         [](EngineContext &context, QWidget &window) {
             if (TimetrackingBookingsTab *tab = bookingsTab(window))
                 fireAndForget(tab->openEntryDialog(), context.log(), QStringLiteral("Screenshot dialog"));
         }},
        {QStringLiteral("bookings-export-dialog"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false, CompanyRole::owner, true); },
         &openExportDialog},
        {QStringLiteral("bookings-export-dialog-member"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false, CompanyRole::user, true); },
         &openExportDialog},
        {QStringLiteral("bookings-export-user-selection"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false, CompanyRole::owner, true); },
         &openExportUserSelection},
        {QStringLiteral("bookings-clock-in-dialog"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         [](EngineContext &context, QWidget &window) {
             if (TimetrackingBookingsTab *tab = bookingsTab(window))
                 fireAndForget(tab->openClockInDialog(), context.log(), QStringLiteral("Screenshot dialog"));
         }},
    };
}

} // namespace palvero::screenshot
