/*
 * Drives the month calendar, the week grid and the scrolling week calendar with synthetic mouse
 * and wheel events, and checks the dates, callbacks, texts and pixels that result. Week tests
 * typically build a grid with showGrid, send it gestures at heights computed by yAt, and then look
 * at the rows they passed in, because the grid writes new times into those shared rows while
 * dragging. The report on release lands in _changed through a callback. Tests that need the scroll
 * areas use showCalendar instead. Both helpers rely on the clock and colours that init creates, so
 * a test's time moves only when the test moves it.
 */
#include "toolkit/clock.h"
#include "toolkit/theme_roles.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "views/desktop/timetracking/timetracking_absence_painting.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::week_calendar;

namespace {

// Wednesday 4 March 2026, 12:00; the week runs from Monday 2 March.
const QDate kMonday(2026, 3, 2);
// Noon puts the now line at 12 × 64 = 768 px, and Wednesday is the third column of a week that
// starts on kMonday. The pixel and scroll checks use both numbers.
const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0));

// Counts days from kMonday, so at(2, 9) is Wednesday 09:00 and at(1, 0) is the midnight that ends
// Monday. The result is in local time.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(kMonday.addDays(day), QTime(hour, minute));
}

// Returns a shared row, so a test that keeps the pointer sees the times a drag writes into it.
// Everything but key, times and project name keeps its default; a test that needs a running row
// sets that flag itself.
TimeEntryPtr row(const QString &key, QDateTime start, QDateTime end)
{
    auto entry = std::make_shared<TimeEntry>();
    entry->key = key;
    entry->start = start;
    entry->end = end;
    entry->projectName = QStringLiteral("Projekt ") + key;
    return entry;
}

// Gives the roles colours that pixel checks can tell apart. Primary is the one colour here with
// blue above 200 and red below 120, which is how the now line is recognised, and
// secondaryContainer has more green than red for the absence check.
ThemeColors testColors()
{
    ThemeColors c;
    c.primary = QColor(0, 0, 255);
    c.onPrimary = Qt::white;
    c.primaryContainer = QColor(200, 200, 255);
    c.onPrimaryContainer = QColor(0, 0, 80);
    c.secondary = QColor(0, 160, 0);
    c.secondaryContainer = QColor(180, 255, 180);
    c.onSecondaryContainer = QColor(0, 60, 0);
    c.tertiary = QColor(160, 0, 160);
    c.tertiaryContainer = QColor(255, 200, 255);
    c.onTertiaryContainer = QColor(60, 0, 60);
    c.error = QColor(255, 0, 0);
    c.errorContainer = QColor(255, 200, 200);
    c.onErrorContainer = QColor(90, 0, 0);
    c.surface = QColor(250, 250, 250);
    c.onSurface = Qt::black;
    c.onSurfaceVariant = QColor(80, 80, 80);
    c.surfaceContainerHighest = QColor(220, 220, 220);
    c.outline = QColor(120, 120, 120);
    c.outlineVariant = QColor(200, 200, 200);
    return c;
}

// Follows Qt's convention for the two button arguments: button is the one that caused the event
// and held is the state after it. A press therefore names the left button in both, a release
// leaves it out of held, and a move has no causing button. The event is sent synchronously, so its
// effects can be checked on the next line.
void mouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButtons held,
           Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

/// Press, move in steps (buttons held) and release, as a user drags.
void drag(QWidget *widget, QPointF from, QPointF to, int steps = 4)
{
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The last step lands exactly on the target, as i / steps is then 1. The cast matters: integer
    // division would give 0 for every earlier step and leave the pointer at the start until the
    // end.
    for (int i = 1; i <= steps; ++i)
        mouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
}

// Turns a time of day into a height in the grid at 64 px an hour: 09:30 is 570 minutes and gives
// 608 px.
double yAt(int hour, int minute = 0)
{
    return yOfMinutes(hour * 60 + minute);
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. init and cleanup run around every data row, so rows cannot pass state to
// one another through the members.
class TstTimetrackingCalendars final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Starts each test and data row at kNow with an empty list of reports. Tests that move the
    // clock or count reports depend on that.
    void init()
    {
        _clock = std::make_unique<FixedClock>(kNow);
        _roles = std::make_unique<ThemeRoles>();
        _roles->setColors(testColors());
        _changed.clear();
    }
    // Runs after failed tests too. The grid goes first because it was built on the clock and
    // attached to the roles, so both must still exist while it is destroyed.
    void cleanup()
    {
        _grid.reset();
        _roles.reset();
        _clock.reset();
    }

    // ---- month ----

    void monthDayShowsTotalAndCount()
    {
        TimetrackingMonthCalendar month(*_clock);
        month.resize(700, 520);
        // Monday gets one booking of 65 minutes, which must read 01:05; Wednesday gets two
        // bookings and Tuesday none.
        month.setInputs({QDate(2026, 3, 1), QDate(2026, 4, 1),
                         {row("a", at(0, 8), at(0, 9, 5)), row("b", at(2, 8), at(2, 9)), row("c", at(2, 10), at(2, 11))},
                         {}, {}, {}, {}});
        QCOMPARE(month.countText(kMonday), QStringLiteral("1 Eintrag"));
        QCOMPARE(month.totalText(kMonday), QStringLiteral("01:05"));
        // A day without bookings has empty texts, not "0 Einträge" or "00:00".
        QCOMPARE(month.countText(kMonday.addDays(1)), QString());
        QCOMPARE(month.totalText(kMonday.addDays(1)), QString());
        QCOMPARE(month.countText(kMonday.addDays(2)), QStringLiteral("2 Einträge"));
        // Weeks run Monday to Sunday as in the week view: Sunday the 1st closes the first row.
        const QRectF sunday = month.cellRect(QDate(2026, 3, 1));
        const QRectF monday = month.cellRect(kMonday);
        QVERIFY(monday.top() > sunday.top() && monday.left() < sunday.left());
        // 30 March is four weeks after the 2nd, so it must share the Monday column.
        QCOMPARE(monday.left(), month.cellRect(QDate(2026, 3, 30)).left());
        // dayAt has to undo cellRect: the centre of a day's cell leads back to that day, here the
        // last of the month.
        QCOMPARE(month.dayAt(month.cellRect(QDate(2026, 3, 31)).center()), QDate(2026, 3, 31));
        // Hours run on past 24 instead of turning into days: 7505 minutes stay 125:05.
        QCOMPARE(monthCalendarFmt(std::chrono::minutes(125 * 60 + 5)), QStringLiteral("125:05"));
        // Seconds are cut off, not rounded: 7 h 5 min 59 s is still 07:05.
        QCOMPARE(monthCalendarFmt(std::chrono::seconds(7 * 3600 + 5 * 60 + 59)), QStringLiteral("07:05"));
    }

    void monthTapsAndLongPresses_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("open day") << false;
        QTest::newRow("closed day") << true;
    }
    void monthTapsAndLongPresses()
    {
        QFETCH(bool, closed);
        // The third argument is the long-press time. It is measured on the fixed clock, so the
        // test reaches it by advancing 500 ms and never waits in real time.
        TimetrackingMonthCalendar month(*_clock, nullptr, std::chrono::milliseconds(500));
        month.resize(700, 520);
        QList<QDate> taps, presses;
        // The long-press callback comes before the tap callback in this aggregate. Both take a
        // date, so swapping them would still compile and exchange their meaning.
        month.setInputs({QDate(2026, 3, 1), QDate(2026, 4, 1), {}, {}, [closed](const QDate &) { return closed; },
                         [&](const QDate &d) { presses << d; }, [&](const QDate &d) { taps << d; }});
        const QPointF cell = month.cellRect(QDate(2026, 3, 10)).center();
        mouse(&month, QEvent::MouseMove, cell, Qt::NoButton);
        // A closed day takes no part in hovering: it is not reported as hovered and keeps the
        // arrow cursor, where an open day gets the pointing hand.
        QCOMPARE(month.hoveredDay(), closed ? std::nullopt : std::optional(QDate(2026, 3, 10)));
        QCOMPARE(month.cursor().shape(), closed ? Qt::ArrowCursor : Qt::PointingHandCursor);
        mouse(&month, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
        mouse(&month, QEvent::MouseButtonRelease, cell, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(taps.size(), closed ? 0 : 1);
        // Held for the long-press time: the long press only, no tap on release.
        mouse(&month, QEvent::MouseButtonPress, cell, Qt::LeftButton, Qt::LeftButton);
        // One millisecond short of the 500 nothing may fire yet; the next advance of 1 ms reaches
        // the limit exactly.
        _clock->advanceMs(499);
        QVERIFY(presses.isEmpty());
        _clock->advanceMs(1);
        mouse(&month, QEvent::MouseButtonRelease, cell, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(presses, closed ? QList<QDate>{} : QList<QDate>{QDate(2026, 3, 10)});
        // Still the single tap of the short click above, so the release after a long press has
        // added none.
        QCOMPARE(taps.size(), closed ? 0 : 1);
    }

    // ---- week: pointer ----

    void dragMovesTheRowItselfAndReportsOnRelease()
    {
        const TimeEntryPtr entry = row("a", at(0, 9), at(0, 10));
        showGrid({entry}, 1, 200);
        // 09:30 is the middle of the block, away from the edge zones that resize. At 608 px it
        // lies 32 px from either end.
        const QPointF press(100, yAt(9, 30));
        drag(_grid.get(), press, press + QPointF(0, yOfMinutes(60)));
        QCOMPARE(entry->start, at(0, 10));
        QCOMPARE(entry->end, at(0, 11));
        // The drag sent four moves that changed the row along the way, yet there is a single
        // report, made on release.
        QCOMPARE(_changed.size(), 1);
        // Compares pointers, not values: the callback must hand over the very row that was passed
        // in, not a copy.
        QCOMPARE(_changed.first().get(), entry.get());
        QVERIFY(!_grid->dragEntry());
    }

    void resizingFromTheBottomZone()
    {
        const TimeEntryPtr entry = row("a", at(0, 9), at(0, 10));
        showGrid({entry}, 1, 200);
        // The press lies 5 px above the lower edge and so within the bottom 14 px that resize. The
        // end moves from 10:00 to 11:00 while the start stays.
        drag(_grid.get(), QPointF(100, yAt(10) - 5), QPointF(100, yAt(11) - 5));
        QCOMPARE(entry->start, at(0, 9));
        QCOMPARE(entry->end, at(0, 11));
    }

    void releaseWithoutAStepStillReports()
    {
        const TimeEntryPtr entry = row("a", at(0, 9), at(0, 10));
        showGrid({entry}, 1, 200);
        const QPointF press(100, yAt(9, 30));
        // One move of 3 px sideways is 3 / 200 of a column, too little to change the day, and the
        // height stays the same. It still counts as a drag, so the release reports the row with
        // its old times.
        drag(_grid.get(), press, press + QPointF(3, 0), 1);
        QCOMPARE(_changed.size(), 1);
        QCOMPARE(entry->start, at(0, 9));
        QCOMPARE(entry->end, at(0, 10));
        // A plain click on a block is no drag.
        mouse(_grid.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        mouse(_grid.get(), QEvent::MouseButtonRelease, press, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(_changed.size(), 1);
    }

    void closedDaysKeepTheirBlocks()
    {
        // Monday is closed: its block is locked, and Tuesday's block cannot move onto it.
        const TimeEntryPtr closed = row("closed", at(0, 9), at(0, 10));
        const TimeEntryPtr open = row("open", at(1, 9), at(1, 10));
        // With columns 200 px wide, Monday covers x from 0 to 199 and Tuesday from 200 to 399. The
        // presses below at 100 and 300 hit the middle of each.
        showGrid({closed, open}, 2, 200, [](const QDate &day) { return day == kMonday; });
        // 09:02 is about 2 px below the block's upper edge, where an open block could be resized.
        // On the closed day the plain arrow has to stay.
        mouse(_grid.get(), QEvent::MouseMove, QPointF(100, yAt(9, 2)), Qt::NoButton);
        QCOMPARE(_grid->cursor().shape(), Qt::ArrowCursor);
        drag(_grid.get(), QPointF(100, yAt(9, 30)), QPointF(100, yAt(11, 30)));
        QCOMPARE(closed->start, at(0, 9));
        QVERIFY(_changed.isEmpty());
        // Moves one full column left, onto closed Monday. The row keeps its day and time, but a
        // drag on an open block was under way, so its release adds the one report counted below.
        drag(_grid.get(), QPointF(300, yAt(9, 30)), QPointF(100, yAt(9, 30)));
        QCOMPARE(open->start, at(1, 9));
        QCOMPARE(_changed.size(), 1);
        QVERIFY(!_grid->actionBox()->isVisible());
    }

    void aFourthOverlapIsRefusedStepByStep()
    {
        const TimeEntryPtr moving = row("m", at(0, 13), at(0, 14));
        // Three rows already share 10:00 to 11:00, so the moving row would be the fourth there.
        showGrid({row("a", at(0, 10), at(0, 11)), row("b", at(0, 10), at(0, 11)), row("c", at(0, 10), at(0, 11)), moving},
                 1, 400);
        const QRectF block = _grid->blockRect(*_grid->segmentOf("m"));
        const QPointF press(block.center().x(), yAt(13, 30));
        // Up to 12:00 is accepted, the steps into 10:30 are refused: the block stays at 11:00.
        drag(_grid.get(), press, press + QPointF(0, -yOfMinutes(150)), 10);
        // Ten steps of 15 minutes carry the start from 13:00 towards 10:30. The eighth gives 11:00
        // to 12:00, which touches the three rows without overlapping them; the ninth and tenth
        // would start at 10:45 and 10:30 and are refused. A refused step keeps the last accepted
        // times and does not return the row to where the drag began.
        QCOMPARE(moving->start, at(0, 11));
        QCOMPARE(moving->end, at(0, 12));
    }

    void emptyGridClicksAndCreationDrags()
    {
        showGrid({}, 1, 200);
        QList<QDateTime> slots;
        QList<QPair<QDateTime, QDateTime>> ranges;
        // Takes a copy of the current inputs and sets it again with the callbacks added, so the
        // days and flags from showGrid stay in force.
        TimetrackingWeekCalendarInputs inputs = _grid->inputs();
        inputs.onSlotTap = [&](const QDateTime &t) { slots << t; };
        inputs.onRangeCreate = [&](const QDateTime &s, const QDateTime &e) { ranges.append({s, e}); };
        _grid->setInputs(inputs);
        mouse(_grid.get(), QEvent::MouseButtonPress, QPointF(50, 100), Qt::LeftButton, Qt::LeftButton);
        mouse(_grid.get(), QEvent::MouseButtonRelease, QPointF(50, 100), Qt::NoButton, Qt::LeftButton);
        // 100 px is 93.75 minutes after midnight, and a click goes down to its quarter hour:
        // 01:30.
        QCOMPARE(slots, QList<QDateTime>{at(0, 1, 30)});
        drag(_grid.get(), QPointF(50, yAt(9, 10)), QPointF(50, yAt(10, 5)));
        // Starts on the bottom edge, which is 24:00, and goes further down. Both ends are held at
        // the next midnight, so the range is empty, but it is still reported, as Tuesday 00:00 to
        // Tuesday 00:00.
        drag(_grid.get(), QPointF(50, kGridHeight), QPointF(50, kGridHeight + 60));
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[0], qMakePair(at(0, 9), at(0, 10, 15)));
        QCOMPARE(ranges[1], qMakePair(at(1, 0), at(1, 0)));
        // The two creation drags must not count as taps; the one slot is from the click above.
        QCOMPARE(slots.size(), 1);
    }

    void actionBoxFollowsTheBlockWidth_data()
    {
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("shown");
        // A block is its column less 10 px of insets.
        QTest::newRow("150 px") << 160 << 60 << "menu";
        QTest::newRow("160 px") << 170 << 60 << "buttons";
        // Wide enough for buttons, but half an hour is only 32 px high, and then no box appears at
        // all.
        QTest::newRow("30 minutes") << 300 << 30 << "none";
    }
    void actionBoxFollowsTheBlockWidth()
    {
        QFETCH(int, columnWidth);
        QFETCH(int, minutes);
        QFETCH(QString, shown);
        const TimeEntryPtr entry = row("a", at(0, 9), at(0, 9).addSecs(minutes * 60));
        showGrid({entry}, 1, columnWidth);
        QCOMPARE(_grid->blockRect(*_grid->segmentOf("a")).width(), columnWidth - 10.0);
        // 09:10 lies inside the block for the half-hour row as well, so each case really hovers
        // the entry and differs only in what the box offers.
        mouse(_grid.get(), QEvent::MouseMove, QPointF(30, yAt(9, 10)), Qt::NoButton);
        QCOMPARE(_grid->hoveredEntryKey(), std::optional<QString>("a"));
        QFrame *box = _grid->actionBox();
        QCOMPARE(box->isVisible(), shown != u"none");
        // The buttons are found by object name and must exist in every case, hidden or not.
        // isVisible is also false for a child of a hidden box, so these checks run only for the
        // cases where the box shows.
        const auto visible = [&](const char *name) { return box->findChild<QToolButton *>(name)->isVisible(); };
        if (shown == u"buttons") {
            QVERIFY(visible("weekActionEdit") && visible("weekActionDuplicate") && visible("weekActionDelete"));
            QVERIFY(!visible("weekActionMenu"));
        } else if (shown == u"menu") {
            QVERIFY(visible("weekActionMenu") && !visible("weekActionDelete"));
            QCOMPARE(box->findChild<QToolButton *>("weekActionMenu")->toolTip(), QStringLiteral("Aktionen"));
        }
        // 20:00 is empty grid; leaving the block has to clear the hovered key and take the box
        // away with it.
        mouse(_grid.get(), QEvent::MouseMove, QPointF(30, yAt(20)), Qt::NoButton);
        QVERIFY(!_grid->hoveredEntryKey());
        QVERIFY(!box->isVisible());
    }

    void deleteFromTheActionBoxAndDoubleClickToEdit()
    {
        const TimeEntryPtr entry = row("a", at(0, 9), at(0, 10));
        showGrid({entry}, 1, 200);
        QList<TimeEntryPtr> deleted, edited;
        TimetrackingWeekCalendarInputs inputs = _grid->inputs();
        inputs.onEntryDelete = [&](const TimeEntryPtr &r) { deleted << r; };
        inputs.onEntryEdit = [&](const TimeEntryPtr &r) { edited << r; };
        _grid->setInputs(inputs);
        // The hover is what brings up the action box, so it has to come before the click on the
        // delete button.
        mouse(_grid.get(), QEvent::MouseMove, QPointF(30, yAt(9, 30)), Qt::NoButton);
        QToolButton *remove = _grid->actionBox()->findChild<QToolButton *>("weekActionDelete");
        QVERIFY(remove->isVisible());
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(deleted.size(), 1);
        QCOMPARE(deleted.first().get(), entry.get());
        mouse(_grid.get(), QEvent::MouseButtonDblClick, QPointF(30, yAt(9, 30)), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(edited.size(), 1);
        // A running row is neither edited nor offered actions.
        entry->running = true;
        // The flag was changed on the shared row without the grid being told. Setting the same
        // inputs again lets it take up the new state before the next double-click.
        _grid->setInputs(_grid->inputs());
        mouse(_grid.get(), QEvent::MouseButtonDblClick, QPointF(30, yAt(9, 30)), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(edited.size(), 1);
        QVERIFY(!_grid->actionBox()->isVisible());
    }

    // A Wednesday booking 09:00-10:00 in the week view, 100 px a day; the block's top and bottom
    // 14 px resize, the rest moves.
    void blockGesturesInEveryDirection_data()
    {
        QTest::addColumn<double>("pressY");
        QTest::addColumn<QPointF>("moved");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // The block runs from 576 to 640 px. The three press points are 608 in the middle, 581 in
        // the top zone, which reaches to 590, and 635 in the bottom zone, which begins at 626.
        const double move = yAt(9, 30);
        const double top = yAt(9) + 5;
        const double bottom = yAt(10) - 5;
        const auto down = [](int minutes) { return QPointF(0, yOfMinutes(minutes)); };
        // Moves go to the nearest quarter hour. 37 minutes lie just under the midpoint of 37.5 and
        // give 30; the 38 of the next row give 45.
        QTest::newRow("move down 37 min") << move << down(37) << at(2, 9, 30) << at(2, 10, 30);
        QTest::newRow("move down 38 min") << move << down(38) << at(2, 9, 45) << at(2, 10, 45);
        QTest::newRow("move up 45 min") << move << -down(45) << at(2, 8, 15) << at(2, 9, 15);
        // Days are rounded as well: 60 of 100 px is 0.6 of a column and makes a full day, while
        // the 0.4 two rows down makes none.
        QTest::newRow("move right 0.6 days") << move << QPointF(60, 0) << at(3, 9) << at(3, 10);
        QTest::newRow("move left 0.6 days") << move << QPointF(-60, 0) << at(1, 9) << at(1, 10);
        QTest::newRow("move right 0.4 days") << move << QPointF(40, 0) << at(2, 9) << at(2, 10);
        // 160 px left is 1.6 columns, which rounds to two days: Wednesday becomes Monday, an hour
        // earlier.
        QTest::newRow("move up and left") << move << QPointF(-160, -yOfMinutes(60)) << at(0, 8) << at(0, 9);
        QTest::newRow("start up") << top << -down(30) << at(2, 8, 30) << at(2, 10);
        // Following the pointer for 90 minutes would put the start at 10:30, after the end. It
        // stops 15 minutes before the end, the shortest length a resize leaves; the next row
        // checks the same limit for the end.
        QTest::newRow("start down stops at 09:45") << top << down(90) << at(2, 9, 45) << at(2, 10);
        QTest::newRow("end up stops at 09:15") << bottom << -down(90) << at(2, 9) << at(2, 9, 15);
        QTest::newRow("end down") << bottom << down(30) << at(2, 9) << at(2, 10, 30);
        QTest::newRow("resizing keeps the day") << bottom << QPointF(100, yOfMinutes(15)) << at(2, 9) << at(2, 10, 15);
        // The day view's one column is as wide as the week's: sideways still changes the date.
        QTest::newRow("day view: right") << move << QPointF(60, 0) << at(3, 9) << at(3, 10);
        QTest::newRow("day view: left and down") << move << QPointF(-60, yOfMinutes(60)) << at(1, 10) << at(1, 11);
    }
    void blockGesturesInEveryDirection()
    {
        QFETCH(double, pressY);
        QFETCH(QPointF, moved);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const TimeEntryPtr entry = row("a", at(2, 9), at(2, 10));
        // The row's name picks the view, so the "day view" prefix in the data is part of the test
        // and must be kept when rows are renamed.
        const bool dayView = QByteArray(QTest::currentDataTag()).startsWith("day view");
        showGrid({entry}, dayView ? 1 : 7, 100, {}, {}, dayView ? kMonday.addDays(2) : kMonday);
        // Wednesday is column 2 of the week and covers x from 200 to 299; in the day view it is
        // the only column, so its middle is at 50.
        const QPointF press(dayView ? 50 : 250, pressY);
        drag(_grid.get(), press, press + moved, 8);
        QCOMPARE(entry->start, start);
        QCOMPARE(entry->end, end);
        // One report for every row of the table, also for the move by 0.4 days that ends where it
        // began.
        QCOMPARE(_changed.size(), 1);
    }

    void creationDragsInEveryDirection_data()
    {
        QTest::addColumn<QTime>("pressed");
        QTest::addColumn<QTime>("released");
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        // The end goes up to its quarter hour downwards and down to it upwards.
        QTest::newRow("down to a full hour") << QTime(11, 0) << QTime(13, 0) << QTime(11, 0) << QTime(13, 0);
        QTest::newRow("down past a full hour") << QTime(11, 0) << QTime(13, 5) << QTime(11, 0) << QTime(13, 15);
        QTest::newRow("down") << QTime(9, 10) << QTime(10, 5) << QTime(9, 0) << QTime(10, 15);
        // Upwards both ends go down: the pressed 10:05 becomes the end at 10:00, and the released
        // 09:10 becomes the start at 09:00. The reported range always runs from the earlier to the
        // later time.
        QTest::newRow("up") << QTime(10, 5) << QTime(9, 10) << QTime(9, 0) << QTime(10, 0);
        QTest::newRow("up to a full hour") << QTime(13, 0) << QTime(11, 0) << QTime(11, 0) << QTime(13, 0);
        // Both points lie in the quarter from 09:00, and the end still goes up to 09:15, so the
        // range is not empty.
        QTest::newRow("within a quarter") << QTime(9, 3) << QTime(9, 10) << QTime(9, 0) << QTime(9, 15);
    }
    void creationDragsInEveryDirection()
    {
        QFETCH(QTime, pressed);
        QFETCH(QTime, released);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        showGrid({}, 1, 200);
        QList<QPair<QDateTime, QDateTime>> ranges;
        TimetrackingWeekCalendarInputs inputs = _grid->inputs();
        inputs.onRangeCreate = [&](const QDateTime &s, const QDateTime &e) { ranges.append({s, e}); };
        _grid->setInputs(inputs);
        // Sideways off the column does not change the column the drag began in.
        drag(_grid.get(), QPointF(100, yAt(pressed.hour(), pressed.minute())),
             QPointF(150, yAt(released.hour(), released.minute())), 6);
        QCOMPARE(ranges.size(), 1);
        QCOMPARE(ranges.first(), qMakePair(QDateTime(kMonday, from), QDateTime(kMonday, to)));
    }

    // A press takes the time label of empty grid away: it must not stay behind, at the
    // released time, under a dialog the gesture opens or after a block moved from under it.
    void theTimeLabelGoesWithAPress_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("creation drag down") << QPointF(100, yAt(11)) << QPointF(100, yAt(13, 20));
        QTest::newRow("creation drag up") << QPointF(100, yAt(11)) << QPointF(100, yAt(9, 50));
        QTest::newRow("click") << QPointF(100, yAt(13, 20)) << QPointF(100, yAt(13, 20));
        // The end snaps to 15:15 and leaves the pointer below the block.
        QTest::newRow("resize") << QPointF(100, yAt(15) - 3) << QPointF(100, yAt(15, 20));
    }
    void theTimeLabelGoesWithAPress()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        showGrid({row("a", at(0, 14), at(0, 15))}, 1, 200);
        // Hovers first, so that on empty grid there is a label for the press to take away. Without
        // this the check for no label would pass even if presses did nothing.
        mouse(_grid.get(), QEvent::MouseMove, from, Qt::NoButton);
        if (from == to) {
            mouse(_grid.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            mouse(_grid.get(), QEvent::MouseButtonRelease, from, Qt::NoButton, Qt::LeftButton);
        } else {
            drag(_grid.get(), from, to);
        }
        QVERIFY(!_grid->hoverMinutes());
        // Nor is it drawn where the pointer was let go.
        const double labelY = yOfMinutes(snapMinutesFloor(minutesAtY(to.y())));
        const QImage image = _grid->grab().toImage();
        QCOMPARE(image.pixelColor(10, int(labelY)), image.pixelColor(10, int(labelY) + 5));
        // The label is gone only until the pointer moves again: at 20:10 it returns with 20:00.
        mouse(_grid.get(), QEvent::MouseMove, QPointF(100, yAt(20, 10)), Qt::NoButton);
        QCOMPARE(_grid->hoverMinutes(), std::optional<int>(20 * 60));
    }

    void theWheelScrollsGridAndAxisBothWays()
    {
        const std::unique_ptr<TimetrackingWeekCalendar> shown = showCalendar();
        // showCalendar returns null when the window is not exposed or the first scroll does not
        // finish. The check leaves the test before the pointer is used.
        QVERIFY(shown);
        TimetrackingWeekCalendar &calendar = *shown;
        QScrollBar *grid = calendar.gridScroll()->verticalScrollBar();
        QScrollBar *axis = calendar.axisScroll()->verticalScrollBar();
        // The grid leaves the wheel to its scroll area, as a wheel turned over it reaches the
        // area's viewport; a sent event goes to its receiver only, so it is sent there.
        const auto wheel = [](QWidget *target, int delta) {
            const QPointF at(30, 300);
            QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        };
        const int noon = grid->value();
        // A negative delta turns the wheel towards the user and scrolls down, which raises the
        // bar's value. 120 is one notch; the 240 below goes two notches back and so ends above the
        // starting point.
        wheel(calendar.gridScroll()->viewport(), -120);
        QVERIFY(grid->value() > noon);
        QCOMPARE(axis->value(), grid->value());
        wheel(calendar.gridScroll()->viewport(), 240);
        QVERIFY(grid->value() < noon);
        QCOMPARE(axis->value(), grid->value());
        // Over the hour axis as over the grid.
        const int before = grid->value();
        wheel(calendar.axisScroll()->viewport(), -120);
        QVERIFY(axis->value() > before);
        QCOMPARE(grid->value(), axis->value());
    }

    void aReloadDuringADragKeepsTheDraggedRow()
    {
        TimeEntryPtr entry = row("a", at(0, 9), at(0, 10));
        // A weak pointer lets the test see whether the row is still alive without keeping it alive
        // itself.
        const std::weak_ptr<TimeEntry> held = entry;
        showGrid({entry}, 1, 200);
        const QPointF press(100, yAt(9, 30));
        mouse(_grid.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        mouse(_grid.get(), QEvent::MouseMove, press + QPointF(0, yOfMinutes(30)), Qt::LeftButton);
        QCOMPARE(entry->start, at(0, 9, 30));
        // The reload replaces every row with a fresh copy; nobody but the drag holds the old one.
        TimetrackingWeekCalendarInputs inputs = _grid->inputs();
        inputs.entries = {row("a2", at(0, 9), at(0, 10))};
        // Drops the test's own reference. The copied inputs lost theirs when their entries were
        // replaced, so once the grid has the new inputs only the drag can keep the old row.
        entry.reset();
        _grid->setInputs(inputs);
        QVERIFY(!held.expired());
        mouse(_grid.get(), QEvent::MouseMove, press + QPointF(0, yOfMinutes(60)), Qt::LeftButton);
        mouse(_grid.get(), QEvent::MouseButtonRelease, press + QPointF(0, yOfMinutes(60)), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(_changed.size(), 1);
        // The report must carry the row the drag began with, although it is no longer among the
        // grid's entries.
        QCOMPARE(_changed.first().get(), held.lock().get());
        QCOMPARE(_changed.first()->start, at(0, 10));
        // The fresh copy keeps its 09:00, so the rest of the drag went to the held row alone.
        QCOMPARE(_grid->inputs().entries.first()->start, at(0, 9));
    }

    // ---- week: pixels and the frame around the grid ----

    void nowLineClosedVeilAndHatchArePainted()
    {
        timetracking::AbsenceMarkers markers;
        // These flags stand for the absence painted in the secondary container colour, whose green
        // of 255 against a red of 180 is what the last check looks for.
        markers.insert(kMonday.addDays(1), {true, false});
        showGrid({}, 7, 100, [](const QDate &day) { return day == kMonday; }, markers);
        const QImage image = _grid->grab().toImage();
        const auto px = [&](int x, int y) { return image.pixelColor(x, y); };
        // The now line crosses Wednesday (the third column) at 12:00, and only that column.
        const QColor line = px(250, 768);
        QVERIFY2(line.blue() > 200 && line.red() < 120, qPrintable(line.name()));
        // Thursday at the same height stays light, so the line ends with today's column.
        QVERIFY(px(350, 768).red() > 200);
        // The veil over closed Monday lightens its hour lines.
        QVERIFY(px(50, 64 * 3).lightness() > px(450, 64 * 3).lightness());
        // Tuesday's hatch: lines at x ≡ y (mod 16) from the column's left edge.
        const int y = 100;
        // At y = 100 the remainder is 4, so x = 120 lies on a hatch line and x = 128 halfway to
        // the next one at 136. The height itself lies between the hour lines at 64 and 128.
        const QColor onLine = px(100 + (y % 16) + 16, y);
        const QColor between = px(100 + (y % 16) + 24, y);
        QVERIFY2(onLine != between, qPrintable(onLine.name() + " " + between.name()));
        QVERIFY(between.green() > between.red());
    }

    void tickerRunsOnlyWhileTodayIsShown()
    {
        TimetrackingWeekCalendar calendar(*_clock, nullptr, std::chrono::milliseconds(1000));
        TimetrackingWeekCalendarInputs inputs;
        // Shows the following week, from 9 to 15 March, which does not contain the clock's
        // Wednesday. There is no now line to move, so the ticker has to rest.
        for (int i = 0; i < 7; ++i)
            inputs.days << kMonday.addDays(7 + i);
        calendar.setInputs(inputs);
        QVERIFY(!calendar.isNowTickerActive());
        QVERIFY(!nowLineY(calendar.grid()->inputs().days, _clock->now()));
        inputs.days = {kMonday.addDays(2)};
        calendar.setInputs(inputs);
        QVERIFY(calendar.isNowTickerActive());
        // Lets one full interval pass: the ticker must carry on after its first tick and not stop
        // there.
        _clock->advanceMs(1000);
        QVERIFY(calendar.isNowTickerActive());
        inputs.days = {kMonday};
        calendar.setInputs(inputs);
        QVERIFY(!calendar.isNowTickerActive());
    }

    void scrollsToNoonOnceAndCouplesTheAxis()
    {
        const std::unique_ptr<TimetrackingWeekCalendar> shown = showCalendar();
        QVERIFY(shown);
        TimetrackingWeekCalendar &calendar = *shown;
        QScrollBar *grid = calendar.gridScroll()->verticalScrollBar();
        QScrollBar *axis = calendar.axisScroll()->verticalScrollBar();
        // Noon at 768 px stands in the middle of the viewport, so the bar is at 768 less half the
        // viewport's height.
        QCOMPARE(grid->value(), 768 - calendar.gridScroll()->viewport()->height() / 2);
        QCOMPARE(axis->value(), grid->value());
        // Each bar has to move the other, so both directions are tried with values that differ
        // from the current one.
        grid->setValue(100);
        QCOMPARE(axis->value(), 100);
        axis->setValue(300);
        QCOMPARE(grid->value(), 300);
        // The header stands over the grid's columns.
        QCOMPARE(calendar.header()->mapTo(&calendar, QPoint(0, 0)).x(), calendar.grid()->mapTo(&calendar, QPoint(0, 0)).x());
        // The header is as wide as the viewport, not the whole scroll area, so its columns stay in
        // line with the grid's.
        QCOMPARE(calendar.header()->width(), calendar.gridScroll()->viewport()->width());
        calendar.hide();
        calendar.show();
        // A scroll for this showing would be queued by it; a call queued after the show runs later.
        bool queuedAfterShow = false;
        QMetaObject::invokeMethod(&calendar, [&queuedAfterShow] { queuedAfterShow = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(queuedAfterShow);
        // 300 is the position set before hiding. A value near noon here would mean that showing
        // the calendar again repeats the first scroll.
        QCOMPARE(grid->value(), 300);
    }

    // ---- week and day: the Sundays the clocks change ----

    // The axis, the blocks, their texts, the now line and the pointer all go by the clock: an
    // hour line means the same time on every day, also on a day of 23 or 25 hours.
    void clockChangeDayIsDrawnByTheClock_data() { clockChangeCases(); }
    void clockChangeDayIsDrawnByTheClock()
    {
        QFETCH(QDate, sunday);
        QFETCH(int, dayCount);
        QFETCH(QString, earlyDuration);
        QFETCH(QString, dayTotal);
        // Sunday is the last column in both views: index 6 in the week and 0 in the day.
        const int sundayIndex = dayCount - 1;
        // A block's texts are looked up by row key and column together, such as "early@6", because
        // a row is drawn in a column of its own day.
        const auto key = [&](const char *entry) { return QString::fromLatin1(entry) + u'@' + QString::number(sundayIndex); };
        // Moves the clock to the Sunday under test, before the grid is built, so that the now line
        // falls into its column.
        _clock->set(QDateTime(sunday, QTime(12, 0)));
        // 01:00 and 04:00 lie on either side of the change of both Sundays.
        showGrid({row("early", QDateTime(sunday, QTime(1, 0)), QDateTime(sunday, QTime(4, 0))),
                  row("late", QDateTime(sunday, QTime(22, 0)), QDateTime(sunday, QTime(23, 30))),
                  row("midnight", QDateTime(sunday, QTime(20, 0)), sunday.addDays(1).startOfDay())},
                 dayCount, 100, {}, {}, sunday.addDays(1 - dayCount));

        // The hour line of hour h lies at h × 64 px, in the grid as beside the axis labels.
        const auto blockOf = [&](const char *entry) { return _grid->blockRect(*_grid->segmentOf(entry)); };
        QCOMPARE(blockOf("early").top(), yAt(1));
        // The block is three hour lines high, 192 px, whether two, three or four hours passed.
        // Height goes by the clock, and only the duration text goes by the time that passed.
        QCOMPARE(blockOf("early").bottom(), yAt(4));
        QCOMPARE(blockOf("late").top(), yAt(22));
        QCOMPARE(blockOf("late").bottom(), yAt(23, 30));
        QCOMPARE(blockOf("midnight").top(), yAt(20));
        QCOMPARE(blockOf("midnight").bottom(), kGridHeight);
        // Of the 10 px a block is narrower than its column, 4 are on the left.
        QCOMPARE(blockOf("early").left(), sundayIndex * 100 + 4.0);
        QCOMPARE(_grid->blockTimesText(key("early")), QStringLiteral("01:00 - 04:00"));
        QCOMPARE(_grid->blockTimesText(key("late")), QStringLiteral("22:00 - 23:30"));
        // The row ends at the start of Monday but belongs to Sunday, so its end reads 24:00 and
        // not 00:00.
        QCOMPARE(_grid->blockTimesText(key("midnight")), QStringLiteral("20:00 - 24:00"));
        // Durations are the time that passed.
        QCOMPARE(_grid->blockDurationText(key("early")), earlyDuration);
        QCOMPARE(_grid->blockDurationText(key("late")), QStringLiteral("01:30"));
        QCOMPARE(timetracking::formatDuration(week_calendar::dayTotal(_grid->segments(), sundayIndex)), dayTotal);

        // Noon's line, not the line of twelve hours after midnight.
        QCOMPARE(nowLineY(_grid->inputs().days, _clock->now()), std::optional<double>(yAt(12)));
        const QImage image = _grid->grab().toImage();
        const auto isNowLine = [&](double y) {
            const QColor c = image.pixelColor(sundayIndex * 100 + 50, int(y));
            return c.blue() > 200 && c.red() < 120;
        };
        QVERIFY(isNowLine(yAt(12)));
        // By noon 11 hours have passed since midnight in spring and 13 in autumn. A line placed by
        // elapsed time would show up at one of these two heights.
        QVERIFY(!isNowLine(yAt(11)));
        QVERIFY(!isNowLine(yAt(13)));
    }

    void clockChangeDayTakesThePointerByTheClock_data() { clockChangeCases(); }
    void clockChangeDayTakesThePointerByTheClock()
    {
        QFETCH(QDate, sunday);
        QFETCH(int, dayCount);
        QFETCH(QDateTime, tapAt0215);
        QFETCH(QDateTime, rangeFrom0200);
        QFETCH(QDateTime, rangeTo0230);
        QFETCH(QDateTime, movedEnd);
        // The middle of the Sunday column: 650 px in the week and 50 px in the day view.
        const double x = (dayCount - 1) * 100 + 50;
        showGrid({}, dayCount, 100, {}, {}, sunday.addDays(1 - dayCount));
        QList<QDateTime> slots;
        QList<QPair<QDateTime, QDateTime>> ranges;
        TimetrackingWeekCalendarInputs inputs = _grid->inputs();
        inputs.onSlotTap = [&](const QDateTime &t) { slots << t; };
        inputs.onRangeCreate = [&](const QDateTime &s, const QDateTime &e) { ranges.append({s, e}); };
        _grid->setInputs(inputs);
        const auto click = [&](double y) {
            mouse(_grid.get(), QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton);
            mouse(_grid.get(), QEvent::MouseButtonRelease, QPointF(x, y), Qt::NoButton, Qt::LeftButton);
        };
        // 04:05 goes down to 04:00 and lies after the change, so an offset of one hour from
        // counting elapsed time would show here.
        click(yAt(4, 5));
        // Inside the skipped hour of spring: the time the clocks jump to.
        click(yAt(2, 20));
        QCOMPARE(slots, (QList<QDateTime>{QDateTime(sunday, QTime(4, 0)), tapAt0215}));
        QVERIFY(slots.last().isValid());
        // Spans the change: 01:10 goes down to 01:00 and 03:05 up to 03:15, the same clock times
        // on all three Sundays.
        drag(_grid.get(), QPointF(x, yAt(1, 10)), QPointF(x, yAt(3, 5)));
        drag(_grid.get(), QPointF(x, yAt(2, 5)), QPointF(x, yAt(2, 20)));
        QCOMPARE(ranges.size(), 2);
        QCOMPARE(ranges[0], qMakePair(QDateTime(sunday, QTime(1, 0)), QDateTime(sunday, QTime(3, 15))));
        QCOMPARE(ranges[1], qMakePair(rangeFrom0200, rangeTo0230));

        // Two hours down the axis from the 01:00 line is the 03:00 line; the booking keeps how long it lasts.
        const TimeEntryPtr early = row("early", QDateTime(sunday, QTime(1, 0)), QDateTime(sunday, QTime(4, 0)));
        inputs.entries = {early};
        _grid->setInputs(inputs);
        drag(_grid.get(), QPointF(x, yAt(2, 30)), QPointF(x, yAt(4, 30)));
        QCOMPARE(_changed.size(), 1);
        QCOMPARE(early->start, QDateTime(sunday, QTime(3, 0)));
        // The length is kept in time that passed, so the end differs: from 03:00 two hours lead to
        // 05:00 in spring, four to 07:00 in autumn and three to 06:00 on the plain Sunday.
        QCOMPARE(early->end, movedEnd);
        QCOMPARE(_grid->blockRect(*_grid->segmentOf("early")).top(), yAt(3));
    }

    void absenceColoursLetSickWin()
    {
        const ThemeColors theme = testColors();
        // With both flags set, the error colours of sickness must win over the secondary ones. The
        // line colour is the plain error colour at 35 percent opacity.
        const AbsenceColors both = absenceColors({true, true}, theme);
        QCOMPARE(both.fill, theme.errorContainer);
        QCOMPARE(both.text, theme.onErrorContainer);
        QCOMPARE(both.line, withOpacity(theme.error, 0.35));
        QCOMPARE(absenceColors({true, false}, theme).fill, theme.secondaryContainer);
        // The colours show one absence, but the label names both, with sickness first. The extra
        // parentheses keep the macro from splitting its arguments at the comma inside the braces.
        QCOMPARE((timetracking::AbsenceMarker{true, true}.label()), QStringLiteral("Krank, Urlaub"));
    }

private:
    /// The week (Monday to Sunday) or the day view of the two Sundays the clocks change on, and
    /// of a plain Sunday. Times of the repeated autumn hour are given with their offset.
    static void clockChangeCases()
    {
        QTest::addColumn<QDate>("sunday");
        QTest::addColumn<int>("dayCount");
        QTest::addColumn<QString>("earlyDuration");
        QTest::addColumn<QString>("dayTotal");
        QTest::addColumn<QDateTime>("tapAt0215");
        QTest::addColumn<QDateTime>("rangeFrom0200");
        QTest::addColumn<QDateTime>("rangeTo0230");
        QTest::addColumn<QDateTime>("movedEnd");
        const QDate spring(2026, 3, 29);
        const QDate autumn(2026, 10, 25);
        const QDate plain(2026, 3, 8);
        // Gives a time as two hours ahead of UTC, which names one instant even in the repeated
        // hour. QDateTime compares instants, so it can equal a local time. The expected values
        // need a local zone that has this summer offset and changes its clocks on these two
        // Sundays.
        const auto summer = [](const QDate &day, int hour, int minute) {
            return QDateTime(day, QTime(hour, minute), Qt::OffsetFromUTC, 7200);
        };
        // The bookings of 01:00 to 04:00, 22:00 to 23:30 and 20:00 to midnight add up differently:
        // in spring 2 + 1.5 + 4 hours give 07:30, and in autumn 4 + 1.5 + 4 give 09:30.
        for (int dayCount : {7, 1}) {
            const char *view = dayCount == 7 ? "week" : "day";
            // 02:00-03:00 does not exist: a click or range there starts at 03:00 and lasts a quarter.
            QTest::addRow("spring %s", view) << spring << dayCount << "02:00"
                                             << "07:30" << summer(spring, 3, 0) << summer(spring, 3, 0)
                                             << summer(spring, 3, 15) << summer(spring, 5, 0);
            // 02:00-03:00 exists twice: a click or range there means the first pass (summer time).
            QTest::addRow("autumn %s", view) << autumn << dayCount << "04:00"
                                             << "09:30" << summer(autumn, 2, 15) << summer(autumn, 2, 0)
                                             << summer(autumn, 2, 30) << QDateTime(autumn, QTime(7, 0));
        }
        // The control case without a change: 3 + 1.5 + 4 hours give 08:30, and the times from
        // 02:00 to 03:00 are taken as they stand.
        QTest::newRow("plain week") << plain << 7 << "03:00"
                                    << "08:30" << QDateTime(plain, QTime(2, 15)) << QDateTime(plain, QTime(2, 0))
                                    << QDateTime(plain, QTime(2, 30)) << QDateTime(plain, QTime(6, 0));
    }

    /// Monday and Tuesday in an 800 × 600 calendar, shown and scrolled to noon; none when it fails.
    std::unique_ptr<TimetrackingWeekCalendar> showCalendar()
    {
        auto calendar = std::make_unique<TimetrackingWeekCalendar>(*_clock);
        _roles->attachTo(calendar.get());
        calendar->resize(800, 600);
        TimetrackingWeekCalendarInputs inputs;
        inputs.days = {kMonday, kMonday.addDays(1)};
        calendar->setInputs(inputs);
        calendar->show();
        // The scroll to noon finishes only some time after the show, so both conditions are waited
        // for. Without the second wait a late scroll could overwrite positions a test has set.
        if (!QTest::qWaitForWindowExposed(calendar.get()) || !QTest::qWaitFor([&] { return calendar->initialScrollDone(); }))
            return nullptr;
        return calendar;
    }

    // Replaces any earlier grid with one of dayCount columns, exactly columnWidth px each and 24
    // hours high, without a scroll area, so widget coordinates are grid coordinates. Creating and
    // editing are switched on. The grid is shown because isVisible on the action box is true only
    // when its parents are visible too.
    void showGrid(TimeEntries entries, int dayCount, int columnWidth, timetracking::ClosedDayTest closed = {},
                  timetracking::AbsenceMarkers markers = {}, QDate firstDay = kMonday)
    {
        _grid = std::make_unique<TimetrackingWeekGrid>(*_clock);
        _roles->attachTo(_grid.get());
        _grid->resize(dayCount * columnWidth, int(kGridHeight));
        TimetrackingWeekCalendarInputs inputs;
        for (int i = 0; i < dayCount; ++i)
            inputs.days << firstDay.addDays(i);
        inputs.entries = std::move(entries);
        inputs.isClosedDay = std::move(closed);
        inputs.absenceMarkersByDay = std::move(markers);
        // Collects each report in order, so the list's size counts finished drags and not rows
        // that really changed.
        inputs.onEntryTimeChanged = [this](const TimeEntryPtr &r) { _changed << r; };
        inputs.canCreate = true;
        inputs.canEditEntries = true;
        inputs.highlightBookedFromAppointment = true;
        _grid->setInputs(std::move(inputs));
        _grid->show();
    }

    // The members are declared so that the grid is also destroyed before the roles and the clock
    // should cleanup not have run, since destruction goes in reverse order.
    std::unique_ptr<FixedClock> _clock;
    std::unique_ptr<ThemeRoles> _roles;
    std::unique_ptr<TimetrackingWeekGrid> _grid;
    QList<TimeEntryPtr> _changed;
};

// Supplies a main that creates the application object before any widget is built. The moc include
// after it is needed because a class with Q_OBJECT is declared in a source file here, not in a
// header.
QTEST_MAIN(TstTimetrackingCalendars)
#include "tst_timetracking_calendars.moc"
