/*
 * Builds the Gantt tab and keeps its toolbar, date header, left list and timeline in step with one
 * PlantrailGanttState. User actions go to the state; its changed signal leads to sync(), which
 * pushes the values back into the controls and views. Scroll bars are tied in pairs, header with
 * timeline sideways and left list with timeline up and down. Fitting and zooming first change the
 * day width and set the scroll position in a later turn of the event loop. Network work runs as
 * coroutines that check whether their owner still exists after a wait.
 */
#include "views/desktop/plantrail/plantrail_gantt_tab.h"

#include "global/engine_context.h"
#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "viewmodels/plantrail/plantrail_gantt_state.h"
#include "viewmodels/plantrail/plantrail_view_model.h"
#include "views/desktop/plantrail/plantrail_dependencies_dialog.h"
#include "views/desktop/plantrail/plantrail_gantt_dependency_painter.h"
#include "views/desktop/plantrail/plantrail_gantt_header.h"
#include "views/desktop/plantrail/plantrail_gantt_left_list.h"
#include "views/desktop/plantrail/plantrail_gantt_paint.h"
#include "views/desktop/plantrail/plantrail_gantt_segmented.h"
#include "views/desktop/plantrail/plantrail_gantt_timeline.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_helpers.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace palvero {

using namespace plantrail_gantt;

namespace gantt_tab_parts {

/// A wheel event's deltas in pixels, positive for down and right.
QPointF wheelPixels(const QWheelEvent *event)
{
    // Qt reports a wheel turned down or right as negative, hence the minus signs. Pixel deltas
    // from fine-grained devices are taken as they are; otherwise 120 units make one notch, so an
    // angle delta of -60 becomes plus half of kWheelNotchPixels.
    if (!event->pixelDelta().isNull())
        return -QPointF(event->pixelDelta());
    return -QPointF(event->angleDelta()) / 120.0 * PlantrailGanttTab::kWheelNotchPixels;
}

} // namespace gantt_tab_parts

using namespace gantt_tab_parts;

// The header, list, timeline and arrows are built from *_state in the initialiser list, so _state
// must stay declared before them in the class. The body connects the signals before the first
// rebuild(), so that whatever it emits reaches the handlers.
PlantrailGanttTab::PlantrailGanttTab(EngineContext &context, PlantrailViewModel &viewModel,
                                     Callbacks callbacks, std::optional<int> tabIndex,
                                     QWidget *parent)
    : QWidget(parent), _context(context), _viewModel(viewModel),
      _callbacks(std::move(callbacks)),
      _state(new PlantrailGanttState(viewModel, context.clock(), this)),
      _pages(new QStackedWidget(this)), _body(new QStackedWidget),
      _leftHeader(new PlantrailGanttLeftHeader(context)),
      _header(new PlantrailGanttHeader(*_state)),
      _left(new PlantrailGanttLeftList(context, *_state)),
      _timeline(new PlantrailGanttTimeline(*_state, context.log())),
      _arrows(new PlantrailGanttDependencyPainter(*_state, *_timeline))
{
    setObjectName(QStringLiteral("plantrailGanttTab"));
    _state->setTabIndex(tabIndex);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);

    const QString title = plantrail_ui::text(context, "plantrail.screen.gantt");
    auto *noProject = new plantrail_ui::ContentPlaceholder(
        title, plantrail_ui::text(context, "plantrail.screen.gantt.selectProject"));
    noProject->setObjectName(QStringLiteral("plantrailGanttNoProject"));
    // The order of adding matters: sync() picks pages by number, with 0 for this placeholder and 1
    // for the chart. In _body, 0 is the rows and 1 the placeholder for no tasks.
    _pages->addWidget(noProject);

    // Without a project only the placeholder shows: the toolbar belongs to the chart's page.
    auto *chart = new QWidget;
    chart->setObjectName(QStringLiteral("plantrailGanttChart"));
    auto *page = new QVBoxLayout(chart);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(8);
    auto *toolbar = new QWidget(chart);
    toolbar->setObjectName(QStringLiteral("plantrailGanttToolbar"));
    buildToolbar(toolbar);
    page->addWidget(toolbar);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    page->addLayout(grid, 1);
    grid->addWidget(_leftHeader, 0, 0);
    grid->addWidget(_header, 0, 1);
    auto *rows = new QWidget;
    auto *rowsLayout = new QHBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(_left);
    rowsLayout->addWidget(_timeline, 1);
    _body->addWidget(rows);
    auto *noTasks = new plantrail_ui::ContentPlaceholder(
        title, plantrail_ui::text(context, "plantrail.screen.gantt.noTasks"));
    noTasks->setObjectName(QStringLiteral("plantrailGanttNoTasks"));
    _body->addWidget(noTasks);
    // Spans both columns, so the placeholder for no tasks can fill the width under the two
    // headers.
    grid->addWidget(_body, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    _pages->addWidget(chart);

    _header->wheelHandler = [this](QWheelEvent *event, QWidget *area) {
        return onTimelineWheel(event, area);
    };
    // Copies the handler as it is now, so it has to follow the assignment above. The same holds
    // for the onOpenTask copy below.
    _timeline->wheelHandler = _header->wheelHandler;
    _timeline->onOpenTask = [this](const PlantrailMap &task) { openTask(task); };
    _left->onOpenTask = _timeline->onOpenTask;
    _left->onDependencies = [this](const PlantrailMap &task) { openDependencies(task); };
    connect(_header->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { mirrorHorizontal(true); });
    connect(_timeline->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { mirrorHorizontal(false); });
    connect(_left->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { mirrorVertical(true); });
    connect(_timeline->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { mirrorVertical(false); });

    _jump.setDuration(kJumpDurationMs);
    _jump.setEasingCurve(QEasingCurve::OutCubic);
    // Only the timeline's bar is moved; the header follows through mirrorHorizontal().
    connect(&_jump, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _timeline->horizontalScrollBar()->setValue(qRound(value.toDouble()));
    });

    // Only the latest project is remembered, and the fit is put off until the state has finished
    // emitting its signal.
    connect(_state, &PlantrailGanttState::autoFitRequested, this, [this](const QString &projectId) {
        _pendingAutoFit = projectId;
        QTimer::singleShot(0, this, &PlantrailGanttTab::runAutoFit);
    });
    connect(_state, &ChangeNotifier::changed, this, &PlantrailGanttTab::sync);
    connect(_state, &PlantrailGanttState::criticalPathCycle, this, [this](int taskCount) {
        _context.log().warn(
            QStringLiteral("Critical path skipped: dependency cycle among %1 tasks").arg(taskCount));
    });
    _state->rebuild();
    // Left to the event loop so that construction ends first; with this as context the call is
    // dropped if the tab is destroyed before then. The lambda does not await the load, so
    // rebuild() need not see its result.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_viewModel.refreshTaskDependencies(true), _context.log(),
                      QStringLiteral("Plantrail dependencies not loaded"));
        _state->rebuild();
    });
}

PlantrailGanttTab::~PlantrailGanttTab()
{
    // Stopped before the members go, so that no further animation step reaches the timeline's
    // scroll bar.
    _jump.stop();
}

// The button comes back without an icon or a parent: buildToolbar() adds it to the flow layout and
// paintIcons() gives it its picture.
QAbstractButton *PlantrailGanttTab::iconButton(const char *tipKey, const char *name)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(plantrail_ui::text(_context, tipKey));
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    return button;
}

QAbstractButton *PlantrailGanttTab::chip(const char *textKey, const char *name)
{
    auto *button = new ChipButton(plantrail_ui::text(_context, textKey));
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    return button;
}

// The position of a key in the list becomes the index that the control reports, so it must agree
// with the arrays in buildToolbar().
PlantrailGanttSegmented *PlantrailGanttTab::segmented(const char *name,
                                                      const QList<const char *> &textKeys)
{
    QStringList labels;
    for (const char *key : textKeys)
        labels.append(plantrail_ui::text(_context, key));
    auto *control = new PlantrailGanttSegmented(labels);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Redraws the toolbar icons only when the ink differs from the last one used, which makes it cheap
// enough for each sync(). The six buttons must exist by then, so buildToolbar() calls it after
// making them.
void PlantrailGanttTab::paintIcons()
{
    const QColor ink = plantrail_gantt_ui::mutedOf(themeColorsOf(this));
    if (ink == _iconInk)
        return;
    _iconInk = ink;
    _capture->setIcon(plantrailLineIcon(PlantrailGlyph::flagOutlined, ink));
    _clear->setIcon(plantrailLineIcon(PlantrailGlyph::flagFilled, ink));
    _today->setIcon(plantrailLineIcon(PlantrailGlyph::today, ink));
    _fit->setIcon(plantrailLineIcon(PlantrailGlyph::fitScreen, ink));
    _create->setIcon(plantrailLineIcon(PlantrailGlyph::addTask, ink));
    _refresh->setIcon(plantrailLineIcon(PlantrailGlyph::refresh, ink));
}

void PlantrailGanttTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are rendered in a fixed colour and would keep the old theme's ink after a switch.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintIcons();
}

// Creates the controls in the order in which they appear and connects each to a setter or action.
// The controls hold no state of their own that counts: sync() overwrites what they show.
void PlantrailGanttTab::buildToolbar(QWidget *host)
{
    auto *flow = new FlowLayout(host, 8, 8);
    flow->setAlignment(Qt::AlignRight);
    flow->setContentsMargins(12, 0, 12, 0);

    _onlyScheduled = chip("plantrail.screen.gantt.onlyScheduled", "plantrailGanttOnlyScheduled");
    // Uses clicked rather than toggled, because setChecked() in sync() emits only the latter. With
    // toggled, each sync would write back into the state.
    connect(_onlyScheduled, &QAbstractButton::clicked, this,
            [this](bool on) { _state->setOnlyScheduled(on); });
    flow->addWidget(_onlyScheduled);
    _hideDone = chip("plantrail.screen.gantt.hideDone", "plantrailGanttHideDone");
    connect(_hideDone, &QAbstractButton::clicked, this, [this](bool on) { _state->setHideDone(on); });
    flow->addWidget(_hideDone);
    _grouping = segmented("plantrailGanttGrouping",
                          {"plantrail.screen.gantt.byStatus", "plantrail.screen.gantt.byAssignee",
                           "plantrail.screen.gantt.byTagPrio"});
    flow->addWidget(_grouping);
    connect(_grouping, &PlantrailGanttSegmented::chosen, this, [this](int id) {
        // Maps a segment to its grouping, so segment 2 becomes tagPriority; the clamp keeps the
        // index inside the array. sync() goes the other way by casting the enum to int, so the
        // enum's values have to follow the same order.
        const GroupBy groupBy[] = {GroupBy::status, GroupBy::assignee, GroupBy::tagPriority};
        _state->setGroupBy(groupBy[std::clamp(id, 0, 2)]);
    });
    _baselineChip = chip("plantrail.screen.gantt.baseline", "plantrailGanttBaseline");
    connect(_baselineChip, &QAbstractButton::clicked, this,
            [this](bool on) { _state->setShowBaseline(on); });
    flow->addWidget(_baselineChip);
    _capture = iconButton("plantrail.screen.gantt.captureBaseline", "plantrailGanttCaptureBaseline");
    connect(_capture, &QAbstractButton::clicked, this, [this] { _state->captureBaseline(); });
    flow->addWidget(_capture);
    _clear = iconButton("plantrail.screen.gantt.clearBaseline", "plantrailGanttClearBaseline");
    connect(_clear, &QAbstractButton::clicked, this, [this] { _state->clearBaseline(); });
    flow->addWidget(_clear);
    _dependencies = chip("plantrail.screen.gantt.dependencies", "plantrailGanttDependencies");
    connect(_dependencies, &QAbstractButton::clicked, this,
            [this](bool on) { _state->setShowDependencies(on); });
    flow->addWidget(_dependencies);
    _progress = chip("plantrail.screen.gantt.progress", "plantrailGanttProgress");
    connect(_progress, &QAbstractButton::clicked, this,
            [this](bool on) { _state->setShowProgress(on); });
    flow->addWidget(_progress);
    _critical = chip("plantrail.screen.gantt.criticalPath", "plantrailGanttCriticalPath");
    connect(_critical, &QAbstractButton::clicked, this,
            [this](bool on) { _state->setShowCriticalPath(on); });
    flow->addWidget(_critical);
    _today = iconButton("plantrail.screen.gantt.today", "plantrailGanttJumpToday");
    connect(_today, &QAbstractButton::clicked, this, &PlantrailGanttTab::jumpToToday);
    flow->addWidget(_today);
    _fit = iconButton("plantrail.screen.gantt.fit", "plantrailGanttFit");
    connect(_fit, &QAbstractButton::clicked, this, [this] {
        // Marked first, so that a later automatic fit leaves the user's choice alone.
        _state->markUserAdjustedZoom();
        fitToScreen();
    });
    flow->addWidget(_fit);
    _zoom = segmented("plantrailGanttZoom", {"plantrail.screen.gantt.week",
                                             "plantrail.screen.gantt.month",
                                             "plantrail.screen.gantt.quarter"});
    flow->addWidget(_zoom);
    connect(_zoom, &PlantrailGanttSegmented::chosen, this, [this](int id) {
        // Week, month and quarter have to match the labels above and the enum values that sync()
        // casts to int.
        const Zoom zoom[] = {Zoom::week, Zoom::month, Zoom::quarter};
        _state->chooseZoom(zoom[std::clamp(id, 0, 2)]);
    });
    _create = iconButton("plantrail.screen.gantt.newTask", "plantrailGanttNewTask");
    connect(_create, &QAbstractButton::clicked, this, [this] {
        if (_callbacks.onCreateTask)
            _callbacks.onCreateTask();
    });
    flow->addWidget(_create);
    _refresh = iconButton("plantrail.screen.gantt.refresh", "plantrailGanttRefresh");
    connect(_refresh, &QAbstractButton::clicked, this, [this] {
        fireAndForget(refreshSteps(), _context.log(), QStringLiteral("Plantrail gantt not refreshed"));
    });
    flow->addWidget(_refresh);
    paintIcons();
}

QCoro::Task<> PlantrailGanttTab::reloadColumnsThenTasks(PlantrailViewModel &viewModel)
{
    // The view model may be destroyed while the columns load, so the guard is asked before it is
    // used again.
    Mounted mounted(&viewModel);
    co_await viewModel.refreshColumns();
    if (!mounted)
        co_return;
    co_await viewModel.refreshTasks();
}

// Runs the owner's refresh, if there is one, and then loads the dependencies. If the tab
// disappears during the first wait, the second step is skipped.
QCoro::Task<> PlantrailGanttTab::refreshSteps()
{
    Mounted mounted(this);
    PlantrailViewModel &model = _viewModel;
    // A local copy lives in the coroutine's frame, so the function object outlasts the tab's
    // _callbacks while its task is still running.
    const std::function<QCoro::Task<>()> refresh = _callbacks.onRefresh;
    if (refresh) {
        co_await refresh();
        if (!mounted)
            co_return;
    }
    co_await model.refreshTaskDependencies(false);
}

// Brings the widgets in line with the state. It can be repeated at will: setChecked() does not
// emit clicked and setCurrent() does not emit chosen, so nothing here comes back as user input.
void PlantrailGanttTab::sync()
{
    const auto &build = _state->build();
    _pages->setCurrentIndex(build.projectId.isEmpty() ? 0 : 1);
    _body->setCurrentIndex(build.rows.isEmpty() ? 1 : 0);
    _onlyScheduled->setChecked(_state->onlyScheduled());
    _hideDone->setChecked(_state->hideDone());
    _grouping->setCurrent(int(_state->groupBy()));
    _baselineChip->setChecked(_state->showBaseline());
    // Without a captured baseline there is nothing to show or clear; capturing in turn needs at
    // least one schedule.
    _baselineChip->setEnabled(_state->hasBaseline());
    _clear->setEnabled(_state->hasBaseline());
    _capture->setEnabled(!build.schedules.isEmpty());
    _dependencies->setChecked(_state->showDependencies());
    _progress->setChecked(_state->showProgress());
    _critical->setChecked(_state->showCriticalPath());
    // Fit has no segment of its own in the zoom control, so month stands in for it.
    const Zoom shown = _state->zoom() == Zoom::fit ? Zoom::month : _state->zoom();
    _zoom->setCurrent(int(shown));
    paintIcons();
    _header->sync();
    _left->sync();
    _timeline->sync();
    _arrows->sync();
    // Catches a fit that was requested before the timeline had a width. It is put off because
    // fitting changes the day width that the views have just been synced to.
    if (_pendingAutoFit && _state->viewportWidth())
        QTimer::singleShot(0, this, &PlantrailGanttTab::runAutoFit);
}

void PlantrailGanttTab::runAutoFit()
{
    // The fit waits until the timeline is laid out: a tab built out of view has no width yet.
    if (!_pendingAutoFit || !_state->viewportWidth())
        return;
    // Takes the request out before the checks, so each one is used at most once. If several timers
    // were queued, the later ones find nothing and return.
    const QString projectId = *std::exchange(_pendingAutoFit, std::nullopt);
    // The user may have zoomed, or another project may have been opened, between the request and
    // now.
    if (_state->userAdjustedZoom() || _state->lastProjectId() != projectId)
        return;
    fitToScreen();
}

void PlantrailGanttTab::onTabChanged(int index)
{
    _state->setTabIndex(index);
    // Rebuilds only when this tab comes to the front, and not after the user has set a zoom.
    if (index == kGanttTabIndex && !_state->userAdjustedZoom())
        _state->rebuild();
}

// Picks a day width from the visible width and the days between the build's first and last date,
// then scrolls to the target day. Does nothing before the timeline has a width or while no task
// has a schedule.
void PlantrailGanttTab::fitToScreen()
{
    const auto &build = _state->build();
    const auto width = _state->viewportWidth();
    if (!width || build.schedules.isEmpty())
        return;
    // Copied before applyFitDayWidth(), since build refers to data that the state may replace
    // there.
    const QDate first = build.first;
    const QDate target = fitTarget(_state->today(), build.schedules);
    const double dayWidth = fitDayWidth(*width, spanDays(build.first, build.last));
    _state->applyFitDayWidth(dayWidth);
    // A scroll bar clamps to its present range, so the value waits until the views have had the
    // chance to adopt the new day width. A target 10 days after the first at 24 px a day scrolls
    // to 240.
    QTimer::singleShot(0, this, [this, first, target, dayWidth] {
        _timeline->horizontalScrollBar()->setValue(qRound(double(first.daysTo(target)) * dayWidth));
    });
}

void PlantrailGanttTab::jumpToToday()
{
    const auto &build = _state->build();
    const auto width = _state->viewportWidth();
    if (!width)
        return;
    QScrollBar *bar = _timeline->horizontalScrollBar();
    const double target = jumpToTodayOffset(build.rangeStart, _state->today(), build.dayWidth,
                                            *width, bar->maximum());
    // A second click during the animation starts afresh from where the bar stands now.
    _jump.stop();
    _jump.setStartValue(double(bar->value()));
    _jump.setEndValue(target);
    _jump.start();
}

// Control or Meta is tested first, so together with Shift it still zooms. Both branches report the
// event as taken even if nothing moved; a plain wheel returns false and is left to the area that
// received it.
bool PlantrailGanttTab::onTimelineWheel(QWheelEvent *event, QWidget *area)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        zoomTimeline(event, area);
        return true;
    }
    if (modifiers & Qt::ShiftModifier) {
        const QPointF delta = wheelPixels(event);
        scrollTimelineHorizontally(sidewaysDelta(delta.x(), delta.y()));
        return true;
    }
    return false;
}

// Zooms around the pointer: wheelZoom() gets the current day width, scroll value and pointer x,
// and gives the new width with the offset to scroll to. An empty answer leaves the zoom alone and
// does not count as a user adjustment.
void PlantrailGanttTab::zoomTimeline(QWheelEvent *event, QWidget *area)
{
    const auto width = _state->viewportWidth();
    if (!width)
        return;
    const QPointF delta = wheelPixels(event);
    // The header strip and the body start at the same x, so either area's x is a timeline x.
    Q_UNUSED(area);
    const double anchorX = event->position().x();
    // Falls back to the sideways delta, so a wheel event that carries only horizontal movement can
    // zoom too.
    const auto zoomed = wheelZoom(_state->build().dayWidth, delta.y() != 0 ? delta.y() : delta.x(),
                                  _timeline->horizontalScrollBar()->value(), anchorX, *width);
    if (!zoomed)
        return;
    _state->markUserAdjustedZoom();
    _state->applyFitDayWidth(zoomed->dayWidth);
    const double offset = zoomed->offset;
    // Put off for the same reason as in fitToScreen(): set at once, the offset could be cut to the
    // range of the old day width.
    QTimer::singleShot(0, this, [this, offset] {
        _timeline->horizontalScrollBar()->setValue(qRound(offset));
        _header->horizontalScrollBar()->setValue(qRound(offset));
    });
}

void PlantrailGanttTab::scrollTimelineHorizontally(double delta)
{
    if (!_state->viewportWidth())
        return;
    QScrollBar *body = _timeline->horizontalScrollBar();
    body->setValue(qRound(body->value() + delta));
    // Takes the value back from the body's bar, which has already been rounded and clamped, so the
    // header cannot run past the end of the timeline.
    _header->horizontalScrollBar()->setValue(body->value());
}

void PlantrailGanttTab::mirrorHorizontal(bool fromHeader)
{
    // Setting the other bar emits its own valueChanged, which leads back here. The flag ends that
    // echo, which would matter if the ranges differed: with one bar at 500 and the other ending at
    // 480, the echo would pull the first back to 480.
    if (_syncingH)
        return;
    _syncingH = true;
    // The cast gives both branches one pointer type, which the conditional operator needs for two
    // different view classes.
    QScrollBar *from = (fromHeader ? static_cast<QAbstractScrollArea *>(_header) : _timeline)
                           ->horizontalScrollBar();
    QScrollBar *to = (fromHeader ? static_cast<QAbstractScrollArea *>(_timeline) : _header)
                         ->horizontalScrollBar();
    to->setValue(from->value());
    _syncingH = false;
}

void PlantrailGanttTab::mirrorVertical(bool fromLeft)
{
    // Has its own flag, so a sideways update in progress does not block a vertical one.
    if (_syncingV)
        return;
    _syncingV = true;
    QScrollBar *from = (fromLeft ? static_cast<QAbstractScrollArea *>(_left) : _timeline)
                           ->verticalScrollBar();
    QScrollBar *to = (fromLeft ? static_cast<QAbstractScrollArea *>(_timeline) : _left)
                         ->verticalScrollBar();
    to->setValue(from->value());
    _syncingV = false;
}

// Serves clicks from both the left list and the timeline, so the id and pending checks hold for
// either source. A task without an id, or one still pending, is ignored.
void PlantrailGanttTab::openTask(const PlantrailMap &task)
{
    const QString id = task.trimmedId();
    if (id.isEmpty() || _state->isPending(id))
        return;
    plantrail_tasks::openFullTaskPage(this, _context, _viewModel, task);
}

void PlantrailGanttTab::openDependencies(const PlantrailMap &task)
{
    if (task.trimmedId().isEmpty())
        return;
    // The dialog is a coroutine and the click callback cannot await it, so it is started here and
    // a failure ends up in the log.
    fireAndForget(plantrail_dialogs::showDependencies(this, _context, _viewModel, task),
                  _context.log(), QStringLiteral("Plantrail dependencies not shown"));
}

} // namespace palvero
