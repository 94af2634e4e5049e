/*
 * Tests the state behind a Gantt chart in two layers. Most slots call free functions directly with
 * small JSON records, covering row grouping, date ranges, zoom, dragging, baselines and labels.
 * The others open a board on a test engine with a prepared backend, create the state on a fixed
 * clock and watch what a rebuild, a drag or a change of project does to its build and signals. In
 * those slots the board is opened before the state is made, and the first rebuild comes before
 * results are read.
 */
#include "viewmodels/plantrail/plantrail_gantt_state.h"

#include "tests/viewmodels/plantrail/plantrail_test_engine.h"
#include "toolkit/clock.h"

#include <QtTest/QtTest>

namespace tst_plantrail_gantt_state {

using namespace palvero;
using namespace palvero::plantrail_gantt;
using namespace palvero::test;

namespace {

// A Monday, which the header label tests rely on. The date is fixed, so ranges that depend on
// today come out the same on every run.
const QDate kToday(2025, 3, 3);

PlantrailMap map(Json json)
{
    return PlantrailMap(std::move(json));
}

PlantrailMaps mapsOf(const Json &list)
{
    PlantrailMaps out;
    for (const Json &item : list)
        out.append(PlantrailMap(item));
    return out;
}

/// "label (count)" per section, the task ids under it as "  id".
QStringList outline(const QList<Row> &rows)
{
    // Flattening the rows to text lets one comparison cover the order of sections, their counts
    // and the order of tasks. Two leading spaces keep a task apart from a section with the same
    // name.
    QStringList out;
    for (const Row &row : rows)
        out.append(row.isSection ? QStringLiteral("%1 (%2)").arg(row.label).arg(row.count)
                                 : QStringLiteral("  ") + row.task.trimmedId());
    return out;
}

ScheduleMap schedulesOf(std::initializer_list<std::pair<const char *, Schedule>> entries)
{
    ScheduleMap out;
    for (const auto &[id, schedule] : entries)
        out.insert(QString::fromLatin1(id), schedule);
    return out;
}

Json user(const char *id, const char *first, const char *last, const char *email)
{
    return {{"id", id}, {"firstname", first}, {"lastname", last}, {"email", email}};
}

} // namespace

} // namespace tst_plantrail_gantt_state
// This macro must stand at global scope, so the namespace is closed before it and opened again
// afterwards. The declared types can then serve as columns in the test tables.
Q_DECLARE_METATYPE(std::optional<palvero::plantrail_gantt::Schedule>)
namespace tst_plantrail_gantt_state {
} // namespace tst_plantrail_gantt_state
Q_DECLARE_METATYPE(palvero::plantrail_gantt::ScheduleMap)
namespace tst_plantrail_gantt_state {

class TstPlantrailGanttState final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusGroupingPutsUnassignedFirstAndDropsUnknownColumns()
    {
        // The last column has a blank name, so its section is labelled with the id "x". Its
        // is_done is the number 1, which doesn't count as done.
        const PlantrailMaps columns = mapsOf(maps({{{"id", "a"}, {"name", "Backlog"}},
                                                  {{"id", "d"}, {"name", "Done"}, {"is_done", true}},
                                                  {{"id", "x"}, {"name", " "}, {"is_done", 1}}}));
        // The records mix key spellings and value types on purpose: t2 has its sort order as text
        // and still sorts first as 1, and t6 names its column in camel case. The task with the
        // blank id is counted in Backlog, giving 4, but gets no row. For t1 and t7 the sort order
        // ties, and "B" comes before "b" although t1 is earlier in the input.
        const PlantrailMaps tasks = mapsOf(maps({
            {{"id", "t1"}, {"column_id", "a"}, {"sort_order", 2}, {"name", "b"}},
            {{"id", "t2"}, {"column_id", "a"}, {"sort_order", "1"}},
            {{"id", "t3"}, {"column_id", "d"}},
            {{"id", "t4"}},
            {{"id", "t5"}, {"column_id", "gone"}},
            {{"id", "t6"}, {"columnId", "x"}},
            {{"id", " "}, {"column_id", "a"}, {"sort_order", 9}},
            {{"id", "t7"}, {"column_id", "a"}, {"sort_order", 2}, {"name", "B"}},
        }));
        QCOMPARE(outline(buildRows(false, columns, GroupBy::status, false, tasks, {})),
                 (QStringList{"Unassigned (1)", "  t4", "Backlog (4)", "  t2", "  t7", "  t1",
                              "Done (1)", "  t3", "x (1)", "  t6"}));
        // Done hiding never hides the tasks without a column; "x" is done only for true.
        QCOMPARE(outline(buildRows(true, columns, GroupBy::status, false, tasks, {})),
                 (QStringList{"Unassigned (1)", "  t4", "Backlog (4)", "  t2", "  t7", "  t1",
                              "x (1)", "  t6"}));
        // A collapsed section keeps its count and drops its task rows.
        QCOMPARE(outline(buildRows(false, columns, GroupBy::status, false, tasks,
                                   {{QStringLiteral("a"), false}})),
                 (QStringList{"Unassigned (1)", "  t4", "Backlog (4)", "Done (1)", "  t3", "x (1)",
                              "  t6"}));
    }

    void tagPriorityAndAssigneeGroupings()
    {
        // t1 has both tags and a priority, and the tag decides its section. Tags may be plain
        // strings or objects with a name; of "beta" and "Alpha" the alphabetically first one is
        // used. A tag of blanks counts as none, so t5 ends up under the dash.
        const PlantrailMaps tasks = mapsOf(maps({
            {{"id", "t1"}, {"tags", {"beta", {{"name", "Alpha"}}}}, {"priority", "low"}},
            {{"id", "t2"}, {"priority", "HIGH"}},
            {{"id", "t3"}, {"prio", "NORMAL"}},
            {{"id", "t4"}, {"priority", "normal"}},
            {{"id", "t5"}, {"tags", Json::array({" "})}},
            {{"id", "t6"}, {"priority", "medium"}},
        }));
        const QList<Row> byTag = buildRows(false, {}, GroupBy::tagPriority, false, tasks, {});
        QCOMPARE(outline(byTag),
                 (QStringList{"Prio: High (1)", "  t2", "Prio: Medium (1)", "  t6",
                              "Prio: NORMAL (2)", "  t3", "  t4", "Tag: Alpha (1)", "  t1", "— (1)",
                              "  t5"}));
        // Position 7 follows three priority sections with four tasks between them. The key is in
        // lower case while the label keeps its capital, so spellings that differ only in case fall
        // into one section.
        QCOMPARE(byTag.at(7).groupKey, QStringLiteral("tagprio:tag:alpha"));
        QCOMPARE(byTag.at(7).key, QStringLiteral("section-tagprio:tag:alpha"));
        // Both spellings share one section, labelled as first met; alone, normal reads Normal.
        QCOMPARE(tagOrPriorityGroup(tasks.at(3))->label, QStringLiteral("Prio: Normal"));
        QCOMPARE(tagOrPriorityGroup(tasks.at(3))->key, QStringLiteral("prio:normal"));

        // Only an object with a usable id counts as an assignee: t3 holds just a string and t4 a
        // blank id, so both are unassigned despite the name Bea. The user of t1 has no name, so
        // the email address becomes the label.
        const PlantrailMaps people = mapsOf(maps({
            {{"id", "t1"}, {"assigned_to_user", user("u2", "", " ", "zora@x.example")}},
            {{"id", "t2"}, {"assigned_to_user", user("u1", "Anna", "Berger", "a@x.example")}},
            {{"id", "t3"}, {"assigned_to_user", "u1"}},
            {{"id", "t4"}, {"assignedToUser", user(" ", "Bea", "", "")}},
        }));
        QCOMPARE(outline(buildRows(false, {}, GroupBy::assignee, false, people, {})),
                 (QStringList{"Unassigned (2)", "  t3", "  t4", "Anna Berger (1)", "  t2",
                              "zora@x.example (1)", "  t1"}));
    }

    void onlyScheduledSkipsTasksWithoutDates()
    {
        // A date that can't be read is treated like a missing one, so t2 is skipped together with
        // t3. No empty section or count is left behind for them.
        const PlantrailMaps tasks = mapsOf(maps({{{"id", "t1"}, {"due_date", "2025-05-10"}},
                                                {{"id", "t2"}, {"start_date", "10.05.2025"}},
                                                {{"id", "t3"}}}));
        QCOMPARE(outline(buildRows(false, {}, GroupBy::status, true, tasks, {})),
                 (QStringList{"Unassigned (1)", "  t1"}));
    }

    void schedulesFromTaskDates_data()
    {
        QTest::addColumn<Json>("task");
        QTest::addColumn<std::optional<Schedule>>("expected");
        const auto on = [](int month, int day) { return QDate(2025, month, day); };
        // One date is enough for a bar: the missing end is filled from the other, giving a
        // schedule of a single day.
        QTest::newRow("only due") << Json{{"due_date", "2025-05-10"}}
                                  << std::optional(Schedule{on(5, 10), on(5, 10)});
        QTest::newRow("only start, camel case")
            << Json{{"startDate", "2025-05-12T08:00:00"}}
            << std::optional(Schedule{on(5, 12), on(5, 12)});
        // The reversed order is kept as it stands and not swapped, so code that computes lengths
        // must cope with an end before the start.
        QTest::newRow("start after due stays")
            << Json{{"start_date", "2025-05-12"}, {"due_date", "2025-05-10"}}
            << std::optional(Schedule{on(5, 12), on(5, 10)});
        // 23:30 at two hours behind UTC is 01:30 on the 11th, and 00:30 at two hours ahead is
        // 22:30 on the 11th. Both ends therefore fall on a day that neither text names.
        QTest::newRow("zoned: the UTC date")
            << Json{{"start_date", "2025-05-10T23:30:00-02:00"},
                    {"due_date", "2025-05-12T00:30:00+02:00"}}
            << std::optional(Schedule{on(5, 11), on(5, 11)});
        QTest::newRow("unreadable") << Json{{"start_date", "soon"}, {"due_date", 7}}
                                    << std::optional<Schedule>();
        QTest::newRow("none") << Json::object() << std::optional<Schedule>();
    }
    void schedulesFromTaskDates()
    {
        QFETCH(Json, task);
        QFETCH(std::optional<Schedule>, expected);
        QCOMPARE(scheduleOf(map(task)), expected);
    }

    void visibleRanges_data()
    {
        QTest::addColumn<ScheduleMap>("schedules");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // An empty chart still gets a range around today: one week back and three weeks ahead.
        QTest::newRow("nothing scheduled")
            << ScheduleMap() << kToday.addDays(-7) << kToday.addDays(21);
        // The earliest start is 10 March, but the range opens on 3 March so that today is in view.
        // Its end comes from the latest end date, the 15th; the later start of the reversed bar
        // "b", the 20th, doesn't extend it.
        QTest::newRow("today pulled in")
            << schedulesOf({{"a", {QDate(2025, 3, 10), QDate(2025, 3, 12)}},
                            {"b", {QDate(2025, 3, 20), QDate(2025, 3, 15)}}})
            << kToday << QDate(2025, 3, 20 - 5);
        // The schedules span 517 days, so the range no longer follows them and falls back to a
        // window of 60 days before and 120 days after today.
        QTest::newRow("over 365 days")
            << schedulesOf({{"a", {QDate(2024, 1, 1), QDate(2024, 1, 2)}},
                            {"b", {QDate(2025, 6, 1), QDate(2025, 6, 1)}}})
            << kToday.addDays(-60) << kToday.addDays(120);
    }
    void visibleRanges()
    {
        QFETCH(ScheduleMap, schedules);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QCOMPARE(computeVisibleRange(kToday, {}, false, schedules), (Range{first, last}));
    }

    void shownBaselineWidensTheRange()
    {
        const ScheduleMap baseline = schedulesOf({{"a", {QDate(2025, 4, 1), QDate(2025, 4, 30)}}});
        // While the baseline is hidden its dates have no effect, and the range is the one for an
        // empty chart.
        QCOMPARE(computeVisibleRange(kToday, baseline, false, {}).last, kToday.addDays(21));
        QCOMPARE(computeVisibleRange(kToday, baseline, true, {}),
                 (Range{kToday, QDate(2025, 4, 30)}));
    }

    void buildPadsTheChartToItsViewport()
    {
        PlantrailTestEngine engine;
        PlantrailViewModel &model = engine.makeViewModel();
        openBoard(engine, model,
                  maps({{{"id", "t1"}, {"start_date", "2025-03-03"}, {"due_date", "2025-03-12"}}}));
        FixedClock clock(QDateTime(kToday, QTime(9, 0)));
        PlantrailGanttState state(model, clock);
        state.rebuild();
        // Before the viewport width is known the chart covers just the range of the task, 3 to 12
        // March with both days counted.
        QCOMPARE(state.build().dayCount, 10);
        // Setting the width rebuilds by itself. Ten days at 26 px fill only 260 of 1000 px, so 31
        // days are added, 15 before and 16 after, and 41 * 26 = 1066 px cover the viewport.
        state.setViewportWidth(1000);
        QCOMPARE(state.build().dayWidth, 26.0);
        QCOMPARE(state.build().rangeStart, kToday.addDays(-15));
        QCOMPARE(state.build().dayCount, 41);
        QCOMPARE(state.build().timelineWidth, 1066.0);
        // Row 0 is the section header, 36 px high, so the task sits in row 1. Row indices count
        // headers as well as tasks.
        QCOMPARE(state.build().rowTops, (QList<double>{0, 36}));
        QCOMPARE(state.build().rowIndexByTaskId.value(QStringLiteral("t1")), 1);
    }

    void dayWidthsAndFit()
    {
        // The second argument matters for the fit zoom alone; the week zoom ignores the 50. Fit
        // without a value uses the month width of 14, and a value that is too small is raised to
        // 4.
        QCOMPARE(dayWidthForZoom(Zoom::week, 50), 26.0);
        QCOMPARE(dayWidthForZoom(Zoom::month, std::nullopt), 14.0);
        QCOMPARE(dayWidthForZoom(Zoom::quarter, std::nullopt), 8.0);
        QCOMPARE(dayWidthForZoom(Zoom::fit, std::nullopt), 14.0);
        QCOMPARE(dayWidthForZoom(Zoom::fit, 1), 4.0);
        // About 976 of the 1000 px are shared by 30 days, which gives 32.53 px each. Rounding
        // after multiplying by 100 compares two decimals.
        QCOMPARE(qRound(fitDayWidth(1000, 30) * 100), 3253);
        QCOMPARE(fitDayWidth(1000, 5000), 4.0);
        // A viewport narrower than the slack still gives the lower bound.
        QCOMPARE(fitDayWidth(10, 3), 4.0);
        // Fifteen years are more than 5000 days, so the count is capped. A reversed span counts as
        // one day, which keeps the value usable as a divisor.
        QCOMPARE(spanDays(QDate(2025, 1, 1), QDate(2040, 1, 1)), 5000);
        QCOMPARE(spanDays(QDate(2025, 1, 2), QDate(2025, 1, 1)), 1);
        // The view goes to the earliest start or to today, whichever comes first: a schedule that
        // begins in four days still targets today.
        QCOMPARE(fitTarget(kToday, schedulesOf({{"a", {kToday.addDays(4), kToday.addDays(9)}}})),
                 kToday);
        QCOMPARE(fitTarget(kToday, schedulesOf({{"a", {kToday.addDays(-4), kToday.addDays(9)}},
                                                {"b", {kToday.addDays(-2), kToday}}})),
                 kToday.addDays(-4));
    }

    void wheelZoomKeepsTheDayUnderThePointer()
    {
        // A delta of 100 multiplies the width by 0.9, so 14 becomes 12.6. The offset must then be
        // about 242, because day 27.14 at 12.6 px, less the pointer's 100 px, lands there.
        const auto narrower = wheelZoom(14, 100, 280, 100, 1000);
        QVERIFY(narrower);
        QCOMPARE(qRound(narrower->dayWidth * 100), 1260);
        // Day (280 + 100) / 14 stays under the pointer.
        QCOMPARE(qRound((narrower->offset + 100) / narrower->dayWidth * 1000),
                 qRound(380.0 / 14 * 1000));
        // One step enlarges by a factor of at most 1.25, however large the delta: 14 * 1.25 =
        // 17.5.
        QCOMPARE(wheelZoom(14, -1000, 0, 0, 1000)->dayWidth, 17.5);
        // At this width a step that would zoom in further yields no result, so callers must test
        // the optional before using it.
        QVERIFY(!wheelZoom(2000, -100, 0, 0, 1000));
        // The pointer's x is clamped to the viewport.
        QCOMPARE(wheelZoom(10, -100, 0, 5000, 1000)->offset, 1000.0 / 10 * 11 - 1000);
        // A zero first delta lets the second one through; when both are equally large, the first
        // wins and keeps its sign.
        QCOMPARE(sidewaysDelta(0, 120), 120.0);
        QCOMPARE(sidewaysDelta(-50, 50), -50.0);
    }

    void jumpToTodayTargets()
    {
        // Today should appear 350 px in from the left edge of a 1000 px viewport. Twenty days at
        // 14 px make only 280, so the target would be -70 and stops at 0; a hundred days give 1400
        // - 350 = 1050, unless the largest possible offset is lower.
        QCOMPARE(jumpToTodayOffset(kToday.addDays(-20), kToday, 14, 1000, 5000), 0.0);
        QCOMPARE(jumpToTodayOffset(kToday.addDays(-100), kToday, 14, 1000, 5000), 1050.0);
        QCOMPARE(jumpToTodayOffset(kToday.addDays(-100), kToday, 14, 1000, 600), 600.0);
        // An extent below zero (a chart narrower than its viewport) gives the lower bound.
        QCOMPARE(jumpToTodayOffset(kToday.addDays(-100), kToday, 14, 1000, -20), 0.0);
    }

    void dragArithmetic_data()
    {
        // The mode travels as an int and is cast back in the test, so the enum needs no
        // registration as a column type.
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("dx");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        const QDate s(2025, 3, 5);
        const QDate e(2025, 3, 7);
        QTest::newRow("move +3 days") << int(DragMode::move) << 78.0 << s.addDays(3) << e.addDays(3);
        // -13 px is exactly half of a 26 px day and becomes -1, while 12.9 px is just under half
        // and becomes 0.
        QTest::newRow("half a day rounds away from zero")
            << int(DragMode::move) << -13.0 << s.addDays(-1) << e.addDays(-1);
        QTest::newRow("under half a day") << int(DragMode::move) << 12.9 << s << e;
        // 260 px are ten days, far past the end. The dragged edge stops at the fixed one, so a
        // resize never turns a schedule round and leaves at least one day.
        QTest::newRow("start past the end stops at the end")
            << int(DragMode::resizeStart) << 260.0 << e << e;
        QTest::newRow("start earlier") << int(DragMode::resizeStart) << -52.0 << s.addDays(-2) << e;
        QTest::newRow("end before the start stops at the start")
            << int(DragMode::resizeEnd) << -260.0 << s << s;
        QTest::newRow("end later") << int(DragMode::resizeEnd) << 26.0 << s << e.addDays(1);
    }
    void dragArithmetic()
    {
        QFETCH(int, mode);
        QFETCH(double, dx);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        const Schedule origin{QDate(2025, 3, 5), QDate(2025, 3, 7)};
        QCOMPARE(draggedSchedule(origin, DragMode(mode), dragDays(dx, 26)), (Schedule{start, end}));
    }

    void dragPreviewRebuildsOnlyOnANewDayOffset()
    {
        PlantrailTestEngine engine;
        PlantrailViewModel &model = engine.makeViewModel();
        openBoard(engine, model,
                  maps({{{"id", "t1"}, {"name", "A"}, {"start_date", "2025-03-05"},
                         {"due_date", "2025-03-07"}}}));
        FixedClock clock(QDateTime(kToday, QTime(9, 0)));
        PlantrailGanttState state(model, clock);
        state.rebuild();
        QSignalSpy builds(&state, &ChangeNotifier::changed);
        const Schedule origin{QDate(2025, 3, 5), QDate(2025, 3, 7)};
        // The original dates are handed over once, and later day offsets are applied to them and
        // not to the previous preview, so rounding can't add up over a long drag.
        state.beginDrag(origin, DragMode::move, QStringLiteral("t1"));
        // Each call passes the movement since the last one, and the state adds it up: 10 px is day
        // 0, 20 px is day 1, 25 px is still day 1, and 78 px is day 3. The result is true only
        // when the day changes.
        QVERIFY(!state.updateDrag(26, 10));
        QVERIFY(state.updateDrag(26, 10));
        QVERIFY(!state.updateDrag(26, 5));
        QVERIFY(state.updateDrag(26, 53));
        QCOMPARE(builds.size(), 3);
        const Schedule moved{QDate(2025, 3, 8), QDate(2025, 3, 10)};
        QCOMPARE(*state.build().schedules.find(QStringLiteral("t1")), moved);
        // The preview takes part in the range as well, so the chart grows while the bar is dragged
        // past its last day.
        QCOMPARE(state.build().last, QDate(2025, 3, 10));
        // A lost release: the preview goes and nothing is sent.
        state.cancelDrag();
        QVERIFY(state.dragPreview().isEmpty());
        QVERIFY(!state.dragTaskId());
        QCOMPARE(*state.build().schedules.find(QStringLiteral("t1")), origin);
        QVERIFY(engine.backend.requests().isEmpty());
        // Without a running drag an update does nothing.
        QVERIFY(!state.updateDrag(26, 500));
    }

    void baselineDeviationsAndTooltips_data()
    {
        QTest::addColumn<int>("startShift");
        QTest::addColumn<int>("endShift");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("strongBorder");
        QTest::addColumn<QString>("lastLine");
        // Five outcomes are told apart: later at the end is an error, a later start alone is
        // milder, and earlier dates have their own tones. Only the unchanged case goes without the
        // strong border.
        QTest::newRow("later at both ends") << 2 << 3 << int(Tone::error) << true
                                            << QStringLiteral("ΔStart +2d · ΔDue +3d");
        QTest::newRow("start later only") << 2 << 0 << int(Tone::orange) << true
                                          << QStringLiteral("ΔStart +2d · ΔDue ±0d");
        QTest::newRow("earlier at both ends") << -1 << -1 << int(Tone::green) << true
                                              << QStringLiteral("ΔStart -1d · ΔDue -1d");
        QTest::newRow("start earlier only") << -2 << 0 << int(Tone::tertiary) << true
                                            << QStringLiteral("ΔStart -2d · ΔDue ±0d");
        QTest::newRow("unchanged") << 0 << 0 << int(Tone::primary) << false
                                   << QStringLiteral("ΔStart ±0d · ΔDue ±0d");
    }
    void baselineDeviationsAndTooltips()
    {
        QFETCH(int, startShift);
        QFETCH(int, endShift);
        QFETCH(int, tone);
        QFETCH(bool, strongBorder);
        QFETCH(QString, lastLine);
        const Schedule baseline{QDate(2025, 3, 5), QDate(2025, 3, 7)};
        const Schedule current{baseline.start.addDays(startShift), baseline.end.addDays(endShift)};
        const Deviation deviation = deviationOf(&baseline, &current);
        QCOMPARE(int(deviationTone(deviation)), tone);
        QCOMPARE(strongDeviationBorder(deviation), strongBorder);
        const QStringList lines = baselineTooltip(baseline, current).split(u'\n');
        // Three lines are required, and the first and last are compared as text. A shift of zero
        // is written with ±, so the line has the same form in each row.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.first(), QStringLiteral("Baseline 05.03–07.03"));
        QCOMPARE(lines.last(), lastLine);
        // Without a baseline there is nothing to deviate from, so a missing one reads like an
        // unchanged one. The function takes pointers to allow this.
        QCOMPARE(int(deviationTone(deviationOf(nullptr, &current))), int(Tone::primary));
    }

    void baselineIsPerProjectAndOneFlagForAll()
    {
        PlantrailTestEngine engine;
        PlantrailViewModel &model = engine.makeViewModel();
        openBoard(engine, model,
                  maps({{{"id", "t1"}, {"start_date", "2025-03-05"}, {"due_date", "2025-03-07"}},
                        {{"id", "t2"}}}));
        FixedClock clock(QDateTime(kToday, QTime(9, 0)));
        PlantrailGanttState state(model, clock);
        state.rebuild();
        QVERIFY(!state.hasBaseline());
        // Capturing also turns the display on. t2 has no dates and is therefore not part of the
        // snapshot.
        state.captureBaseline();
        QVERIFY(state.showBaseline());
        QCOMPARE(state.build().baseline.ids(), QStringList{"t1"});
        // A reply is prepared before each change of project, because the switch loads that
        // project's tasks and the test waits for it to finish.
        engine.backend.on("GET", api("plantrail/board/tasks"),
                          reply(200, Json{{"tasks", Json::array()}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("p2")));
        // The snapshot belongs to the project it was taken in, but the display flag is shared. In
        // p2 the flag stays on with nothing to show, and back in p1 the old snapshot appears
        // again.
        QVERIFY(!state.hasBaseline());
        QVERIFY(state.showBaseline());
        QVERIFY(state.build().baseline.isEmpty());
        engine.backend.on("GET", api("plantrail/board/tasks"),
                          reply(200, Json{{"tasks", Json::array()}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("p1")));
        QVERIFY(state.hasBaseline());
        // Clearing removes the snapshot and switches the shared flag off, the reverse of
        // capturing.
        state.clearBaseline();
        QVERIFY(!state.hasBaseline());
        QVERIFY(!state.showBaseline());
    }

    void autoFitOncePerProjectUnlessZoomed()
    {
        PlantrailTestEngine engine;
        PlantrailViewModel &model = engine.makeViewModel();
        const Json tasks = maps({{{"id", "t1"}, {"start_date", "2025-03-05"}}});
        openBoard(engine, model, tasks);
        FixedClock clock(QDateTime(kToday, QTime(9, 0)));
        PlantrailGanttState state(model, clock);
        QSignalSpy fits(&state, &PlantrailGanttState::autoFitRequested);
        state.setTabIndex(0);
        state.rebuild();
        // A rebuild on another tab asks for no fit and doesn't use up the project's one request,
        // which is still open when tab 2 is shown.
        QCOMPARE(fits.size(), 0);
        state.setTabIndex(2);
        state.rebuild();
        state.rebuild();
        QCOMPARE(fits.size(), 1);
        // Choosing a zoom by hand counts as an adjustment by the user. It holds for the current
        // project only and is reset when another one is opened.
        state.chooseZoom(Zoom::month);
        QCOMPARE(state.build().dayWidth, 14.0);
        engine.backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", tasks}}));
        QCoro::waitFor(model.setSelectedProjectId(QStringLiteral("p2")));
        // Another project fits afresh, even after zooming in the previous one.
        QCOMPARE(fits.size(), 2);
        // The signal carries the project id, so a receiver can tell which project the fit is meant
        // for.
        QCOMPARE(fits.last().first().toString(), QStringLiteral("p2"));
        QVERIFY(!state.userAdjustedZoom());
    }

    void progressAndHeaderLabels()
    {
        QCOMPARE(taskProgressFraction(map({})), std::optional<double>());
        // A total of zero gives no value at all instead of a division by zero. With a real total
        // the fraction is held between 0 and 1: 5 of 2 gives 1, and -1 of 2 gives 0.
        QCOMPARE(taskProgressFraction(map({{"subtasks_total", 0}, {"subtasks_done", 1}})),
                 std::optional<double>());
        QCOMPARE(taskProgressFraction(map({{"subtasks_count", 4}, {"subtasksDone", "1"}})), std::optional(0.25));
        QCOMPARE(taskProgressFraction(map({{"subtasks_total", 2}, {"subtasks_done", 5}})), std::optional(1.0));
        QCOMPARE(taskProgressFraction(map({{"subtasks_total", 2}, {"subtasks_done", -1}})), std::optional(0.0));

        const QDate monday(2025, 3, 3);
        const QDate first(2025, 4, 1);
        QCOMPARE(headerLabel(monday.addDays(1), 1, Zoom::week, 26), QStringLiteral("04.03"));
        // 4 March is a Tuesday. At 12 px a day it gets no label, whatever its position in the
        // range, while the week zoom at 26 px labels it.
        QCOMPARE(headerLabel(monday.addDays(1), 1, Zoom::fit, 12), QString());
        QCOMPARE(headerLabel(monday.addDays(1), 3, Zoom::fit, 12), QString());
        QCOMPARE(headerLabel(monday, 0, Zoom::month, 14), QStringLiteral("03.03"));
        QCOMPARE(headerLabel(monday, 0, Zoom::fit, 6), QString());
        // At 6 px a day the fit zoom labels like the quarter zoom: the first of a month shows the
        // month's name, and a Monday shows nothing.
        QCOMPARE(headerLabel(first, 5, Zoom::fit, 6), QStringLiteral("Apr"));
        QCOMPARE(headerLabel(first, 5, Zoom::quarter, 8), QStringLiteral("Apr"));
        QCOMPARE(headerLabel(monday, 0, Zoom::quarter, 8), QString());
        QCOMPARE(formatTooltipDay(QDate(2025, 3, 5)), QStringLiteral("05.03.2025"));
        QCOMPARE(labelStep(9), 5);
        QCOMPARE(labelStep(6.9), 7);
    }

    void dependencyReaders()
    {
        // Each field is spelled differently from its plain form: a numeric id becomes text, blanks
        // are trimmed, the type is put in lower case and the lag is read from a string. Both snake
        // case and camel case keys are accepted.
        const PlantrailMap dependency = map({{"id", 12},
                                             {"taskId", " b "},
                                             {"depends_on_task_id", "a"},
                                             {"dependencyType", " SS "},
                                             {"lag_days", "-2"}});
        QCOMPARE(depId(dependency), QStringLiteral("12"));
        QCOMPARE(depSuccessorTaskId(dependency), QStringLiteral("b"));
        QCOMPARE(depPredecessorTaskId(dependency), QStringLiteral("a"));
        QCOMPARE(depType(dependency), QStringLiteral("ss"));
        QCOMPARE(depLagDays(dependency), qint64(-2));
        // A record without a type counts as "fs", so dependencies with incomplete data still take
        // part in the critical path.
        QCOMPARE(depType(map({})), QStringLiteral("fs"));
        QCOMPARE(depSuccessorTaskId(map({{"id_p_plantrail_tasks", "c"}})), QStringLiteral("c"));
    }
};

} // namespace tst_plantrail_gantt_state

// A console application is enough, since the state is read through its build and its signals and
// no window is opened.
QTEST_GUILESS_MAIN(tst_plantrail_gantt_state::TstPlantrailGanttState)
#include "tst_plantrail_gantt_state.moc"
