// The gantt chart over 2,000 tasks with 1,500 dependencies: the state's build, a repaint of the
// visible chart at each zoom, one drag step (a new day offset: build, sync and repaint), the
// critical path alone and a repaint with the arrows and the critical path.

#include "tests/viewmodels/plantrail/plantrail_test_engine.h"
#include "toolkit/clock.h"
#include "viewmodels/plantrail/plantrail_critical_path.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "views/desktop/plantrail/plantrail_gantt_dependency_painter.h"
#include "views/desktop/plantrail/plantrail_gantt_header.h"
#include "views/desktop/plantrail/plantrail_gantt_left_list.h"
#include "views/desktop/plantrail/plantrail_gantt_tab.h"
#include "views/desktop/plantrail/plantrail_gantt_timeline.h"
#include "views/desktop/plantrail/plantrail_module.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <functional>

using namespace palvero;
using namespace palvero::test;
using namespace palvero::plantrail_gantt;

namespace {

// Runs `step` `rounds` times under one timer and returns the mean wall time of a run in
// milliseconds. Single runs have no figure of their own, so one slow run is spread over the rest.
// `rounds` is the divisor and must be above 0.
double meanMs(int rounds, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        step();
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the QApplication is constructed, so the variable has to
    // be set before that. With the offscreen plugin the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PlantrailTestEngine engine;
    registerPlantrailModule(engine.context->moduleRegistry());
    const QDate today(2025, 3, 3);
    // The clock stands still on the day the task dates below are counted from, so a run on another
    // day reads the same time from it.
    engine.context->setClock(std::make_unique<FixedClock>(QDateTime(today, QTime(9, 0))));
    Json tasks = Json::array();
    const char *columns[] = {"a", "b", "e", ""};
    const char *priorities[] = {"low", "normal", "high", "urgent"};
    // Starts run from 40 days before `today` (i = 0) to 259 days after it (i = 299) and then
    // repeat; a task is due 0 to 19 days after its start. Every fourth task has an empty column
    // id. 7919 shares no factor with 2000, so the sort orders are 0 to 1999, each used once but
    // scattered.
    for (int i = 0; i < 2000; ++i) {
        const QDate start = today.addDays(i % 300 - 40);
        tasks.push_back({{"id", "t" + std::to_string(i)},
                         {"name", "Aufgabe " + std::to_string(i)},
                         {"column_id", columns[i % 4]},
                         {"sort_order", (i * 7919) % 2000},
                         {"priority", priorities[i % 4]},
                         {"tags", i % 3 ? Json::array({"Tag " + std::to_string(i % 9)}) : Json::array()},
                         {"assigned_to_user", {{"id", "u" + std::to_string(i % 12)},
                                               {"firstname", "Person"},
                                               {"lastname", std::to_string(i % 12)}}},
                         {"subtasks_total", i % 5},
                         {"subtasks_done", i % 3},
                         {"start_date", start.toString(Qt::ISODate).toStdString()},
                         {"due_date", start.addDays(i % 20).toString(Qt::ISODate).toStdString()}});
    }
    PlantrailViewModel &model = engine.makeViewModel();
    openBoard(engine, model, tasks);
    // Each of the later 1,500 tasks depends on one of the seven before it: a DAG of all types.
    Json dependencies = Json::array();
    const char *types[] = {"fs", "ss", "ff", "sf"};
    // The predecessor has a lower number than its successor, so no cycle can arise: k = 0 makes
    // t500 depend on t499, and k = 6 makes t506 depend on t499 too (506 - 1 - 6). The four types
    // take turns, and the lags run from -2 to 2 days.
    for (int k = 0; k < 1500; ++k) {
        const int succ = k + 500;
        dependencies.push_back({{"id", "d" + std::to_string(k)},
                                {"task_id", "t" + std::to_string(succ)},
                                {"depends_on_task_id", "t" + std::to_string(succ - 1 - k % 7)},
                                {"dependency_type", types[k % 4]},
                                {"lag_days", k % 5 - 2}});
    }
    // The route must be scripted before the refresh below asks for it.
    engine.backend.on("GET", api("plantrail/tasks/dependencies/list"),
                      reply(200, Json{{"dependencies", dependencies}}).repeated());
    QCoro::waitFor(model.refreshTaskDependencies());

    PlantrailGanttTab tab(*engine.context, model, {}, 0);
    tab.resize(1600, 900);
    tab.show();
    QCoreApplication::processEvents();
    PlantrailGanttState &state = tab.state();
    // Captured ahead of the first measurement, so no timed round includes the capture itself.
    state.captureBaseline();
    constexpr int kRounds = 50;

    const double build = meanMs(kRounds, [&state] { state.rebuild(); });
    std::printf("state build, 2000 tasks (with sync of the views): %.3f ms\n", build);

    QImage image(tab.size(), QImage::Format_ARGB32_Premultiplied);
    // Renders the three viewports into one image, each at its own place within the tab. `render`
    // paints synchronously, so the whole cost falls inside the timed call; an `update` would only
    // queue a paint event that Qt may merge with others.
    const auto repaint = [&tab, &image] {
        QPainter painter(&image);
        tab.header()->viewport()->render(&painter, tab.header()->viewport()->mapTo(&tab, QPoint()));
        tab.leftList()->viewport()->render(&painter,
                                           tab.leftList()->viewport()->mapTo(&tab, QPoint()));
        tab.timeline()->viewport()->render(&painter,
                                           tab.timeline()->viewport()->mapTo(&tab, QPoint()));
    };
    const std::pair<const char *, Zoom> zooms[] = {
        {"week", Zoom::week}, {"month", Zoom::month}, {"quarter", Zoom::quarter}};
    // The events that a zoom change leaves behind are processed before the timer starts, so the
    // figure holds repaints and not the switch itself. The same pause follows the later changes of
    // zoom and of the critical path.
    for (const auto &[name, zoom] : zooms) {
        state.chooseZoom(zoom);
        QCoreApplication::processEvents();
        std::printf("viewport repaint at %s zoom: %.3f ms\n", name, meanMs(kRounds, repaint));
    }
    tab.fitToScreen();
    QCoreApplication::processEvents();
    std::printf("viewport repaint at fit zoom (%.2f px/day): %.3f ms\n", state.build().dayWidth,
                meanMs(kRounds, repaint));

    state.chooseZoom(Zoom::week);
    QCoreApplication::processEvents();
    // The second row's task is the one dragged. It must have an entry in the schedules, because
    // the found entry is dereferenced straight away.
    const QString id = state.build().rows.at(1).task.trimmedId();
    state.beginDrag(*state.build().schedules.find(id), DragMode::move, id);
    const double step = meanMs(kRounds, [&state, &repaint] {
        state.updateDrag(26, 26);
        repaint();
    });
    std::printf("drag step (new day offset: build, sync, repaint): %.3f ms\n", step);
    // Ends the drag, so the measurements below do not run in the middle of one.
    state.cancelDrag();

    // A copy of the map, so the timed calls do not depend on the state keeping this build.
    const ScheduleMap schedules = state.build().schedules;
    // Calls the computation directly and drops its result: no build, sync or paint is part of this
    // figure.
    const double critical = meanMs(kRounds, [&model, &schedules] {
        computeCriticalPath(true, model.taskDependencies(), schedules);
    });
    // `qint64` is a `long long`, which is what `%lld` reads, whatever type the containers use for
    // their size.
    std::printf("critical path, %lld tasks, %lld dependencies: %.3f ms\n",
                qint64(schedules.size()), qint64(model.taskDependencies().size()), critical);
    state.setShowCriticalPath(true);
    QCoreApplication::processEvents();
    std::printf("critical tasks %lld, critical dependencies %lld\n",
                qint64(state.build().criticalTaskIds.size()),
                qint64(state.build().criticalDependencyIds.size()));
    std::printf("viewport repaint with arrows and critical path: %.3f ms\n",
                meanMs(kRounds, repaint));
    // Paints the arrow layer without the viewports below it, at the image's top left corner. Read
    // beside the full repaint, it shows the share the arrows have in it.
    const auto arrowsAlone = [&tab, &image] {
        QPainter painter(&image);
        tab.arrows()->render(&painter);
    };
    std::printf("arrow layer alone at week zoom: %.3f ms\n", meanMs(kRounds, arrowsAlone));
    tab.fitToScreen();
    QCoreApplication::processEvents();
    std::printf("viewport repaint with arrows and critical path at fit zoom: %.3f ms\n",
                meanMs(kRounds, repaint));
    std::printf("arrow layer alone at fit zoom: %.3f ms\n", meanMs(kRounds, arrowsAlone));
    std::printf("build with critical path (with sync of the views): %.3f ms\n",
                meanMs(kRounds, [&state] { state.rebuild(); }));
    return 0;
}
