// The module dashboard's figures over 100 spaces of 20 projects and 10 columns each, and the
// resources search over 5,000 files, one keystroke at a time; prints the medians.
#include "viewmodels/plantrail/plantrail_dashboard_figures.h"
#include "viewmodels/plantrail/plantrail_resources_logic.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;

namespace {

// Gives 21 timings for the figures, with the median at index 10. The search takes nine per run, so
// 189 in all, with the median at index 94.
constexpr int kRuns = 21;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Builds everything the figures read, keyed by space id: columns, counts per column, projects, and
// counts per project and column.
PlantrailDashboardSource hundredSpaces()
{
    PlantrailDashboardSource source;
    for (int s = 0; s < 100; ++s) {
        // Padded to three digits, space-000 to space-099, so that sorting as text gives the
        // numeric order.
        const QString space = QStringLiteral("space-%1").arg(s, 3, 10, QLatin1Char('0'));
        source.spaces.append(PlantrailMap(Json{{"id", space.toStdString()}, {"name", "Space"}}));
        PlantrailMaps columns;
        PlantrailWorkload workload;
        for (int c = 0; c < 10; ++c) {
            const std::string id = space.toStdString() + "-col-" + std::to_string(c);
            columns.append(PlantrailMap(Json{{"id", id},
                                             {"name", c == 9 ? "Erledigt" : "Spalte " + std::to_string(c)},
                                             {"is_done", c == 9}}));
            // Counts run from 3 to 12, which makes 75 tasks per space. The tenth column is the
            // done one and holds 12 of them.
            workload.insert(QString::fromStdString(id), 3 + c);
        }
        PlantrailMaps projects;
        PlantrailProjectsWorkload byProject;
        for (int p = 0; p < 20; ++p) {
            // The space id is part of the project id. Projects sharing an id across spaces are
            // merged, so without it the 2000 projects checked in main() would shrink to 20.
            const std::string id = space.toStdString() + "-project-" + std::to_string(p);
            projects.append(PlantrailMap(Json{{"id", id}, {"name", "Projekt " + std::to_string(p)}}));
            PlantrailWorkload counts;
            for (int c = 0; c < 10; ++c)
                counts.insert(QString::fromStdString(space.toStdString() + "-col-" + std::to_string(c)), 1);
            byProject.insert(QString::fromStdString(id), counts);
        }
        source.columnsBySpace.insert(space, columns);
        source.workloadBySpace.insert(space, workload);
        source.projectsBySpace.insert(space, projects);
        source.workloadByProjectBySpace.insert(space, byProject);
    }
    return source;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const PlantrailDashboardSource source = hundredSpaces();
    std::vector<double> figures;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // One rebuild is timed as a whole: the sums first, then the rows for columns and projects
        // that are derived from them.
        const auto result = computePlantrailDashboardFigures(source);
        const auto rows = plantrail_dashboard::columnRows(result.columns);
        const auto projects = plantrail_dashboard::projectRows(result);
        figures.push_back(timer.nsecsElapsed() / 1e6);
        if (result.projects.size() != 2000 || rows.isEmpty() || projects.size() != 2000)
            return 1;
    }

    QList<plantrail_resources::Row> rows;
    // Task ids and names repeat after 700, so each task has seven or eight of the 5,000 files. The
    // rows are built ahead of the clock, which leaves only the matching in the timing.
    for (int i = 0; i < 5000; ++i)
        rows.append(plantrail_resources::rowOf(PlantrailMap(
            Json{{"id", "att-" + std::to_string(i)},
                 {"filename", "Zeichnung Küche " + std::to_string(i) + ".pdf"},
                 {"task_id", "task-" + std::to_string(i % 700)},
                 {"task_name", "Fronten zuschneiden und Kanten anleimen " + std::to_string(i % 700)},
                 {"size_bytes", 120000 + i},
                 {"created_at", "2026-03-05T07:04:00Z"}})));
    const QString typed = QStringLiteral("kanten 69");
    std::vector<double> search;
    for (int run = 0; run < kRuns; ++run) {
        // Types the text one character at a time, from "k" to all nine characters, and times a
        // full pass over the rows for each prefix.
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            int kept = 0;
            // as_const keeps the loop from detaching the shared list. Cutting the prefix happens
            // once per row and is part of the measured time.
            for (const auto &row : std::as_const(rows))
                kept += plantrail_resources::matches(row, typed.left(length)) ? 1 : 0;
            search.push_back(timer.nsecsElapsed() / 1e6);
            // A count cannot be negative; reading it here keeps the matching loop from being
            // optimised away.
            if (kept < 0)
                return 1;
        }
    }
    std::printf("dashboard figures, 100 spaces x 20 projects x 10 columns: median %.3f ms per rebuild\n",
                median(figures));
    std::printf("resources search, 5000 rows: median %.3f ms per keystroke\n", median(search));
    return 0;
}
