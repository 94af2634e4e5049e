/*
 * Turns the view model's tasks, columns and dependencies into the geometry a gantt chart draws,
 * and holds the view settings and drag that shape it. Setters change a field and then call
 * `rebuild()`, which derives rows, schedules, range, day width and critical path in that order,
 * since each stage feeds on earlier ones. A drag runs from `beginDrag` through `updateDrag` to
 * `endDrag` or `cancelDrag`; until it ends, its preview replaces the task's own dates in every
 * build. Only `endDrag` writes to the view model.
 */
#include "viewmodels/plantrail/plantrail_gantt_state.h"

#include "toolkit/clock.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QTime>

namespace palvero {

using namespace plantrail_gantt;

PlantrailGanttState::PlantrailGanttState(PlantrailViewModel &viewModel, const Clock &clock,
                                         QObject *parent)
    : ChangeNotifier(parent), _viewModel(viewModel), _clock(clock)
{
    connect(&_viewModel, &ChangeNotifier::changed, this, &PlantrailGanttState::rebuild);
}

QDate PlantrailGanttState::today() const
{
    return _clock.today();
}

bool PlantrailGanttState::hasBaseline() const
{
    return !_build.projectId.isEmpty() && _baselineByProject.contains(_build.projectId);
}

std::optional<Schedule> PlantrailGanttState::scheduleForTask(const QString &taskId,
                                                            const PlantrailMap &task) const
{
    const auto preview = _dragPreview.constFind(taskId.trimmed());
    if (preview != _dragPreview.cend())
        return *preview;
    return scheduleOf(task);
}

bool PlantrailGanttState::isPending(const QString &taskId) const
{
    const QString id = taskId.trimmed();
    return !id.isEmpty() &&
           (_viewModel.isTaskMovePending(id) || _viewModel.isTaskSchedulePending(id));
}

void PlantrailGanttState::setViewportWidth(std::optional<double> width)
{
    // Without this check, a layout pass that reports the same width again would run a full build
    // and notify for nothing.
    if (width == _viewportWidth)
        return;
    _viewportWidth = width;
    rebuild();
}

void PlantrailGanttState::setOnlyScheduled(bool on)
{
    _onlyScheduled = on;
    rebuild();
}

void PlantrailGanttState::setHideDone(bool on)
{
    _hideDone = on;
    rebuild();
}

void PlantrailGanttState::setGroupBy(GroupBy groupBy)
{
    _groupBy = groupBy;
    _groupExpanded.clear();
    rebuild();
}

void PlantrailGanttState::setShowBaseline(bool on)
{
    _showBaseline = on;
    rebuild();
}

void PlantrailGanttState::setShowDependencies(bool on)
{
    _showDependencies = on;
    rebuild();
}

void PlantrailGanttState::setShowProgress(bool on)
{
    _showProgress = on;
    rebuild();
}

void PlantrailGanttState::setShowCriticalPath(bool on)
{
    _showCriticalPath = on;
    rebuild();
}

void PlantrailGanttState::toggleGroup(const QString &groupKey)
{
    // A key missing from the map counts as expanded, so the first toggle stores false and
    // collapses the section.
    _groupExpanded.insert(groupKey, !isGroupExpanded(groupKey));
    rebuild();
}

void PlantrailGanttState::chooseZoom(Zoom zoom)
{
    // Set before the rebuild, which would otherwise be free to request an automatic fit over the
    // chosen level.
    _userAdjustedZoom = true;
    _zoom = zoom;
    _fitDayWidth.reset();
    rebuild();
}

// Leaves `_userAdjustedZoom` alone, so an automatic fit does not count as the user's choice; a fit
// the user asks for also needs `markUserAdjustedZoom()`.
void PlantrailGanttState::applyFitDayWidth(double dayWidth)
{
    _zoom = Zoom::fit;
    _fitDayWidth = dayWidth;
    rebuild();
}

void PlantrailGanttState::captureBaseline()
{
    if (_build.projectId.isEmpty())
        return;
    // The snapshot comes from the last build, so it holds only tasks that had a row and a schedule
    // there, and replaces the project's earlier baseline.
    _baselineByProject.insert(_build.projectId, _build.schedules);
    _showBaseline = true;
    rebuild();
}

void PlantrailGanttState::clearBaseline()
{
    _baselineByProject.remove(_build.projectId);
    _showBaseline = false;
    rebuild();
}

void PlantrailGanttState::beginDrag(const Schedule &schedule, DragMode mode, const QString &taskId)
{
    _dragTaskId = taskId;
    _dragMode = mode;
    _dragDx = 0;
    _dragDays = 0;
    _dragOrigin = schedule;
    _dragPreview.insert(taskId, schedule);
    rebuild();
}

bool PlantrailGanttState::updateDrag(double dayWidth, double dx)
{
    if (!_dragTaskId || !_dragMode || !_dragOrigin)
        return false;
    // `dx` is the step since the last call. Summing the steps and always shifting from the origin
    // keeps rounding errors from piling up: at 26 per day, steps of 10 and 5 give 0 days (0.38),
    // then 1 day (0.58).
    _dragDx += dx;
    const int days = plantrail_gantt::dragDays(_dragDx, dayWidth);
    if (days == _dragDays)
        return false;
    _dragDays = days;
    _dragPreview.insert(*_dragTaskId, draggedSchedule(*_dragOrigin, *_dragMode, days));
    rebuild();
    return true;
}

QCoro::Task<> PlantrailGanttState::endDrag()
{
    if (!_dragTaskId || !_dragOrigin) {
        resetDrag();
        co_return;
    }
    // Copied out first because `resetDrag()` clears the optionals. The preview must go before the
    // rebuild, or the chart would keep showing it instead of the view model's dates.
    const QString taskId = *_dragTaskId;
    const Schedule origin = *_dragOrigin;
    const Schedule target = _dragPreview.value(taskId, origin);
    _dragPreview.remove(taskId);
    resetDrag();
    rebuild();
    if (target == origin)
        co_return;
    PlantrailViewModel &model = _viewModel;
    const QDateTime due(target.end, QTime(0, 0));
    const QDateTime start(target.start, QTime(0, 0));
    // The due date goes first, the start second. No member is used once the call has been made.
    co_await model.updateTaskSchedule(due, start, taskId);
}

void PlantrailGanttState::cancelDrag()
{
    if (!_dragTaskId)
        return;
    _dragPreview.remove(*_dragTaskId);
    resetDrag();
    rebuild();
}

void PlantrailGanttState::resetDrag()
{
    _dragTaskId.reset();
    _dragMode.reset();
    _dragOrigin.reset();
    _dragDx = 0;
    _dragDays = 0;
}

void PlantrailGanttState::rebuild()
{
    Build build;
    build.projectId = _viewModel.selectedProjectId().value_or(QString()).trimmed();
    if (build.projectId.isEmpty()) {
        // `_lastProjectId` stays as it is, so selecting the same project again keeps its zoom and
        // fit flags.
        _build = std::move(build);
        notifyListeners();
        return;
    }
    if (build.projectId != _lastProjectId) {
        _lastProjectId = build.projectId;
        _userAdjustedZoom = false;
        _autoFitProjectId.reset();
    }
    build.baseline = _baselineByProject.value(build.projectId);
    build.rows = buildRows(_hideDone, _viewModel.columns(), _groupBy, _onlyScheduled,
                           _viewModel.tasks(), _groupExpanded);
    build.rowTops.reserve(build.rows.size());
    double top = 0;
    for (int i = 0; i < build.rows.size(); ++i) {
        const Row &row = build.rows.at(i);
        // Sections get a top too, so `rowTops` and `rows` share indexes. Heights of 36, 44 and 44
        // give tops 0, 36 and 80 and a total of 124.
        build.rowTops.append(top);
        top += row.height;
        if (row.isSection)
            continue;
        const QString id = row.task.trimmedId();
        if (id.isEmpty())
            continue;
        // Recorded before the schedule is looked up, so a task without dates can still be found by
        // its row.
        build.rowIndexByTaskId.insert(id, i);
        if (const auto schedule = scheduleForTask(id, row.task))
            build.schedules.insert(id, *schedule);
    }
    build.totalHeight = top;

    const Range range = computeVisibleRange(today(), build.baseline, _showBaseline, build.schedules);
    build.first = range.first;
    build.last = range.last;
    build.dayWidth = dayWidthForZoom(_zoom, _fitDayWidth);
    const int span = spanDays(range.first, range.last);
    const Padding padding = extraDays(span, build.dayWidth, _viewportWidth);
    build.rangeStart = range.first.addDays(-padding.left);
    // Both ends count, hence the plus one: 10 to 19 March with 2 days left and 3 right runs from 8
    // to 22 March, 15 days.
    build.dayCount = int(build.rangeStart.daysTo(range.last.addDays(padding.right)) + 1);
    build.timelineWidth = build.dayCount * build.dayWidth;

    const PlantrailMaps &dependencies = _viewModel.taskDependencies();
    CriticalPath critical = computeCriticalPath(_showCriticalPath, dependencies, build.schedules);
    build.criticalTaskIds = std::move(critical.taskIds);
    build.criticalDependencyIds = std::move(critical.dependencyIds);
    _build = std::move(build);
    // `critical` has given up only its two id sets; the cycle flag and unordered ids are still
    // intact. The list is remembered before any signal goes out, so a rebuild started by a
    // listener does not report the same cycle twice.
    const bool reportCycle = critical.cycle && _cycleReportedFor != dependencies;
    if (reportCycle)
        _cycleReportedFor = dependencies;
    scheduleAutoFitIfNeeded(_build.projectId);
    notifyListeners();
    if (reportCycle)
        Q_EMIT criticalPathCycle(int(critical.unorderedTaskIds.size()));
}

void PlantrailGanttState::scheduleAutoFitIfNeeded(const QString &projectId)
{
    // An unset tab index counts as this chart being shown. While there are no schedules the
    // project stays unmarked, so the fit is requested once the first one appears.
    if ((_tabIndex && *_tabIndex != 2) || _userAdjustedZoom || projectId.isEmpty() ||
        _build.schedules.isEmpty() || _autoFitProjectId == projectId)
        return;
    // Marked before the signal, because the fit itself rebuilds and would otherwise request
    // another.
    _autoFitProjectId = projectId;
    Q_EMIT autoFitRequested(projectId);
}

} // namespace palvero
