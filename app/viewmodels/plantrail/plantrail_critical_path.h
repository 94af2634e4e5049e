#pragma once

#include "api/plantrail/plantrail_map.h"
#include "viewmodels/plantrail/plantrail_gantt_rules.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

/// The gantt chart's critical path: the longest chain of the shown tasks' durations through
/// their dependencies, by a topological order and one forward and one backward pass.
namespace palvero::plantrail_gantt {

/// The days a schedule takes, both ends included, within 1..100000; a reversed one takes 1.
qint64 durationDays(const Schedule &schedule);

/// The passes over the shown tasks, indexed like `ids` (the schedules' order).
struct CriticalPathPasses {
    QStringList ids;
    QList<qint64> duration;
    QList<qint64> earliestStart;
    QList<qint64> latestStart;
    /// The largest earliest finish, at least 0.
    qint64 finish = 0;
    /// The dependencies among the shown tasks form a cycle: no pass ran.
    bool cycle = false;
    /// The tasks the order could not place: those on a cycle or behind one.
    QStringList unorderedTaskIds;
    /// The shown tasks with no slack, in topological order.
    QStringList criticalTaskIds;
    /// The ids of the dependencies between two critical tasks, in list order.
    QStringList criticalDependencyIds;
};

/// Runs the passes; a dependency that touches a task outside `schedules` plays no part.
CriticalPathPasses criticalPathPasses(const PlantrailMaps &dependencies,
                                      const ScheduleMap &schedules);

struct CriticalPath {
    QSet<QString> taskIds;
    QSet<QString> dependencyIds;
    /// Nothing is marked because the shown dependencies form a cycle.
    bool cycle = false;
    QStringList unorderedTaskIds;
};
/// Empty while `enabled` is off, without schedules and on a cycle (which `cycle` tells apart).
CriticalPath computeCriticalPath(bool enabled, const PlantrailMaps &dependencies,
                                 const ScheduleMap &schedules);

} // namespace palvero::plantrail_gantt
