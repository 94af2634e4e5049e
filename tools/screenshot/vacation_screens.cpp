#include "tools/screenshot/vacation_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/timetracking_vacation_tab.h"
#include "views/desktop/vacation/vacation_request_forms.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

/// Answers the tab's loads by path; the allowance only when `answerAllowance`.
class VacationServer final : public QTcpServer {
public:
    VacationServer(bool answerAllowance, QObject *parent) : QTcpServer(parent), _answerAllowance(answerAllowance)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    if (!_answerAllowance && request.contains("allowance/get"))
                        return; // stays loading
                    const QByteArray body = QByteArray::fromStdString(answer(request).dump());
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    Json answer(const QByteArray &request) const
    {
        const QDate today = QDate::currentDate();
        if (request.contains("allowance/get"))
            return {{"year", today.year()}, {"allowance_days", 30}};
        if (request.contains("settings/get"))
            return {{"workdays_per_week", 5}};
        if (request.contains("list_my")) {
            const QDate summer(today.year(), 7, 6);
            return {{"requests",
                     Json::array({{{"id", "r1"}, {"start_date", day(summer)}, {"end_date", day(summer.addDays(11))},
                                   {"type", "vacation"}, {"status", "approved"}},
                                  {{"id", "r2"}, {"start_date", day(today.addDays(-2))}, {"end_date", day(today)},
                                   {"type", "vacation"}, {"status", "pending"}}})}};
        }
        return Json::object();
    }

    bool _answerAllowance;
};

enum class Variant { RequestForm, AllowanceLoading, SickForm };

void buildTab(EngineContext &context, QWidget &window, Variant variant)
{
    auto *server = new VacationServer(variant != Variant::AllowanceLoading, &window);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    auto *vm = new TimetrackingVacationViewModel(context.api(), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new TimetrackingVacationTab(&window);
    layout->addWidget(tab);
    TimetrackingVacationTab::Inputs inputs;
    inputs.companyId = QStringLiteral("c1");
    inputs.manager = true;
    inputs.viewModel = vm;
    inputs.sub = variant == Variant::SickForm ? QStringLiteral("sick") : QStringLiteral("requests");
    inputs.clock = &context.clock();
    inputs.log = &context.log();
    tab->setInputs(std::move(inputs));
    fireAndForget(vm->refreshMy(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot list"));
    const QDate today = context.clock().today();
    // A selection into the past over an open request, and one whose end comes first.
    if (variant == Variant::SickForm)
        tab->sickForm()->setRange(today.addDays(-1), today.addDays(-3));
    else
        tab->requestForm()->setRange(today.addDays(-1), today.addDays(3));
}

} // namespace

QList<Screen> vacationScreens()
{
    return {
        {QStringLiteral("vacation-request-form"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::RequestForm); }, {}},
        {QStringLiteral("vacation-allowance-loading"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::AllowanceLoading); }, {}},
        {QStringLiteral("vacation-sick-form"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::SickForm); }, {}},
    };
}

} // namespace palvero::screenshot
