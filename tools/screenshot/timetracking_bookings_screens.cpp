#include "tools/screenshot/timetracking_bookings_screens.h"

#include "api/backend_endpoints.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/timetracking/timetracking_bookings_tab.h"
#include "views/desktop/timetracking/timetracking_route_screen.h"

#include <QtCore/QDateTime>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

QString todayAt(int hour, int minute)
{
    return QDateTime(QDate::currentDate(), QTime(hour, minute)).toUTC().toString(Qt::ISODate);
}

/// Answers the bookings' requests with a fixed day: two bookings and, when `running`, an
/// entry clocked in at 08:15.
class BookingsStub final : public QTcpServer {
public:
    BookingsStub(bool running, QObject *parent) : QTcpServer(parent), _running(running)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->peek(socket->bytesAvailable());
        if (!request.contains("\r\n\r\n"))
            return;
        socket->readAll();
        const QByteArray target = request.split(' ').value(1);
        const QByteArray body = bodyFor(target);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QByteArray bodyFor(const QByteArray &target) const
    {
        if (target.contains("timetracking/running") && _running)
            return QStringLiteral(R"({"entry":{"id":"r1","start":"%1","company_project":"Küche Schulz"}})")
                .arg(todayAt(8, 15))
                .toUtf8();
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

void buildBookings(EngineContext &context, QWidget &window, bool running)
{
    auto *stub = new BookingsStub(running, &window);
    const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/").arg(stub->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(base, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    User me;
    me.id = QStringLiteral("u1");
    me.firstname = QStringLiteral("Maximilian");
    me.lastname = QStringLiteral("Mustermann");
    me.companyRole = CompanyRole::owner;
    Company company;
    company.companyId = QStringLiteral("c1");
    company.companyName = QStringLiteral("Mustermann Bau GmbH");
    company.companyRole = CompanyRole::owner;
    company.member = QList<User>{me};
    fireAndForget(context.databaseProvider().switchToUser(QStringLiteral("u1")), context.log(),
                  QStringLiteral("Screenshot database"));
    context.session().setCompanies(QList{company});
    context.session().setUser(me);
    context.session().setSelectedCompany(company);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TimetrackingRouteScreen(context, QStringLiteral("bookings"), std::nullopt, &window));
}

TimetrackingBookingsTab *bookingsTab(QWidget &window)
{
    return window.findChild<TimetrackingBookingsTab *>();
}

} // namespace

QList<Screen> timetrackingBookingsScreens()
{
    return {
        {QStringLiteral("bookings-toolbar"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         {}},
        {QStringLiteral("bookings-toolbar-running"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, true); },
         {}},
        {QStringLiteral("bookings-entry-dialog"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         [](EngineContext &context, QWidget &window) {
             if (TimetrackingBookingsTab *tab = bookingsTab(window))
                 fireAndForget(tab->openEntryDialog(), context.log(), QStringLiteral("Screenshot dialog"));
         }},
        {QStringLiteral("bookings-clock-in-dialog"),
         [](EngineContext &context, QWidget &window) { buildBookings(context, window, false); },
         [](EngineContext &context, QWidget &window) {
             if (TimetrackingBookingsTab *tab = bookingsTab(window))
                 fireAndForget(tab->openClockInDialog(), context.log(), QStringLiteral("Screenshot dialog"));
         }},
    };
}

} // namespace palvero::screenshot
