#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QStackedWidget;
class QWheelEvent;

namespace palvero {

class EngineContext;
class PlantrailGanttDependencyPainter;
class PlantrailGanttSegmented;
class PlantrailGanttHeader;
class PlantrailGanttLeftHeader;
class PlantrailGanttLeftList;
class PlantrailGanttState;
class PlantrailGanttTimeline;
class PlantrailViewModel;

/// A project's gantt chart: the toolbar, the date strip, the left list and the timeline, kept
/// in step (header with timeline sideways, left list with timeline up and down). Fits itself once
/// per project when first shown with scheduled tasks, unless the user zoomed.
class PlantrailGanttTab final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGanttTabIndex = 2;
    static constexpr int kJumpDurationMs = 280;
    /// Pixels one wheel notch (120 eighths of a degree) scrolls or zooms by.
    static constexpr double kWheelNotchPixels = 100;

    struct Callbacks {
        std::function<void()> onCreateTask;
        /// Reloads the columns, then the tasks.
        std::function<QCoro::Task<>()> onRefresh;
    };

    PlantrailGanttTab(EngineContext &context, PlantrailViewModel &viewModel, Callbacks callbacks,
                      std::optional<int> tabIndex, QWidget *parent = nullptr);
    ~PlantrailGanttTab() override;

    /// The main screen's refresh: the columns, then the tasks.
    static QCoro::Task<> reloadColumnsThenTasks(PlantrailViewModel &viewModel);

    PlantrailGanttState &state() const { return *_state; }
    PlantrailGanttHeader *header() const { return _header; }
    PlantrailGanttLeftList *leftList() const { return _left; }
    PlantrailGanttTimeline *timeline() const { return _timeline; }
    PlantrailGanttDependencyPainter *arrows() const { return _arrows; }
    void setJumpDuration(int ms) { _jump.setDuration(ms); }

    /// The enclosing tabs moved to `index`.
    void onTabChanged(int index);
    void fitToScreen();
    void jumpToToday();
    /// Ctrl/Meta zooms around the pointer, Shift scrolls sideways; anything else is left to the
    /// row lists. Answers whether the event was taken.
    bool onTimelineWheel(QWheelEvent *event, QWidget *area);

    void sync();

protected:
    void changeEvent(QEvent *event) override;

private:
    QAbstractButton *iconButton(const char *tipKey, const char *name);
    QAbstractButton *chip(const char *textKey, const char *name);
    PlantrailGanttSegmented *segmented(const char *name, const QList<const char *> &textKeys);
    void buildToolbar(QWidget *host);
    /// Draws the toolbar's icons in the theme's colours.
    void paintIcons();
    void zoomTimeline(QWheelEvent *event, QWidget *area);
    void scrollTimelineHorizontally(double delta);
    void mirrorHorizontal(bool fromHeader);
    void mirrorVertical(bool fromLeft);
    void openTask(const PlantrailMap &task);
    void openDependencies(const PlantrailMap &task);
    void runAutoFit();
    QCoro::Task<> refreshSteps();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    Callbacks _callbacks;
    PlantrailGanttState *_state;
    bool _syncingH = false;
    bool _syncingV = false;
    /// The project whose automatic fit waits for the timeline to be laid out.
    std::optional<QString> _pendingAutoFit;
    QVariantAnimation _jump;

    QStackedWidget *_pages;
    QStackedWidget *_body;
    PlantrailGanttLeftHeader *_leftHeader;
    PlantrailGanttHeader *_header;
    PlantrailGanttLeftList *_left;
    PlantrailGanttTimeline *_timeline;
    PlantrailGanttDependencyPainter *_arrows;
    QAbstractButton *_onlyScheduled = nullptr;
    QAbstractButton *_hideDone = nullptr;
    PlantrailGanttSegmented *_grouping = nullptr;
    QAbstractButton *_baselineChip = nullptr;
    QAbstractButton *_capture = nullptr;
    QAbstractButton *_clear = nullptr;
    QAbstractButton *_dependencies = nullptr;
    QAbstractButton *_progress = nullptr;
    QAbstractButton *_critical = nullptr;
    QAbstractButton *_today = nullptr;
    QAbstractButton *_fit = nullptr;
    PlantrailGanttSegmented *_zoom = nullptr;
    /// The colour the toolbar's icons were last drawn in.
    QColor _iconInk;
    QAbstractButton *_create = nullptr;
    QAbstractButton *_refresh = nullptr;
};

} // namespace palvero
