#pragma once

#include "viewmodels/timetracking/time_entry.h"
#include "viewmodels/timetracking/timetracking_calendar_rules.h"
#include "viewmodels/timetracking/week_calendar_interaction.h"
#include "viewmodels/timetracking/week_calendar_layout.h"

#include <QtCore/QDate>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QMenu;
class QScrollArea;
class QToolButton;

namespace palvero {

class Clock;
class OneShotTimer;
struct ThemeColors;

/// What a week (or day) calendar shows and whom it tells.
struct TimetrackingWeekCalendarInputs {
    /// The columns, left to right (seven, five or one).
    QList<QDate> days;
    /// Shared with the caller: a drag writes the new times into the dragged row itself.
    TimeEntries entries;
    timetracking::AbsenceMarkers absenceMarkersByDay;
    timetracking::ClosedDayTest isClosedDay;
    std::function<void(const QDateTime &start)> onSlotTap;
    std::function<void(const QDateTime &start, const QDateTime &end)> onRangeCreate;
    std::function<void(const TimeEntryPtr &)> onEntryEdit;
    /// After every block drag, also one that moved nothing.
    std::function<void(const TimeEntryPtr &)> onEntryTimeChanged;
    /// The built-in "Duplizieren" and "Löschen" actions.
    std::function<void(const TimeEntryPtr &)> onEntryDuplicate;
    std::function<void(const TimeEntryPtr &)> onEntryDelete;
    bool canCreate = false;
    bool canEditEntries = false;
    /// Off where the rows are not bookings: "Bearbeiten", "Duplizieren" and "Löschen" act on the
    /// booking store, so a row without its own actions then shows none.
    bool offerBuiltInActions = true;
    bool highlightBookedFromAppointment = false;
    /// Replaces the built-in actions of a block when it returns a widget.
    std::function<QWidget *(const TimeEntryPtr &, QWidget *parent)> actionsBuilder;
    /// Takes over the double click.
    std::function<void(const TimeEntryPtr &)> onEntryOpen;
};

/// The time grid: day columns of 24 hours with the entries as blocks. It paints and hit-tests
/// everything itself; the calendar around it holds the header, the hour axis and the scrolling.
class TimetrackingWeekGrid final : public QWidget {
    Q_OBJECT
public:
    /// Movement before a press becomes a drag.
    static constexpr double kPanSlop = 2;

    TimetrackingWeekGrid(const Clock &clock, QWidget *parent = nullptr);
    ~TimetrackingWeekGrid() override;

    void setInputs(TimetrackingWeekCalendarInputs inputs);
    const TimetrackingWeekCalendarInputs &inputs() const { return _inputs; }

    double dayColumnWidth() const;
    const week_calendar::Segments &segments() const { return _segments; }
    const QHash<QString, week_calendar::SegmentColumnInfo> &columns() const { return _columns; }
    /// The block of a segment, in grid coordinates.
    QRectF blockRect(const week_calendar::EntrySegment &segment) const;
    /// A block's second line ("09:00 - 10:00", empty on a compact block) and its duration label.
    QString blockTimesText(const QString &segmentKey) const;
    QString blockDurationText(const QString &segmentKey) const;
    /// The first segment of the entry with this key, if it is laid out.
    std::optional<week_calendar::EntrySegment> segmentOf(const QString &entryKey) const;
    bool isDayClosed(int dayIndex) const;
    /// The row being dragged; none between drags.
    const TimeEntryPtr &dragEntry() const { return _drag ? _drag->entry : _noEntry; }
    const std::optional<QString> &hoveredEntryKey() const { return _hoveredEntryKey; }
    /// The minute the time label of empty grid shows, if it shows (a creation drag's own label aside).
    std::optional<int> hoverMinutes() const { return _hoverMinutes; }
    /// The action box shown over the hovered block, if any.
    QFrame *actionBox() const { return _actionBox; }
    /// The pixel row at the top of the visible part (the absence bars hang there).
    double visibleTop() const;

Q_SIGNALS:
    /// The layout changed (a drag step, new inputs): the header follows.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Drag {
        TimeEntryPtr entry;
        week_calendar::DragMode mode = week_calendar::DragMode::move;
        week_calendar::Interval original;
        QPointF origin;
    };
    struct Press {
        QPointF position;
        std::optional<week_calendar::EntrySegment> segment;
        int dayIndex = -1;
        bool panning = false;
    };
    struct Creation {
        int dayIndex = -1;
        int startMinutes = 0;
        int endMinutes = 0;
    };

    void relayout();
    /// Rectangles and texts of every block, kept until the next layout or resize.
    void measureBlocks();
    std::optional<week_calendar::EntrySegment> segmentAt(const QPointF &point) const;
    int dayIndexAt(double x) const;
    bool isSegmentReadOnly(const week_calendar::EntrySegment &segment) const;
    bool isSegmentLocked(const week_calendar::EntrySegment &segment) const;
    bool backgroundAccepts(int dayIndex) const;

    void onPanStart(const week_calendar::EntrySegment &segment, const QPointF &pressInBlock, const QPointF &press);
    void onPanUpdate(const QPointF &position);
    void onPanEnd();
    void onBackgroundPanStart(int dayIndex, const QPointF &position);
    void onBackgroundPanUpdate(const QPointF &position);
    void onBackgroundPanEnd();
    void onBackgroundTapUp(int dayIndex, const QPointF &position);
    /// The hovered block, the pointer shape and, with `showTimeLabel`, the time label of empty grid.
    void updatePointer(const QPointF &position, bool showTimeLabel = true);
    void setHoveredEntry(std::optional<QString> key, std::optional<QString> segmentKey);
    void setHover(std::optional<int> dayIndex, std::optional<int> minutes);
    void syncActionBox();
    void openActionMenu();

    void paintDays(QPainter &painter, const ThemeColors &theme);
    struct BlockFonts;
    void paintBlock(QPainter &painter, const ThemeColors &theme, const BlockFonts &fonts,
                    const week_calendar::EntrySegment &segment);
    void paintTimeLabel(QPainter &painter, const ThemeColors &theme, int dayIndex, int minutes);

    const Clock &_clock;
    TimetrackingWeekCalendarInputs _inputs;
    week_calendar::Segments _segments;
    QHash<QString, week_calendar::SegmentColumnInfo> _columns;
    struct BlockLayout {
        QRectF rect;
        bool compact = false;
        QString duration;
        QString times;
    };
    QHash<QString, BlockLayout> _blocks;
    struct BlockTexts;
    /// Laid-out block texts by segment key; a drag step changes only the dragged block's.
    QHash<QString, std::shared_ptr<BlockTexts>> _texts;
    std::optional<QString> _hoveredEntryKey;
    std::optional<QString> _hoveredSegmentKey;
    std::optional<int> _hoverDayIndex;
    std::optional<int> _hoverMinutes;
    std::optional<Creation> _creation;
    std::optional<Drag> _drag;
    std::optional<Press> _press;
    bool _columnsFrozen = false;
    week_calendar::EntryColumns _frozenColumnsByEntryId;
    TimeEntryPtr _noEntry;

    QFrame *_actionBox = nullptr;
    QWidget *_customActions = nullptr;
    QToolButton *_editButton = nullptr;
    QToolButton *_duplicateButton = nullptr;
    QToolButton *_deleteButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QPointer<QMenu> _menu;
    TimeEntryPtr _actionEntry;
};

/// The week and day views of the time-tracking calendars: a fixed header row of the days, the
/// hour axis scrolling with the grid, the now line kept moving while today is shown, and the
/// grid scrolled to noon once.
class TimetrackingWeekCalendar final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNowTickPeriod{30'000};

    TimetrackingWeekCalendar(const Clock &clock, QWidget *parent = nullptr,
                             std::chrono::milliseconds nowTickPeriod = kNowTickPeriod);
    ~TimetrackingWeekCalendar() override;

    /// New inputs keep a drag, the hover and the scroll position.
    void setInputs(TimetrackingWeekCalendarInputs inputs);
    TimetrackingWeekGrid *grid() const { return _grid; }
    QWidget *header() const { return _header; }
    QScrollArea *gridScroll() const { return _gridScroll; }
    QScrollArea *axisScroll() const { return _axisScroll; }
    bool isNowTickerActive() const;
    bool initialScrollDone() const { return _initialScrollDone; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ensureNowTicker();
    void armNowTicker();
    void setInitialScrollIfNeeded();
    void coupleScroll(QScrollArea *from, QScrollArea *to);

    const Clock &_clock;
    std::chrono::milliseconds _nowTickPeriod;
    TimetrackingWeekGrid *_grid;
    QWidget *_header;
    QScrollArea *_gridScroll;
    QScrollArea *_axisScroll;
    std::unique_ptr<OneShotTimer> _nowTicker;
    bool _initialScrollDone = false;
    bool _initialScrollScheduled = false;
    bool _syncingScroll = false;
};

} // namespace palvero
