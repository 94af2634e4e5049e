#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero {

class PlantrailViewModel;

/// What the module dashboard reads of the per-space caches; an entry that is missing counts as
/// nothing cached for that space.
struct PlantrailDashboardSource {
    PlantrailMaps spaces;
    QHash<QString, PlantrailMaps> columnsBySpace;
    QHash<QString, PlantrailMaps> projectsBySpace;
    QHash<QString, PlantrailWorkload> workloadBySpace;
    QHash<QString, PlantrailProjectsWorkload> workloadByProjectBySpace;

    static PlantrailDashboardSource of(const PlantrailViewModel &viewModel);
};

/// One row of the column panel: columns of one name (ignoring case) and done flag added up.
struct PlantrailColumnAggregate {
    QString name;
    bool done = false;
    int count = 0;
};

struct PlantrailProjectEntry {
    QString id;
    QString name;
    QString spaceId;
    int total = 0;
};

struct PlantrailSpaceEntry {
    QString id;
    QString name;
};

/// A project as the dashboard counts it: its map, its trimmed id, and its space ("space_id", else
/// "spaceId", else the space that listed it).
struct PlantrailDashboardProject {
    PlantrailMap map;
    QString id;
    QString spaceId;
};

struct PlantrailDashboardFigures {
    /// Trimmed, non-blank, sorted.
    QStringList spaceIds;
    /// Each project once (the first space listing it wins).
    QList<PlantrailDashboardProject> projects;
    /// Tasks per project over all its columns, added over all spaces.
    QHash<QString, int> tasksPerProject;
    /// In the order rows were first met; the panel sorts them.
    QList<PlantrailColumnAggregate> columns;
    int tasksTotal = 0;
    int tasksDone = 0;
    /// Never below 0.
    int tasksOpen = 0;
};

PlantrailDashboardFigures computePlantrailDashboardFigures(const PlantrailDashboardSource &source);

namespace plantrail_dashboard {

/// Rows of at least 1, largest count first.
QList<PlantrailColumnAggregate> columnRows(const QList<PlantrailColumnAggregate> &columns);
/// Largest total first; equal totals by name ignoring case. Blank ids are dropped.
QList<PlantrailProjectEntry> projectRows(const PlantrailDashboardFigures &figures);
/// By name ignoring case. Blank ids are dropped.
QList<PlantrailSpaceEntry> spaceRows(const PlantrailMaps &spaces);

/// Panel columns for an area of `width`: floor((W + 12) / 372) kept to 1..3; 0 when the width is
/// not a positive number.
int panelColumns(double width);
/// The width of one panel: W for one column, else (W − 12 × (n − 1)) / n.
double panelWidth(double width);

/// The list with the item at `from` moved to `to` (the end when `to` lies beyond it).
QStringList moved(QStringList ids, int from, int to);

} // namespace plantrail_dashboard

} // namespace palvero
