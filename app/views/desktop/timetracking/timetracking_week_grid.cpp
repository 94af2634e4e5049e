// The time grid of the week calendar: layout, hit-testing, block drags, creation drags, hover
// and the block actions (its painting is in timetracking_week_grid_painting.cpp).
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include "toolkit/line_icon_button.h"
#include "toolkit/theme_colors_of.h"
#include "views/desktop/timetracking/timetracking_absence_painting.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <cmath>

namespace palvero {

using namespace week_calendar;

namespace {

// Icon edge in pixels; each button is 4 larger, 22 by 22, so three buttons and the row's side
// margins of 2 come to 70 pixels in width.
constexpr int kActionIcon = 18;

// Builds one flat icon button of the action box, owned by `parent`. It sets its own arrow cursor
// because a child widget otherwise inherits the grid's, which changes with the block underneath.
QToolButton *actionButton(QWidget *parent, const char *name, LineIcon icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    setLineIcon(button, icon, LineIconTone::muted, kActionIcon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(kActionIcon + 4, kActionIcon + 4);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace

TimetrackingWeekGrid::TimetrackingWeekGrid(const Clock &clock, QWidget *parent) : QWidget(parent), _clock(clock)
{
    setObjectName(QStringLiteral("weekCalendarGrid"));
    // Without tracking, move events arrive only while a button is held, and hover, pointer shape
    // and time label would never follow a free pointer.
    setMouseTracking(true);
    setFixedHeight(int(kGridHeight));
    setMinimumWidth(60);

    // One box serves all blocks: syncActionBox() moves it, fills it and shows or hides it. As a
    // child of the grid it scrolls along with the blocks.
    _actionBox = new QFrame(this);
    _actionBox->setObjectName(QStringLiteral("weekEntryActions"));
    _actionBox->setAutoFillBackground(false);
    auto *shadow = new QGraphicsDropShadowEffect(_actionBox);
    shadow->setColor(QColor(0, 0, 0, 38));
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(6);
    _actionBox->setGraphicsEffect(shadow);
    // The built-in buttons stay in this row for good and are only shown or hidden; a widget from
    // `actionsBuilder` is appended behind them.
    auto *row = new QHBoxLayout(_actionBox);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    _editButton = actionButton(_actionBox, "weekActionEdit", LineIcon::edit, QStringLiteral("Bearbeiten"));
    _duplicateButton = actionButton(_actionBox, "weekActionDuplicate", LineIcon::contentCopy, QStringLiteral("Duplizieren"));
    _deleteButton = actionButton(_actionBox, "weekActionDelete", LineIcon::deleteBin, QStringLiteral("Löschen"));
    _menuButton = actionButton(_actionBox, "weekActionMenu", LineIcon::moreVertical, QStringLiteral("Aktionen"));
    for (QToolButton *button : {_editButton, _duplicateButton, _deleteButton, _menuButton})
        row->addWidget(button);
    _actionBox->hide();

    // The row is taken when clicked: a reload may replace the hovered one meanwhile.
    connect(_editButton, &QToolButton::clicked, this, [this] {
        // The local copy keeps the row alive through the callback, which may bring new inputs and
        // thereby reset `_actionEntry`.
        if (const TimeEntryPtr entry = _actionEntry; entry && _inputs.onEntryEdit)
            _inputs.onEntryEdit(entry);
    });
    connect(_duplicateButton, &QToolButton::clicked, this, [this] {
        if (const TimeEntryPtr entry = _actionEntry; entry && _inputs.onEntryDuplicate)
            _inputs.onEntryDuplicate(entry);
    });
    connect(_deleteButton, &QToolButton::clicked, this, [this] {
        if (const TimeEntryPtr entry = _actionEntry; entry && _inputs.onEntryDelete)
            _inputs.onEntryDelete(entry);
    });
    connect(_menuButton, &QToolButton::clicked, this, &TimetrackingWeekGrid::openActionMenu);
}

TimetrackingWeekGrid::~TimetrackingWeekGrid() = default;

// Drag, press and hover are left alone. The hover is held by key, so relayout() finds the block
// again among the new rows as long as its key is unchanged.
void TimetrackingWeekGrid::setInputs(TimetrackingWeekCalendarInputs inputs)
{
    _inputs = std::move(inputs);
    relayout();
}

// Rebuilds everything derived from the inputs, and the order matters: columns need the segments,
// block rectangles need both, and the action box is placed by the rectangles. Run it after each
// change to entry times, days or the drag state.
void TimetrackingWeekGrid::relayout()
{
    _segments = buildEntrySegments(_inputs.entries, _inputs.days);
    std::optional<QString> dragged;
    if (_drag)
        dragged = _drag->entry->key;
    // During a drag the columns recorded at its start are passed in, together with the key of the
    // dragged entry; otherwise the columns follow from the segments alone.
    _columns = computeSegmentColumns(_segments, dragged, _columnsFrozen ? &_frozenColumnsByEntryId : nullptr);
    measureBlocks();
    syncActionBox();
    update();
    Q_EMIT layoutChanged();
}

double TimetrackingWeekGrid::dayColumnWidth() const
{
    // Without days the whole width counts as one column, which avoids a division by zero. A 700
    // pixel grid gives 100 per column for seven days and 140 for five.
    return _inputs.days.isEmpty() ? double(width()) : double(width()) / double(_inputs.days.size());
}

double TimetrackingWeekGrid::visibleTop() const
{
    // Inside a scroll area the grid's own y turns negative as it scrolls: at y = -300 the first
    // visible row is 300. A grid not scrolled yields 0.
    return std::max(0.0, double(-y()));
}

// Fills the cache that hit-testing, the action box and the text getters read. It depends on the
// segments, the columns and the current width, so it must run again when one of them changes.
void TimetrackingWeekGrid::measureBlocks()
{
    // Local-time arithmetic is costly: it runs once per layout, not once per paint.
    _blocks.clear();
    _blocks.reserve(_segments.size());
    const double columnWidth = dayColumnWidth();
    for (const EntrySegment &segment : std::as_const(_segments)) {
        // A segment outside the shown days has no column to stand in and gets no cached block.
        if (segment.dayIndex < 0 || segment.dayIndex >= _inputs.days.size())
            continue;
        const QDate day = _inputs.days.at(segment.dayIndex);
        BlockLayout block;
        block.rect = week_calendar::blockRect(segment, _columns.value(segment.key), columnWidth, day);
        block.compact = isCompactBlock(segment, block.rect.height());
        block.duration = durationLabel(segment);
        if (!block.compact) {
            const QDateTime midnight = day.startOfDay();
            block.times = fmtHmInDay(midnight, segment.start) + QStringLiteral(" - ") + fmtHmInDay(midnight, segment.end);
        }
        _blocks.insert(segment.key, block);
    }
    // Only texts whose block has vanished are dropped here; those of surviving keys are kept
    // across the layout.
    _texts.removeIf([this](const auto &held) { return !_blocks.contains(held.key()); });
}

QRectF TimetrackingWeekGrid::blockRect(const EntrySegment &segment) const
{
    // The cache is searched by key, so a segment copied before a reload still gets the current
    // rectangle of its block. The calculation below serves only segments without a cached one, and
    // a day out of range gives an empty rectangle.
    if (const auto found = _blocks.constFind(segment.key); found != _blocks.constEnd())
        return found->rect;
    if (segment.dayIndex < 0 || segment.dayIndex >= _inputs.days.size())
        return {};
    return week_calendar::blockRect(segment, _columns.value(segment.key), dayColumnWidth(),
                                    _inputs.days.at(segment.dayIndex));
}

QString TimetrackingWeekGrid::blockTimesText(const QString &segmentKey) const
{
    // An unknown key yields a default block and so an empty text, the same answer as for a compact
    // block.
    return _blocks.value(segmentKey).times;
}

QString TimetrackingWeekGrid::blockDurationText(const QString &segmentKey) const
{
    return _blocks.value(segmentKey).duration;
}

// Returns a copy, which stays valid when a later layout replaces the segments.
std::optional<EntrySegment> TimetrackingWeekGrid::segmentOf(const QString &entryKey) const
{
    for (const EntrySegment &segment : _segments) {
        if (segment.entry->key == entryKey)
            return segment;
    }
    return std::nullopt;
}

// Without a closed-day test, or for an index outside the days, the answer is false. Callers must
// therefore reject -1 themselves, as backgroundAccepts() does.
bool TimetrackingWeekGrid::isDayClosed(int dayIndex) const
{
    return _inputs.isClosedDay && dayIndex >= 0 && dayIndex < _inputs.days.size() &&
           _inputs.isClosedDay(_inputs.days.at(dayIndex));
}

// Looks beyond the segment's own column: the entry's full interval is tested too, so one segment
// can be read-only because of the time the entry spends on another day.
bool TimetrackingWeekGrid::isSegmentReadOnly(const EntrySegment &segment) const
{
    return isDayClosed(segment.dayIndex) ||
           isReadOnlyInterval(_inputs.isClosedDay, segment.entry->start, segment.entry->end);
}

// Stricter than read-only, as the entry itself and the general edit permission count too. It
// governs dragging, the pointer shape and the double click's fallback to editing.
bool TimetrackingWeekGrid::isSegmentLocked(const EntrySegment &segment) const
{
    return isBlockLocked(*segment.entry, _inputs.canEditEntries, isDayClosed(segment.dayIndex),
                         isReadOnlyInterval(_inputs.isClosedDay, segment.entry->start, segment.entry->end));
}

bool TimetrackingWeekGrid::backgroundAccepts(int dayIndex) const
{
    return _inputs.canCreate && dayIndex >= 0 && !isDayClosed(dayIndex);
}

std::optional<EntrySegment> TimetrackingWeekGrid::segmentAt(const QPointF &point) const
{
    // The stacking order depends on the hovered entry. It is walked from its end, so where blocks
    // overlap the topmost one takes the hit.
    const Segments order = sortedSegmentsForZ(_segments, _hoveredEntryKey);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        if (blockRect(*it).contains(point))
            return *it;
    }
    return std::nullopt;
}

int TimetrackingWeekGrid::dayIndexAt(double x) const
{
    // The right edge is exclusive and -1 means no column. With seven days on 700 pixels, x = 350
    // gives 3 and x = 699.5 gives 6; the minimum below keeps the result within the last column.
    if (_inputs.days.isEmpty() || x < 0 || x >= width())
        return -1;
    return std::min(int(_inputs.days.size()) - 1, int(x / dayColumnWidth()));
}

// ---- pointer ---------------------------------------------------------------------------------

void TimetrackingWeekGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press is only recorded. Whether it becomes a tap, a block drag or a creation drag is
    // decided by the later moves and the release.
    Press press;
    press.position = event->position();
    press.segment = segmentAt(press.position);
    press.dayIndex = dayIndexAt(press.position.x());
    _press = press;
    // What the press starts (a drag, a dialog) leaves the time label behind: it comes back with
    // the next move of the pointer over empty grid.
    setHover(std::nullopt, std::nullopt);
}

void TimetrackingWeekGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (_press && (event->buttons() & Qt::LeftButton)) {
        if (!_press->panning) {
            const QPointF moved = position - _press->position;
            // The two axes are added: a move of (1, 1) makes 2 and still counts as a click, (2, 1)
            // makes 3 and starts the drag.
            if (std::abs(moved.x()) + std::abs(moved.y()) <= kPanSlop)
                return;
            // Set even if the block is locked or the day takes no entries. The start is then not
            // tried again on each move, and the release is not mistaken for a tap.
            _press->panning = true;
            if (_press->segment) {
                if (!isSegmentLocked(*_press->segment)) {
                    // The drag starts from the pressed point, not from where the pointer is after
                    // the slop, so the pressed part of the block determines the drag mode.
                    const QRectF block = blockRect(*_press->segment);
                    onPanStart(*_press->segment, _press->position - block.topLeft(), _press->position);
                }
            } else if (backgroundAccepts(_press->dayIndex)) {
                onBackgroundPanStart(_press->dayIndex, _press->position);
            }
        }
        // Also runs for the very move that started the drag, so the block or the new range follows
        // without waiting for another event.
        if (_drag)
            onPanUpdate(position);
        else if (_creation)
            onBackgroundPanUpdate(position);
        // While the button is held, hover and pointer shape stay as they were at the press.
        return;
    }
    updatePointer(position);
}

void TimetrackingWeekGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_press) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied and cleared before the handlers run, since their callbacks may open dialogs or bring
    // new inputs and must not find a press still pending.
    const Press press = *_press;
    _press.reset();
    // A running drag or creation is finished first. A tap needs a press on empty grid without a
    // drag; a single click on a block triggers nothing here.
    if (_drag)
        onPanEnd();
    else if (_creation)
        onBackgroundPanEnd();
    else if (!press.panning && !press.segment && backgroundAccepts(press.dayIndex))
        onBackgroundTapUp(press.dayIndex, press.position);
    // The blocks may have moved under the pointer, so hover and shape are determined anew, but the
    // time label stays hidden until the next move.
    updatePointer(event->position(), false);
}

void TimetrackingWeekGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<EntrySegment> segment = segmentAt(event->position());
    // Running and read-only entries do not react at all, not even through `onEntryOpen`.
    if (!segment || segment->entry->running || isSegmentReadOnly(*segment))
        return;
    const TimeEntryPtr entry = segment->entry;
    // `onEntryOpen` is called without the lock check, so a calendar without edit permission can
    // still open entries; only the fallback to editing requires an unlocked block.
    if (_inputs.onEntryOpen)
        _inputs.onEntryOpen(entry);
    else if (!isSegmentLocked(*segment) && _inputs.onEntryEdit)
        _inputs.onEntryEdit(entry);
}

void TimetrackingWeekGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(std::nullopt, std::nullopt);
    // An open action menu keeps its row; the box goes with it.
    if (!_menu || !_menu->isVisible())
        setHoveredEntry(std::nullopt, std::nullopt);
}

void TimetrackingWeekGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width changes the rectangles but neither segments nor columns, so measuring is enough
    // and a full relayout() is not needed.
    measureBlocks();
    syncActionBox();
    Q_EMIT layoutChanged();
}


void TimetrackingWeekGrid::updatePointer(const QPointF &position, bool showTimeLabel)
{
    const std::optional<EntrySegment> segment = segmentAt(position);
    if (segment) {
        setHover(std::nullopt, std::nullopt);
        setHoveredEntry(segment->entry->key, segment->key);
        if (isSegmentLocked(*segment)) {
            setCursor(Qt::ArrowCursor);
        } else {
            const QRectF block = blockRect(*segment);
            const double y = position.y() - block.top();
            // The zones at the top and bottom edge show the resize shape. A block lower than two
            // zones shows it over its whole height.
            setCursor(y < kResizeZone || block.height() - y < kResizeZone ? Qt::SizeVerCursor : Qt::SizeAllCursor);
        }
        return;
    }
    setHoveredEntry(std::nullopt, std::nullopt);
    const int day = dayIndexAt(position.x());
    // The hand appears just where a tap or a creation drag would be accepted. The time label below
    // does not depend on that and shows on closed days as well.
    setCursor(backgroundAccepts(day) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!showTimeLabel || day < 0 || position.y() < 0 || position.y() > kGridHeight) {
        setHover(std::nullopt, std::nullopt);
        return;
    }
    setHover(day, snapMinutesFloor(minutesAtY(position.y())));
}

void TimetrackingWeekGrid::setHover(std::optional<int> dayIndex, std::optional<int> minutes)
{
    // Many moves fall on the same snapped minute; leaving here spares a repaint for each of them.
    if (dayIndex == _hoverDayIndex && minutes == _hoverMinutes)
        return;
    _hoverDayIndex = dayIndex;
    _hoverMinutes = minutes;
    update();
}

void TimetrackingWeekGrid::setHoveredEntry(std::optional<QString> key, std::optional<QString> segmentKey)
{
    // Both keys are compared because an entry can have several segments: the entry key affects the
    // stacking, the segment key tells which block carries the action box.
    if (key == _hoveredEntryKey && segmentKey == _hoveredSegmentKey)
        return;
    _hoveredEntryKey = std::move(key);
    _hoveredSegmentKey = std::move(segmentKey);
    syncActionBox();
    update();
}

// ---- block drag ------------------------------------------------------------------------------

void TimetrackingWeekGrid::onPanStart(const EntrySegment &segment, const QPointF &pressInBlock, const QPointF &press)
{
    // Held by shared ownership: a reload may replace the caller's rows while the drag lasts.
    _drag = Drag{segment.entry, dragModeForPress(*segment.entry, pressInBlock.y()),
                 {segment.entry->start, segment.entry->end}, press};
    // Recorded from the rows as they are before the first step writes new times into the dragged
    // one.
    _frozenColumnsByEntryId = computeFrozenColumnsByEntryId(buildEntrySegments(_inputs.entries, _inputs.days));
    // Must be set before relayout(), which passes on the frozen columns only with this flag.
    _columnsFrozen = true;
    relayout();
}

void TimetrackingWeekGrid::onPanUpdate(const QPointF &position)
{
    if (!_drag)
        return;
    // Each step is worked out from the original times and the whole way since the press, not from
    // the previous step. Nothing adds up, and after rejected positions the block catches up with
    // the pointer.
    const Interval proposed = dragStepTimes(_drag->mode, _drag->original, position - _drag->origin, dayColumnWidth());
    // A position touching closed time or exceeding the permitted overlaps is ignored, and the
    // block keeps its last accepted times.
    if (isReadOnlyInterval(_inputs.isClosedDay, proposed.start, proposed.end) ||
        !canPlaceWithMaxOverlaps(_inputs.entries, _drag->entry.get(), _inputs.days, proposed.start, proposed.end))
        return;
    // Unchanged times need no new layout, which keeps small pointer moves cheap.
    if (_drag->entry->start == proposed.start && _drag->entry->end == proposed.end)
        return;
    _drag->entry->start = proposed.start;
    _drag->entry->end = proposed.end;
    relayout();
}

void TimetrackingWeekGrid::onPanEnd()
{
    // Keeps the row for the callback, as the drag that held it is cleared next. Drag and freeze
    // must both be gone before relayout(), so that the columns are computed afresh from the final
    // times.
    const TimeEntryPtr entry = _drag ? _drag->entry : nullptr;
    _drag.reset();
    _columnsFrozen = false;
    _frozenColumnsByEntryId.clear();
    relayout();
    if (entry && _inputs.onEntryTimeChanged)
        _inputs.onEntryTimeChanged(entry);
}

// ---- empty grid ------------------------------------------------------------------------------

void TimetrackingWeekGrid::onBackgroundTapUp(int dayIndex, const QPointF &position)
{
    // The minute is rounded down, so a tap reports the start of the slot it falls into.
    if (_inputs.onSlotTap)
        _inputs.onSlotTap(dtFromDayAndMinutes(_inputs.days.at(dayIndex), snapMinutesFloor(minutesAtY(position.y()))));
}

void TimetrackingWeekGrid::onBackgroundPanStart(int dayIndex, const QPointF &position)
{
    const int start = snapMinutesFloor(minutesAtY(position.y()));
    // Start and end are equal at first; the same move event then sets the real end through
    // onBackgroundPanUpdate().
    _creation = Creation{dayIndex, start, start};
    update();
}

void TimetrackingWeekGrid::onBackgroundPanUpdate(const QPointF &position)
{
    if (!_creation)
        return;
    // Only the vertical position counts: a creation drag stays in the day it began in, even when
    // the pointer wanders into another column.
    _creation->endMinutes = creationEndMinutes(_creation->startMinutes, minutesAtY(position.y()));
    update();
}

void TimetrackingWeekGrid::onBackgroundPanEnd()
{
    // Copied and cleared first, so the preview is gone before the callback runs. New inputs may
    // have changed the days during the drag, hence the index check below.
    const std::optional<Creation> creation = _creation;
    _creation.reset();
    update();
    if (!creation || creation->dayIndex < 0 || creation->dayIndex >= _inputs.days.size())
        return;
    const Interval range = creationRange(_inputs.days.at(creation->dayIndex), creation->startMinutes, creation->endMinutes);
    if (_inputs.onRangeCreate)
        _inputs.onRangeCreate(range.start, range.end);
}

// ---- action box ------------------------------------------------------------------------------

void TimetrackingWeekGrid::syncActionBox()
{
    // The segment is looked up by key each time, because a layout replaces the segments. If the
    // key is gone, the box is hidden.
    std::optional<EntrySegment> segment;
    if (_hoveredSegmentKey) {
        for (const EntrySegment &candidate : std::as_const(_segments)) {
            if (candidate.key == *_hoveredSegmentKey) {
                segment = candidate;
                break;
            }
        }
    }
    ActionBox kind = ActionBox::none;
    QRectF block;
    QWidget *custom = nullptr;
    if (segment) {
        block = blockRect(*segment);
        // The builder is asked again only for another row object or when no custom widget exists.
        // Rows are compared by pointer, so a reload with new objects rebuilds the widget even for
        // the same key.
        if (_inputs.actionsBuilder && (!_customActions || _actionEntry != segment->entry)) {
            delete _customActions;
            _customActions = nullptr;
            custom = _inputs.actionsBuilder(segment->entry, _actionBox);
        } else {
            custom = _customActions;
        }
        // Running state, read-only state, block size, permitted built-in actions and the presence
        // of a custom widget together decide what the box shows.
        kind = actionBoxFor({true, segment->entry->running, isSegmentReadOnly(*segment), block.width(), block.height(),
                             _inputs.canEditEntries && _inputs.offerBuiltInActions, custom != nullptr});
    }
    if (kind == ActionBox::none || !segment) {
        _actionBox->hide();
        // An open menu keeps its row. Otherwise the reset also makes the next hover build a fresh
        // custom widget.
        if (!_menu || !_menu->isVisible())
            _actionEntry.reset();
        return;
    }
    _actionEntry = segment->entry;
    // Only a newly built widget is added; the one already in the layout stays where it is.
    if (custom != _customActions) {
        _customActions = custom;
        if (custom)
            _actionBox->layout()->addWidget(custom);
    }
    _editButton->setVisible(kind == ActionBox::buttons);
    _duplicateButton->setVisible(kind == ActionBox::buttons);
    _deleteButton->setVisible(kind == ActionBox::buttons);
    _menuButton->setVisible(kind == ActionBox::menu);
    // Read on each call, so changed theme colors reach the box with its next update.
    const ThemeColors theme = themeColorsOf(this);
    QPalette palette = _actionBox->palette();
    palette.setColor(QPalette::Window, withOpacity(theme.surface, 0.95));
    _actionBox->setPalette(palette);
    _actionBox->setStyleSheet(QStringLiteral("#weekEntryActions { background: %1; border-radius: 6px; }")
                                  .arg(withOpacity(theme.surface, 0.95).name(QColor::HexArgb)));
    // The size must be settled before the move, since the box is aligned by its right edge: with a
    // block ending at 200 and a box 70 wide, its left edge lands at 200 - 4 - 70 = 126.
    _actionBox->adjustSize();
    _actionBox->move(int(block.right() - 4 - _actionBox->width()), int(block.top() + 2));
    _actionBox->show();
    _actionBox->raise();
}

void TimetrackingWeekGrid::openActionMenu()
{
    // The menu works on this copy, which its handler captures as well, so the row outlives a
    // reload or a reset of `_actionEntry` while the menu is open.
    const TimeEntryPtr entry = _actionEntry;
    if (!entry)
        return;
    if (_menu)
        _menu->deleteLater();
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("weekActionMenuPopup"));
    // The menu deletes itself on closing, and the QPointer `_menu` then becomes null on its own.
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    _menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    // The handler recognizes an action by this value, not by its visible text, so labels can
    // change freely while the values must match the comparisons below.
    const struct {
        const char *value;
        QString text;
    } items[] = {{"edit", QStringLiteral("Bearbeiten")},
                 {"duplicate", QStringLiteral("Duplizieren")},
                 {"delete", QStringLiteral("Löschen")}};
    for (const auto &item : items)
        _menu->addAction(item.text)->setData(QString::fromLatin1(item.value));
    connect(_menu, &QMenu::triggered, this, [this, entry](QAction *action) {
        const QString value = action->data().toString();
        if (value == QLatin1String("edit") && _inputs.onEntryEdit)
            _inputs.onEntryEdit(entry);
        else if (value == QLatin1String("duplicate") && _inputs.onEntryDuplicate)
            _inputs.onEntryDuplicate(entry);
        else if (value == QLatin1String("delete") && _inputs.onEntryDelete)
            _inputs.onEntryDelete(entry);
    });
    // popup(), not exec(): no nested event loop.
    _menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height())));
}

} // namespace palvero
