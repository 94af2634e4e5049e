/*
 * Shows appointments either as day columns with an hour scale or as a month sheet, and turns mouse
 * input on them into handler calls. showDays() and showMonth() each build a fresh grid from the
 * given items and bring it to the front of a shared stack; the widgets do not alter the caller's
 * items, so a change becomes lasting when the caller shows new ones. Grids and cards refer to the
 * view's _handlers, whose gesture callbacks are wrapped to run on a later turn of the event loop.
 * Throughout the day view, kCalQuarter pixels stand for 15 minutes.
 */
#include "views/desktop/appointments/appointments_calendar_view.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace palvero {

using appointments::CalendarItem;

namespace {

constexpr int kCalTimeColumn = 52;
constexpr int kCalHeader = 28;
/// The grid's day names stand above it, outside the scrolling part.
constexpr int kCalGridTop = 6;
// Whole pixels per quarter hour. Painting, hit testing, card heights and dragging all convert with
// this value, so they must keep sharing it to stay aligned.
constexpr int kCalQuarter = AppointmentsCalendarView::kHourHeight / 4;
constexpr int kCalDayHeight = 24 * AppointmentsCalendarView::kHourHeight;

/// Minutes since midnight at `y` of the grid, cut down to the quarter hour.
int calQuarterMinutesAt(int y)
{
    // Integer division drops the started quarter: a point five and a half quarters below the
    // grid's top gives 5 * 15 = 75 minutes, that is 01:15. The clamp keeps points outside the grid
    // within 0 to 1440, also when a drag leaves the widget.
    return std::clamp((y - kCalGridTop) / kCalQuarter, 0, 24 * 4) * 15;
}

/// One appointment on the grid: title, time, the action buttons; dragged to move it.
class CalendarItemCard final : public QFrame {
public:
    CalendarItemCard(const CalendarItem &item, bool movable, const AppointmentsCalendarHandlers &handlers, QWidget *parent)
        : QFrame(parent), _item(item), _movable(movable), _handlers(handlers)
    {
        setObjectName(QStringLiteral("appointmentItem:") + item.key);
        setProperty("appointmentStatus", item.appointmentStatusName);
        setProperty("shift", item.shift);
        setCursor(Qt::PointingHandCursor);
        const ThemeColors c = themeColorsOf(parent);
        const bool cancelled = item.appointmentStatusName == QLatin1String("cancelled");
        const QColor fill = cancelled ? c.surfaceContainerHigh : item.shift ? c.tertiaryContainer : c.primaryContainer;
        const QColor text = cancelled ? c.onSurfaceVariant : item.shift ? c.onTertiaryContainer : c.onPrimaryContainer;
        // The property gives the style sheet a selector that matches the card alone. Selecting by
        // QFrame would also match the labels inside, as QLabel derives from it, and give each its
        // own background and left border.
        setProperty("appointmentCard", true);
        setStyleSheet(QStringLiteral("[appointmentCard=\"true\"] { background: %1; border-radius: 6px; border-left: 3px solid %2; }"
                                     "QLabel, QToolButton { color: %3; }")
                          .arg(fill.name(), cancelled ? c.outline.name() : c.primary.name(), text.name()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 3, 4, 3);
        layout->setSpacing(1);
        auto *title = new QLabel(item.projectName, this);
        title->setObjectName(QStringLiteral("appointmentItemTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto *time = new QLabel(item.start.toString(QStringLiteral("HH:mm")) + QStringLiteral("–")
                                    + item.end.toString(QStringLiteral("HH:mm")),
                                this);
        time->setObjectName(QStringLiteral("appointmentItemTime"));
        // The card is placed by hand at its slot's width: its one-line texts end in an ellipsis
        // there instead of being cut off mid-letter.
        for (QLabel *line : {title, time}) {
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            _oneLine.append({line, line->text()});
        }
        layout->addWidget(title);
        auto *second = new QHBoxLayout;
        second->setSpacing(2);
        second->addWidget(time, 1);
        if (handlers.actions) {
            if (QWidget *actions = handlers.actions(item, this))
                second->addWidget(actions, 0, Qt::AlignTop);
        }
        layout->addLayout(second);
        if (!item.description.isEmpty()) {
            auto *notes = new QLabel(item.description, this);
            notes->setObjectName(QStringLiteral("appointmentItemNotes"));
            notes->setWordWrap(true);
            layout->addWidget(notes);
        }
        layout->addStretch(1);
        // Lets presses on the text reach the card, which handles both tap and drag. It runs after
        // the children are created so that it finds every label.
        for (QLabel *label : findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFrame::resizeEvent(event);
        // Shortens from the stored full text, not from what the label shows, so that a card that
        // grows wider gets its letters back.
        for (const auto &[line, full] : std::as_const(_oneLine))
            line->setText(line->fontMetrics().elidedText(full, Qt::ElideRight, std::max(line->width(), 1)));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QFrame::mousePressEvent(event);
        // Global coordinates, because the card moves under the pointer while it is dragged and a
        // position relative to the card would shift along with it.
        _pressY = event->globalPosition().toPoint().y();
        _originY = y();
        _dragging = false;
        // Keeps the press from travelling on to the day grid behind, where it would begin a new
        // appointment.
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_movable || !(event->buttons() & Qt::LeftButton))
            return;
        const int dy = event->globalPosition().toPoint().y() - _pressY;
        // Less than half a quarter of movement still counts as a tap, so a slightly unsteady click
        // opens the appointment. Once the drag has begun, the threshold no longer applies.
        if (!_dragging && std::abs(dy) < kCalQuarter / 2)
            return;
        _dragging = true;
        // Dividing and multiplying back snaps to whole quarters, rounding towards the origin: 2.6
        // quarters down moves the card by 2, and 2.6 up by -2.
        move(x(), _originY + dy / kCalQuarter * kCalQuarter);
        raise();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (!_dragging) {
            if (_handlers.open)
                _handlers.open(_item);
            return;
        }
        _dragging = false;
        // The card sits a whole number of quarters from its origin, so the division is exact.
        // Three quarters up give -3 * 15 = -45 minutes, and start and end both shift by that,
        // which keeps the duration.
        const qint64 minutes = qint64(y() - _originY) / kCalQuarter * 15;
        // A drag that ends where it began, or has no handler to take it, puts the card back and
        // does not open it. Otherwise the card stays at its new place until the view is rebuilt.
        if (minutes != 0 && _handlers.timeChanged)
            _handlers.timeChanged(_item, _item.start.addSecs(minutes * 60), _item.end.addSecs(minutes * 60));
        else
            move(x(), _originY);
    }

private:
    CalendarItem _item;
    bool _movable;
    // Refers to the view's member and not to a copy, so the card calls the queued wrappers the
    // view installed there.
    const AppointmentsCalendarHandlers &_handlers;
    QList<std::pair<QLabel *, QString>> _oneLine;
    int _pressY = 0;
    int _originY = 0;
    bool _dragging = false;
};

/// The day columns with their hour lines; a press on the background creates.
class CalendarDayGrid final : public QWidget {
public:
    CalendarDayGrid(QList<QDate> days, bool editing, const AppointmentsCalendarHandlers &handlers, QWidget *parent)
        : QWidget(parent), _days(std::move(days)), _editing(editing), _handlers(handlers)
    {
        setObjectName(QStringLiteral("appointmentsDayGrid"));
        // The minimum sizes make the surrounding scroll area scroll instead of squeezing the grid.
        // Seven days need at least 52 + 7 * 120 = 892 pixels of width.
        setMinimumHeight(kCalGridTop + kCalDayHeight);
        setMinimumWidth(kCalTimeColumn + 120 * int(_days.size()));
    }

    QRect columnRect(int index) const
    {
        // The max avoids a division by zero when there are no days. Rounding leaves spare pixels
        // at the right: at 900 pixels and seven days a column is 848 / 7 = 121 wide, and the third
        // one starts at 52 + 2 * 121 = 294.
        const int width = (this->width() - kCalTimeColumn) / std::max<int>(1, int(_days.size()));
        return {kCalTimeColumn + index * width, kCalGridTop, width, kCalDayHeight};
    }
    int columnAt(int x) const
    {
        for (int i = 0; i < _days.size(); ++i) {
            if (columnRect(i).left() <= x && x < columnRect(i).right())
                return i;
        }
        // Covers the time column on the left and anything beyond the last day; callers treat -1 as
        // no column.
        return -1;
    }
    const QList<QDate> &days() const { return _days; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeColors c = themeColorsOf(this);
        p.setPen(c.outlineVariant);
        for (int hour = 0; hour <= 24; ++hour) {
            const int y = kCalGridTop + hour * AppointmentsCalendarView::kHourHeight;
            p.drawLine(kCalTimeColumn, y, width(), y);
            if (hour < 24) {
                p.setPen(c.onSurfaceVariant);
                p.drawText(QRect(0, y, kCalTimeColumn - 6, 16), Qt::AlignRight | Qt::AlignTop,
                           QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')));
                p.setPen(c.outlineVariant);
            }
        }
        for (int i = 0; i < _days.size(); ++i) {
            const QRect column = columnRect(i);
            p.drawLine(column.left(), 0, column.left(), height());
        }
        // The band appears once the pointer has left the pressed quarter. Its bounds are computed
        // as in mouseReleaseEvent(), so it shows the range that will be created.
        if (_pressColumn >= 0 && _dragMinutes != _pressMinutes) {
            const QRect column = columnRect(_pressColumn);
            const int from = std::min(_pressMinutes, _dragMinutes), to = std::max(_pressMinutes, _dragMinutes) + 15;
            QColor fill = c.primary;
            fill.setAlpha(50);
            p.fillRect(QRect(column.left() + 1, kCalGridTop + from * kCalQuarter / 15, column.width() - 2, (to - from) * kCalQuarter / 15),
                       fill);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Stays at -1 unless the grid is editable and the left button hits a day; the move and
        // release handlers then do nothing with the gesture. The column is fixed here, so dragging
        // sideways does not change the day.
        _pressColumn = _editing && event->button() == Qt::LeftButton ? columnAt(event->pos().x()) : -1;
        _pressMinutes = _dragMinutes = calQuarterMinutesAt(event->pos().y());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_pressColumn < 0)
            return;
        _dragMinutes = calQuarterMinutesAt(event->pos().y());
        update();
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // Takes the column and ends the gesture in one step, so the update() below repaints
        // without the band, whether or not something is created.
        const int column = std::exchange(_pressColumn, -1);
        update();
        if (column < 0 || !_handlers.create)
            return;
        const QDateTime midnight = _days[column].startOfDay();
        // A press without a drag passes on only a start and leaves the choice of an end to the
        // handler.
        if (_dragMinutes == _pressMinutes) {
            _handlers.create(midnight.addSecs(qint64(_pressMinutes) * 60), std::nullopt);
            return;
        }
        // Both the pressed and the released quarter belong to the range, in either direction.
        // Pressing at 10:00 and dragging up to 09:15 gives from = 555 and to = 600 + 15 = 615, so
        // 09:15 to 10:15.
        const int from = std::min(_pressMinutes, _dragMinutes), to = std::max(_pressMinutes, _dragMinutes) + 15;
        _handlers.create(midnight.addSecs(qint64(from) * 60), midnight.addSecs(qint64(to) * 60));
    }

private:
    QList<QDate> _days;
    bool _editing;
    const AppointmentsCalendarHandlers &_handlers;
    int _pressColumn = -1;
    int _pressMinutes = 0;
    int _dragMinutes = 0;
};

/// The month as one painted grid: each day's number and first titles; a tap opens the day, a
/// long press creates on it. Painting keeps a month of many appointments cheap to lay out.
class CalendarMonthGrid final : public QWidget {
public:
    static constexpr int kShown = 3;

    CalendarMonthGrid(const QDate &monthStart, const QList<CalendarItem> &items,
                      const AppointmentsCalendarHandlers &handlers, QWidget *parent)
        : QWidget(parent), _monthStart(monthStart), _first(monthStart.addDays(-(monthStart.dayOfWeek() - 1))),
          _handlers(handlers)
        , _weeks(int((_first.daysTo(monthStart.addMonths(1)) + 6) / 7))
    {
        setObjectName(QStringLiteral("appointmentsMonth"));
        // Filed under the start date alone, so an appointment that runs past midnight appears on
        // its first day. Within a day the order is that of the given list.
        for (const CalendarItem &item : items)
            _byDay[item.start.date()].append(item);
        _longPress.setSingleShot(true);
        _longPress.setInterval(500);
        QObject::connect(&_longPress, &QTimer::timeout, this, [this] {
            _longPressed = true;
            if (_pressed.isValid() && _pressed.month() == _monthStart.month() && _handlers.dayLongPressed)
                _handlers.dayLongPressed(_pressed);
        });
    }

    // The inverse of the cell layout in paintEvent(); both must change together. The result is an
    // invalid date over the weekday names or when the widget is too small for cells.
    QDate dayAt(const QPoint &pos) const
    {
        const int cellWidth = width() / 7;
        const int cellHeight = (height() - kCalHeader) / std::max(1, _weeks);
        if (pos.y() < kCalHeader || cellWidth <= 0 || cellHeight <= 0)
            return {};
        // Pixels left over by the integer cell width fall to the last column: at a width of 705
        // cells are 100 wide, and x = 703 would give column 7 without the limit. The row is
        // limited likewise.
        const int column = std::min(6, pos.x() / cellWidth);
        const int row = std::min(_weeks - 1, (pos.y() - kCalHeader) / cellHeight);
        return _first.addDays(row * 7 + column);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeColors c = themeColorsOf(this);
        const QLocale german(QLocale::German, QLocale::Germany);
        const int cellWidth = width() / 7;
        const int cellHeight = (height() - kCalHeader) / std::max(1, _weeks);
        const int line = fontMetrics().height();
        for (int i = 0; i < 7; ++i) {
            p.setPen(c.onSurfaceVariant);
            p.drawText(QRect(i * cellWidth, 0, cellWidth, kCalHeader), Qt::AlignCenter,
                       german.dayName(i + 1, QLocale::ShortFormat));
        }
        for (int row = 0; row < _weeks; ++row) {
            for (int column = 0; column < 7; ++column) {
                const QDate day = _first.addDays(row * 7 + column);
                const QRect cell(column * cellWidth, kCalHeader + row * cellHeight, cellWidth - 2, cellHeight - 2);
                const bool inMonth = day.month() == _monthStart.month();
                p.setPen(c.outlineVariant);
                p.setBrush(inMonth ? c.surface : c.surfaceContainerLow);
                p.drawRoundedRect(cell, 6, 6);
                QFont font = p.font();
                font.setBold(day == QDate::currentDate());
                p.setFont(font);
                p.setPen(inMonth ? c.onSurface : c.onSurfaceVariant);
                p.drawText(cell.adjusted(6, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(day.day()));
                // Bold marks today's number only and has to be taken back before the titles are
                // drawn with the same painter.
                font.setBold(false);
                p.setFont(font);
                const QList<CalendarItem> items = _byDay.value(day);
                int y = cell.top() + 2 + line;
                // Stops after kShown titles or at the first line that would leave the cell. In the
                // second case the same height test also fails for the "+n" line below, so that
                // line only ever follows three titles: five items show three and "+2".
                for (int i = 0; i < std::min<int>(kShown, int(items.size())) && y + line <= cell.bottom(); ++i, y += line) {
                    const QString text = items[i].start.toString(QStringLiteral("HH:mm ")) + items[i].projectName;
                    p.drawText(QRect(cell.left() + 6, y, cell.width() - 10, line), Qt::AlignLeft | Qt::AlignVCenter,
                               fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 10));
                }
                if (items.size() > kShown && y + line <= cell.bottom())
                    p.drawText(QRect(cell.left() + 6, y, cell.width() - 10, line), Qt::AlignLeft,
                               QStringLiteral("+%1").arg(items.size() - kShown));
            }
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        _pressed = dayAt(event->pos());
        _longPressed = false;
        _longPress.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The timer is inactive when the long press has already fired or no press began here, so
        // one gesture cannot count as both a long press and a tap.
        if (event->button() != Qt::LeftButton || !_longPress.isActive())
            return;
        _longPress.stop();
        const QDate day = dayAt(event->pos());
        // Days of the neighbouring months are shown but closed.
        if (!_longPressed && day.isValid() && day == _pressed && day.month() == _monthStart.month() && _handlers.dayTapped)
            _handlers.dayTapped(day);
    }

private:
    QDate _monthStart;
    // The Monday of the week containing the month's first day. If the month starts on a Wednesday,
    // dayOfWeek() is 3 and the sheet begins two days earlier.
    QDate _first;
    const AppointmentsCalendarHandlers &_handlers;
    // Days from _first to the end of the month, rounded up to full weeks: 2 leading days and 31
    // more are 33, and (33 + 6) / 7 = 5. It is computed from _first and must stay declared after
    // it, since members are initialised in declaration order.
    int _weeks;
    QHash<QDate, QList<CalendarItem>> _byDay;
    QTimer _longPress;
    QDate _pressed;
    bool _longPressed = false;
};

/// The handler run on the next turn of the loop: what it does may rebuild the calendar, and
/// with it the widget whose event called it.
template <typename... Args>
std::function<void(Args...)> queuedHandler(QObject *context, std::function<void(Args...)> handler)
{
    // An empty handler stays empty, so the widgets' checks for a missing handler still work after
    // wrapping.
    if (!handler)
        return handler;
    return [context, handler](Args... args) {
        // The arguments are captured by value because the calling widget may be gone when the
        // timer fires. With context as the receiver, the call is dropped if the view itself is
        // destroyed first.
        QTimer::singleShot(0, context, [handler, args...] { handler(args...); });
    };
}

} // namespace

AppointmentsCalendarView::AppointmentsCalendarView(AppointmentsCalendarHandlers handlers, QWidget *parent)
    : QWidget(parent), _handlers(std::move(handlers)), _stack(new QStackedWidget(this)), _gridScroll(new QScrollArea)
{
    // Wrapped before any grid exists, as grids and cards call through this member. The actions
    // callback is left out: its returned widget is needed immediately.
    _handlers.open = queuedHandler(this, _handlers.open);
    _handlers.timeChanged = queuedHandler(this, _handlers.timeChanged);
    _handlers.create = queuedHandler(this, _handlers.create);
    _handlers.dayTapped = queuedHandler(this, _handlers.dayTapped);
    _handlers.dayLongPressed = queuedHandler(this, _handlers.dayLongPressed);
    setObjectName(QStringLiteral("appointmentsCalendar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _dayHeader = new QWidget(this);
    _dayHeader->setObjectName(QStringLiteral("appointmentsDayHeader"));
    _dayHeader->setFixedHeight(kCalHeader);
    layout->addWidget(_dayHeader);
    _gridScroll->setObjectName(QStringLiteral("appointmentsGridScroll"));
    _gridScroll->setWidgetResizable(true);
    _gridScroll->setFrameShape(QFrame::NoFrame);
    _stack->addWidget(_gridScroll);
    layout->addWidget(_stack);
}

void AppointmentsCalendarView::showDays(const QList<QDate> &days, const QList<CalendarItem> &items, bool editing)
{
    // A widget accepts a new layout only once the old one is gone. Deleting the layout does not
    // delete the labels it arranged, so they are removed separately.
    delete _dayHeader->layout();
    qDeleteAll(_dayHeader->findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
    auto *header = new QHBoxLayout(_dayHeader);
    // The margins leave out the time column and the scroll bar's width, so the names line up with
    // the columns below.
    header->setContentsMargins(kCalTimeColumn, 0, _gridScroll->verticalScrollBar()->sizeHint().width(), 0);
    header->setSpacing(0);
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const QDate &day : days) {
        auto *name = new QLabel(german.toString(day, QStringLiteral("ddd dd.MM.")), _dayHeader);
        name->setAlignment(Qt::AlignCenter);
        QFont font = name->font();
        font.setBold(day == QDate::currentDate());
        name->setFont(font);
        header->addWidget(name, 1);
    }
    _dayHeader->show();
    // Read while the previous grid is still in place, because replacing it can change the scroll
    // range and with it the value.
    const int scroll = _gridScroll->verticalScrollBar()->value();
    auto *grid = new CalendarDayGrid(days, editing, _handlers, nullptr);
    _gridScroll->setWidget(grid); // deletes the previous grid
    _grid = grid;
    // Cards are placed once the grid has its width.
    QList<CalendarItem> shown;
    for (const CalendarItem &item : items) {
        if (days.contains(item.start.date()))
            shown.append(item);
    }
    const auto place = [grid, shown, editing, this] {
        // Starts by removing the cards of the previous run, so it can be repeated for each new
        // width without doubling them.
        qDeleteAll(grid->findChildren<CalendarItemCard *>(Qt::FindDirectChildrenOnly));
        for (const CalendarItem &item : shown) {
            // Always finds a column, since shown holds only items that start on one of the days.
            const int column = int(grid->days().indexOf(item.start.date()));
            const QRect rect = grid->columnRect(column);
            const int top = kCalHeader + int(QTime(0, 0).secsTo(item.start.time()) / 60 * kCalQuarter / 15);
            // The height ends at midnight of the start day and is never less than a quarter hour.
            // An item from 23:00 to 01:30 gets 60 minutes, and one of five minutes gets 15.
            const qint64 minutes = std::max<qint64>(15, item.start.secsTo(std::min(item.end, item.start.date().addDays(1).startOfDay())) / 60);
            // Shifts and anything not in the planned state stay fixed, even while editing is on.
            const bool movable = editing && item.appointmentStatusName == QLatin1String("planned") && !item.shift;
            auto *card = new CalendarItemCard(item, movable, _handlers, grid);
            card->setGeometry(rect.left() + 2, top, rect.width() - 4, int(minutes * kCalQuarter / 15));
            card->show();
        }
    };
    place();
    // Re-place on every resize of the grid.
    class ResizeWatcher final : public QObject {
    public:
        explicit ResizeWatcher(std::function<void()> place, QObject *parent) : QObject(parent), _place(std::move(place)) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                _place();
            // Not consumed, so the grid still processes its own resize.
            return false;
        }

    private:
        std::function<void()> _place;
    };
    // The watcher is a child of the grid and disappears with it, so the grid pointer held by place
    // does not outlive its target.
    grid->installEventFilter(new ResizeWatcher(place, grid));
    _stack->setCurrentWidget(_gridScroll);
    if (!_scrolledToMorning) {
        _scrolledToMorning = true;
        // Deferred to the next turn of the loop, when the new grid has had a chance to be laid
        // out; before that the scroll bar may lack the range for 07:00. Later calls keep the
        // user's position instead.
        QTimer::singleShot(0, _gridScroll, [scrollArea = _gridScroll] {
            scrollArea->verticalScrollBar()->setValue(7 * kHourHeight);
        });
    } else {
        _gridScroll->verticalScrollBar()->setValue(scroll);
    }
}

void AppointmentsCalendarView::showMonth(const QDate &monthStart, const QList<CalendarItem> &items)
{
    if (_month) {
        // removeWidget() only takes the page out of the stack, so the old month must be deleted as
        // well.
        _stack->removeWidget(_month);
        _month->deleteLater();
    }
    _month = new CalendarMonthGrid(monthStart, items, _handlers, nullptr);
    _stack->addWidget(_month);
    _stack->setCurrentWidget(_month);
    // The month sheet paints its own weekday names; showDays() brings the header back.
    _dayHeader->hide();
}

} // namespace palvero
