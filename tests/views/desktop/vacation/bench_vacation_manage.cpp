// Builds "Manage" with every row's collision count and one team calendar month for 2,000 open
// and approved requests of 60 users in 15 departments, and prints the times.
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/vacation/team_calendar_rules.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "viewmodels/vacation/vacation_list_rules.h"
#include "views/desktop/vacation/team_vacation_calendar_dialog.h"
#include "views/desktop/vacation/vacation_manage_page.h"
#include "views/desktop/vacation/vacation_request_actions.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

namespace {

// Requests and departments both take their ids from here, so the strings match when shared
// departments are looked up.
std::string user(int index)
{
    return "u" + std::to_string(index);
}

// Returns the lowest wall time of the runs in milliseconds; nanoseconds divided by 1e6 keep the
// fraction. The minimum filters out runs slowed by other load. Whatever work destroys before it
// returns is timed too. With runs at 0 the result stays at 1e9.
double best(int runs, const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // it lets the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessengerTestEngine engine;
    TimetrackingVacationViewModel vm(engine.context->api());

    // The fixed seed gives the same requests on every start, which keeps times comparable between
    // builds.
    QRandomGenerator random(28);
    Json pending = Json::array();
    Json approved = Json::array();
    const QDate first(2026, 1, 5);
    // Odd i goes to approved and even i to pending, 1,000 each. Starts fall 0 to 349 days after 5
    // January, so the last possible one is 20 December 2026, and a request covers 1 to 10 days
    // counting both ends.
    for (int i = 0; i < 2000; ++i) {
        const QDate start = first.addDays(random.bounded(350));
        const QDate end = start.addDays(random.bounded(10));
        // The user id is drawn at random while the first name follows i, so one id can appear
        // under several names.
        Json request{{"id", "r" + std::to_string(i)},
                     {"user_id", user(random.bounded(60))},
                     {"user_firstname", "Name" + std::to_string(i % 60)},
                     {"start_date", start.toString(Qt::ISODate).toStdString()},
                     {"end_date", end.toString(Qt::ISODate).toStdString()},
                     {"type", "vacation"},
                     {"status", i % 2 ? "approved" : "pending"},
                     {"created_at", "2026-01-01T08:00:00Z"}};
        (i % 2 ? approved : pending).push_back(request);
    }
    // Each user in one or two of the 15 departments.
    Json departments = Json::array();
    for (int d = 0; d < 15; ++d) {
        Json members = Json::array();
        // User 1 lands in d1 and, as 7 % 15 is 7, in d7. User 5 gives 5 both times and lands only
        // in d5, as happens for every multiple of 5.
        for (int u = 0; u < 60; ++u)
            if (u % 15 == d || (u * 7) % 15 == d)
                members.push_back(user(u));
        departments.push_back({{"id", "d" + std::to_string(d)}, {"name", "D" + std::to_string(d)}, {"user_ids", members}});
    }
    // The replies must be registered before the refreshes below request them.
    engine.backend.on("GET", "/api/timetracking/vacation/list_pending", reply(200, Json{{"requests", pending}}));
    engine.backend.on("GET", "/api/timetracking/vacation/list_approved", reply(200, Json{{"requests", approved}}));
    engine.backend.on("GET", "/api/timetracking/departments/list", reply(200, Json{{"departments", departments}}));
    // waitFor blocks until each coroutine finishes, so loading is over before the first
    // measurement.
    QCoro::waitFor(vm.refreshPending(QStringLiteral("c1")));
    QCoro::waitFor(vm.refreshApproved(QStringLiteral("c1")));
    QCoro::waitFor(vm.refreshDepartments(QStringLiteral("c1")));

    const auto share = [&vm](const QString &a, const QString &b) { return vm.usersShareAnyDepartment(a, b); };
    int rows = 0;
    // rows is assigned, not added to, so after ten runs it still holds the count of one.
    const double sections = best(10, [&] {
        const vacation_lists::ManageSections built =
            vacation_lists::manageSections(vm.pendingRequests(), vm.approvedRequests(), {}, QString(), share);
        rows = int(built.open.size() + built.approved.size());
    });
    // The index is rebuilt in every run, so its construction is part of this time.
    const double countsOnly = best(10, [&] {
        const vacation_lists::CollisionIndex index(
            vacation_lists::collisionCandidates(vm.pendingRequests(), vm.approvedRequests()));
        int sum = 0;
        for (const auto *list : {&vm.pendingRequests(), &vm.approvedRequests()})
            for (const auto &request : *list)
                sum += index.count(request, share);
        // Adds zero, so rows keeps its value while sum still counts as used.
        rows += sum * 0;
    });
    const double searched = best(10, [&] {
        vacation_lists::manageSections(vm.pendingRequests(), vm.approvedRequests(), {}, QStringLiteral("name1"), share);
    });

    // A copy of the first pending request, used for both calendar measurements; the list must not
    // be empty.
    const auto examined = vm.pendingRequests().at(0);
    const double month = best(20, [&] {
        const auto requests = team_calendar::calendarRequests(
            examined, vacation_lists::collisionCandidates(vm.pendingRequests(), vm.approvedRequests()), share);
        const team_calendar::MonthGrid grid = team_calendar::monthGrid(2026, 6);
        team_calendar::dayMaps(requests, grid.monthStart, grid.monthEnd);
    });

    // Locals are destroyed in reverse order, so page and actions go before window. A Qt parent
    // destroyed first would try to delete its children, even those on the stack.
    QWidget window;
    window.resize(1200, 900);
    VacationRequestActions actions(&window);
    VacationManagePage page(&actions, &window);
    page.resize(1200, 900);
    page.setContext(&vm, {}, {});
    // setContext stays outside the timer. All five syncs run on the same page, so the fastest may
    // be a repeat.
    const double pageSync = best(5, [&] { page.sync(); });
    TeamVacationCalendarDialog dialog(vm, examined, nullptr);
    // Construction is not timed, and the dialog keeps its state from one call to the next.
    const double dialogMonth = best(20, [&] { dialog.nextMonth(); });

    std::printf("requests: %d, rows with collision counts: %d\n", int(vm.pendingRequests().size() + vm.approvedRequests().size()), rows);
    std::printf("Manage sections with collision counts: %.2f ms\n", sections);
    std::printf("collision counts alone: %.2f ms\n", countsOnly);
    std::printf("Manage sections with a search: %.2f ms\n", searched);
    std::printf("Manage page sync, widgets of the open sections included: %.2f ms\n", pageSync);
    std::printf("calendar month (requests and day maps): %.2f ms\n", month);
    std::printf("calendar dialog month change, widgets included: %.2f ms\n", dialogMonth);
    // The times are only printed; no limit is checked, so a slow run also exits with 0.
    return 0;
}
