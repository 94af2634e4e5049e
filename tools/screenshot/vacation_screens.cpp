/*
 * Builds the vacation tab's screens against a small loopback HTTP server that answers with fixed
 * JSON. buildTab wires server, view model and tab into the window and starts the list loads; a
 * screen's optional second step then scrolls, expands sections, opens a dialog or presses a
 * button. Replies arrive through the event loop, so those steps either wait 300 ms or poll the
 * view model until its lists are filled. Server, view model and tab all belong to the window, and
 * later steps find them again through it instead of being handed pointers.
 */
#include "tools/screenshot/vacation_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/team_vacation_calendar_dialog.h"
#include "views/desktop/vacation/timetracking_vacation_tab.h"
#include "views/desktop/vacation/vacation_manage_page.h"
#include "views/desktop/vacation/vacation_request_actions.h"
#include "views/desktop/vacation/vacation_request_forms.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_steps.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

using Json = nlohmann::ordered_json;

// Gives an ISO date such as 2025-07-06; entry() appends a time to the same text for created_at.
std::string day(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// The keys carry the user_ prefix because entry() merges them flat into a request, next to the
// request's own id.
Json person(const char *id, const char *first, const char *last)
{
    return {{"user_id", id}, {"user_firstname", first}, {"user_lastname", last},
            {"user_email", std::string(first) + "@demo.example"}};
}

// `days` is added to the start, so it is one less than the calendar days covered: 6 July with 11
// ends on 17 July, twelve days counting both ends.
Json entry(const char *id, const Json &who, const QDate &start, int days, const char *type, const char *status,
           const char *reason, bool cancellationPending = false)
{
    Json request{{"id", id},       {"start_date", day(start)}, {"end_date", day(start.addDays(days))}, {"type", type},
                 {"status", status}, {"reason", reason},         {"cancellation_pending", cancellationPending},
                 {"created_at", day(start) + "T08:00:00Z"}};
    // Copies the person's keys to the top level of the request. update() overwrites equal keys, so
    // a person must not bring one that a request already uses, such as id.
    request.update(who);
    return request;
}

/// What the lists show: the user's own requests in every status, and the company's.
enum class Lists { Filled, Empty, Failing };

/// Answers the tab's loads by path; the allowance only when `answerAllowance`.
class VacationServer final : public QTcpServer {
public:
    // With `answerAllowance` false the allowance request is accepted but gets no reply, which
    // holds the tab in its loading state. `lists` selects filled lists, empty ones, or a 500 for
    // them.
    VacationServer(bool answerAllowance, QObject *parent, Lists lists = Lists::Filled)
        : QTcpServer(parent), _answerAllowance(answerAllowance), _lists(lists)
    {
        // Port 0 lets the system choose a free port, so several servers can run side by side;
        // buildTab reads the chosen one from serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context object as well as the sender, so the handler goes away
                // with it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    if (!_answerAllowance && request.contains("allowance/get"))
                        return; // stays loading
                    // Read anew for each request, so the flag can still be set after the tab has
                    // been built, as long as that happens before the form is sent.
                    if (failCreates && request.contains("vacation/create")) {
                        const QByteArray refusal = QByteArrayLiteral("{\"error\":\"Datenbank nicht erreichbar\"}");
                        socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                                      "Connection: close\r\nContent-Length: " + QByteArray::number(refusal.size()) +
                                      "\r\n\r\n" + refusal);
                        socket->disconnectFromHost();
                        return;
                    }
                    // Allowance and settings are left out of the failure, so the figures around
                    // the lists still load while the lists themselves report an error. The check
                    // looks for substrings in the whole request text, not in a parsed path.
                    const bool fails = _lists == Lists::Failing && request.contains("/vacation/") && !request.contains("allowance")
                                       && !request.contains("settings");
                    const QByteArray body = fails ? QByteArrayLiteral("{\"error\":\"Datenbank nicht erreichbar\"}")
                                                  : QByteArray::fromStdString(answer(request).dump());
                    // The length is counted in UTF-8 bytes, not characters: "Brückentag" has 10
                    // characters but takes 11 bytes. A count of characters would cut the JSON
                    // short.
                    socket->write(QByteArray(fails ? "HTTP/1.1 500 Internal Server Error" : "HTTP/1.1 200 OK")
                                  + "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the buffered reply has been written, and matches the
                    // Connection: close header: each connection carries one answer.
                    socket->disconnectFromHost();
                });
                // Deletion waits for the event loop, since the signal comes from the socket
                // itself.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    /// Refuses new requests with 500.
    bool failCreates = false;

private:
    // Picks the reply by the first substring that matches, so the order of the checks matters: a
    // longer name has to be tested before a shorter one it contains. A request that matches
    // nothing gets an empty object with status 200.
    Json answer(const QByteArray &request) const
    {
        const QDate today = QDate::currentDate();
        if (request.contains("allowance/get"))
            return {{"year", today.year()}, {"allowance_days", 30}};
        if (request.contains("settings/get"))
            return {{"workdays_per_week", 5}};
        // The fixed dates hang on 6 July of the current year. The furthest offset back, 150 days,
        // lands in early February, and the furthest end, 23 days on, is 29 July, so they all stay
        // within the year that the allowance is reported for.
        const QDate base(today.year(), 7, 6);
        const Json me = person("me", "Miriam", "Hoffmann");
        const Json anna = person("anna", "Anna", "Berger");
        const Json jonas = person("jonas", "Jonas", "Keller");
        // Covers the lists that use the "requests" key. Pending cancellations come under a key of
        // their own and get their empty answer below.
        if (_lists == Lists::Empty && request.contains("/vacation/list"))
            return {{"requests", Json::array()}};
        // Has to come before the plain list_pending check, which this path would also match and
        // which would answer with the wrong key.
        if (request.contains("cancellation/list_pending")) {
            if (_lists == Lists::Empty)
                return {{"cancellations", Json::array()}};
            // The cancellation points at request a2, and list_approved returns the same a2 with
            // its cancellation pending. Change the dates or the reason in both places, or the two
            // lists will contradict each other.
            return {{"cancellations",
                     Json::array({{{"id", "k1"}, {"request_id", "a2"}, {"requested_at", day(today) + "T09:30:00"},
                                   {"request", entry("a2", anna, base.addDays(21), 2, "vacation", "approved",
                                                     "Kurzurlaub", true)}}})}};
        }
        // Covers approved, pending, rejected and cancelled, plus an approved request with a
        // cancellation pending (r3). r2 is the only pending one, so it is what ownRequest() finds
        // for the edit and cancel screens.
        if (request.contains("list_my"))
            return {{"requests",
                     Json::array({entry("r1", me, base, 11, "vacation", "approved", "Sommerurlaub an der Ostsee"),
                                  entry("r2", me, base.addDays(-30), 2, "vacation", "pending", ""),
                                  entry("r3", me, base.addDays(-60), 4, "specialLeave", "approved", "Umzug", true),
                                  entry("r4", me, base.addDays(-90), 1, "unpaid", "rejected", "Brückentag"),
                                  entry("r5", me, base.addDays(-120), 3, "vacation", "cancelled", "Reise abgesagt"),
                                  entry("r6", me, base.addDays(-150), 1, "sick", "approved", "Erkältung")})}};
        // p1 and p2 overlap on purpose of the data: p1 runs from 9 to 15 July and p2 from 11 to 15
        // July. p3 moves with today instead, as a sick note of the last few days.
        if (request.contains("list_pending"))
            return {{"requests",
                     Json::array({entry("p1", jonas, base.addDays(3), 6, "vacation", "pending", "Familienurlaub"),
                                  entry("p2", anna, base.addDays(5), 4, "vacation", "pending", "Brückentage"),
                                  entry("p3", jonas, today.addDays(-3), 1, "sick", "pending", "Migräne")})}};
        // Also the beginning of "vacation/cancellation", so it must stay below the cancellation
        // check.
        if (request.contains("vacation/cancel"))
            return {{"action", "deleted"}};
        if (request.contains("list_approved"))
            return {{"requests",
                     Json::array({entry("a1", anna, base.addDays(8), 9, "vacation", "approved", "Sommerurlaub"),
                                  entry("a2", anna, base.addDays(21), 2, "vacation", "approved", "Kurzurlaub", true),
                                  entry("a3", anna, today.addDays(-20), 1, "sick", "approved", "Grippe")})}};
        return Json::object();
    }

    bool _answerAllowance;
    Lists _lists;
};

// Each value fixes three things in buildTab: the sub-page shown, how the server answers, and
// whether a form gets a date selection.
enum class Variant { RequestForm, AllowanceLoading, SickForm, OwnList, Manage, ManageEmpty, ManageError };

// Returns the tab so that a caller can change the selection or the server before the window is
// shown. The loads have only been started by then; their replies need the event loop.
TimetrackingVacationTab *buildTab(EngineContext &context, QWidget &window, Variant variant)
{
    const Lists lists = variant == Variant::ManageEmpty ? Lists::Empty
                        : variant == Variant::ManageError ? Lists::Failing
                                                          : Lists::Filled;
    // The constructor already listens, so the port can be read on the next line. The window as
    // parent keeps the server alive as long as the tab may call it.
    auto *server = new VacationServer(variant != Variant::AllowanceLoading, &window, lists);
    const QUrl api(QStringLiteral("http://127.0.0.1:%1/api/").arg(server->serverPort()));
    // The fixture server speaks plain HTTP only, so the WebSocket address is pointed away from it,
    // at port 1. The endpoints are set before the view model is created from context.api().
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
    const bool manage = variant == Variant::Manage || variant == Variant::ManageEmpty || variant == Variant::ManageError;
    inputs.sub = variant == Variant::SickForm ? QStringLiteral("sick")
                 : manage                     ? QStringLiteral("manage")
                                              : QStringLiteral("requests");
    inputs.clock = &context.clock();
    inputs.log = &context.log();
    // The view model travels inside the inputs; later steps get it back from
    // tab->inputs().viewModel.
    tab->setInputs(std::move(inputs));
    fireAndForget(vm->refreshMy(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot list"));
    // The company's lists are loaded only for these variants. In the others pendingRequests()
    // stays empty, so a step that waits for it through onceListed() would not run.
    if (manage || variant == Variant::OwnList) {
        fireAndForget(vm->refreshPending(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot list"));
        fireAndForget(vm->refreshApproved(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot list"));
        fireAndForget(vm->refreshPendingCancellations(QStringLiteral("c1")), context.log(), QStringLiteral("Screenshot list"));
    }
    // The list screens leave both forms without a selection.
    if (variant == Variant::OwnList || manage)
        return tab;
    // If today is the 10th, the sick form gets the 9th to the 7th, with the end before the start,
    // and the request form gets the 9th to the 13th.
    const QDate today = context.clock().today();
    // A selection into the past over an open request, and one whose end comes first.
    if (variant == Variant::SickForm)
        tab->sickForm()->setRange(today.addDays(-1), today.addDays(-3));
    else
        tab->requestForm()->setRange(today.addDays(-1), today.addDays(3));
    return tab;
}

// Goes to the bottom of the requests page. The maximum depends on the laid-out content, so this
// has to run after the lists have arrived; called earlier it would stop short. Without such a page
// it does nothing.
void scrollToLists(QWidget &window)
{
    if (auto *page = window.findChild<QScrollArea *>(QStringLiteral("vacationRequestsPage")))
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
}

// Expands sections found by object name. Those not present are skipped, so a renamed section shows
// up as a collapsed one in the picture and not as an error.
void openAllSections(QWidget &window)
{
    for (const char *name : {"vacationSectionApproved", "vacationSectionSick"})
        if (auto *section = window.findChild<CollapsibleSection *>(QString::fromLatin1(name)))
            section->setExpanded(true);
    // The sick groups share one object name, hence findChildren for the whole set.
    for (auto *group : window.findChildren<CollapsibleSection *>(QStringLiteral("vacationSickGroup")))
        group->setExpanded(true);
}

// Opens the team calendar for the first pending request and, with `withDay`, the details of a day
// five days after its start. For p1 that is 14 July, which also falls into p2 and a1, so the day
// has several absences to show.
void openCalendar(EngineContext &context, QWidget &window, bool withDay)
{
    auto *tab = window.findChild<TimetrackingVacationTab *>();
    TimetrackingVacationViewModel *vm = tab->inputs().viewModel;
    // first() needs a non-empty list; if the replies are not in yet, the screen stays without a
    // dialog.
    if (vm->pendingRequests().isEmpty())
        return;
    auto *dialog = new TeamVacationCalendarDialog(*vm, vm->pendingRequests().first(), &context.log());
    DialogHost::open(&window, dialog, false);
    if (withDay)
        fireAndForget(dialog->showDayDetails(vm->pendingRequests().first().startDate.addDays(5)), context.log(),
                      QStringLiteral("Screenshot day"));
}

/// Runs `step` once the user's own requests are listed, and the pending ones when `pending`.
void onceListed(QWidget &window, std::function<void(TimetrackingVacationTab &, TimetrackingVacationViewModel &)> step,
                bool pending = true)
{
    // The timer is a child of the tab and the tab is the context of its slot, so polling ends when
    // the tab is destroyed. There is no time limit: while a required list stays empty, the step
    // does not run.
    auto *tab = window.findChild<TimetrackingVacationTab *>();
    auto *timer = new QTimer(tab);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, tab, [timer, tab, pending, step = std::move(step)] {
        TimetrackingVacationViewModel *vm = tab->inputs().viewModel;
        if (vm->myRequests().isEmpty() || (pending && vm->pendingRequests().isEmpty()))
            return;
        // Stopped before the step, so a step that runs its own event loop cannot be started twice.
        // deleteLater is needed because this lambda, and the step stored in it, belong to the
        // timer's connection and are still executing.
        timer->stop();
        timer->deleteLater();
        step(*tab, *vm);
    });
    timer->start();
}

/// The user's own request in `status`.
mervane_shared::VacationRequest ownRequest(const TimetrackingVacationViewModel &vm, mervane_shared::VacationRequestStatus status)
{
    for (const mervane_shared::VacationRequest &request : vm.myRequests()) {
        if (request.status == status)
            return request;
    }
    // Needs at least one own request; onceListed() guarantees that to the steps that call this.
    return vm.myRequests().first();
}

// A screen that starts one of the tab's request actions once both the own and the pending requests
// are listed. The variant must therefore load both with rows: OwnList or Manage. `thenClick` names
// a button to press afterwards; only the pointer is captured, so pass a string literal.
Screen actionScreen(const char *name, Variant variant,
                    std::function<QCoro::Task<>(VacationRequestActions &, TimetrackingVacationViewModel &)> action,
                    const char *thenClick = nullptr)
{
    return {QString::fromLatin1(name),
            [variant](EngineContext &context, QWidget &window) { buildTab(context, window, variant); },
            [action, thenClick](EngineContext &, QWidget &window) {
                onceListed(window, [action](TimetrackingVacationTab &tab, TimetrackingVacationViewModel &vm) {
                    tab.actions()->start(action(*tab.actions(), vm), QStringLiteral("Screenshot action"));
                });
                // Set up right away and not after the action, because the action's dialog only
                // appears later and clickOnceShown does the waiting.
                if (thenClick)
                    clickOnceShown(window, QString::fromLatin1(thenClick));
            },
            700};
}

} // namespace

// Each row holds a name, the step that builds the window, an optional step for afterwards and,
// where needed, a number that goes with the delayed steps. The builders are only stored here; they
// run when a screen is taken.
QList<Screen> vacationScreens()
{
    return {
        {QStringLiteral("vacation-request-form"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::RequestForm); }, {}},
        {QStringLiteral("vacation-allowance-loading"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::AllowanceLoading); }, {}},
        {QStringLiteral("vacation-sick-form"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::SickForm); }, {}},
        {QStringLiteral("vacation-own-lists"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::OwnList); },
         [](EngineContext &, QWidget &window) { QTimer::singleShot(300, &window, [&window] { scrollToLists(window); }); },
         700},
        {QStringLiteral("vacation-manage"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::Manage); },
         [](EngineContext &, QWidget &window) { QTimer::singleShot(300, &window, [&window] { openAllSections(window); }); },
         700},
        {QStringLiteral("vacation-manage-empty"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::ManageEmpty); }, {}, 500},
        {QStringLiteral("vacation-manage-error"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::ManageError); }, {}, 500},
        actionScreen("vacation-decide-dialog", Variant::Manage,
                     [](VacationRequestActions &actions, TimetrackingVacationViewModel &vm) {
                         return actions.decideRequest(vm.pendingRequests().first(), true);
                     }),
        actionScreen("vacation-edit-dialog", Variant::OwnList,
                     [](VacationRequestActions &actions, TimetrackingVacationViewModel &vm) {
                         return actions.editRequest(ownRequest(vm, mervane_shared::VacationRequestStatus::pending));
                     }),
        actionScreen("vacation-deleted-notice", Variant::OwnList,
                     [](VacationRequestActions &actions, TimetrackingVacationViewModel &vm) {
                         // Confirming the dialog sends the cancel request, which the server
                         // answers with the action "deleted".
                         return actions.cancelRequestAsUser(ownRequest(vm, mervane_shared::VacationRequestStatus::pending));
                     },
                     "vacationActionConfirm"),
        // A request the backend refuses: the form answers with a notice.
        {QStringLiteral("vacation-request-notice"),
         [](EngineContext &context, QWidget &window) {
             TimetrackingVacationTab *tab = buildTab(context, window, Variant::RequestForm);
             // Set after buildTab, which creates the server, and before the send button is
             // pressed.
             window.findChild<VacationServer *>()->failCreates = true;
             // Monday and Tuesday of next week, clear of the user's own requests.
             const QDate monday = context.clock().today().addDays(8 - context.clock().today().dayOfWeek());
             // Replaces the selection buildTab made. The offset 8 - dayOfWeek gives 7 days on a
             // Monday, 6 on a Tuesday and 1 on a Sunday, so the range always starts after today.
             tab->requestForm()->setRange(monday, monday.addDays(1));
         },
         [](EngineContext &, QWidget &window) {
             // The last argument is false because the RequestForm variant never loads the pending
             // list; waiting for it would keep the button from being pressed.
             onceListed(
                 window,
                 [&window](TimetrackingVacationTab &, TimetrackingVacationViewModel &) {
                     clickOnceShown(window, QStringLiteral("vacationSendButton"));
                 },
                 false);
         },
         500},
        {QStringLiteral("vacation-team-calendar"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::Manage); },
         [](EngineContext &context, QWidget &window) {
             // The window is the timer's context object, so the call is dropped if the window goes
             // first. The engine context is captured by reference and has to outlive the delay.
             QTimer::singleShot(300, &window, [&context, &window] { openCalendar(context, window, false); });
         },
         700},
        {QStringLiteral("vacation-team-calendar-day"),
         [](EngineContext &context, QWidget &window) { buildTab(context, window, Variant::Manage); },
         [](EngineContext &context, QWidget &window) {
             QTimer::singleShot(300, &window, [&context, &window] { openCalendar(context, window, true); });
         },
         700},
    };
}

} // namespace palvero::screenshot
