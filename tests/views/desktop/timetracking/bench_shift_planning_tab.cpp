// A week of 2,000 shifts for 50 members: grouped and the shift-planning tab rebuilt.
#include "tests/services/messenger/messenger_test_engine.h"
#include "viewmodels/timetracking/shift_planning_rules.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;
using namespace palvero::test;

// Gives the fake backend 50 lists of 40 shifts, lets the view model load them through the tab,
// then times the grouping alone, the tab's rebuild and the event-loop turns after it. Loading and
// the first showing are done before the timers start, so the medians hold neither.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MessengerTestEngine engine;
    QList<mervane_shared::User> members;
    for (int m = 0; m < 50; ++m) {
        mervane_shared::User u;
        u.id = QStringLiteral("u%1").arg(m);
        u.firstname = QStringLiteral("Vorname%1").arg(m);
        u.lastname = QStringLiteral("Name");
        members << u;
        // 40 shifts per member over the week (the clock's week of 2 March 2026), in 20 shared slots.
        Json list = Json::array();
        for (int i = 0; i < 40; ++i) {
            // Integer division leaves the hours 5, 9 and 13. Shift 17, for instance, falls on 12
            // March (9 + 17 % 7) at 13:15, from 17 / 7 * 4 = 8 and 17 % 4 * 15 = 15.
            const QDateTime start(QDate(2026, 3, 9 + i % 7), QTime(5 + (i % 20) / 7 * 4, (i % 4) * 15));
            list.push_back({{"id", QStringLiteral("s%1-%2").arg(m).arg(i).toStdString()},
                            {"company_id", "c1"},
                            {"user_id", u.id->toStdString()},
                            {"start", start.toUTC().toString(Qt::ISODate).toStdString()},
                            {"end", start.addSecs(8 * 3600).toUTC().toString(Qt::ISODate).toStdString()},
                            {"title", "Schicht"},
                            {"notes", "__vrk_shift__"}});
        }
        engine.backend.on("GET", "/api/timetracking/appointments/list", reply(200, Json{{"appointments", list}}));
    }
    TimetrackingShiftPlanningViewModel model(engine.context->api());
    TimetrackingShiftPlanningTab tab;
    tab.resize(1200, 800);
    TimetrackingShiftPlanningTab::Inputs inputs;
    inputs.companyId = QStringLiteral("c1");
    inputs.ownUserId = QStringLiteral("u0");
    inputs.manager = true;
    inputs.members = members;
    inputs.viewModel = &model;
    inputs.clock = &engine.context->clock();
    inputs.log = &engine.context->log();
    tab.setInputs(std::move(inputs));
    // The focused day, the generated dates and the day given to layoutWeek() must stay in one
    // week, or the counts and timings would be those of another week.
    tab.setFocusedDay(QDate(2026, 3, 9));
    QCoreApplication::processEvents();
    // Not being busy is not enough, as the model may not have begun to load. The count is 50
    // members times 40 shifts and has to follow when either changes.
    while (model.busy() || model.shifts().size() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("shifts loaded: %lld\n", static_cast<long long>(model.shifts().size()));
    {
        const auto week = shift_planning::layoutWeek(model.shifts(), QDate(2026, 3, 9));
        qsizetype inSeries = 0, inDates = 0, groups = 0;
        for (const auto &row : week.series)
            for (const auto &g : row.groups)
                inSeries += g.appointments.size();
        for (const auto &date : week.dates)
            for (const auto &g : date.groups) {
                inDates += g.appointments.size();
                ++groups;
            }
        std::printf("series rows %lld (%lld shifts), date cards %lld with %lld groups (%lld shifts)\n",
                    static_cast<long long>(week.series.size()), static_cast<long long>(inSeries),
                    static_cast<long long>(week.dates.size()), static_cast<long long>(groups),
                    static_cast<long long>(inDates));
    }

    tab.show();
    QCoreApplication::processEvents();
    // Each run as the event loop sees it: the rebuild, then the events it posted (layout, polish,
    // the first paint), timed apart; the longest of these is the longest pause of the window.
    QList<qint64> group, rebuild, settle;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The result lives to the end of the run, so freeing it falls into none of the three
        // timings.
        const auto week = shift_planning::layoutWeek(model.shifts(), QDate(2026, 3, 9));
        // Whole microseconds: 2,340,999 ns is kept as 2340 and printed as 2.34 ms.
        group << timer.nsecsElapsed() / 1000;
        timer.restart();
        tab.sync();
        rebuild << timer.nsecsElapsed() / 1000;
        qint64 longest = 0;
        // Posted events may spread over several turns, so 50 are run; the longest single turn is
        // kept, not their sum.
        for (int turn = 0; turn < 50; ++turn) {
            timer.restart();
            QCoreApplication::processEvents();
            longest = std::max(longest, timer.nsecsElapsed() / 1000);
        }
        settle << longest;
        Q_UNUSED(week);
    }
    // Sorts the caller's list in place and takes the middle value, index 7 of the 15 runs, turning
    // microseconds into milliseconds.
    const auto median = [](QList<qint64> &values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2) / 1000.0;
    };
    // These calls come before the print because rebuild.last() is the maximum only once median()
    // has sorted the list.
    const double grouping = median(group), rebuilt = median(rebuild), settled = median(settle);
    std::printf("grouping: median %.2f ms\ntab rebuild (grouping included): median %.2f ms, max %.2f ms\n"
                "longest event-loop turn after it (layout, polish, paint): median %.2f ms\n",
                grouping, rebuilt, rebuild.last() / 1000.0, settled);
    return 0;
}
