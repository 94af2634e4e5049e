/*
 * Works out which tasks and dependencies of a schedule are critical, using a forward and a
 * backward pass over the dependency graph. Tasks become indexes, records become edges, and a
 * topological sort fixes the order both passes rely on. The forward pass finds the earliest start
 * of each task, the backward pass the latest start that keeps the overall finish, and a task is
 * critical where the two agree. Days are whole numbers counted from 0, and a task's last day is
 * its start plus its duration minus 1. A cycle ends the work before either pass.
 */
#include "viewmodels/plantrail/plantrail_critical_path.h"

#include <QtCore/QHash>

#include <algorithm>
#include <limits>
#include <utility>

namespace palvero::plantrail_gantt {

namespace critical_path_parts {

constexpr qint64 kMaxDurationDays = 100000;

enum class Link { fs, ss, ff, sf };

// The match is case-sensitive, and an empty or unknown type counts as finish-to-start.
Link linkOf(const QString &type)
{
    if (type == u"ss")
        return Link::ss;
    if (type == u"ff")
        return Link::ff;
    if (type == u"sf")
        return Link::sf;
    return Link::fs;
}

// Lags come from the server unbounded: sums saturate instead of overflowing.
qint64 plus(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_add_overflow(a, b, &out))
        return out;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 minus(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_sub_overflow(a, b, &out))
        return out;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// The ends are positions in the id list, not task ids.
struct Edge {
    int pred = 0;
    int succ = 0;
    Link link = Link::fs;
    qint64 lag = 0;
    /// Index of the record in the dependency list.
    int record = 0;
};

} // namespace critical_path_parts

using namespace critical_path_parts;

qint64 durationDays(const Schedule &schedule)
{
    // Both end days count, so the 1st to the 3rd gives 3 days. An end before the start still gives
    // 1.
    return std::clamp<qint64>(schedule.start.daysTo(schedule.end) + 1, 1, kMaxDurationDays);
}

CriticalPathPasses criticalPathPasses(const PlantrailMaps &dependencies,
                                      const ScheduleMap &schedules)
{
    CriticalPathPasses out;
    out.ids = schedules.ids();
    const int n = int(out.ids.size());
    QHash<QString, int> indexOf;
    indexOf.reserve(n);
    out.duration.resize(n);
    for (int i = 0; i < n; ++i) {
        indexOf.insert(out.ids.at(i), i);
        out.duration[i] = durationDays(*schedules.find(out.ids.at(i)));
    }

    QList<Edge> edges;
    edges.reserve(dependencies.size());
    QList<int> inDegree(n, 0);
    QList<int> outCount(n, 0);
    for (int r = 0; r < dependencies.size(); ++r) {
        const PlantrailMap &dependency = dependencies.at(r);
        const auto succ = indexOf.constFind(depSuccessorTaskId(dependency));
        const auto pred = indexOf.constFind(depPredecessorTaskId(dependency));
        // A dependency on a task outside the schedule is ignored and constrains nothing.
        if (succ == indexOf.cend() || pred == indexOf.cend())
            continue;
        edges.append({*pred, *succ, linkOf(depType(dependency)), depLagDays(dependency), r});
        // Two records between the same tasks count twice here and are counted down twice in the
        // sort, so duplicates do no harm.
        ++inDegree[*succ];
        ++outCount[*pred];
    }
    // Outgoing lists as one array per predecessor, each in the order the records came.
    QList<int> firstOut(n + 1, 0);
    // Running totals: counts of 2, 0 and 1 give 0, 2, 2, 3, so the edges of p lie from firstOut[p]
    // up to, not including, firstOut[p + 1].
    for (int i = 0; i < n; ++i)
        firstOut[i + 1] = firstOut[i] + outCount[i];
    QList<int> outgoing(edges.size());
    {
        // A copy serves as the write cursor, because the passes below still need the original
        // offsets.
        QList<int> fill = firstOut;
        for (int e = 0; e < edges.size(); ++e)
            outgoing[fill[edges[e].pred]++] = e;
    }

    QList<int> order;
    order.reserve(n);
    QList<int> ready;
    for (int i = 0; i < n; ++i) {
        if (inDegree[i] == 0)
            ready.append(i);
    }
    QList<int> remaining = inDegree;
    // A task is released once its last predecessor has been placed. Tasks on a cycle, including
    // one that depends on itself, never reach zero.
    while (!ready.isEmpty()) {
        const int p = ready.takeLast();
        order.append(p);
        for (int k = firstOut[p]; k < firstOut[p + 1]; ++k) {
            const int s = edges[outgoing[k]].succ;
            if (--remaining[s] == 0)
                ready.append(s);
        }
    }
    if (order.size() < n) {
        out.cycle = true;
        for (int i = 0; i < n; ++i) {
            // This also catches tasks that merely come after a cycle, not just those on it.
            if (remaining[i] > 0)
                out.unorderedTaskIds.append(out.ids.at(i));
        }
        return out;
    }

    QList<qint64> &es = out.earliestStart;
    const QList<qint64> &dur = out.duration;
    // Day 0 is the floor: a negative lag can give a bound below it, but never moves a task there.
    es.fill(0, n);
    for (const int p : std::as_const(order)) {
        for (int k = firstOut[p]; k < firstOut[p + 1]; ++k) {
            const Edge &edge = edges[outgoing[k]];
            const int s = edge.succ;
            qint64 bound = 0;
            switch (edge.link) {
            case Link::ss:
                bound = plus(es[p], edge.lag);
                break;
            case Link::ff:
                // Aligns the last days: a 5-day task from day 0 and a 2-day successor with lag 1
                // give 0 + 5 - 2 + 1 = 4, so the successor ends on day 5, one after day 4.
                bound = plus(minus(plus(es[p], dur[p]), dur[s]), edge.lag);
                break;
            case Link::sf:
                // The successor's last day falls on the predecessor's start plus lag: start 4, lag
                // 0 and 3 days give 2, covering days 2 to 4.
                bound = plus(minus(plus(es[p], edge.lag), dur[s]), 1);
                break;
            case Link::fs:
                bound = plus(plus(es[p], dur[p]), edge.lag);
                break;
            }
            if (es[s] < bound)
                es[s] = bound;
        }
    }
    out.finish = 0;
    for (int i = 0; i < n; ++i)
        out.finish = std::max(out.finish, minus(plus(es[i], dur[i]), 1));

    QList<qint64> lf(n, out.finish);
    QList<qint64> &ls = out.latestStart;
    ls.resize(n);
    for (int i = 0; i < n; ++i)
        ls[i] = plus(minus(lf[i], dur[i]), 1);
    // Walking backwards means the latest dates of all successors are final before p reads them.
    // For 3-day A followed by 2-day B, finish is 4, B starts at 3 at the latest, A must end by 3 -
    // 0 - 1 = 2 and so start at 0, making both critical.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const int p = *it;
        ls[p] = plus(minus(lf[p], dur[p]), 1);
        for (int k = firstOut[p]; k < firstOut[p + 1]; ++k) {
            const Edge &edge = edges[outgoing[k]];
            const int s = edge.succ;
            qint64 latest = 0;
            switch (edge.link) {
            case Link::ss:
                latest = minus(minus(plus(ls[s], dur[p]), edge.lag), 1);
                break;
            case Link::ff:
                latest = minus(lf[s], edge.lag);
                break;
            case Link::sf:
                latest = minus(minus(plus(lf[s], dur[p]), edge.lag), 1);
                break;
            case Link::fs:
                latest = minus(minus(ls[s], edge.lag), 1);
                break;
            }
            // The tightest successor wins, and the start moves with the finish because
            // predecessors read both.
            if (latest < lf[p]) {
                lf[p] = latest;
                ls[p] = plus(minus(lf[p], dur[p]), 1);
            }
        }
    }

    QList<bool> critical(n, false);
    for (const int i : std::as_const(order)) {
        if (ls[i] == es[i]) {
            critical[i] = true;
            out.criticalTaskIds.append(out.ids.at(i));
        }
    }
    for (const Edge &edge : std::as_const(edges)) {
        // Two critical ends are enough, even if this particular link has room to spare.
        if (!critical[edge.pred] || !critical[edge.succ])
            continue;
        const QString id = depId(dependencies.at(edge.record));
        if (!id.isEmpty())
            out.criticalDependencyIds.append(id);
    }
    return out;
}

CriticalPath computeCriticalPath(bool enabled, const PlantrailMaps &dependencies,
                                 const ScheduleMap &schedules)
{
    if (!enabled || schedules.isEmpty())
        return {};
    // After a cycle both critical sets stay empty, and only the flag and the unordered tasks carry
    // information.
    CriticalPathPasses passes = criticalPathPasses(dependencies, schedules);
    CriticalPath out;
    out.cycle = passes.cycle;
    out.unorderedTaskIds = std::move(passes.unorderedTaskIds);
    out.taskIds = QSet<QString>(passes.criticalTaskIds.cbegin(), passes.criticalTaskIds.cend());
    out.dependencyIds =
        QSet<QString>(passes.criticalDependencyIds.cbegin(), passes.criticalDependencyIds.cend());
    return out;
}

} // namespace palvero::plantrail_gantt
