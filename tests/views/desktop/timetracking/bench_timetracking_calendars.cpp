// Layout and paint times of the bookings calendars; run by hand, not part of the test run.
#include "toolkit/clock.h"
#include "viewmodels/timetracking/week_calendar_layout.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;

namespace {

const QDate kMonday(2026, 3, 2);

// Draws entries on the given number of days from kMonday on, which must be at least 1. bounded()
// leaves its upper limit out, so hours run from 6 to 19 and the latest possible entry, 19:45 plus
// three hours, ends at 22:45; none crosses midnight.
TimeEntries randomEntries(int count, int days, QRandomGenerator &random)
{
    TimeEntries entries;
    for (int i = 0; i < count; ++i) {
        auto row = std::make_shared<TimeEntry>();
        row->key = QStringLiteral("row:%1").arg(i);
        row->projectName = QStringLiteral("Projekt %1").arg(i % 17);
        row->description = QStringLiteral("Beschreibung");
        const QDate day = kMonday.addDays(random.bounded(days));
        row->start = QDateTime(day, QTime(random.bounded(6, 20), 15 * random.bounded(4)));
        // The length is 15 minutes to 3 hours in quarter hours: a draw of 11 gives 15 + 165 = 180
        // minutes.
        row->end = row->start.addSecs(60 * (15 + 15 * random.bounded(12)));
        entries << row;
    }
    return entries;
}

/// The median of `runs` timings of `work`, in milliseconds.
template <typename Work>
double medianMs(int runs, Work work)
{
    // The work is given the number of the run, which the drag uses to vary its position. At least
    // one run is needed, as an empty list has no middle value.
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

// Builds repeatable data, then times the month calendar, the week's layout functions and the week
// grid under a drag, each by its median. The times are gathered first and printed at the end.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Qt's raster engine spreads large fills over the global pool; "--one-thread" keeps them on
    // the calling thread, which shows the work itself on a busy machine.
    if (app.arguments().contains(QStringLiteral("--one-thread")))
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Wednesday noon, inside both the month and the week measured, so that what depends on the
    // time is the same on each start.
    FixedClock clock(QDateTime(kMonday.addDays(2), QTime(12, 0)));
    // A fixed seed repeats the same entries on each start. The month's list is drawn before the
    // week's from one generator, so another month count changes the week's data too.
    QRandomGenerator random(24);

    TimetrackingMonthCalendar month(clock);
    month.resize(1100, 760);
    const TimeEntries monthEntries = randomEntries(1000, 31, random);
    QImage monthImage(month.size(), QImage::Format_ARGB32_Premultiplied);
    const double monthLayout = medianMs(21, [&](int) {
        month.setInputs({QDate(2026, 3, 1), QDate(2026, 4, 1), monthEntries, {}, {}, {}, {}});
    });
    const double monthPaint = medianMs(21, [&](int) { month.render(&monthImage); });

    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days << kMonday.addDays(i);
    const TimeEntries weekEntries = randomEntries(500, 7, random);
    // For the drag: 500 quarter hours in three lanes over the week's afternoons, so that the
    // dragged block (in the free evening) may move.
    TimeEntries dragEntries;
    for (int i = 0; i < 499; ++i) {
        auto row = std::make_shared<TimeEntry>();
        row->key = QStringLiteral("lane:%1").arg(i);
        row->projectName = QStringLiteral("Projekt %1").arg(i % 17);
        // Seven days times three lanes make 21 entries per quarter hour. The last, 498, falls on
        // Tuesday at 12:00 plus 23 quarters, 17:45, and ends at 18:00, the hour at which the
        // dragged block begins on Monday.
        row->start = QDateTime(kMonday.addDays(i % 7), QTime(12, 0)).addSecs(15 * 60 * (i / 21));
        row->end = row->start.addSecs(15 * 60);
        dragEntries << row;
    }
    auto dragged = std::make_shared<TimeEntry>();
    dragged->key = QStringLiteral("dragged");
    dragged->projectName = QStringLiteral("Gezogen");
    dragged->start = QDateTime(kMonday, QTime(18, 0));
    dragged->end = QDateTime(kMonday, QTime(19, 0));
    dragEntries << dragged;
    const double weekLayout = medianMs(21, [&](int) {
        const week_calendar::Segments segments = week_calendar::buildEntrySegments(weekEntries, days);
        const auto columns = week_calendar::computeSegmentColumns(segments, std::nullopt, nullptr);
        Q_UNUSED(columns);
    });

    TimetrackingWeekGrid grid(clock);
    grid.resize(1000, int(week_calendar::kGridHeight));
    TimetrackingWeekCalendarInputs inputs;
    inputs.days = days;
    inputs.entries = dragEntries;
    inputs.canEditEntries = true;
    grid.setInputs(inputs);
    QImage gridImage(grid.size(), QImage::Format_ARGB32_Premultiplied);
    QImage viewImage(grid.width(), 720, QImage::Format_ARGB32_Premultiplied);
    // Drag the first block: each step is a pointer move, the re-layout it causes and a paint.
    const QPointF press = grid.blockRect(*grid.segmentOf(QStringLiteral("dragged"))).center();
    // No release follows, so the later moves and paints of this grid take place within this one
    // press.
    QMouseEvent down(QEvent::MouseButtonPress, press, press, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &down);
    const double dragStep = medianMs(41, [&](int i) {
        // The pointer goes 8, 24 and so on to 120 pixels below the press, then back to 8, so each
        // move has a new position.
        const QPointF at = press + QPointF(0, 8 + 16 * (i % 8));
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
        // What a drag repaints: the part of the grid its scroll area shows.
        grid.render(&viewImage, QPoint(), QRegion(0, 700, grid.width(), 720));
        if (i == 40 && dragged->start == QDateTime(kMonday, QTime(18, 0)))
            std::printf("the drag never moved the block\n");
    });

    const double gridPaint = medianMs(11, [&](int) { grid.render(&gridImage); });
    // The same moves as in the drag above without the paint, so that the two medians show what
    // painting adds to a step.
    const double stepOnly = medianMs(41, [&](int i) {
        const QPointF at = press + QPointF(0, 8 + 16 * (i % 8));
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&grid, &move);
    });
    TimetrackingWeekGrid empty(clock);
    // The same size as the full grid, since both paint into gridImage and the difference is then
    // the cost of the entries.
    empty.resize(grid.size());
    TimetrackingWeekCalendarInputs none;
    none.days = days;
    empty.setInputs(none);
    const double emptyPaint = medianMs(11, [&](int) { empty.render(&gridImage); });
    std::printf("  (empty grid paint %.3f ms)\n", emptyPaint);
    std::printf("  (grid paint %.3f ms, step without paint %.3f ms)\n", gridPaint, stepOnly);
    std::printf("month calendar, 1000 entries: layout %.3f ms, paint %.3f ms\n", monthLayout, monthPaint);
    std::printf("week layout, 500 entries in one week: %.3f ms\n", weekLayout);
    std::printf("drag step with 500 entries, layout and paint of a 720 px view: %.3f ms\n", dragStep);
    return 0;
}
