/*
 * Adds up the module dashboard's numbers from cached per-space data and turns them into panel
 * rows. A source object first copies the caches out of the view model, so the counting works on
 * plain values. The counting walks the spaces in sorted order, collecting projects, tasks per
 * project and merged column rows along with the task totals. The row functions then filter, name
 * and sort those results without changing their input. The last functions work out the panel
 * layout and the reordering of items.
 */
#include "viewmodels/plantrail/plantrail_dashboard_figures.h"

#include "mervane_shared/models/json_readers.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <algorithm>
#include <cmath>

namespace palvero {

namespace {

// A panel needs at least 360 of width, and the step is that plus one gap. Two panels therefore fit
// from 360 + 12 + 360 = 732 on, where (732 + 12) / 372 is exactly 2.
constexpr double kPanelGap = 12;
constexpr double kPanelStep = 372;

// An empty result tells the caller that the project names no space of its own, so the space that
// listed it is used instead.
QString spaceIdOf(const PlantrailMap &project)
{
    const Json &value = project.value("space_id", "spaceId");
    return value.is_null() ? QString() : mervane_shared::textForm(value).trimmed();
}

// Strict on purpose of type: a number 1 or the text "true" does not count as set.
bool isTrue(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

} // namespace

PlantrailDashboardSource PlantrailDashboardSource::of(const PlantrailViewModel &viewModel)
{
    PlantrailDashboardSource source;
    source.spaces = viewModel.spaces();
    for (const PlantrailMap &space : viewModel.spaces()) {
        // The trimmed id is the key for the lookups below and for the copies stored in the source,
        // so the later passes must look up by the trimmed id too.
        const QString id = space.trimmedId();
        if (id.isEmpty())
            continue;
        // A space without a cached entry gets a default, empty value here, which later adds
        // nothing to the figures.
        source.columnsBySpace.insert(id, viewModel.columnsBySpace().entries.value(id));
        source.projectsBySpace.insert(id, viewModel.projectsForSpace(id));
        source.workloadBySpace.insert(id, viewModel.workloadBySpace().entries.value(id));
        source.workloadByProjectBySpace.insert(id, viewModel.workloadByProjectForSpace(id));
    }
    return source;
}

PlantrailDashboardFigures computePlantrailDashboardFigures(const PlantrailDashboardSource &source)
{
    PlantrailDashboardFigures figures;
    for (const PlantrailMap &space : source.spaces) {
        const QString id = space.trimmedId();
        if (!id.isEmpty())
            figures.spaceIds.append(id);
    }
    // Sorting fixes the order in which spaces are walked. It decides which space wins a project
    // listed twice and which spelling a merged column ends up with, whatever order the spaces
    // arrived in.
    std::sort(figures.spaceIds.begin(), figures.spaceIds.end());

    QSet<QString> projectIds;
    QHash<QString, qsizetype> rowOfKey;
    for (const QString &spaceId : std::as_const(figures.spaceIds)) {
        for (const PlantrailMap &project : source.projectsBySpace.value(spaceId)) {
            const QString projectId = project.trimmedId();
            // The set spans the spaces, so a project listed by a second space is not added again.
            // Its task counts are still added below, because they come from a separate map.
            if (projectId.isEmpty() || projectIds.contains(projectId))
                continue;
            projectIds.insert(projectId);
            QString spaceOfProject = spaceIdOf(project);
            figures.projects.append(
                {project, projectId, spaceOfProject.isEmpty() ? spaceId : spaceOfProject});
        }

        const auto byProject = source.workloadByProjectBySpace.value(spaceId);
        for (auto it = byProject.cbegin(); it != byProject.cend(); ++it) {
            const QString projectId = it.key().trimmed();
            if (projectId.isEmpty())
                continue;
            int added = 0;
            // Counts under a blank column id are left out, as they are in the column totals
            // further down, so both follow the same rule.
            for (const auto &[columnId, count] : *it)
                if (!columnId.trimmed().isEmpty())
                    added += count;
            figures.tasksPerProject[projectId] += added;
        }

        struct Column {
            QString name;
            bool done = false;
        };
        // Column ids are resolved within one space, so this table is rebuilt for each one. Merging
        // across spaces happens later, by name and done flag.
        QHash<QString, Column> columns;
        for (const PlantrailMap &column : source.columnsBySpace.value(spaceId)) {
            const QString columnId = column.trimmedId();
            if (columnId.isEmpty())
                continue;
            const QString name = column.text("name").trimmed();
            // A column without a name shows its id. If an id occurs twice, the later column
            // replaces the earlier one.
            columns.insert(columnId,
                           {name.isEmpty() ? columnId : name,
                            isTrue(column.value("is_done")) || isTrue(column.value("isDone")) ||
                                isTrue(column.value("done"))});
        }
        const auto workload = source.workloadBySpace.value(spaceId);
        for (const auto &[rawColumnId, count] : workload) {
            const QString columnId = rawColumnId.trimmed();
            if (columnId.isEmpty())
                continue;
            // A workload entry whose column is not cached still counts: it is shown under its id
            // and taken as open.
            const Column column = columns.value(columnId, Column{columnId, false});
            // The flag is part of the key, so "Review" and "review" share the row "0|review",
            // while a done column of that name gets its own row "1|review".
            const QString key = QLatin1String(column.done ? "1|" : "0|") + column.name.toLower();
            auto row = rowOfKey.find(key);
            if (row == rowOfKey.end()) {
                // The hash keeps a position, not a pointer, because appending to the list may move
                // its elements. The size is read before the append and so is the new row's index.
                row = rowOfKey.insert(key, figures.columns.size());
                figures.columns.append(PlantrailColumnAggregate());
            }
            PlantrailColumnAggregate &aggregate = figures.columns[*row];
            aggregate.count += count;
            // The name is overwritten at each match, so the spelling met last is shown. The done
            // flag cannot change here, since it is part of the key.
            aggregate.name = column.name;
            aggregate.done = column.done;
            figures.tasksTotal += count;
            if (column.done)
                figures.tasksDone += count;
        }
    }
    // Done counts are part of the total as well, so the difference could drop below 0 only through
    // negative counts.
    figures.tasksOpen = std::max(0, figures.tasksTotal - figures.tasksDone);
    return figures;
}

namespace plantrail_dashboard {

QList<PlantrailColumnAggregate> columnRows(const QList<PlantrailColumnAggregate> &columns)
{
    QList<PlantrailColumnAggregate> rows;
    for (const PlantrailColumnAggregate &column : columns)
        if (column.count >= 1)
            rows.append(column);
    // The stable sort keeps rows with equal counts in the order they were first met.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.count > b.count; });
    return rows;
}

// Blank ids were already dropped when the figures were computed. A project without workload gets a
// total of 0 and stays in the list.
QList<PlantrailProjectEntry> projectRows(const PlantrailDashboardFigures &figures)
{
    QList<PlantrailProjectEntry> rows;
    rows.reserve(figures.projects.size());
    for (const PlantrailDashboardProject &project : figures.projects) {
        PlantrailProjectEntry entry;
        entry.id = project.id;
        entry.name = project.map.text("name").trimmed();
        if (entry.name.isEmpty())
            entry.name = entry.id;
        entry.spaceId = project.spaceId;
        entry.total = figures.tasksPerProject.value(entry.id);
        rows.append(entry);
    }
    // Lower-cased once, not at every comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.append({rows.at(i).name.toLower(), i});
    // Sorts pairs of lower-cased name and row index, so the entries themselves stay put while the
    // comparison reads their totals. Totals of 5 for "beta", 5 for "Alpha" and 9 for "zoo" give
    // zoo, Alpha, beta.
    std::stable_sort(keys.begin(), keys.end(), [&rows](const auto &a, const auto &b) {
        const int totalA = rows.at(a.second).total;
        const int totalB = rows.at(b.second).total;
        if (totalA != totalB)
            return totalA > totalB;
        return a.first < b.first;
    });
    QList<PlantrailProjectEntry> sorted;
    sorted.reserve(rows.size());
    for (const auto &key : std::as_const(keys))
        sorted.append(rows.at(key.second));
    return sorted;
}

QList<PlantrailSpaceEntry> spaceRows(const PlantrailMaps &spaces)
{
    QList<PlantrailSpaceEntry> rows;
    for (const PlantrailMap &space : spaces) {
        const QString id = space.trimmedId();
        if (id.isEmpty())
            continue;
        const QString name = space.text("name").trimmed();
        rows.append(PlantrailSpaceEntry{id, name.isEmpty() ? id : name});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.name.toLower() < b.name.toLower();
    });
    return rows;
}

int panelColumns(double width)
{
    // Infinite and not-a-number widths must stop here, because converting them to int below would
    // be undefined.
    if (!std::isfinite(width) || width <= 0)
        return 0;
    // 731 gives 1 column, 732 gives 2 and 1104 gives 3. A positive width too small for a full
    // panel still gets one column.
    return std::clamp(int(std::floor((width + kPanelGap) / kPanelStep)), 1, 3);
}

double panelWidth(double width)
{
    const int columns = panelColumns(width);
    if (columns <= 1)
        return columns == 1 ? width : 0;
    // The gaps between the columns are taken off first: 1000 holds 2 columns of (1000 - 12) / 2 =
    // 494.
    return (width - kPanelGap * (columns - 1)) / columns;
}

// The target index counts in the list after the item was taken out. Moving 0 to 1 in [a, b, c]
// gives [b, a, c], and 0 to 2 gives [b, c, a]. A negative target also means the end; an invalid
// source index leaves the list unchanged.
QStringList moved(QStringList ids, int from, int to)
{
    if (from == to || from < 0 || from >= ids.size())
        return ids;
    const QString id = ids.takeAt(from);
    if (to < 0 || to > ids.size())
        ids.append(id);
    else
        ids.insert(to, id);
    return ids;
}

} // namespace plantrail_dashboard

} // namespace palvero
