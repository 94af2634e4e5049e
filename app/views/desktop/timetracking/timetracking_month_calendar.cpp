/*
 * Draws one month as a seven-column grid of day tiles and turns mouse input on them into taps and
 * long presses. setInputs stores the caller's data and derives the grid and the per-day summaries
 * from it; painting, hit testing and the tile texts all read those derived values. cellRect and
 * dayAt are the two directions of one layout, so a change to the geometry of one must be made in
 * the other. A press is remembered as a day, not a point, and ends on release, on moving to
 * another day or on leaving the widget.
 */
#include "views/desktop/timetracking/timetracking_month_calendar.h"

#include "toolkit/clock.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "views/desktop/timetracking/timetracking_absence_painting.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QPointer>

namespace palvero {

namespace {

const char16_t *const kWeekdayHeads[7] = {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"};

} // namespace

QString monthCalendarFmt(std::chrono::milliseconds duration)
{
    return timetracking::formatDuration(duration);
}

// The clock is kept by reference and is read again on input changes and while painting, so it must
// outlive the widget.
TimetrackingMonthCalendar::TimetrackingMonthCalendar(const Clock &clock, QWidget *parent,
                                                     std::chrono::milliseconds longPressDelay)
    : QWidget(parent), _clock(clock), _longPressDelay(longPressDelay), _longPress(clock.createTimer())
{
    setObjectName(QStringLiteral("timetrackingMonthCalendar"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would tint
    // nothing.
    setMouseTracking(true);
    setMinimumSize(280, 240);
}

TimetrackingMonthCalendar::~TimetrackingMonthCalendar() = default;

// The derived values are computed from _inputs, not from the parameter, which is moved from by
// then. The summaries hold for the moment of this call: time passing does not refresh them until
// the next call.
void TimetrackingMonthCalendar::setInputs(Inputs inputs)
{
    _inputs = std::move(inputs);
    _grid = timetracking::monthGrid(_inputs.monthStart, _inputs.nextMonthStart);
    _summaries = timetracking::monthDaySummaries(_inputs.entries, _clock.now());
    update();
}

// With no test set, no day counts as closed.
bool TimetrackingMonthCalendar::isClosed(const QDate &day) const
{
    return _inputs.isClosedDay && _inputs.isClosedDay(day);
}

// With a lead of 2, the 10th has offset 9 and index 11, so column 4 of row 1. In a widget of 700
// by 324 with five rows a cell is 100 by 60 and starts at (400, 84); the gap shrinks the tile to
// 96 by 56 at (402, 86).
QRectF TimetrackingMonthCalendar::cellRect(const QDate &day) const
{
    if (!day.isValid() || _grid.rows <= 0)
        return {};
    const qint64 offset = _grid.monthStart.daysTo(day);
    if (offset < 0 || offset >= _grid.days)
        return {};
    const int index = int(offset) + _grid.lead;
    const double cellWidth = width() / 7.0;
    const double cellHeight = (height() - kHeaderHeight) / double(_grid.rows);
    const QRectF cell((index % 7) * cellWidth, kHeaderHeight + (index / 7) * cellHeight, cellWidth, cellHeight);
    return cell.adjusted(kCellGap, kCellGap, -kCellGap, -kCellGap);
}

// Works on whole cells, so the gap around a tile still belongs to its day. The bounds check also
// rules out a division by zero, since a point that passes it proves a positive width and a height
// above the header.
QDate TimetrackingMonthCalendar::dayAt(const QPointF &point) const
{
    if (_grid.rows <= 0 || point.y() < kHeaderHeight || point.x() < 0 || point.x() >= width() || point.y() >= height())
        return {};
    // The clamps here and on the row keep a rounding error at the far edge from giving column 7 or
    // a row past the last.
    const int column = std::min(6, int(point.x() / (width() / 7.0)));
    const int row = std::min(_grid.rows - 1, int((point.y() - kHeaderHeight) / ((height() - kHeaderHeight) / double(_grid.rows))));
    return _grid.dayAt(row * 7 + column);
}

QString TimetrackingMonthCalendar::totalText(const QDate &day) const
{
    const auto found = _summaries.constFind(day);
    if (found == _summaries.constEnd() || found->total.count() <= 0)
        return {};
    return monthCalendarFmt(found->total);
}

// A day whose total is zero can still have a count: the two texts are decided separately.
QString TimetrackingMonthCalendar::countText(const QDate &day) const
{
    const auto found = _summaries.constFind(day);
    if (found == _summaries.constEnd() || found->count < 1)
        return {};
    return QString::number(found->count) + (found->count == 1 ? QStringLiteral(" Eintrag") : QStringLiteral(" Einträge"));
}

// Runs on each mouse move, so an unchanged day returns before it costs a repaint.
void TimetrackingMonthCalendar::setHovered(std::optional<QDate> day)
{
    if (day == _hoveredDay)
        return;
    _hoveredDay = day;
    update();
}

void TimetrackingMonthCalendar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ThemeColors theme = themeColorsOf(this);
    QFont head = font();
    head.setPixelSize(11);
    painter.setFont(head);
    painter.setPen(theme.onSurfaceVariant);
    const double cellWidth = width() / 7.0;
    for (int column = 0; column < 7; ++column)
        painter.drawText(QRectF(column * cellWidth, 0, cellWidth, kHeaderHeight), Qt::AlignCenter,
                         QString::fromUtf16(kWeekdayHeads[column]));
    // Only days of the month are visited; the cells before the first and after the last stay
    // unpainted.
    for (int i = 0; i < _grid.days; ++i) {
        const QDate day = _grid.monthStart.addDays(i);
        paintDay(painter, theme, day, cellRect(day));
    }
}

// The layers go on from bottom to top: fill, absence pattern, outline, texts, then the veil of a
// closed day. Moving a step changes what covers what.
void TimetrackingMonthCalendar::paintDay(QPainter &painter, const ThemeColors &theme, const QDate &day,
                                         const QRectF &tile)
{
    const bool closed = isClosed(day);
    const bool today = day == _clock.today();
    // setInputs leaves the hovered day alone, so a day that closes under the pointer loses its
    // tint through this check.
    const bool hovered = !closed && _hoveredDay == day;
    const auto marker = _inputs.absenceMarkers.value(day);
    const double radius = 8;

    painter.setPen(Qt::NoPen);
    const QColor highest = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
    painter.setBrush(hovered || today ? withOpacity(theme.primary, 0.10) : withOpacity(highest, 0.40));
    painter.drawRoundedRect(tile, radius, radius);
    const AbsenceColors absence = absenceColors(marker, theme);
    if (marker.any()) {
        // The clip keeps the pattern inside the rounded corners; without the restore it would also
        // cut off whatever is drawn later, the following tiles included.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(tile, radius, radius);
        painter.setClipPath(clip);
        paintAbsenceBackground(painter, tile, absence, 0.12);
        painter.restore();
    }
    if (hovered || today) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withOpacity(theme.primary, hovered ? 0.55 : 0.35), 1));
        // The pen reaches half its width to each side of the path, so the inset of 0.5 keeps the
        // outline inside the tile.
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    const QRectF content = tile.adjusted(8, 6, -6, -6);
    QFont number = font();
    number.setPixelSize(13);
    number.setBold(true);
    const QFontMetricsF numberMetrics(number);
    painter.setFont(number);
    painter.setPen(theme.onSurface);
    const QString dayNumber = QString::number(day.day());
    const QRectF firstRow(content.left(), content.top(), content.width(), numberMetrics.height());
    painter.drawText(firstRow, Qt::AlignLeft | Qt::AlignVCenter, dayNumber);
    if (marker.any()) {
        // The absence chip shares the first row and starts 6 after the measured end of the day
        // number, so it moves right for two-digit days.
        const double taken = numberMetrics.horizontalAdvance(dayNumber) + 6;
        paintAbsenceChip(painter, firstRow.adjusted(taken, 0, 0, 0), marker, absence, font());
    }
    double y = firstRow.bottom() + 2;
    if (const QString total = totalText(day); !total.isEmpty()) {
        QFont small = font();
        small.setPixelSize(12);
        const QFontMetricsF metrics(small);
        painter.setFont(small);
        painter.setPen(theme.onSurface);
        painter.drawText(QRectF(content.left(), y, content.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         total);
        y += metrics.height();
    }
    if (const QString count = countText(day); !count.isEmpty()) {
        QFont smallest = font();
        smallest.setPixelSize(10);
        const QFontMetricsF metrics(smallest);
        painter.setFont(smallest);
        painter.setPen(theme.onSurfaceVariant);
        // On a small widget the rows above can use up the tile: at a height of 240 with six rows
        // the content is only 20 high. The height then stops at zero instead of turning negative.
        const QRectF rest(content.left(), y, content.width(), std::max(0.0, content.bottom() - y));
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignBottom, metrics.elidedText(count, Qt::ElideRight, rest.width()));
    }
    // Painted last so that the texts are dimmed along with the tile.
    if (closed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.surface, 0.45));
        painter.drawRoundedRect(tile, radius, radius);
    }
}

// The old press is dropped before the button is looked at, so pressing another button during a
// left press cancels both its tap and its long press.
void TimetrackingMonthCalendar::mousePressEvent(QMouseEvent *event)
{
    _pressedDay = {};
    _longPressFired = false;
    _longPress->cancel();
    if (event->button() != Qt::LeftButton)
        return;
    const QDate day = dayAt(event->position());
    if (!day.isValid() || isClosed(day))
        return;
    _pressedDay = day;
    QPointer<TimetrackingMonthCalendar> self(this);
    _longPress->start(_longPressDelay, [self, day] {
        // The timer may only speak for the press that started it, so a widget that is gone or a
        // changed pressed day ends it here.
        if (!self || self->_pressedDay != day)
            return;
        // Set before the handler runs, so that a release arriving while the handler is still busy
        // is not taken for a tap.
        self->_longPressFired = true;
        if (self->_inputs.onLongPress)
            self->_inputs.onLongPress(day);
    });
}

void TimetrackingMonthCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    _longPress->cancel();
    // The press is cleared before onTap is called, so a handler that leads back into this widget
    // finds no press open.
    const QDate pressed = _pressedDay;
    _pressedDay = {};
    if (event->button() != Qt::LeftButton || !pressed.isValid() || _longPressFired)
        return;
    if (dayAt(event->position()) == pressed && _inputs.onTap)
        _inputs.onTap(pressed);
}

// Going back to the pressed day with the button still held does not revive the press; a new one is
// needed.
void TimetrackingMonthCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const QDate day = dayAt(event->position());
    const bool open = day.isValid() && !isClosed(day);
    setCursor(open ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (_pressedDay.isValid() && day != _pressedDay) {
        // Leaving the pressed day ends the press: no tap and no long press.
        _longPress->cancel();
        _pressedDay = {};
    }
    setHovered(open ? std::optional(day) : std::nullopt);
}

// No move event follows once the pointer is outside, so the last tile would otherwise stay tinted.
void TimetrackingMonthCalendar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _longPress->cancel();
    _pressedDay = {};
    setHovered(std::nullopt);
}

} // namespace palvero
