/*
 * Checks the week calendar's rules with worked examples: how entries become day segments, columns
 * and pixel rectangles, and how presses, drags and clicks turn back into times. Small helpers
 * build entries around one fixed week; the layout tests pass them through buildEntrySegments and
 * hand the segments to the column and drawing functions. The interaction tests work on times and
 * minutes of the day, with extra rows for the days of the clock change. Those rows need a local
 * time zone at UTC+1 in winter and UTC+2 in summer, switching on 29 March and 25 October 2026.
 */
#include "viewmodels/timetracking/timetracking_bookings_merge.h"
#include "viewmodels/timetracking/week_calendar_interaction.h"
#include "viewmodels/timetracking/week_calendar_layout.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::week_calendar;

// QTest::addColumn and QFETCH carry values as metatypes, so a custom column type has to be
// declared before the first test uses it. The macro must stand outside any namespace, hence the
// full names. TimeEntryPtr is the element of the TimeEntries columns.
Q_DECLARE_METATYPE(palvero::week_calendar::DragMode)
Q_DECLARE_METATYPE(palvero::TimeEntryPtr)

namespace {

// Monday 2 March 2026 to Sunday 8 March.
const QDate kMonday(2026, 3, 2);

// The visible days in order. A day's position in this list is the number after the @ in a segment
// key, so "a@1" is the Tuesday part of entry a.
QList<QDate> week()
{
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days << kMonday.addDays(i);
    return days;
}

// Local time on a day counted from Monday. A negative day or one past 6 falls outside the week on
// purpose. QTime has no hour 24, so the end of a day is written as the next day's hour 0: Monday's
// closing midnight is at(1, 0).
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(kMonday.addDays(day), QTime(hour, minute));
}

// Only the key, the times and the project name are set, the rest keeps its defaults. The pointer
// is shared: a test that keeps it can change the times later and the list holding the entry sees
// the change, which the drag tests rely on.
TimeEntryPtr row(const QString &key, QDateTime start, QDateTime end)
{
    auto entry = std::make_shared<TimeEntry>();
    entry->key = key;
    entry->start = start;
    entry->end = end;
    entry->projectName = key;
    return entry;
}

/// "key:column/count" of every segment, in segment order.
QStringList columnsOf(const Segments &segments, const QHash<QString, SegmentColumnInfo> &columns)
{
    QStringList out;
    for (const EntrySegment &segment : segments) {
        // value() gives a default SegmentColumnInfo for an unknown key, so a segment without a
        // column shows up as wrong text in the comparison rather than as a crash.
        const SegmentColumnInfo info = columns.value(segment.key);
        // Chained arg() calls fill the lowest marker still present, so an entry key must not
        // contain a marker such as %2 itself.
        out << QStringLiteral("%1:%2/%3").arg(segment.key).arg(info.column).arg(info.columnCount);
    }
    return out;
}

// Inverse of minutesAtY. With 64 px to the hour, 30 minutes are 32 px and 600 minutes are 640 px.
double pixelsFor(int minutes)
{
    return minutes * kHourHeight / 60.0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test but fills the table for its namesake, which then runs once per row, so the two
// names must stay in step. The class has no fields, so no test depends on what another one left
// behind.
class TestWeekCalendarRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overnightEntryGivesASegmentPerDay()
    {
        // Four hours across midnight: 22:00 to 24:00 goes to Monday and 00:00 to 02:00 to Tuesday.
        const TimeEntries entries{row("a", at(0, 22), at(1, 2))};
        const Segments segments = buildEntrySegments(entries, week());
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments[0].key, QStringLiteral("a@0"));
        QCOMPARE(segments[1].key, QStringLiteral("a@1"));
        QCOMPARE(fmtHmInDay(kMonday.startOfDay(), segments[0].start) + " - " +
                     fmtHmInDay(kMonday.startOfDay(), segments[0].end),
                 QStringLiteral("22:00 - 24:00"));
        // The same midnight reads 24:00 when measured from Monday and 00:00 when measured from
        // Tuesday, so the label depends on the day passed in and not on the time alone.
        const QDateTime tuesday = kMonday.addDays(1).startOfDay();
        QCOMPARE(fmtHmInDay(tuesday, segments[1].start) + " - " + fmtHmInDay(tuesday, segments[1].end),
                 QStringLiteral("00:00 - 02:00"));
        // The label shows the length of the part, two hours, not the four hours of the entry.
        QCOMPARE(durationLabel(segments[0]), QStringLiteral("02:00"));
        QCOMPARE(durationLabel(segments[1]), QStringLiteral("02:00"));
        // The header totals count only each day's part.
        QCOMPARE(dayTotal(segments, 0), std::chrono::hours(2));
        QCOMPARE(dayTotal(segments, 1), std::chrono::hours(2));
        // A day without segments totals zero.
        QCOMPARE(dayTotal(segments, 2), std::chrono::milliseconds(0));
    }

    void emptyAndOutsideEntriesGiveNoSegment()
    {
        // The first two have no positive length and the third lies on the Friday before the week.
        // The last ends exactly at the midnight after Sunday; since an end is exclusive, it gets
        // its Sunday part and no empty part for the day after.
        const TimeEntries entries{row("zero", at(0, 9), at(0, 9)), row("negative", at(0, 10), at(0, 9)),
                                  row("before", at(-3, 9), at(-3, 10)), row("to midnight", at(6, 22), at(7, 0))};
        const Segments segments = buildEntrySegments(entries, week());
        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments[0].key, QStringLiteral("to midnight@6"));
    }

    void columns_data()
    {
        QTest::addColumn<TimeEntries>("entries");
        QTest::addColumn<QStringList>("expected");
        // c starts at 10:00, when a ends, and so reuses column 0. It still counts two columns,
        // because b runs from 09:30 to 11:00 and ties a and c into one cluster.
        QTest::newRow("three entries share two columns")
            << TimeEntries{row("a", at(0, 9), at(0, 10)), row("b", at(0, 9, 30), at(0, 11)), row("c", at(0, 10), at(0, 10, 30))}
            << QStringList{"a@0:0/2", "b@0:1/2", "c@0:0/2"};
        QTest::newRow("touching entries do not overlap")
            << TimeEntries{row("a", at(0, 9), at(0, 10)), row("b", at(0, 10), at(0, 11))}
            << QStringList{"a@0:0/1", "b@0:0/1"};
        // b comes first in the list, yet a gets column 0. The expected text still starts with b,
        // as columnsOf follows the order of the segments and not that of the columns.
        QTest::newRow("a tie on the start goes by key")
            << TimeEntries{row("b", at(0, 9), at(0, 10)), row("a", at(0, 9), at(0, 11))}
            << QStringList{"b@0:1/2", "a@0:0/2"};
        QTest::newRow("days are laid out apart")
            << TimeEntries{row("a", at(0, 9), at(0, 10)), row("b", at(1, 9), at(1, 10))}
            << QStringList{"a@0:0/1", "b@1:0/1"};
    }
    void columns()
    {
        QFETCH(TimeEntries, entries);
        QFETCH(QStringList, expected);
        const Segments segments = buildEntrySegments(entries, week());
        // No dragged entry and no frozen columns: this is the layout of a calendar at rest.
        QCOMPARE(columnsOf(segments, computeSegmentColumns(segments, std::nullopt, nullptr)), expected);
    }

    void touchingEntriesSpanTheWholeColumn()
    {
        const Segments segments = buildEntrySegments({row("a", at(0, 9), at(0, 10)), row("b", at(0, 10), at(0, 11))}, week());
        const auto columns = computeSegmentColumns(segments, std::nullopt, nullptr);
        const QRectF rect = blockRect(segments[1], columns.value("b@0"), 100, kMonday);
        // The block sits 4 px in from the left. Of the 100 px, 8 are margin, and the block is 2 px
        // narrower than the remaining 92. Its top is 600 minutes, or 640 px, and one hour gives
        // the height of 64.
        QCOMPARE(rect, QRectF(4, pixelsFor(600), 90, 64));
    }

    // While a drag runs, the other blocks must not jump sideways. Their columns are therefore
    // taken once before the move and passed in again at each layout.
    void draggedBlockGoesRightAndOthersKeepTheirColumns()
    {
        TimeEntryPtr a = row("A", at(0, 9), at(0, 10));
        TimeEntryPtr b = row("B", at(0, 9), at(0, 10));
        const TimeEntries entries{a, b};
        // Keyed by the entry's key without the day suffix, so the columns stay usable when the
        // move gives the entry segments on other days.
        const EntryColumns frozen = computeFrozenColumnsByEntryId(buildEntrySegments(entries, week()));
        QCOMPARE(frozen, (EntryColumns{{"A", 0}, {"B", 1}}));
        // Changes the entry inside the list as well. The old segments still carry the old times,
        // so they have to be built again before the next layout.
        a->start = at(0, 14);
        a->end = at(0, 15);
        Segments segments = buildEntrySegments(entries, week());
        // B now stands alone at 09:00 but keeps its frozen column 1, which needs a count of two. A
        // is alone at 14:00 and takes the full width.
        QCOMPARE(columnsOf(segments, computeSegmentColumns(segments, QStringLiteral("A"), &frozen)),
                 (QStringList{"A@0:0/1", "B@0:1/2"}));
        // After the release B fills the column again.
        QCOMPARE(columnsOf(segments, computeSegmentColumns(segments, std::nullopt, nullptr)),
                 (QStringList{"A@0:0/1", "B@0:0/1"}));
    }

    // Without a drag an entry takes the leftmost free column, as the last check shows. The dragged
    // one looks from the right instead.
    void draggedIntoAClusterTakesTheRightmostFreeColumn()
    {
        TimeEntryPtr d = row("D", at(0, 14), at(0, 14, 30));
        const TimeEntries entries{row("A", at(0, 9), at(0, 9, 30)), row("B", at(0, 9), at(0, 9, 30)),
                                  row("C", at(0, 9), at(0, 11)), d};
        const EntryColumns frozen = computeFrozenColumnsByEntryId(buildEntrySegments(entries, week()));
        // A, B and C start together and get columns 0, 1 and 2 by key.
        QCOMPARE(frozen.value("C"), 2);
        d->start = at(0, 10);
        d->end = at(0, 10, 30);
        const Segments segments = buildEntrySegments(entries, week());
        // At 10:00 A and B are over and only C still runs, in column 2. Columns 0 and 1 are free,
        // and D takes 1, the one further right.
        QCOMPARE(columnsOf(segments, computeSegmentColumns(segments, QStringLiteral("D"), &frozen)),
                 (QStringList{"A@0:0/3", "B@0:1/3", "C@0:2/3", "D@0:1/3"}));
        // With D released, the same times put it in column 0. It is the last segment because it is
        // the last entry.
        QCOMPARE(columnsOf(segments, computeSegmentColumns(segments, std::nullopt, nullptr)).last(),
                 QStringLiteral("D@0:0/3"));
    }

    void wideClustersShareTheLastColumn()
    {
        TimeEntries entries;
        // The numbers are padded to two digits because ties on the start go by key: e02 sorts
        // before e10, whereas e2 would sort after it. This makes entry i land in column i, which
        // the indexes below depend on.
        for (int i = 0; i < 30; ++i)
            entries << row(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0')), at(0, 9), at(0, 10));
        const Segments segments = buildEntrySegments(entries, week());
        const auto columns = computeSegmentColumns(segments, std::nullopt, nullptr);
        // The column count stays at the true 30; the limit on the drawn columns comes in with
        // blockRect.
        QCOMPARE(columns.value("e29@0").columnCount, 30);
        const QRectF last = blockRect(segments[29], columns.value("e29@0"), 300, kMonday);
        const QRectF col23 = blockRect(segments[23], columns.value("e23@0"), 300, kMonday);
        const QRectF col24 = blockRect(segments[24], columns.value("e24@0"), 300, kMonday);
        QCOMPARE(last.left(), col23.left());
        QCOMPARE(col24.left(), col23.left());
        // The usable 292 px are split into 24 slots of about 12.2 px, so column 23 starts near
        // 283.8 px. Columns 24 to 29 are drawn at that same place, on top of it.
        QCOMPARE(col23.left(), 4 + 23 * (300 - 8) / 24.0);
        // A narrow column keeps blocks at 10 px.
        QCOMPARE(blockRect(segments[0], columns.value("e00@0"), 40, kMonday).width(), kMinBlockWidth);
    }

    void blockTexts_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("label");
        // The compact form ends between 30 and 31 minutes, at heights of 32 px and about 33.1 px.
        // The label changes its form separately: 45 minutes read "45m", 90 minutes "01:30".
        QTest::newRow("15 minutes") << 15 << true << "15m";
        QTest::newRow("30 minutes") << 30 << true << "30m";
        QTest::newRow("31 minutes") << 31 << false << "31m";
        QTest::newRow("45 minutes") << 45 << false << "45m";
        QTest::newRow("90 minutes") << 90 << false << "01:30";
    }
    void blockTexts()
    {
        QFETCH(int, minutes);
        QFETCH(bool, compact);
        QFETCH(QString, label);
        const Segments segments = buildEntrySegments({row("a", at(0, 9), at(0, 9).addSecs(minutes * 60))}, week());
        // The default column info is enough here, as only the height of the rectangle is used.
        const QRectF rect = blockRect(segments[0], {}, 100, kMonday);
        QCOMPARE(isCompactBlock(segments[0], rect.height()), compact);
        QCOMPARE(durationLabel(segments[0]), label);
    }

    // Later segments are painted over earlier ones, so the hovered entry goes to the end with both
    // its days, and the others go by their start. With nothing hovered, "late", given first, stays
    // first.
    void hoveredEntryIsDrawnLast()
    {
        const Segments segments = buildEntrySegments(
            {row("late", at(0, 11), at(0, 12)), row("hover", at(0, 10), at(1, 1)), row("early", at(0, 8), at(0, 9))}, week());
        QStringList order;
        for (const EntrySegment &segment : sortedSegmentsForZ(segments, QStringLiteral("hover")))
            order << segment.key;
        QCOMPARE(order, (QStringList{"early@0", "late@0", "hover@0", "hover@1"}));
        QCOMPARE(sortedSegmentsForZ(segments, std::nullopt).first().key, QStringLiteral("late@0"));
    }

    void nowLineOnlyWithToday()
    {
        // 10 March lies after the shown week, so there is no value at all rather than a position
        // outside the view. On Wednesday 4 March noon lies at 12 * 64 = 768 px.
        QVERIFY(!nowLineY(week(), QDateTime(QDate(2026, 3, 10), QTime(12, 0))));
        QCOMPARE(*nowLineY(week(), QDateTime(QDate(2026, 3, 4), QTime(12, 0))), 768.0);
    }

    void badgesAndStates()
    {
        // An appointment that is a shift and has a required location gives two badges, in this
        // order. Its booked state shows in the block state and adds no badge of its own.
        TimeEntry appointment;
        appointment.isAppointment = true;
        appointment.isShift = true;
        appointment.appointmentStatus = QStringLiteral("Booked");
        appointment.gpsLocationId = QStringLiteral("g1");
        appointment.gpsLocationName = QStringLiteral("Werkstatt");
        appointment.locationRequired = true;
        QStringList tips;
        for (const Badge &badge : blockBadges(appointment, true))
            tips << badge.tooltip;
        QCOMPARE(tips, (QStringList{"Schicht", "Standortpflicht: Werkstatt"}));
        QCOMPARE(blockState(appointment, true), BlockState::bookedAppointment);
        TimeEntry booking;
        booking.bookedFromAppointment = true;
        QCOMPARE(blockBadges(booking, true).first().tooltip, QStringLiteral("Vom Termin übernommen"));
        QCOMPARE(blockState(booking, true), BlockState::bookedFromAppointment);
        // With the second argument false, the mark of a booking taken from an appointment
        // disappears from both the state and the badges.
        QCOMPARE(blockState(booking, false), BlockState::ordinary);
        QVERIFY(blockBadges(booking, false).isEmpty());
    }

    // ---- interaction ----

    void dragSteps_data()
    {
        QTest::addColumn<DragMode>("mode");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QPointF>("displacement");
        QTest::addColumn<QDateTime>("newStart");
        QTest::addColumn<QDateTime>("newEnd");
        // Displacements are in pixels from the press. Downwards they are written as minutes;
        // sideways they are plain pixels against the column width of 100 that dragSteps passes.
        const auto down = [](int minutes) { return QPointF(0, pixelsFor(minutes)); };
        // 09:37 is 7 minutes past 09:30 and 8 short of 09:45, so it goes back. One minute more, in
        // the next row, tips it forward.
        QTest::newRow("37 minutes down") << DragMode::move << at(0, 9) << at(0, 10) << down(37) << at(0, 9, 30) << at(0, 10, 30);
        QTest::newRow("38 minutes down") << DragMode::move << at(0, 9) << at(0, 10) << down(38) << at(0, 9, 45) << at(0, 10, 45);
        QTest::newRow("09:07 snaps at the first step") << DragMode::move << at(0, 9, 7) << at(0, 10, 7) << QPointF(1, 0)
                                                       << at(0, 9) << at(0, 10);
        // Snapping may carry a time into the next day. The end goes from 00:23 to 00:30, so the
        // half hour is kept.
        QTest::newRow("23:53 snaps to the next midnight") << DragMode::move << at(0, 23, 53) << at(1, 0, 23) << QPointF()
                                                          << at(1, 0) << at(1, 0, 30);
        // The pointer asks for 11:00, past the end at 10:00. The start is held at 09:45, so that
        // the interval keeps at least a quarter of an hour and cannot turn over.
        QTest::newRow("resizing the start stops a quarter before the end")
            << DragMode::resizeStart << at(0, 9) << at(0, 10) << down(120) << at(0, 9, 45) << at(0, 10);
        QTest::newRow("resizing the end stops a quarter after the start")
            << DragMode::resizeEnd << at(0, 9) << at(0, 10) << down(-120) << at(0, 9) << at(0, 9, 15);
        QTest::newRow("0.6 columns sideways moves a day") << DragMode::move << at(0, 9) << at(0, 10) << QPointF(60, 0)
                                                          << at(1, 9) << at(1, 10);
        QTest::newRow("0.4 columns sideways keeps the day") << DragMode::move << at(0, 9) << at(0, 10) << QPointF(40, 0)
                                                            << at(0, 9) << at(0, 10);
        // 260 px would be 2.6 columns, but a resize keeps the day and uses the vertical part
        // alone.
        QTest::newRow("resizing ignores sideways moves") << DragMode::resizeEnd << at(0, 9) << at(0, 10)
                                                         << QPointF(260, pixelsFor(30)) << at(0, 9) << at(0, 10, 30);
        QTest::newRow("a move keeps the wall clock across the clock change")
            << DragMode::move << QDateTime(QDate(2026, 3, 28), QTime(9, 0)) << QDateTime(QDate(2026, 3, 28), QTime(10, 0))
            << QPointF(100, 0) << QDateTime(QDate(2026, 3, 29), QTime(9, 0)) << QDateTime(QDate(2026, 3, 29), QTime(10, 0));
        // The pointer covers minutes of the clock; 02:00-03:00 is skipped in spring and repeated in autumn.
        const QDate spring(2026, 3, 29);
        const QDate autumn(2026, 10, 25);
        // A local 02:15 on the autumn Sunday exists twice, so these rows give the offset to name
        // one of the two. QDateTime compares points in time, so a result in local time still
        // matches.
        const auto winter = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::OffsetFromUTC, 3600); };
        const auto summer = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::OffsetFromUTC, 7200); };
        // 120 minutes on the clock are just one hour of real time here. The entry remains 45
        // minutes long.
        QTest::newRow("spring: two hours down from 01:00 is 03:00")
            << DragMode::move << winter(spring, 1, 0) << winter(spring, 1, 45) << down(120) << summer(spring, 3, 0)
            << summer(spring, 3, 45);
        // 01:30 plus 60 minutes would be 02:30, which does not exist that night, so the end moves
        // to the first time after the gap.
        QTest::newRow("spring: an end dragged into the skipped hour is 03:00")
            << DragMode::resizeEnd << winter(spring, 1, 0) << winter(spring, 1, 30) << down(60) << winter(spring, 1, 0)
            << summer(spring, 3, 0);
        // Start and end move by the clock separately. 02:30 falls into the gap and becomes 03:00,
        // while 03:30 exists and stays, so the one-hour entry comes out at 30 minutes.
        QTest::newRow("spring: a day on into the skipped hour starts at 03:00")
            << DragMode::move << winter(spring.addDays(-1), 2, 30) << winter(spring.addDays(-1), 3, 30) << QPointF(100, 0)
            << summer(spring, 3, 0) << summer(spring, 3, 30);
        // 180 minutes on the clock span four hours of real time, because the hour from 02:00 is
        // passed twice.
        QTest::newRow("autumn: three hours down from 01:00 is 04:00")
            << DragMode::move << summer(autumn, 1, 0) << summer(autumn, 2, 0) << down(180) << winter(autumn, 4, 0)
            << winter(autumn, 5, 0);
        // 01:00 plus 75 minutes is 02:15. Coming from summer time, the result stays at UTC+2.
        QTest::newRow("autumn: from above into the repeated hour takes its first pass")
            << DragMode::move << summer(autumn, 1, 0) << summer(autumn, 1, 30) << down(75) << summer(autumn, 2, 15)
            << summer(autumn, 2, 45);
        // Coming from winter time, 03:30 less 60 minutes is 02:30 at UTC+1, an hour later in real
        // time than the first 02:30.
        QTest::newRow("autumn: from below into the repeated hour takes its second pass")
            << DragMode::move << winter(autumn, 3, 30) << winter(autumn, 4, 30) << down(-60) << winter(autumn, 2, 30)
            << winter(autumn, 3, 30);
        // Snapping must keep the offset: 02:00 of the first pass would put the entry an hour too
        // early.
        QTest::newRow("autumn: a time of the second pass snaps within it")
            << DragMode::move << winter(autumn, 2, 7) << winter(autumn, 3, 7) << QPointF(1, 0) << winter(autumn, 2, 0)
            << winter(autumn, 3, 0);
    }
    void dragSteps()
    {
        QFETCH(DragMode, mode);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QPointF, displacement);
        QFETCH(QDateTime, newStart);
        QFETCH(QDateTime, newEnd);
        // Each row is a single step from the original times, with the whole displacement since the
        // press.
        const Interval step = dragStepTimes(mode, {start, end}, displacement, 100);
        QCOMPARE(step.start, newStart);
        QCOMPARE(step.end, newEnd);
    }

    // The booking dialogs put the times the calendar hands them on the same quarter hours.
    void dialogsAlignTheirTimesAsTheCalendar_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("aligned");
        const QDate spring(2026, 3, 29);
        const QDate autumn(2026, 10, 25);
        const auto winter = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::OffsetFromUTC, 3600); };
        const auto summer = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::OffsetFromUTC, 7200); };
        QTest::newRow("10:07") << at(0, 10, 7) << at(0, 10);
        QTest::newRow("10:08") << at(0, 10, 8) << at(0, 10, 15);
        QTest::newRow("23:53") << at(0, 23, 53) << at(1, 0);
        // 10:07:59 is nearer to 10:15 than to 10:00, but the minute alone decides, so it goes down
        // like 10:07.
        QTest::newRow("seconds are dropped") << at(0, 10, 7).addSecs(59) << at(0, 10);
        // 09:08 UTC is 10:08 local in early March, so the quarter is found on the local clock.
        QTest::newRow("given in UTC") << QDateTime(kMonday, QTime(9, 8), Qt::UTC) << at(0, 10, 15);
        QTest::newRow("spring: up to the skipped hour") << winter(spring, 1, 53) << summer(spring, 3, 0);
        QTest::newRow("autumn: first pass of the repeated hour") << summer(autumn, 2, 8) << summer(autumn, 2, 15);
        QTest::newRow("autumn: second pass of the repeated hour") << winter(autumn, 2, 7) << winter(autumn, 2, 0);
        QTest::newRow("autumn: from the repeated hour onwards") << winter(autumn, 2, 53) << winter(autumn, 3, 0);
    }
    void dialogsAlignTheirTimesAsTheCalendar()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, aligned);
        // Both functions are held to the same expected value in each row; a change to one needs
        // the same change to the other, or a dialog would shift the time it was given.
        QCOMPARE(timetracking::alignToQuarterHour(time), aligned);
        QCOMPARE(alignToGrid(time), aligned);
        // A clock time inside the skipped hour can give an invalid QDateTime, so validity is asked
        // for separately.
        QVERIFY(timetracking::alignToQuarterHour(time).isValid());
    }

    void pressHeightChoosesTheMode()
    {
        const TimeEntryPtr hour = row("a", at(0, 9), at(0, 10));
        // One hour is 64 px high. 13 px from either edge still resizes, at 13 and at 51, and the
        // middle moves.
        QCOMPARE(dragModeForPress(*hour, 13), DragMode::resizeStart);
        QCOMPARE(dragModeForPress(*hour, 30), DragMode::move);
        QCOMPARE(dragModeForPress(*hour, 51), DragMode::resizeEnd);
        // Measured against the whole entry, also on the second day of an overnight one.
        const TimeEntryPtr night = row("n", at(0, 22), at(1, 2));
        // The whole entry is 256 px high. 120 px is close to Monday's midnight at 128 px, but far
        // from the entry's own end, so it moves.
        QCOMPARE(dragModeForPress(*night, 120), DragMode::move);
        QCOMPARE(dragModeForPress(*night, 250), DragMode::resizeEnd);
        // Against the block as drawn: 01:00 to 04:00 on the spring Sunday is 192 px high for two hours.
        const TimeEntryPtr spring = row("s", QDateTime(QDate(2026, 3, 29), QTime(1, 0)), QDateTime(QDate(2026, 3, 29), QTime(4, 0)));
        // By real time the block would be 128 px high and a press at 120 px would resize the end.
        // The drawn height of 192 px makes it a move.
        QCOMPARE(dragModeForPress(*spring, 120), DragMode::move);
        QCOMPARE(dragModeForPress(*spring, 180), DragMode::resizeEnd);
    }

    void overlapLimit_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allowed");
        // a, b and c already share 10:30, and x would be the fourth entry there.
        QTest::newRow("a fourth overlap is refused") << at(0, 10, 30) << at(0, 11, 30) << false;
        QTest::newRow("adjacent is accepted") << at(0, 11) << at(0, 12) << true;
        QTest::newRow("another day is accepted") << at(1, 10) << at(1, 11) << true;
        // The start on Tuesday is free; it is the part on Wednesday, where d to g already run at
        // 10:00, that refuses the whole interval.
        QTest::newRow("crossing into a full day is refused") << at(1, 22) << at(2, 10, 30) << false;
        // Thursday has no entries at all, so the refusal comes from the empty interval itself.
        QTest::newRow("an end not after the start is refused") << at(3, 10) << at(3, 10) << false;
    }
    void overlapLimit()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allowed);
        const TimeEntryPtr dragged = row("x", at(0, 14), at(0, 15));
        const TimeEntries entries{row("a", at(0, 10), at(0, 11)), row("b", at(0, 10), at(0, 11)),
                                  row("c", at(0, 10), at(0, 11)), row("d", at(2, 10), at(2, 11)),
                                  row("e", at(2, 10), at(2, 11)), row("f", at(2, 10), at(2, 11)),
                                  row("g", at(2, 10), at(2, 11)), dragged};
        // The dragged entry is in the list too and is told apart by its pointer, so that its old
        // place does not count against the new one.
        QCOMPARE(canPlaceWithMaxOverlaps(entries, dragged.get(), week(), start, end), allowed);
    }

    void aFullDayLetsOneOfItsFourLeave()
    {
        const TimeEntries entries{row("a", at(0, 10), at(0, 11)), row("b", at(0, 10), at(0, 11)),
                                  row("c", at(0, 10), at(0, 11)), row("d", at(0, 10), at(0, 11))};
        // d leaves a, b and c behind and has 12:00 to itself. At 10:45, in the next check, it
        // would still overlap those three.
        QVERIFY(canPlaceWithMaxOverlaps(entries, entries[3].get(), week(), at(0, 12), at(0, 13)));
        QVERIFY(!canPlaceWithMaxOverlaps(entries, entries[3].get(), week(), at(0, 10, 45), at(0, 11, 45)));
    }

    void readOnlyIntervals_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("readOnly");
        // February 2026 is closed.
        QTest::newRow("inside the closed month") << QDateTime(QDate(2026, 2, 10), QTime(9, 0))
                                                 << QDateTime(QDate(2026, 2, 10), QTime(10, 0)) << true;
        QTest::newRow("into it from March") << QDateTime(QDate(2026, 2, 28), QTime(23, 0))
                                            << QDateTime(QDate(2026, 3, 1), QTime(1, 0)) << true;
        // The end is exclusive: a booking up to midnight has no time in February. The start is
        // inclusive, so one that begins at the midnight of 1 March is free as well.
        QTest::newRow("ending at its first midnight") << QDateTime(QDate(2026, 1, 31), QTime(22, 0))
                                                      << QDateTime(QDate(2026, 2, 1), QTime(0, 0)) << false;
        QTest::newRow("starting at the midnight after it") << QDateTime(QDate(2026, 3, 1), QTime(0, 0))
                                                           << QDateTime(QDate(2026, 3, 1), QTime(1, 0)) << false;
        // Empty intervals cover no day and are not read-only, even in the middle of the closed
        // month.
        QTest::newRow("an empty interval") << QDateTime(QDate(2026, 2, 10), QTime(9, 0))
                                           << QDateTime(QDate(2026, 2, 10), QTime(9, 0)) << false;
    }
    void readOnlyIntervals()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, readOnly);
        // The rule about closed days comes in as a function of the day. With an empty one, as in
        // the last check, nothing is read-only.
        const auto february = [](const QDate &day) { return day.year() == 2026 && day.month() == 2; };
        QCOMPARE(isReadOnlyInterval(february, start, end), readOnly);
        QVERIFY(!isReadOnlyInterval({}, start, end));
    }

    void locks()
    {
        TimeEntry booking;
        // The starting point without a lock. Each of the next three checks turns over one flag and
        // shows that it locks the block by itself.
        QVERIFY(!isBlockLocked(booking, true, false, false));
        QVERIFY(isBlockLocked(booking, false, false, false));
        QVERIFY(isBlockLocked(booking, true, true, false));
        QVERIFY(isBlockLocked(booking, true, false, true));
        TimeEntry running = booking;
        running.running = true;
        // The flags are back at their open values here, so the running state alone makes the lock.
        QVERIFY(isBlockLocked(running, true, false, false));
        TimeEntry appointment;
        appointment.isAppointment = true;
        appointment.appointmentStatus = QStringLiteral("PLANNED");
        QVERIFY(!isBlockLocked(appointment, true, false, false));
        appointment.isShift = true;
        QVERIFY(isBlockLocked(appointment, true, false, false));
        // Cleared again so that the next lock can come from the status alone.
        appointment.isShift = false;
        appointment.appointmentStatus = QStringLiteral("cancelled");
        QVERIFY(isBlockLocked(appointment, true, false, false));
    }

    void clicksAndCreationRanges_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<double>("pressMinute");
        QTest::addColumn<double>("releaseMinute");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // The press goes down to its quarter, 550 to 540, and the release below it goes up, 605 to
        // 615, so the range covers both points.
        QTest::newRow("09:10 to 10:05") << kMonday << 550.0 << 605.0 << at(0, 9) << at(0, 10, 15);
        // Dragged upwards, the release goes down to 540 and the start stays at 600. creationRange
        // puts the two in order.
        QTest::newRow("10:05 back to 09:10") << kMonday << 605.0 << 550.0 << at(0, 9) << at(0, 10);
        QTest::newRow("within one quarter") << kMonday << 542.0 << 547.0 << at(0, 9) << at(0, 9, 15);
        QTest::newRow("without a move") << kMonday << 542.0 << 542.0 << at(0, 9) << at(0, 9, 15);
        // 1440 is the last minute line and the release is held there too, so the range is empty. A
        // caller has to expect that.
        QTest::newRow("at the bottom, moved down") << kMonday << 1440.0 << 1500.0 << at(1, 0) << at(1, 0);
        QTest::newRow("above the top") << kMonday << 30.0 << -20.0 << at(0, 0) << at(0, 0, 30);
        const QDate spring(2026, 3, 29);
        const QDate autumn(2026, 10, 25);
        const auto summer = [](const QDate &d, int h, int m) { return QDateTime(d, QTime(h, m), Qt::OffsetFromUTC, 7200); };
        // 120 and 150 minutes both fall into the gap and become 03:00; the end is then set a
        // quarter later, so the range is not empty.
        QTest::newRow("spring: within the skipped hour") << spring << 125.0 << 140.0 << summer(spring, 3, 0)
                                                         << summer(spring, 3, 15);
        // The start at 01:30 exists. The end, 160 raised to 165 minutes, is 02:45 and becomes
        // 03:00.
        QTest::newRow("spring: into the skipped hour") << spring << 100.0 << 160.0 << QDateTime(spring, QTime(1, 30))
                                                       << summer(spring, 3, 0);
        QTest::newRow("spring: to midnight") << spring << 1390.0 << 1440.0 << QDateTime(spring, QTime(23, 0))
                                             << spring.addDays(1).startOfDay();
        // Minutes of the day cannot tell the two passes apart; the first one is taken for both
        // ends.
        QTest::newRow("autumn: within the repeated hour") << autumn << 125.0 << 140.0 << summer(autumn, 2, 0)
                                                          << summer(autumn, 2, 30);
        QTest::newRow("autumn: at the bottom, moved down") << autumn << 1440.0 << 1500.0
                                                           << autumn.addDays(1).startOfDay()
                                                           << autumn.addDays(1).startOfDay();
    }
    void clicksAndCreationRanges()
    {
        QFETCH(QDate, day);
        QFETCH(double, pressMinute);
        QFETCH(double, releaseMinute);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const int startMinutes = snapMinutesFloor(pressMinute);
        // The order matters: the release is rounded against the snapped start, not against the raw
        // press.
        const Interval range = creationRange(day, startMinutes, creationEndMinutes(startMinutes, releaseMinute));
        QCOMPARE(range.start, start);
        QCOMPARE(range.end, end);
    }

    void clickHundredPixelsDownIsHalfPastOne()
    {
        // 100 px at 64 px per hour are 93.75 minutes, and the floor to a quarter gives 90.
        QCOMPARE(minutesAtY(100), 93.75);
        QCOMPARE(dtFromDayAndMinutes(kMonday, snapMinutesFloor(minutesAtY(100))), at(0, 1, 30));
    }

    void labelsGoByTheClock_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<QString>("label");
        const QDate spring(2026, 3, 29);
        const QDate autumn(2026, 10, 25);
        // Three hours after midnight in real time, yet the label is 04:00. On the autumn day 23:30
        // comes 24.5 hours after midnight and must not be taken for the day's end.
        QTest::newRow("spring: 04:00") << spring << QDateTime(spring, QTime(4, 0)) << "04:00";
        QTest::newRow("spring: the next midnight") << spring << spring.addDays(1).startOfDay() << "24:00";
        QTest::newRow("autumn: 23:30") << autumn << QDateTime(autumn, QTime(23, 30)) << "23:30";
        QTest::newRow("autumn: the next midnight") << autumn << autumn.addDays(1).startOfDay() << "24:00";
        QTest::newRow("autumn: second pass of 02:15") << autumn << QDateTime(autumn, QTime(2, 15), Qt::OffsetFromUTC, 3600)
                                                      << "02:15";
        QTest::newRow("plain day: 23:30") << kMonday << at(0, 23, 30) << "23:30";
        QTest::newRow("plain day: the next midnight") << kMonday << at(1, 0) << "24:00";
        QTest::newRow("plain day: its own midnight") << kMonday << at(0, 0) << "00:00";
        QTest::newRow("plain day: within the first minute") << kMonday << at(0, 0).addSecs(59) << "00:00";
    }
    void labelsGoByTheClock()
    {
        QFETCH(QDate, day);
        QFETCH(QDateTime, t);
        QFETCH(QString, label);
        QCOMPARE(fmtHmInDay(day.startOfDay(), t), label);
    }

    void hoverLabelNamesTheTimeAClickGives()
    {
        const QDate spring(2026, 3, 29);
        // 135 minutes are 02:15, which is skipped in spring, so the label shows 03:00, the start a
        // click there would give. In autumn the same height keeps 02:15.
        QCOMPARE(timeLabelText(spring, 135), QStringLiteral("03:00"));
        QCOMPARE(timeLabelText(spring, 195), QStringLiteral("03:15"));
        QCOMPARE(timeLabelText(QDate(2026, 10, 25), 135), QStringLiteral("02:15"));
        QCOMPARE(timeLabelText(kMonday, 135), QStringLiteral("02:15"));
        // At the bottom edge the label stays at 23:00 rather than showing 24:00.
        QCOMPARE(timeLabelText(kMonday, 1440), QStringLiteral("23:00"));
        // The now line of 12:00 lies on the 12:00 line also on the days of 23 and 25 hours.
        QCOMPARE(nowLineY({spring}, QDateTime(spring, QTime(12, 0))), std::optional<double>(768.0));
        // By real time noon would be 13 hours down, at 832 px, and in spring 11 hours down, at 704
        // px.
        QCOMPARE(nowLineY({QDate(2026, 10, 25)}, QDateTime(QDate(2026, 10, 25), QTime(12, 0))), std::optional<double>(768.0));
    }

    void actionBoxes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // The enum travels as an int, so ActionBox needs no metatype declaration.
        QTest::addColumn<int>("box");
        QTest::newRow("150 px wide") << 150.0 << 64.0 << int(ActionBox::menu);
        QTest::newRow("160 px wide") << 160.0 << 64.0 << int(ActionBox::buttons);
        // Height counts as well as width: 32 px leave no room for a box, even on a block 300 px
        // wide.
        QTest::newRow("30 minutes high") << 300.0 << pixelsFor(30) << int(ActionBox::none);
    }
    void actionBoxes()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, box);
        QCOMPARE(int(actionBoxFor({true, false, false, width, height, true, false})), box);
        // These three checks turn over one of the first three flags at a time. Each of them
        // removes the box whatever the size, so they hold for each row.
        QCOMPARE(actionBoxFor({true, true, false, width, height, true, false}), ActionBox::none);
        QCOMPARE(actionBoxFor({true, false, true, width, height, true, false}), ActionBox::none);
        QCOMPARE(actionBoxFor({false, false, false, width, height, true, false}), ActionBox::none);
    }
};

// Needs no display: it creates a QCoreApplication, which is enough for the times and rectangles
// used here. The moc include after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestWeekCalendarRules)
#include "tst_week_calendar_rules.moc"
