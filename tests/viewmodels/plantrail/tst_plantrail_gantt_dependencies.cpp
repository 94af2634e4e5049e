/*
 * Checks the critical path calculation and the geometry of dependency arrows. Compact text
 * patterns are turned into schedules and dependency records, which go through the forward and
 * backward passes; the results are compared with tables worked out by hand and, for 400 generated
 * graphs, with a slow second implementation kept in this test. The arrow tests skip the passes and
 * place two bars on a small hand-built chart whose pixel positions can be worked out mentally. The
 * slots share no state, so they can run alone or in a different order.
 */
#include "viewmodels/plantrail/plantrail_critical_path.h"
#include "viewmodels/plantrail/plantrail_dependency_arrows.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tst_plantrail_gantt_dependencies {

using namespace palvero;
using namespace palvero::plantrail_gantt;

namespace {

// Day 0 of the helpers' schedules. The passes count in whole days from 0, so an earliest start of
// 5 means five days after the project begins, not a calendar date.
const QDate kDay0(2025, 5, 1);

/// "A5 B3 R-4": task A of 5 days, B of 3, R whose end lies 4 days before its start.
ScheduleMap schedulesOf(const QString &pattern)
{
    ScheduleMap out;
    for (const QString &item : pattern.split(u' ', Qt::SkipEmptyParts)) {
        // The name is exactly one character, since the rest of the item is read as the number:
        // "A5" gives 5 and "B-4" gives -4.
        const int days = item.mid(1).toInt();
        // Both ends are inclusive, so 5 days run from day 0 to day 4. Zero or a negative number
        // skips the subtraction: "B-4" ends on day -4, before its own start, which is how the
        // tables feed in a reversed schedule.
        const QDate end = days > 0 ? kDay0.addDays(days - 1) : kDay0.addDays(days);
        out.insert(item.left(1), Schedule{kDay0, end});
    }
    return out;
}

/// "d1:B<A:fs:2 -:C<B:ss:0": id (- for none), dependent < depended-on, type, lag ("nan" for a
/// non-finite number).
PlantrailMaps dependenciesOf(const QString &pattern)
{
    PlantrailMaps out;
    for (const QString &item : pattern.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        // The task on the left waits for the one on the right: "B<A" makes B the successor and A
        // the predecessor.
        const QStringList tasks = parts.at(1).split(u'<');
        Json record = {{"task_id", tasks.at(0).toStdString()},
                       {"depends_on_task_id", tasks.at(1).toStdString()},
                       {"dependency_type", parts.at(2).toStdString()}};
        // Without an id the key is left out altogether, so the readers meet a missing field and
        // not an empty string.
        if (parts.at(0) != u"-")
            record["id"] = parts.at(0).toStdString();
        // The pattern can't spell a non-finite number as an integer, hence the keyword. Other lags
        // are parsed in 64 bits, which the tests with very large lags depend on.
        if (parts.at(3) == u"nan")
            record["lag_days"] = std::nan("");
        else
            record["lag_days"] = parts.at(3).toLongLong();
        out.append(PlantrailMap(record));
    }
    return out;
}

QString joined(QStringList ids)
{
    // Sorting the by-value copy makes comparisons independent of the order in which the passes
    // list their ids. An empty list gives an empty string, which the tables write as "".
    ids.sort();
    return ids.join(u',');
}

qint64 earliestStartOf(const CriticalPathPasses &passes, const QString &id)
{
    const qsizetype i = passes.ids.indexOf(id);
    // -1 stands for an unknown task or for passes that hold no start values. It can't be mistaken
    // for a real result, because earliest starts are held at 0 or above.
    return i < 0 || passes.earliestStart.isEmpty() ? -1 : passes.earliestStart.at(i);
}

// Expected values for one graph. The list of starts follows the order of the ids handed to
// reference(), so it can be compared element by element with the passes.
struct Reference {
    QList<qint64> es;
    // Index of the last working day, inclusive: a single task of 5 days finishes on day 4.
    qint64 finish = 0;
    QStringList critical;
    QStringList criticalDependencies;
};

/// The same quantities by plain relaxation: n rounds over every edge forwards, then backwards.
Reference reference(const QStringList &ids, const QList<qint64> &dur, const PlantrailMaps &deps)
{
    const int n = int(ids.size());
    // Edges hold list positions in place of task ids, with p the predecessor and s the successor,
    // so the rounds below need no lookups.
    struct Edge {
        int p, s;
        QString type, id;
        qint64 lag;
    };
    QList<Edge> edges;
    for (const PlantrailMap &dep : deps) {
        const int s = int(ids.indexOf(depSuccessorTaskId(dep)));
        const int p = int(ids.indexOf(depPredecessorTaskId(dep)));
        // indexOf gives -1 for a task that isn't scheduled; such an edge is dropped here, as it
        // has no start or duration to work with.
        if (s >= 0 && p >= 0)
            edges.append({p, s, depType(dep), depId(dep), depLagDays(dep)});
    }
    Reference out;
    out.es.fill(0, n);
    // In a graph without cycles the longest chain has at most n - 1 edges, so n rounds settle
    // every value whatever the order of the edges. With a cycle the values could go on growing, so
    // callers must pass acyclic graphs.
    for (int round = 0; round < n; ++round) {
        for (const Edge &e : edges) {
            const qint64 esp = out.es[e.p];
            // Default for "fs" and for unknown types: the successor starts on the day after the
            // predecessor's last day. With A of 5 days and lag 0 that is 0 + 5 + 0 = 5.
            qint64 bound = esp + dur[e.p] + e.lag;
            if (e.type == u"ss")
                bound = esp + e.lag;
            else if (e.type == u"ff")
                bound = esp + dur[e.p] - dur[e.s] + e.lag;
            else if (e.type == u"sf")
                bound = esp + e.lag - dur[e.s] + 1;
            // Bounds only ever push a start later, and the fill with 0 keeps it from going
            // negative. For "sf" with A5, B3 and lag 0 the bound is 0 + 0 - 3 + 1 = -2, so B stays
            // at 0.
            out.es[e.s] = std::max(out.es[e.s], bound);
        }
    }
    for (int i = 0; i < n; ++i)
        out.finish = std::max(out.finish, out.es[i] + dur[i] - 1);
    // Each task may at first finish as late as the whole project; the backward rounds then only
    // lower these values.
    QList<qint64> lf(n, out.finish);
    for (int round = 0; round < n; ++round) {
        for (const Edge &e : edges) {
            // Latest start of the successor, from its inclusive latest finish. If B has 3 days and
            // must finish by day 7, it must start by day 5, and an "fs" predecessor with lag 0
            // must finish by day 4.
            const qint64 lss = lf[e.s] - dur[e.s] + 1;
            qint64 latest = lss - e.lag - 1;
            // A start-to-start link limits the predecessor's start, so its duration is added back
            // to turn that limit into a latest finish.
            if (e.type == u"ss")
                latest = lss + dur[e.p] - e.lag - 1;
            else if (e.type == u"ff")
                latest = lf[e.s] - e.lag;
            else if (e.type == u"sf")
                latest = lf[e.s] + dur[e.p] - e.lag - 1;
            lf[e.p] = std::min(lf[e.p], latest);
        }
    }
    for (int i = 0; i < n; ++i) {
        // Latest start equal to earliest start means no slack. Two separate chains of equal length
        // are therefore both critical.
        if (lf[i] - dur[i] + 1 == out.es[i])
            out.critical.append(ids.at(i));
    }
    for (const Edge &e : edges) {
        // Two critical ends are enough; whether this particular edge is the one that fixes the
        // successor's start isn't asked. Edges without an id are left out because there is nothing
        // to report them by.
        if (!e.id.isEmpty() && out.critical.contains(ids.at(e.p)) &&
            out.critical.contains(ids.at(e.s)))
            out.criticalDependencies.append(e.id);
    }
    return out;
}

// The random graphs draw an index below 4 from this list, so that bound must change along with the
// number of entries.
const char *kTypes[] = {"fs", "ss", "ff", "sf"};

/// Task rows "A" (days 0..9) and "B" (days `bStart`..`bStart` + 2) at `bRow`, 10 px a day.
PlantrailGanttState::Build chart(int bStart, int bRow = 1)
{
    PlantrailGanttState::Build build;
    build.rangeStart = kDay0;
    build.dayWidth = 10;
    build.timelineWidth = 1000;
    for (int i = 0; i <= bRow; ++i) {
        // Rows between A and B are fillers named x1, x2 and so on. They have no schedule and only
        // push B further down for the culling test.
        const QString id = i == 0 ? QStringLiteral("A") : i == bRow ? QStringLiteral("B")
                                                                   : QStringLiteral("x%1").arg(i);
        build.rows.append(Row::forTask(id, PlantrailMap(Json{{"id", id.toStdString()}})));
        // A row's middle lies half a row below its top, which gives the y values 22 for row 0, 66
        // for row 1 and 242 for row 5.
        build.rowTops.append(i * kTaskRowHeight);
        build.rowIndexByTaskId.insert(id, i);
    }
    build.schedules.insert(QStringLiteral("A"), Schedule{kDay0, kDay0.addDays(9)});
    // Both dates are inclusive, so B covers three days. With bStart 12 the bar runs from x 120 to
    // x 150, the right edge being the end of day 14.
    build.schedules.insert(QStringLiteral("B"), Schedule{kDay0.addDays(bStart), kDay0.addDays(bStart + 2)});
    return build;
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class TstPlantrailGanttDependencies final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passesFollowTheExamples_data()
    {
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<QString>("dependencies");
        // Qt Test checks the type of each streamed value against its column, so numbers for this
        // column need the LL suffix; a plain int would abort the run.
        QTest::addColumn<qint64>("esB");
        QTest::addColumn<qint64>("finish");
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QString>("criticalDependencies");

        QTest::newRow("fs") << "A5 B3" << "d1:B<A:fs:0" << 5LL << 7LL << "A,B" << "d1";
        // C alone sets the finish at day 9. B could start as late as day 7 and A as late as day 2,
        // so both have slack and the dependency between them isn't critical either.
        QTest::newRow("a longer task alone") << "A5 B3 C10" << "d1:B<A:fs:0" << 5LL << 9LL << "C" << "";
        QTest::newRow("fs lag 2") << "A5 B3" << "d1:B<A:fs:2" << 7LL << 9LL << "A,B" << "d1";
        QTest::newRow("fs lag -2") << "A5 B3" << "d1:B<A:fs:-2" << 3LL << 5LL << "A,B" << "d1";
        // B starts on day 1 and ends on day 3, but A runs to day 4. B can slip by one day, which
        // leaves A alone on the critical path.
        QTest::newRow("ss lag 1") << "A5 B3" << "d1:B<A:ss:1" << 1LL << 4LL << "A" << "";
        QTest::newRow("ff") << "A5 B3" << "d1:B<A:ff:0" << 2LL << 4LL << "A,B" << "d1";
        QTest::newRow("sf stays at 0") << "A5 B3" << "d1:B<A:sf:0" << 0LL << 4LL << "A" << "";
        QTest::newRow("unknown type as fs") << "A5 B3" << "d1:B<A:xx:0" << 5LL << 7LL << "A,B" << "d1";
        QTest::newRow("non-finite lag as 0") << "A5 B3" << "d1:B<A:fs:nan" << 5LL << 7LL << "A,B" << "d1";
        // The missing id doesn't weaken the link: B still waits until day 5, and just the list of
        // critical dependencies stays empty.
        QTest::newRow("dependency without id") << "A5 B3" << "-:B<A:fs:0" << 5LL << 7LL << "A,B" << "";
        // X has no schedule, so neither the lag of 9 nor the chain through X reaches B.
        QTest::newRow("hidden task ignored") << "A5 B3" << "d1:B<X:fs:9 d2:X<A:fs:0" << 0LL << 4LL
                                             << "A" << "";
        // B is scheduled backwards and is counted as one day long, so it occupies day 2 and the
        // project finishes on that same day.
        QTest::newRow("start after end counts 1") << "A2 B-4" << "d1:B<A:fs:0" << 2LL << 2LL
                                                  << "A,B" << "d1";
        QTest::newRow("two equal longest") << "A4 B4" << "" << 0LL << 3LL << "A,B" << "";
        // B starts at 0 + 2 = 2 and ends on day 3; C must finish one day after B, on day 4. A also
        // ends on day 4, so none of the three has slack.
        QTest::newRow("chain of ss and ff") << "A5 B2 C2" << "d1:B<A:ss:2 d2:C<B:ff:1"
                                            << 2LL << 4LL << "A,B,C" << "d1,d2";
    }
    void passesFollowTheExamples()
    {
        QFETCH(QString, tasks);
        QFETCH(QString, dependencies);
        const CriticalPathPasses passes =
            criticalPathPasses(dependenciesOf(dependencies), schedulesOf(tasks));
        QVERIFY(!passes.cycle);
        QTEST(earliestStartOf(passes, QStringLiteral("B")), "esB");
        QTEST(passes.finish, "finish");
        QTEST(joined(passes.criticalTaskIds), "critical");
        QTEST(joined(passes.criticalDependencyIds), "criticalDependencies");
    }

    void cyclesAndTheChipMarkNothing_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<QString>("dependencies");
        QTest::addColumn<bool>("cycle");
        QTest::addColumn<QString>("unordered");

        // C isn't part of the loop and can be ordered, so it is missing from the unordered tasks
        // even though nothing is marked critical.
        QTest::newRow("two tasks on each other") << true << "A5 B3 C1" << "d1:B<A:fs:0 d2:A<B:fs:0"
                                                 << true << "A,B";
        QTest::newRow("self") << true << "A5 B3" << "d1:A<A:fs:0" << true << "A";
        // C isn't on the loop itself but waits for B, which never gets a place in the order, so C
        // is reported too.
        QTest::newRow("behind a cycle") << true << "A1 B1 C1" << "d1:B<A:fs:0 d2:A<B:fs:0 d3:C<B:fs:0"
                                        << true << "A,B,C";
        QTest::newRow("chip off") << false << "A5 B3" << "d1:B<A:fs:0" << false << "";
        QTest::newRow("nothing scheduled") << true << "" << "d1:B<A:fs:0" << false << "";
    }
    void cyclesAndTheChipMarkNothing()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, tasks);
        QFETCH(QString, dependencies);
        const CriticalPath path =
            computeCriticalPath(enabled, dependenciesOf(dependencies), schedulesOf(tasks));
        QVERIFY(path.taskIds.isEmpty());
        QVERIFY(path.dependencyIds.isEmpty());
        QTEST(path.cycle, "cycle");
        QTEST(joined(path.unorderedTaskIds), "unordered");
    }

    void lagsAddInSixtyFourBitsAndSaturate()
    {
        const CriticalPathPasses wide = criticalPathPasses(
            dependenciesOf(QStringLiteral("d1:B<A:fs:3000000000")), schedulesOf(QStringLiteral("A5 B3")));
        // 5 days plus a lag of 3000000000 doesn't fit in 32 bits. The critical tasks then show
        // that the backward pass subtracts the same lag without losing digits.
        QCOMPARE(earliestStartOf(wide, QStringLiteral("B")), 3000000005LL);
        QCOMPARE(joined(wide.criticalTaskIds), QStringLiteral("A,B"));

        const QString max = QString::number(std::numeric_limits<qint64>::max());
        const QString min = QString::number(std::numeric_limits<qint64>::min());
        // B already sits at the largest value, and C adds 3 more days and another maximal lag on
        // top, so it must stick there and not wrap round to a negative start. The smallest lag
        // pulls D far below zero, where the floor of 0 catches it.
        const CriticalPathPasses extreme = criticalPathPasses(
            dependenciesOf(QStringLiteral("d1:B<A:fs:%1 d2:C<B:fs:%1 d3:D<A:ss:%2").arg(max, min)),
            schedulesOf(QStringLiteral("A5 B3 C2 D1")));
        QCOMPARE(earliestStartOf(extreme, QStringLiteral("C")), std::numeric_limits<qint64>::max());
        QCOMPARE(earliestStartOf(extreme, QStringLiteral("D")), 0);
    }

    void arrowsRunBetweenTheAnchorsOfTheirType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("bStart");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("mid");
        QTest::addColumn<double>("direction");

        // A ends at x 100 (row middle y 22), B starts at 120 and ends at 150 (y 66).
        QTest::newRow("fs") << "fs" << 12 << QPointF(100, 22) << QPointF(120, 66) << 110.0 << 1.0;
        QTest::newRow("ss") << "ss" << 12 << QPointF(0, 22) << QPointF(120, 66) << 60.0 << 1.0;
        QTest::newRow("ff") << "ff" << 12 << QPointF(100, 22) << QPointF(150, 66) << 125.0 << 1.0;
        QTest::newRow("sf") << "sf" << 12 << QPointF(0, 22) << QPointF(150, 66) << 75.0 << 1.0;
        QTest::newRow("unknown as fs") << "xx" << 12 << QPointF(100, 22) << QPointF(120, 66) << 110.0 << 1.0;
        // The target lies left of the start, so a midpoint would draw the line back through bar A.
        // The vertical part stands at 100 + 22 = 122 instead, and direction -1 turns the head to
        // the left.
        QTest::newRow("back to an earlier start") << "fs" << 5 << QPointF(100, 22) << QPointF(50, 66)
                                                  << 122.0 << -1.0;
        // B would end at (120 + 3) * 10 = 1230, beyond the timeline width of 1000. The end is
        // clamped first and the midpoint taken from the clamped value: (100 + 1000) / 2 = 550.
        QTest::newRow("clamped to the timeline") << "ff" << 120 << QPointF(100, 22)
                                                 << QPointF(1000, 66) << 550.0 << 1.0;
    }
    void arrowsRunBetweenTheAnchorsOfTheirType()
    {
        QFETCH(QString, type);
        QFETCH(int, bStart);
        QFETCH(QPointF, to);
        QFETCH(double, direction);
        const auto arrow = arrowFor(chart(bStart), ArrowFrame{0, 400}, QStringLiteral("B"),
                                    QStringLiteral("A"), type, 0, false);
        QVERIFY(arrow);
        QTEST(arrow->from, "from");
        QCOMPARE(arrow->to, to);
        QTEST(arrow->mid, "mid");
        QCOMPARE(arrow->direction, direction);
        QCOMPARE(arrow->elbow(), (QList<QPointF>{arrow->from, {arrow->mid, 22}, {arrow->mid, to.y()}, to}));
        // The head reaches 6 px back from its tip, against the direction of travel, and 3.6 px to
        // either side. For a tip at x 120 pointing right the back edge is at x 114.
        const double back = to.x() - direction * 6;
        QCOMPARE(arrow->head(), (QList<QPointF>{to, {back, to.y() - 3.6}, {back, to.y() + 3.6}}));
    }

    void arrowEndsFarOutsideTheRowsAreCulled_data()
    {
        QTest::addColumn<double>("scrollY");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("drawn");
        // A's middle lies at y 22, B's at 242.
        QTest::newRow("B far below") << 0.0 << 100.0 << false;
        // The visible part ends at 1 + 200 = 201 and B's middle is at 242, 41 px further down. One
        // pixel less is still drawn, so the margin of 40 is inclusive. One end beyond it is enough
        // to drop the arrow, even with the other in view.
        QTest::newRow("B 41 px below") << 1.0 << 200.0 << false;
        QTest::newRow("B 40 px below") << 2.0 << 200.0 << true;
        QTest::newRow("A 40 px above") << 62.0 << 400.0 << true;
        QTest::newRow("A 41 px above") << 63.0 << 400.0 << false;
    }
    void arrowEndsFarOutsideTheRowsAreCulled()
    {
        QFETCH(double, scrollY);
        QFETCH(double, height);
        const auto arrow = arrowFor(chart(12, 5), ArrowFrame{scrollY, height}, QStringLiteral("B"),
                                    QStringLiteral("A"), QStringLiteral("fs"), 0, false);
        QTEST(arrow.has_value(), "drawn");
    }

    void criticalArrowsAndLabels()
    {
        const auto critical = arrowFor(chart(12), ArrowFrame{0, 400}, QStringLiteral("B"),
                                       QStringLiteral("A"), QStringLiteral("fs"), 2, true);
        QVERIFY(critical);
        QCOMPARE(critical->headSize, 7.0);
        QCOMPARE(critical->stroke, 2.2);
        QCOMPARE(dependencyLabel(QStringLiteral("fs"), 0), QStringLiteral("FS"));
        QCOMPARE(dependencyLabel(QStringLiteral("ss"), 2), QStringLiteral("SS+2"));
        QCOMPARE(dependencyLabel(QStringLiteral("ff"), -1), QStringLiteral("FF-1"));
        // Beside the vertical segment, halfway down; kept inside; at 0 where it cannot fit.
        QCOMPARE(arrowLabelPosition(*critical, QSizeF(30, 14), 1000, 400), QPointF(116, 37));
        QCOMPARE(arrowLabelPosition(*critical, QSizeF(30, 14), 130, 400), QPointF(100, 37));
        QCOMPARE(arrowLabelPosition(*critical, QSizeF(30, 14), 20, 10), QPointF(0, 0));
    }

    void randomGraphsMatchPlainRelaxation()
    {
        // A fixed seed yields the same graphs on every run, so a failure can be repeated.
        QRandomGenerator random(45);
        for (int round = 0; round < 400; ++round) {
            // The upper bound is exclusive: 1 to 10 tasks, named A to J, which keeps the names to
            // the single character that schedulesOf() reads.
            const int n = random.bounded(1, 11);
            QStringList ids;
            QString tasks;
            for (int i = 0; i < n; ++i) {
                ids.append(QString(QChar(u'A' + i)));
                tasks += QStringLiteral("%1%2 ").arg(ids.last()).arg(random.bounded(1, 6));
            }
            // Edges only from earlier to later tasks of a shuffled order keep the graph acyclic.
            QStringList order = ids;
            std::shuffle(order.begin(), order.end(), std::mt19937(random.generate()));
            QString deps;
            const int edgeCount = random.bounded(0, 2 * n + 1);
            // With one task there is no pair to choose and the ranges below would be empty, so no
            // edge is made. The same pair may be drawn more than once, with other types and lags.
            for (int e = 0; e < edgeCount && n > 1; ++e) {
                int a = random.bounded(0, n - 1);
                int b = random.bounded(a + 1, n);
                deps += QStringLiteral("d%1:%2<%3:%4:%5 ")
                            .arg(e)
                            .arg(order.at(b), order.at(a))
                            .arg(QLatin1String(kTypes[random.bounded(4)]))
                            .arg(random.bounded(-3, 4));
            }
            const PlantrailMaps dependencies = dependenciesOf(deps);
            const ScheduleMap schedules = schedulesOf(tasks);
            const CriticalPathPasses passes = criticalPathPasses(dependencies, schedules);
            // Taking ids and durations from the passes gives both sides one index order, so the
            // lists of starts can be compared directly.
            const Reference expected = reference(passes.ids, passes.duration, dependencies);
            // Printed on failure in the notation of the helpers, so that a failing graph can be
            // copied into one of the tables above.
            const QByteArray what = (tasks + u'|' + deps).toUtf8();
            QVERIFY2(!passes.cycle, what.constData());
            QVERIFY2(passes.earliestStart == expected.es, what.constData());
            QVERIFY2(passes.finish == expected.finish, what.constData());
            QVERIFY2(joined(passes.criticalTaskIds) == joined(expected.critical), what.constData());
            QVERIFY2(joined(passes.criticalDependencyIds) == joined(expected.criticalDependencies),
                     what.constData());
            for (int i = 0; i < n; ++i)
                QVERIFY2(passes.latestStart.at(i) >= passes.earliestStart.at(i), what.constData());

            // One edge back against the order closes a cycle: the method ends and says so.
            if (n > 1) {
                const int a = random.bounded(0, n - 1);
                const int b = random.bounded(a + 1, n);
                // Both directions between the same two tasks are added, because the random edges
                // may not connect them at all. Numbers d0 up to the one before edgeCount are
                // taken, so edgeCount is free as the next id.
                const QString cyclic = deps + QStringLiteral("back:%1<%2:fs:0 d%3:%2<%1:ss:0")
                                                  .arg(order.at(a), order.at(b))
                                                  .arg(edgeCount);
                const CriticalPath path = computeCriticalPath(true, dependenciesOf(cyclic), schedules);
                QVERIFY2(path.cycle, qPrintable(cyclic));
                QVERIFY(path.taskIds.isEmpty() && path.dependencyIds.isEmpty());
                // At least the two tasks of the added loop can't be ordered; tasks that wait for
                // them may join the list.
                QVERIFY(path.unorderedTaskIds.size() >= 2);
            }
        }
    }
};

} // namespace tst_plantrail_gantt_dependencies

// Needs no display, because the arrows are checked as plain coordinates and nothing is painted.
QTEST_GUILESS_MAIN(tst_plantrail_gantt_dependencies::TstPlantrailGanttDependencies)
#include "tst_plantrail_gantt_dependencies.moc"
