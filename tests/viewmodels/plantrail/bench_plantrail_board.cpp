// Decodes a board answer of 5,000 tasks and moves one task among them, printing the medians.
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;
using namespace palvero::test;

namespace {

constexpr int kTasks = 5'000;
// An odd count, so the median is a real middle value: index 15 / 2 = 7 of the sorted timings.
constexpr int kRuns = 15;

// All tasks share one project and are dealt out in turn to col-0 through col-3, with sort orders
// 1000 apart.
Json boardTasks()
{
    Json tasks = Json::array();
    for (int i = 0; i < kTasks; ++i) {
        // The large base keeps the last group at twelve digits, so the ids have equal length: task
        // 4999 ends in 100000004999.
        const std::string id = "6f1c2a3b-4d5e-4f60-8a7b-" + std::to_string(100000000000 + i);
        tasks.push_back({{"id", id},
                         {"project_id", "8c2d7e1f-0a9b-4c3d-b6e5-f4a3b2c1d0e9"},
                         {"column_id", "col-" + std::to_string(i % 4)},
                         {"name", "Aufgabe " + std::to_string(i) + " – Fronten zuschneiden"},
                         {"description", "Eiche geölt, Kanten gefast, Beschläge nach Zeichnung"},
                         {"sort_order", 1000.0 * (i + 1)},
                         {"priority", "medium"},
                         {"assigned_to", "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d"},
                         {"assigned_to_user",
                          {{"id", "9a8b7c6d"}, {"firstname", "Anna"}, {"lastname", "Berger"}}},
                         {"start_date", "2024-03-10T00:00:00.000"},
                         {"due_date", "2024-03-12T00:00:00.000"},
                         {"estimate_hours", 4.5},
                         {"tags", {"holz", "montage"}}});
    }
    return tasks;
}

// Sorts its own copy and needs at least one value. With an even count it returns the upper of the
// two middle ones.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Json tasks = boardTasks();
    ApiReply answer;
    answer.statusCode = 200;
    answer.body = QString::fromStdString(Json{{"tasks", tasks}}.dump());

    std::vector<double> decode;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The body text was built once above, so the timing covers the decoding alone; the size
        // check comes after the clock is read.
        const PlantrailMaps decoded = PlantrailService::readBoardTasks(answer);
        decode.push_back(timer.nsecsElapsed() / 1e6);
        if (decoded.size() != kTasks)
            return 1;
    }

    PlantrailTestEngine engine;
    PlantrailViewModel &model = engine.makeViewModel();
    openBoard(engine, model, tasks);
    if (model.tasks().size() != kTasks)
        return 1;
    std::vector<double> move;
    for (int run = 0; run < kRuns; ++run) {
        // Held back so that the answer cannot arrive inside the timed part.
        ReplyHandle held = engine.backend.on("POST", api("plantrail/tasks/move"),
                                             reply(404, Json::object()).held());
        // Starts at index 2500 and goes one further with each run, up to 2514, to stay in the
        // middle of the list.
        const QString id = model.tasks()[kTasks / 2 + run].trimmedId();
        QElapsedTimer timer;
        timer.start();
        // Up to the request going out: the optimistic step is all that runs before the answer.
        auto moving = model.moveTask(QStringLiteral("col-3"), id);
        move.push_back(timer.nsecsElapsed() / 1e6);
        held.release();
        // Waits for the move to end, so that the next run does not overlap with it.
        QCoro::waitFor(std::move(moving));
    }

    std::printf("board of %d tasks decoded: median %.2f ms (%d runs)\n", kTasks, median(decode),
                kRuns);
    std::printf("optimistic move among %d tasks: median %.3f ms (%d runs)\n", kTasks, median(move),
                kRuns);
    return 0;
}
