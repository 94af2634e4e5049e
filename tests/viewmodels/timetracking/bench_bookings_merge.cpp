// Builds the bookings of a reload from 1,000 server entries and lays 1,000 queue rows over them
// (updates of listed entries, new local rows, staged deletions), as a reload of a busy range
// does, and prints the median and the slowest of 50 runs. Usage: bench_bookings_merge
#include "database/app_database.h"
#include "viewmodels/timetracking/timetracking_bookings_merge.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;
using mervane_shared::Timestamp;

namespace {

constexpr int kServerRows = 1000;
// queueRow() has its limits of 600 and 900 written out for 1,000 rows; another count here changes
// the mix of updates, new rows and deletions.
constexpr int kQueueRows = 1000;
constexpr int kRuns = 50;

// The argument counts steps of ten seconds: at(6) is 06:01:00. The 1,000 starts run from 06:00:00
// to 08:46:30, so all fall on one day.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 2), QTime(6, 0)).addSecs(qint64(minute) * 10);
}

// The factor 7 shares no divisor with 1,000, so each update or deletion meets a different server
// entry, scattered over the list: row 142 gives S994 and row 143 gives S1. New rows get no server
// id.
SqlRow queueRow(int i)
{
    SqlRow row;
    row.insert(QStringLiteral("id_local"), QStringLiteral("L%1").arg(i));
    // 600 updates of listed entries, 300 new rows, 100 staged deletions.
    if (i < 600 || i >= 900)
        row.insert(QStringLiteral("id_server"), QStringLiteral("S%1").arg((i * 7) % kServerRows));
    row.insert(QStringLiteral("user_id"), QStringLiteral("u1"));
    row.insert(QStringLiteral("company_id"), QStringLiteral("c1"));
    row.insert(QStringLiteral("project_id"), QStringLiteral("p%1").arg(i % 20));
    row.insert(QStringLiteral("billable"), qint64(1));
    row.insert(QStringLiteral("start"), cacheTimestampText(at(i)));
    row.insert(QStringLiteral("end"), cacheTimestampText(at(i + 3)));
    row.insert(QStringLiteral("status"), QStringLiteral("local"));
    row.insert(QStringLiteral("op"), i >= 900 ? QStringLiteral("delete") : i < 600 ? QStringLiteral("update")
                                                                                 : QStringLiteral("create"));
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<TimetrackingEntryDto> dtos;
    for (int i = 0; i < kServerRows; ++i) {
        TimetrackingEntryDto dto;
        dto.id = QStringLiteral("S%1").arg(i);
        dto.companyId = QStringLiteral("c1");
        dto.userId = QStringLiteral("u1");
        dto.start = Timestamp(at(i));
        dto.end = Timestamp(at(i + 2));
        dto.projectName = QStringLiteral("Projekt");
        dtos.append(dto);
    }
    SqlRows range;
    SqlRows waiting;
    for (int i = 0; i < kQueueRows; ++i) {
        range.append(queueRow(i));
        waiting.append(queueRow(i));
    }
    // The ids p0 to p19 match the remainder by 20 in queueRow(), so each queue row finds its
    // project.
    QList<TimetrackingProjectOption> projects;
    for (int i = 0; i < 20; ++i)
        projects.append({QStringLiteral("p%1").arg(i), QStringLiteral("Projekt %1").arg(i)});
    const QList<TimetrackingTaskOption> tasks;

    // The rows shown before the reload: the result of a first merge.
    quint64 keys = 0;
    // The counter runs on through all merges, so no key is handed out twice. It is captured by
    // reference and must outlive the function.
    const timetracking::FreshKey freshKey = [&keys] { return QString::number(++keys); };
    TimeEntries current;
    for (const TimetrackingEntryDto &dto : dtos)
        current.append(timetracking::bookingFromServer(dto, freshKey()));
    // The third list is empty because nothing was shown before. The timed runs pass this result
    // there instead, as a reload with rows on screen would.
    timetracking::overlayCache(current, {range, waiting, {}, projects, tasks, QStringLiteral("c1"), QStringLiteral("u1")},
                               freshKey);

    std::vector<double> times;
    std::vector<double> listTimes;
    qsizetype shown = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Built anew in each run, because the overlay changes the list in place.
        TimeEntries list;
        list.reserve(dtos.size());
        for (const TimetrackingEntryDto &dto : dtos)
            list.append(timetracking::bookingFromServer(dto, freshKey()));
        listTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        timetracking::overlayCache(list, {range, waiting, current, projects, tasks, QStringLiteral("c1"), QStringLiteral("u1")},
                                   freshKey);
        // The timer was not restarted after the first reading, so this time includes building the
        // list from the server entries.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        shown = list.size();
    }
    // Sorting puts the median in the middle and the slowest run at the end. With 50 runs, index 25
    // is the upper of the two middle values.
    std::sort(times.begin(), times.end());
    std::sort(listTimes.begin(), listTimes.end());
    std::printf("rows from the server list alone: median %.2f ms\n", listTimes[listTimes.size() / 2]);
    std::printf("merge of %d server entries with %d queue rows (%lld rows shown): median %.2f ms, slowest %.2f ms "
                "over %d runs\n",
                kServerRows, kQueueRows, static_cast<long long>(shown), times[times.size() / 2], times.back(), kRuns);
    return 0;
}
