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
    tab.setFocusedDay(QDate(2026, 3, 9));
    QCoreApplication::processEvents();
    while (model.busy() || model.shifts().size() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("shifts loaded: %lld\n", static_cast<long long>(model.shifts().size()));

    QList<qint64> group, rebuild;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto week = shift_planning::layoutWeek(model.shifts(), QDate(2026, 3, 9));
        group << timer.nsecsElapsed() / 1000;
        timer.restart();
        tab.sync();
        rebuild << timer.nsecsElapsed() / 1000;
        Q_UNUSED(week);
    }
    std::sort(group.begin(), group.end());
    std::sort(rebuild.begin(), rebuild.end());
    std::printf("grouping: median %.2f ms\ntab rebuild (grouping included): median %.2f ms, max %.2f ms\n",
                group.at(group.size() / 2) / 1000.0, rebuild.at(rebuild.size() / 2) / 1000.0, rebuild.last() / 1000.0);
    return 0;
}
