/*
 * Shows the shift planning tab in eight states, fed by a small HTTP server on the local machine.
 * buildTab() starts the server, points the backend endpoints at it and then creates the view model
 * and the tab, which load their data over the normal API. For the filter, edit, create and picker
 * variants openDialog() follows after a delay, so that the loads can finish first. The variant
 * travels through all steps and decides the server's answers, the preselected departments and the
 * dialog.
 */
#include "tools/screenshot/shift_planning_screens.h"
#include "tools/screenshot/screen_reply_server.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "views/desktop/timetracking/shift_planning_dialogs.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

// The order matters: screen() opens a dialog for FilterSelected and everything after it, so a
// variant without a dialog has to stand before it.
enum class Variant { Week, Empty, Error, FilterSelected, FilterAll, Edit, Create, Picker };

// Takes the hour as local time and writes it in UTC with milliseconds. At two hours ahead of UTC,
// hour 7 on 6 July 2026 becomes "2026-07-06T05:00:00.000Z".
std::string at(const QDate &day, int hour)
{
    return QDateTime(day, QTime(hour, 0)).toUTC().toString(Qt::ISODateWithMs).toStdString();
}

// Start and end use the same day, so a shift cannot run past midnight. The default notes hold just
// the marker; a visible note follows it after a line break. Without a series the id is sent as
// JSON null and not left out.
Json shift(const char *id, const char *user, const QDate &day, int from, int to, const char *title,
           const char *series = nullptr, const char *notes = "__vrk_shift__")
{
    Json a{{"id", id}, {"company_id", "c1"}, {"user_id", user}, {"start", at(day, from)}, {"end", at(day, to)},
           {"title", title}, {"notes", notes}, {"series_id", series ? Json(series) : Json(nullptr)}};
    return a;
}

/// Answers the tab's loads by path.
class ShiftServer final : public RecordingServer {
public:
    ShiftServer(Variant variant, QObject *parent) : RecordingServer(parent), _variant(variant)
    {
        // Port 0 lets the system pick a free port, which buildTab() reads back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    record(request);
                    // In the error variant just the appointments fail with status 503. Departments
                    // still load normally, so the tab has its filter data next to the error.
                    const bool failing = _variant == Variant::Error && request.contains("appointments/list");
                    const QByteArray body = QByteArray::fromStdString(answer(request).dump());
                    socket->write(QByteArray(failing ? "HTTP/1.1 503 Service Unavailable" : "HTTP/1.1 200 OK") +
                                  "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes the connection only after the written bytes have gone out, which
                    // matches the "Connection: close" header.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // Chooses the body by searching the request text, so the order of the tests counts:
    // departments are answered in every variant, before the error and empty cases are looked at.
    Json answer(const QByteArray &request) const
    {
        // Jonas (u3) belongs to two departments, and the third department has no location name, so
        // both cases show up in the filter.
        if (request.contains("departments/list"))
            return {{"departments",
                     Json::array({{{"id", "d1"}, {"name", "Werkstatt"}, {"location_name", "Berlin Lindenstraße"},
                                   {"user_ids", Json::array({"u1", "u3"})}},
                                  {{"id", "d2"}, {"name", "Montage"}, {"location_name", "Berlin Lindenstraße"},
                                   {"user_ids", Json::array({"u3"})}},
                                  {{"id", "d3"}, {"name", "Büro"}, {"user_ids", Json::array({"u2"})}}})}};
        if (_variant == Variant::Error && request.contains("appointments/list"))
            return {{"error", "Backend nicht erreichbar"}, {"detail", "bitte später erneut versuchen"}};
        // Unknown paths get the same empty list as the empty variant, so no request goes
        // unanswered.
        if (!request.contains("appointments/list") || _variant == Variant::Empty)
            return {{"appointments", Json::array()}};
        // The Monday of next week. On a Wednesday, day 3, this adds 7 - 2 = 5 days; on a Sunday,
        // day 7, it adds 7 - 6 = 1.
        const QDate monday = QDate::currentDate().addDays(7 - (QDate::currentDate().dayOfWeek() - 1));
        Json list = Json::array();
        // Five early shifts from Monday to Friday that share the series id "s1". The shifts of the
        // other users belong to no series.
        if (request.contains("user_id=u3"))
            for (int d = 0; d < 5; ++d)
                list.push_back(shift(("e" + std::to_string(d)).c_str(), "u3", monday.addDays(d), 7, 15, "Frühschicht", "s1"));
        if (request.contains("user_id=u1")) {
            list.push_back(shift("l1", "u1", monday.addDays(3), 14, 22, "Spätschicht", nullptr,
                                 "__vrk_shift__\nKasse abrechnen"));
            // Five days after Monday, so this shift falls on the Saturday.
            list.push_back(shift("n1", "u1", monday.addDays(5), 18, 23, "Abendschicht"));
        }
        // Same day, hours, title and note as the late shift of u1 on Thursday, so two people share
        // one shift.
        if (request.contains("user_id=u2"))
            list.push_back(shift("l2", "u2", monday.addDays(3), 14, 22, "Spätschicht", nullptr,
                                 "__vrk_shift__\nKasse abrechnen"));
        return {{"appointments", list}};
    }

    Variant _variant;
};

// The ids must match those in the server's departments and shifts, or the loaded data would belong
// to nobody in the tab.
QList<mervane_shared::User> members()
{
    QList<mervane_shared::User> list;
    const char *rows[][4] = {{"u1", "Miriam", "Hoffmann", "inhaber@demo.palvero.example"},
                             {"u2", "Anna", "Berger", "anna.berger@demo.palvero.example"},
                             {"u3", "Jonas", "Keller", "jonas.keller@demo.palvero.example"}};
    for (const auto &row : rows) {
        mervane_shared::User u;
        u.id = QString::fromUtf8(row[0]);
        u.firstname = QString::fromUtf8(row[1]);
        u.lastname = QString::fromUtf8(row[2]);
        u.email = QString::fromUtf8(row[3]);
        list << u;
    }
    return list;
}

TimetrackingShiftPlanningTab *buildTab(EngineContext &context, QWidget &window, Variant variant)
{
    auto *server = new ShiftServer(variant, &window);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    // Has to happen before the view model is created and loads anything, so that its requests
    // reach the local server. That server speaks HTTP only, so the web socket address does not
    // point at it.
    context.setBackendEndpoints(BackendEndpoints::sameForBoth(api, QUrl(QStringLiteral("ws://127.0.0.1:1/ws"))));
    auto *vm = new TimetrackingShiftPlanningViewModel(context.api(), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tab = new TimetrackingShiftPlanningTab(&window);
    tab->setObjectName(QStringLiteral("TimetrackingShiftPlanningTab"));
    layout->addWidget(tab);
    TimetrackingShiftPlanningTab::Inputs inputs;
    inputs.companyId = QStringLiteral("c1");
    inputs.ownUserId = QStringLiteral("u1");
    // Shows the tab as a manager sees it; the dialogs get the same right through their
    // environment.
    inputs.manager = true;
    inputs.members = members();
    inputs.viewModel = vm;
    inputs.clock = &context.clock();
    inputs.log = &context.log();
    tab->setInputs(std::move(inputs));
    // Next week, so that no box is locked as past.
    tab->setFocusedDay(context.clock().today().addDays(7));
    // Leaves out d2, so the filter holds part of the departments. FilterAll skips this step and
    // keeps the view model's initial selection.
    if (variant == Variant::FilterSelected)
        vm->setSelectedDepartments({QStringLiteral("d1"), QStringLiteral("d3")});
    return tab;
}

// Works because buildTab() makes the view model a child of the window.
TimetrackingShiftPlanningViewModel *modelOf(QWidget &window)
{
    return window.findChild<TimetrackingShiftPlanningViewModel *>();
}

void openDialog(EngineContext &context, QWidget &window, Variant variant)
{
    auto *tab = window.findChild<TimetrackingShiftPlanningTab *>();
    TimetrackingShiftPlanningViewModel *vm = modelOf(window);
    // Company, own user and members repeat what buildTab() gave the tab, and the week start is
    // read from the tab, so dialog and page agree.
    ShiftDialogEnv env{vm, &context.clock(), &context.log(), QStringLiteral("c1"), QStringLiteral("u1"), true,
                       members(), tab->weekStart()};
    switch (variant) {
    // Both filter variants open the same dialog; the difference comes from the selection already
    // made in buildTab().
    case Variant::FilterSelected:
    case Variant::FilterAll:
        DialogHost::open(&window, new ShiftDepartmentFilterDialog(vm->departmentFilterMode(), vm->selectedDepartmentIds(),
                                                                  vm->departments()));
        break;
    case Variant::Edit: {
        const shift_planning::WeekLayout week = shift_planning::layoutWeek(vm->shifts(), tab->weekStart());
        // Without loaded shifts there is no group to edit, so no dialog opens and first() is not
        // called on an empty list.
        if (week.dates.isEmpty())
            return;
        auto *dialog = new ShiftFormDialog(env, week.dates.first().groups.first());
        // Day 13 after the week start is the last day of the following week, so the end lies
        // outside the week on show. The change goes to the form directly, and sync() follows
        // before the dialog opens.
        dialog->form().chooseEndDay(tab->weekStart().addDays(13));
        dialog->sync();
        DialogHost::open(&window, dialog, false);
        break;
    }
    case Variant::Create:
        DialogHost::open(&window, new ShiftFormDialog(env, QSet<QString>{"u1", "u3"}), false);
        break;
    case Variant::Picker:
        DialogHost::open(&window, new ShiftUserPickerDialog(shift_planning::pickerUsers(members(), {"u1", "u2", "u3"}),
                                                            {QStringLiteral("u2")}));
        break;
    // The week, empty and error variants show the bare tab.
    default:
        break;
    }
}

Screen screen(const char *name, Variant variant)
{
    return {QString::fromLatin1(name),
            [variant](EngineContext &context, QWidget &window) { buildTab(context, window, variant); },
            [variant](EngineContext &context, QWidget &window) {
                // Waits 400 ms for the server's answers, which the edit dialog needs for its
                // shifts. The settle time of 1200 ms leaves about 800 ms for the dialog to appear.
                // The timer is bound to the window and does not fire after its deletion.
                if (variant >= Variant::FilterSelected)
                    QTimer::singleShot(400, &window, [&context, &window, variant] { openDialog(context, window, variant); });
            },
            1200};
}

} // namespace

QList<Screen> shiftPlanningScreens()
{
    return {
        screen("shift-planning-week", Variant::Week),
        screen("shift-planning-empty", Variant::Empty),
        screen("shift-planning-error", Variant::Error),
        screen("shift-filter-selected", Variant::FilterSelected),
        screen("shift-filter-all", Variant::FilterAll),
        screen("shift-edit-dialog", Variant::Edit),
        screen("shift-create-dialog", Variant::Create),
        screen("shift-user-picker", Variant::Picker),
    };
}

} // namespace palvero::screenshot
