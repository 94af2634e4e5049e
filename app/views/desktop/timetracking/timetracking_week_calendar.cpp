// The week calendar around its grid: the header row, the hour axis, the coupled scrolling, the
// initial scroll to noon and the now-line ticker.
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include "toolkit/clock.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "views/desktop/timetracking/timetracking_absence_painting.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace palvero {

using namespace week_calendar;

namespace {

/// The day cells above the grid; it takes no pointer input.
class WeekHeader final : public QWidget {
public:
    // Clock and grid are kept by reference and must outlive the header. The header stores no day
    // data: each paint reads the inputs, segments and column width from the grid, so it has to be
    // repainted whenever those change.
    WeekHeader(const Clock &clock, TimetrackingWeekGrid &grid, QWidget *parent)
        : QWidget(parent), _clock(clock), _grid(grid)
    {
        setObjectName(QStringLiteral("weekCalendarHeader"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ThemeColors theme = themeColorsOf(this);
        const TimetrackingWeekCalendarInputs &inputs = _grid.inputs();
        const double columnWidth = _grid.dayColumnWidth();
        const QDate today = _clock.today();
        const QLocale locale = this->locale();
        QFont weekdayFont = font();
        weekdayFont.setPixelSize(12);
        weekdayFont.setBold(true);
        QFont dateFont = font();
        dateFont.setPixelSize(11);
        QFont totalFont = font();
        totalFont.setPixelSize(10);
        totalFont.setWeight(QFont::DemiBold);
        for (int i = 0; i < inputs.days.size(); ++i) {
            const QDate day = inputs.days.at(i);
            const QRectF cell(i * columnWidth, 0, columnWidth, kHeaderHeight);
            const bool isToday = day == today;
            // Today wins over the weekend look: a Saturday (day 6) that is today gets the primary
            // tint and the full text colour, not the paler weekend ones.
            const bool weekend = day.dayOfWeek() >= 6 && !isToday;
            QColor background = withOpacity(theme.surface, 0.95);
            if (isToday)
                background = withOpacity(theme.primary, 0.1);
            else if (weekend)
                background = withOpacity(theme.surface, 0.8);
            painter.fillRect(cell, background);
            // A theme without a valid outlineVariant falls back to outline for the line between
            // the days.
            painter.setPen(QPen(withOpacity(theme.outlineVariant.isValid() ? theme.outlineVariant : theme.outline, 1.0), 0.5));
            painter.drawLine(QPointF(cell.right(), 0), QPointF(cell.right(), kHeaderHeight));
            const QColor text = weekend ? withOpacity(theme.onSurfaceVariant, 0.75) : theme.onSurface;
            painter.setPen(text);
            painter.setFont(weekdayFont);
            painter.drawText(QRectF(cell.left(), 2, cell.width(), 18), Qt::AlignCenter, headerWeekday(day, locale));
            const QString date = headerDate(day, locale);
            const std::chrono::milliseconds total = dayTotal(_grid.segments(), i);
            // A total of zero leaves the text empty, so the date is centred alone.
            const QString totalText = total.count() > 0 ? timetracking::formatDuration(total) : QString();
            const double dateWidth = QFontMetricsF(dateFont).horizontalAdvance(date);
            const double totalWidth = totalText.isEmpty() ? 0 : QFontMetricsF(totalFont).horizontalAdvance(totalText) + 6;
            // Date and total are centred as one group, with the 6 px gap counted in `totalWidth`.
            // In a 100 px cell, a 40 px date and a 24 px total take 70 px, so the date starts at
            // 15 and the total at 61. When the group is wider than the cell, the maximum keeps it
            // at the cell's left edge.
            const double left = cell.left() + std::max(0.0, (cell.width() - dateWidth - totalWidth) / 2);
            painter.setFont(dateFont);
            painter.drawText(QRectF(left, 20, dateWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, date);
            if (!totalText.isEmpty()) {
                painter.setFont(totalFont);
                painter.drawText(QRectF(left + dateWidth + 6, 20, totalWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                                 totalText);
            }
            // Painted last on purpose: the translucent surface colour lies over the background and
            // the texts and so fades the whole cell of a closed day.
            if (_grid.isDayClosed(i))
                painter.fillRect(cell, withOpacity(theme.surface, 0.55));
        }
    }

private:
    const Clock &_clock;
    TimetrackingWeekGrid &_grid;
};

/// The 24 hour labels, below 40 px that line them up with the grid under the header.
class HourAxis final : public QWidget {
public:
    explicit HourAxis(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("weekCalendarAxis"));
        // The extra header height matches the axis area's place in the layout, where it spans the
        // header row and the grid row. Content and viewport are both taller than the grid's by the
        // header, so both scroll bars get the same range and one value puts an hour label beside
        // its grid line.
        setFixedSize(kAxisWidth, kHeaderHeight + int(kGridHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ThemeColors theme = themeColorsOf(this);
        QFont small = font();
        small.setPixelSize(11);
        painter.setFont(small);
        painter.setPen(theme.onSurfaceVariant);
        for (int hour = 0; hour < 24; ++hour) {
            // The cell ends 6 px before the axis' right edge, which keeps the right-aligned labels
            // off the grid. Each label hangs below the line where its hour starts.
            const QRectF cell(0, kHeaderHeight + hour * kHourHeight, kAxisWidth - 6, kHourHeight);
            painter.drawText(cell, Qt::AlignRight | Qt::AlignTop, QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
        }
    }
};

// Turns off the horizontal bar and lets the content follow the viewport's width. The vertical
// policy is left to the caller, since the axis hides its bar and the grid shows it.
QScrollArea *plainScrollArea(const char *name, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    return area;
}

} // namespace

// Creates the grid before the header, which refers to it, and both scroll areas before they are
// coupled. `clock` must outlive the calendar, as the calendar and its parts keep using it.
// `nowTickPeriod` is the pause between two repaints of the now-line.
TimetrackingWeekCalendar::TimetrackingWeekCalendar(const Clock &clock, QWidget *parent,
                                                   std::chrono::milliseconds nowTickPeriod)
    : QWidget(parent), _clock(clock), _nowTickPeriod(nowTickPeriod)
{
    setObjectName(QStringLiteral("timetrackingWeekCalendar"));
    _axisScroll = plainScrollArea("weekCalendarAxisScroll", this);
    _axisScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _axisScroll->setFixedWidth(kAxisWidth);
    _axisScroll->setWidget(new HourAxis(_axisScroll));

    _gridScroll = plainScrollArea("weekCalendarGridScroll", this);
    // A bar that is permanently there keeps the viewport's width steady, so the fixed right margin
    // of the header row fits whatever the content height is.
    _gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _grid = new TimetrackingWeekGrid(clock, _gridScroll);
    _gridScroll->setWidget(_grid);
    _header = new WeekHeader(clock, *_grid, this);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_axisScroll, 0, 0, 2, 1);
    // The header leaves the grid's scroll bar its room, so its cells stand over the columns.
    auto *headerRow = new QWidget(this);
    auto *headerLayout = new QGridLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, _gridScroll->verticalScrollBar()->sizeHint().width(), 0);
    headerLayout->addWidget(_header, 0, 0);
    layout->addWidget(headerRow, 0, 1);
    layout->addWidget(_gridScroll, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    // Coupled in both directions, so a wheel turn over the hour axis moves the grid as well.
    coupleScroll(_gridScroll, _axisScroll);
    coupleScroll(_axisScroll, _gridScroll);
    // The absence bars are painted at the visible top: a scroll repaints instead of moving pixels.
    connect(_gridScroll->verticalScrollBar(), &QScrollBar::valueChanged, _grid, qOverload<>(&QWidget::update));
    // The header takes its column width and day totals from the grid, so a new grid layout makes
    // its picture outdated.
    connect(_grid, &TimetrackingWeekGrid::layoutChanged, _header, qOverload<>(&QWidget::update));
    _nowTicker = clock.createTimer();
}

TimetrackingWeekCalendar::~TimetrackingWeekCalendar() = default;

// The grid gets the inputs first, because the header's repaint and the ticker's check for today
// both read them from there.
void TimetrackingWeekCalendar::setInputs(TimetrackingWeekCalendarInputs inputs)
{
    _grid->setInputs(std::move(inputs));
    _header->update();
    ensureNowTicker();
}

bool TimetrackingWeekCalendar::isNowTickerActive() const
{
    return _nowTicker->isActive();
}

// The now-line needs a ticker only while today is among the shown days; a negative index means it
// is not, and the ticker is stopped. A ticker already running is left alone, so frequent
// setInputs() calls do not keep pushing the next tick back.
void TimetrackingWeekCalendar::ensureNowTicker()
{
    if (todayIndex(_grid->inputs().days, _clock.today()) < 0) {
        _nowTicker->cancel();
        return;
    }
    if (!_nowTicker->isActive())
        armNowTicker();
}

// Arms one tick, and the tick arms the next, so the chain goes on until ensureNowTicker() cancels
// it. The guarded pointer ends it as well if a tick arrives after the calendar is gone.
void TimetrackingWeekCalendar::armNowTicker()
{
    QPointer<TimetrackingWeekCalendar> self(this);
    _nowTicker->start(_nowTickPeriod, [self] {
        if (!self)
            return;
        self->armNowTicker();
        // A hidden calendar keeps ticking but skips the repaint; being shown again paints it
        // anyway.
        if (self->isVisible())
            self->_grid->update();
    });
}

// One flag serves both directions. Without it, a target bar with a smaller range would clamp the
// value, emit its own change and pull the source bar back to the clamped position.
void TimetrackingWeekCalendar::coupleScroll(QScrollArea *from, QScrollArea *to)
{
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, to](int value) {
        if (_syncingScroll)
            return;
        _syncingScroll = true;
        to->verticalScrollBar()->setValue(value);
        _syncingScroll = false;
    });
}

// Schedules the initial scroll on the first show only, so returning to the calendar later keeps
// the position the user left.
void TimetrackingWeekCalendar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_initialScrollScheduled)
        return;
    _initialScrollScheduled = true;
    // After the first frame, once the viewport has its height.
    QTimer::singleShot(0, this, &TimetrackingWeekCalendar::setInitialScrollIfNeeded);
}

void TimetrackingWeekCalendar::setInitialScrollIfNeeded()
{
    if (_initialScrollDone)
        return;
    QScrollBar *bar = _gridScroll->verticalScrollBar();
    // Puts the middle of the grid, noon, in the middle of the viewport. With a grid of 1440 px and
    // a viewport of 600 px the target is 720 - 300 = 420. A viewport taller than the grid has a
    // maximum of 0, and the clamp then yields 0.
    const int target = std::clamp(int(kGridHeight / 2) - _gridScroll->viewport()->height() / 2, 0, bar->maximum());
    // Both bars are set directly here, so the flag keeps the coupling from answering either
    // change.
    _syncingScroll = true;
    bar->setValue(target);
    _axisScroll->verticalScrollBar()->setValue(target);
    _syncingScroll = false;
    _initialScrollDone = true;
}

} // namespace palvero
