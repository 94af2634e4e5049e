#pragma once

#include "viewmodels/plantrail/plantrail_critical_path.h"
#include "viewmodels/plantrail/plantrail_gantt_rules.h"

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Clock;
class PlantrailViewModel;

/**
 * The gantt tab's state: zoom, grouping, filters, collapsed sections, baselines per project
 * and the bar being dragged, with the values every build derives from them and from the module
 * view model (rows, row tops, schedules, the visible range and the day geometry).
 *
 * The build runs when the view model notifies and after every change of the state, never while
 * painting; `changed()` follows each build. Nothing of it is stored: it lives as long as the tab.
 * The owner runs the first build once it listens (it may ask for the automatic fit).
 */
class PlantrailGanttState final : public ChangeNotifier {
    Q_OBJECT
public:
    using Zoom = plantrail_gantt::Zoom;
    using GroupBy = plantrail_gantt::GroupBy;
    using DragMode = plantrail_gantt::DragMode;
    using Schedule = plantrail_gantt::Schedule;
    using ScheduleMap = plantrail_gantt::ScheduleMap;

    /// What one build computed.
    struct Build {
        /// The selected project, trimmed; empty shows the no-project placeholder.
        QString projectId;
        QList<plantrail_gantt::Row> rows;
        QList<double> rowTops;
        double totalHeight = 0;
        QHash<QString, int> rowIndexByTaskId;
        ScheduleMap schedules;
        ScheduleMap baseline;
        QDate first;
        QDate last;
        double dayWidth = 26;
        QDate rangeStart;
        int dayCount = 0;
        double timelineWidth = 0;
        QSet<QString> criticalTaskIds;
        QSet<QString> criticalDependencyIds;
    };

    PlantrailGanttState(PlantrailViewModel &viewModel, const Clock &clock,
                        QObject *parent = nullptr);

    PlantrailViewModel &viewModel() const { return _viewModel; }
    const Build &build() const { return _build; }
    QDate today() const;

    Zoom zoom() const { return _zoom; }
    std::optional<double> fitDayWidth() const { return _fitDayWidth; }
    GroupBy groupBy() const { return _groupBy; }
    bool onlyScheduled() const { return _onlyScheduled; }
    bool hideDone() const { return _hideDone; }
    bool showDependencies() const { return _showDependencies; }
    bool showProgress() const { return _showProgress; }
    bool showBaseline() const { return _showBaseline; }
    bool showCriticalPath() const { return _showCriticalPath; }
    const QHash<QString, bool> &groupExpanded() const { return _groupExpanded; }
    bool isGroupExpanded(const QString &groupKey) const { return _groupExpanded.value(groupKey, true); }
    bool hasBaseline() const;
    bool userAdjustedZoom() const { return _userAdjustedZoom; }
    const std::optional<QString> &lastProjectId() const { return _lastProjectId; }
    const std::optional<QString> &autoFitProjectId() const { return _autoFitProjectId; }

    const QHash<QString, Schedule> &dragPreview() const { return _dragPreview; }
    const std::optional<QString> &dragTaskId() const { return _dragTaskId; }
    std::optional<DragMode> dragMode() const { return _dragMode; }
    double dragDx() const { return _dragDx; }
    int dragDays() const { return _dragDays; }
    const std::optional<Schedule> &dragOrigin() const { return _dragOrigin; }

    /// The schedule the chart shows for the task: the drag preview first.
    std::optional<Schedule> scheduleForTask(const QString &taskId, const PlantrailMap &task) const;
    /// Moving or rescheduling in the view model.
    bool isPending(const QString &taskId) const;

    /// The width of the timeline's viewport, none while it is not laid out; it decides the
    /// extra days.
    void setViewportWidth(std::optional<double> width);
    const std::optional<double> &viewportWidth() const { return _viewportWidth; }
    /// The index of the enclosing tabs, none when there are none; index 2 is this chart.
    void setTabIndex(std::optional<int> index) { _tabIndex = index; }

    void setOnlyScheduled(bool on);
    void setHideDone(bool on);
    /// A new grouping expands every section again.
    void setGroupBy(GroupBy groupBy);
    void setShowBaseline(bool on);
    void setShowDependencies(bool on);
    void setShowProgress(bool on);
    void setShowCriticalPath(bool on);
    void toggleGroup(const QString &groupKey);
    /// The user picked a fixed zoom level.
    void chooseZoom(Zoom zoom);
    /// Blocks the automatic fit ("Fit to screen", wheel zoom).
    void markUserAdjustedZoom() { _userAdjustedZoom = true; }
    /// The fit level at `dayWidth`.
    void applyFitDayWidth(double dayWidth);

    void captureBaseline();
    void clearBaseline();

    void beginDrag(const Schedule &schedule, DragMode mode, const QString &taskId);
    /// Answers whether the preview moved to another whole-day offset (and was rebuilt).
    bool updateDrag(double dayWidth, double dx);
    /// Ends the drag and saves a changed schedule through the view model.
    QCoro::Task<> endDrag();
    /// Ends a drag whose release never came: the preview goes, nothing is saved.
    void cancelDrag();

    /// Recomputes the build values and notifies.
    void rebuild();

Q_SIGNALS:
    /// The chart should fit itself to `projectId` after the current frame.
    void autoFitRequested(const QString &projectId);
    /// The critical path was skipped for a cycle among `taskCount` tasks; once per dependency
    /// list.
    void criticalPathCycle(int taskCount);

private:
    void resetDrag();
    void scheduleAutoFitIfNeeded(const QString &projectId);

    PlantrailViewModel &_viewModel;
    const Clock &_clock;
    std::optional<int> _tabIndex;
    std::optional<double> _viewportWidth;
    Build _build;

    std::optional<QString> _lastProjectId;
    std::optional<QString> _autoFitProjectId;
    bool _userAdjustedZoom = false;
    Zoom _zoom = Zoom::week;
    std::optional<double> _fitDayWidth;
    GroupBy _groupBy = GroupBy::status;
    bool _onlyScheduled = false;
    bool _hideDone = false;
    bool _showDependencies = true;
    bool _showProgress = true;
    bool _showBaseline = false;
    bool _showCriticalPath = false;
    QHash<QString, bool> _groupExpanded;
    QHash<QString, ScheduleMap> _baselineByProject;
    QHash<QString, Schedule> _dragPreview;
    std::optional<QString> _dragTaskId;
    std::optional<DragMode> _dragMode;
    double _dragDx = 0;
    int _dragDays = 0;
    std::optional<Schedule> _dragOrigin;
    /// The dependency list whose cycle was last reported.
    std::optional<PlantrailMaps> _cycleReportedFor;
};

} // namespace palvero
