/*
 * Checks the rules behind a dashboard without any view: which widgets are on and in what order,
 * how task counts add up over spaces, how wide panels get, and how attachments become searchable
 * rows. Most tests call free functions on small hand-made inputs and compare the result. The
 * preference test is different: it saves through the engine's store, loads again and then reads
 * the file on disk. init() gives each run a new app folder and engine context, so stored choices
 * do not carry over. Table-driven tests take their rows from the slot of the same name ending in
 * _data.
 */
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "tests/support/test_app_folder.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/plantrail/plantrail_dashboard_figures.h"
#include "viewmodels/plantrail/plantrail_dashboard_prefs.h"
#include "viewmodels/plantrail/plantrail_resources_logic.h"

#include <QtTest/QtTest>

#include <memory>

using namespace palvero;
using Group = PlantrailDashboardWidgetGroup;

namespace {

PlantrailMap map(Json json)
{
    return PlantrailMap(std::move(json));
}

// The default ids of each group serve below both as the list of known ids and as the order for ids
// without a stored place.
const QStringList kSmall = plantrailDashboardDefaults(Group::small);
const QStringList kLarge = plantrailDashboardDefaults(Group::large);

} // namespace

class TstPlantrailDashboardLogic final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row. The folder is
    // made before the context and removed after it, so the context always has a folder to work in.
    void init()
    {
        _folder = std::make_unique<test::TestAppFolder>();
        _context = std::make_unique<EngineContext>(&_registrar);
    }
    void cleanup()
    {
        _context.reset();
        _folder.reset();
    }

    // --- preferences -----------------------------------------------------------------------

    void registryAndLanguage()
    {
        const auto registry = plantrailDashboardWidgetRegistry();
        QCOMPARE(registry.size(), 10);
        QCOMPARE(kSmall, QStringList({"kpi_spaces", "kpi_projects", "kpi_tasks_total",
                                      "kpi_tasks_open", "kpi_tasks_done", "kpi_members"}));
        // Looked up by position, so reordering the registry breaks this check. The flag picks
        // German for true and English for false.
        QCOMPARE(registry.at(8).title(true), QStringLiteral("Spaces Übersicht"));
        QCOMPARE(registry.at(8).title(false), QStringLiteral("Spaces overview"));
        // The region does not matter, so Austrian German counts. "iw" is an older code for Hebrew
        // and must not be taken for German.
        QVERIFY(plantrailDashboardIsGerman(QLocale(QStringLiteral("de_AT"))));
        QVERIFY(!plantrailDashboardIsGerman(QLocale(QStringLiteral("en"))));
        QVERIFY(!plantrailDashboardIsGerman(QLocale(QStringLiteral("iw"))));
    }

    void savingUnchangedWritesNothingAndSilentKeepsTheRevision()
    {
        PlantrailDashboardPrefs prefs = PlantrailDashboardPrefs::of(*_context);
        // Nothing saved yet reads as nullopt, which is not the same as a saved empty list;
        // enabledIds_data() shows why the difference matters.
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()), std::nullopt);
        QCOMPARE(QCoro::waitFor(prefs.loadLargeEnabledWidgetIds()), std::nullopt);
        QCOMPARE(prefs.revision().value(), 0);
        const QStringList order = {"kpi_members", "kpi_spaces"};
        QCoro::waitFor(prefs.saveSmallEnabledWidgetIds(order));
        QCOMPARE(prefs.revision().value(), 1);
        // The same list in the same order is no change, so the revision stays at 1.
        QCoro::waitFor(prefs.saveSmallEnabledWidgetIds(order));
        QCOMPARE(prefs.revision().value(), 1);
        // A silent save does store the new list, as the load below shows, but whoever watches the
        // revision is not told.
        QCoro::waitFor(prefs.saveSmallEnabledWidgetIdsSilent({"kpi_spaces"}));
        QCOMPARE(prefs.revision().value(), 1);
        QCOMPARE(QCoro::waitFor(prefs.loadSmallEnabledWidgetIds()),
                 std::optional<QStringList>(QStringList{"kpi_spaces"}));
        // One revision per engine, whatever handle asks for it.
        QCOMPARE(&PlantrailDashboardPrefs::of(*_context).revision(), &prefs.revision());
        // Kept as a JSON array under the store's prefix.
        QCoro::waitFor(_context->preferences().whenWritesDone());
        // Read from disk and not through the store, once its writes are done, to pin down the key
        // and the compact JSON form that later starts depend on.
        QFile file(_context->preferences().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(
            R"("palvero.dashboard.plantrail.desktop.v1.small_enabled":["kpi_spaces"])"));
    }

    // The selected ids become a set before the call, so their order in a row means nothing. The
    // order of the result has to come from the stored list first and the defaults after it.
    void applyOrder_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::addColumn<QStringList>("saved");
        const std::optional<QStringList> membersSpaces = QStringList{"kpi_members", "kpi_spaces"};
        QTest::newRow("nothing stored, all") << kSmall << std::optional<QStringList>() << kSmall;
        QTest::newRow("checked one moves behind the stored")
            << QStringList{"kpi_members", "kpi_spaces", "kpi_tasks_done"} << membersSpaces
            << QStringList{"kpi_members", "kpi_spaces", "kpi_tasks_done"};
        // All six ids are checked. The two stored ones lead in their stored order, and the other
        // four follow in default order.
        QTest::newRow("defaults keep the stored order first")
            << kSmall << membersSpaces
            << QStringList{"kpi_members", "kpi_spaces", "kpi_projects", "kpi_tasks_total",
                           "kpi_tasks_open", "kpi_tasks_done"};
        // "legacy" is not among the defaults, yet it is both selected and stored, so saving must
        // not lose it.
        QTest::newRow("unknown stored id kept")
            << QStringList{"legacy", "kpi_spaces"}
            << std::optional<QStringList>(QStringList{"legacy", "kpi_spaces"})
            << QStringList{"legacy", "kpi_spaces"};
        // Unchecking everything saves an empty list; neither the stored ids nor the defaults come
        // back.
        QTest::newRow("all unchecked") << QStringList() << membersSpaces << QStringList();
    }
    void applyOrder()
    {
        QFETCH(QStringList, selected);
        QFETCH(std::optional<QStringList>, stored);
        QFETCH(QStringList, saved);
        QCOMPARE(plantrailDashboardApplyOrder(QSet<QString>(selected.cbegin(), selected.cend()),
                                              stored, kSmall),
                 saved);
    }

    void enabledIds_data()
    {
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing stored") << std::optional<QStringList>() << kLarge;
        // An empty list is what unchecking everything stores: the group stays empty.
        QTest::newRow("stored empty") << std::optional<QStringList>(QStringList()) << QStringList();
        // "x" is no widget of the group, and an id given twice is shown once, which leaves a
        // single entry.
        QTest::newRow("unknown and repeated dropped")
            << std::optional<QStringList>(
                   QStringList{"x", "panel_spaces_overview", "panel_spaces_overview"})
            << QStringList{"panel_spaces_overview"};
        // "kpi_spaces" exists but belongs to the small group, so nothing usable is left for the
        // large one. That brings back the defaults, while a list stored empty stays empty.
        QTest::newRow("only unknown ids") << std::optional<QStringList>(QStringList{"x", "kpi_spaces"})
                                          << kLarge;
    }
    void enabledIds()
    {
        QFETCH(std::optional<QStringList>, stored);
        QFETCH(QStringList, shown);
        QCOMPARE(plantrailDashboardEnabledIds(stored, kLarge), shown);
    }

    // --- figures ---------------------------------------------------------------------------

    void figuresAddUpOverSpaces()
    {
        PlantrailDashboardSource source;
        // Ids are trimmed and blank ones dropped, and the result is in id order: these three
        // entries come out as s1, s2.
        source.spaces = {map({{"id", "s2"}}), map({{"id", " s1 "}}), map({{"id", " "}})};
        // A column is done only by a real boolean true. The text "true" on t1 does not count,
        // while s2 below shows that the key isDone is read as well as is_done.
        source.columnsBySpace["s1"] = {map({{"id", "d1"}, {"name", "Done"}, {"is_done", true}}),
                                       map({{"id", "b1"}, {"name", "Backlog"}}),
                                       map({{"id", "t1"}, {"name", "Text"}, {"is_done", "true"}})};
        source.columnsBySpace["s2"] = {map({{"id", "d2"}, {"name", "done"}, {"isDone", true}}),
                                       map({{"id", "n2"}, {"name", "Neg"}})};
        // "ghost" has a count but no column entry. Its two tasks still belong in the total and get
        // a row named after the id.
        source.workloadBySpace["s1"] = {{"d1", 3}, {"b1", 4}, {"ghost", 2}, {"t1", 1}};
        source.workloadBySpace["s2"] = {{"d2", 2}, {"n2", -3}};
        // p1 is listed in both spaces and kept once, with s1 as its space, so four entries give
        // three projects. p3 names its own space_id, s9, which wins over the space it was listed
        // under.
        source.projectsBySpace["s1"] = {map({{"id", "p1"}, {"name", "Beta"}}),
                                        map({{"id", "p2"}, {"name", "alpha"}})};
        source.projectsBySpace["s2"] = {map({{"id", "p1"}, {"name", "Beta again"}}),
                                        map({{"id", "p3"}, {"name", "Zero"}, {"space_id", "s9"}})};
        source.workloadByProjectBySpace["s1"] = {{"p1", {{"b1", 2}}}, {"p2", {{"b1", 4}}}};
        // The 9 under a blank column id is ignored, so p1 totals 2 + 2 = 4 over both spaces.
        source.workloadByProjectBySpace["s2"] = {{"p1", {{"b1", 2}, {" ", 9}}}};

        const PlantrailDashboardFigures figures = computePlantrailDashboardFigures(source);
        QCOMPARE(figures.spaceIds, QStringList({"s1", "s2"}));
        QCOMPARE(figures.projects.size(), 3);
        QCOMPARE(figures.projects.first().spaceId, QStringLiteral("s1"));
        QCOMPARE(figures.projects.last().spaceId, QStringLiteral("s9"));
        // s1 adds up to 10 and s2 to -1, which gives 9. Done is 3 + 2 = 5, and open is the rest,
        // 4.
        QCOMPARE(figures.tasksTotal, 3 + 4 + 2 + 1 + 2 - 3);
        QCOMPARE(figures.tasksDone, 5);
        QCOMPARE(figures.tasksOpen, 4);

        // Six counts become four rows, largest first: d1 and d2 merge because their names differ
        // only in case, and the negative n2 gets no row.
        const auto rows = plantrail_dashboard::columnRows(figures.columns);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).count, 5); // Done and done, one row over both spaces
        QVERIFY(rows.at(0).done);
        QCOMPARE(rows.at(1).name, QStringLiteral("Backlog"));
        QCOMPARE(rows.at(2).name, QStringLiteral("ghost")); // unknown column: its id, not done
        QVERIFY(!rows.at(2).done);
        QCOMPARE(rows.at(3).name, QStringLiteral("Text")); // "true" as text is not done
        QVERIFY(!rows.at(3).done);

        // alpha and Beta both have 4 tasks, so the name decides, ignoring case. Zero has no
        // workload at all and still gets a row with 0.
        const auto projects = plantrail_dashboard::projectRows(figures);
        QCOMPARE(projects.size(), 3);
        QCOMPARE(projects.at(0).name, QStringLiteral("alpha")); // 4, before Beta by name
        QCOMPARE(projects.at(1).name, QStringLiteral("Beta"));
        QCOMPARE(projects.at(1).total, 4);
        QCOMPARE(projects.at(2).total, 0);
    }

    // The total is 2 - 5 = -3 with 2 done, so plain subtraction would give -5 open tasks; the
    // figure stops at 0.
    void openNeverBelowZero()
    {
        PlantrailDashboardSource source;
        source.spaces = {map({{"id", "s1"}})};
        source.columnsBySpace["s1"] = {map({{"id", "d"}, {"is_done", true}}), map({{"id", "n"}})};
        source.workloadBySpace["s1"] = {{"d", 2}, {"n", -5}};
        QCOMPARE(computePlantrailDashboardFigures(source).tasksOpen, 0);
    }

    // The rows fit panels of at least 360 with gaps of 12. Two need 2 * 360 + 12 = 732 and three
    // need 3 * 360 + 24 = 1104, so one unit less drops a column. At 744 each panel gets (744 - 12)
    // / 2 = 366.
    void panelWidths_data()
    {
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("width");
        QTest::newRow("731") << 731.0 << 1 << 731.0;
        QTest::newRow("732") << 732.0 << 2 << 360.0;
        QTest::newRow("744") << 744.0 << 2 << 366.0;
        QTest::newRow("1103") << 1103.0 << 2 << 545.5;
        QTest::newRow("1104") << 1104.0 << 3 << 360.0;
        // Five panels of 360 would fit here, but the count stops at three and the panels grow
        // instead.
        QTest::newRow("2000") << 2000.0 << 3 << (2000.0 - 24) / 3;
        // With no area there are no columns, and the width must be 0 and not the result of
        // dividing by zero.
        QTest::newRow("none") << 0.0 << 0 << 0.0;
    }
    void panelWidths()
    {
        QFETCH(double, area);
        QFETCH(int, columns);
        QFETCH(double, width);
        QCOMPARE(plantrail_dashboard::panelColumns(area), columns);
        QCOMPARE(plantrail_dashboard::panelWidth(area), width);
    }

    // The target is the index in the finished list, after the item was taken out: moving 0 to 2
    // puts "a" last of three. A target past the end, such as 9, also means the end.
    void movedTakesThePlaceOrTheEnd()
    {
        const QStringList ids = {"a", "b", "c"};
        QCOMPARE(plantrail_dashboard::moved(ids, 0, 2), QStringList({"b", "c", "a"}));
        QCOMPARE(plantrail_dashboard::moved(ids, 2, 0), QStringList({"c", "a", "b"}));
        QCOMPARE(plantrail_dashboard::moved(ids, 0, 9), QStringList({"b", "c", "a"}));
    }

    // --- resources -------------------------------------------------------------------------

    void resourceSizes_data()
    {
        QTest::addColumn<Json>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << Json(0) << "0 B";
        QTest::newRow("negative") << Json(-5) << "0 B";
        // Text that is no number shows as zero bytes, just like a negative size, while numeric
        // text such as "1536" is read as the number, 1536 / 1024 = 1.5.
        QTest::newRow("unparsable") << Json("viel") << "0 B";
        QTest::newRow("1023") << Json(1023) << "1023 B";
        // The unit changes at exactly 1024. KB has one decimal, MB and GB have two.
        QTest::newRow("1024") << Json(1024) << "1.0 KB";
        QTest::newRow("1536 as text") << Json("1536") << "1.5 KB";
        QTest::newRow("1048576") << Json(1048576) << "1.00 MB";
        QTest::newRow("1073741824") << Json(1073741824) << "1.00 GB";
    }
    void resourceSizes()
    {
        QFETCH(Json, size);
        QFETCH(QString, shown);
        const auto row = plantrail_resources::rowOf(map({{"id", "a"}, {"size_bytes", size}}));
        // The subtitle joins its parts with " • ", and the size is the first of them.
        QCOMPARE(row.subtitle.section(QStringLiteral(" • "), 0, 0), shown);
    }

    void resourceRows_data()
    {
        QTest::addColumn<Json>("attachment");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("kind");
        QTest::newRow("zoned time in UTC, task name")
            << Json{{"id", "a1"}, {"filename", "Plan.pdf"}, {"size_bytes", 0},
                    {"created_at", "2026-03-05T07:04:00Z"}, {"task_id", "t1"}, {"task_name", "Fräsen"}}
            << "Plan.pdf" << "0 B • 2026-03-05 07:04 • Ticket: Fräsen" << "pdf";
        // 09:04 at +02:00 is 07:04 in UTC, the time shown. The row also uses the other key
        // spellings, file_name and createdAt, an extension in capitals, and a task without a name,
        // whose id is shown instead.
        QTest::newRow("offset to UTC, id only")
            << Json{{"id", "a2"}, {"file_name", "Scan.TIFF"}, {"createdAt", "2026-03-05T09:04:00+02:00"},
                    {"task_id", "t7"}}
            << "Scan.TIFF" << "0 B • 2026-03-05 07:04 • Ticket: t7" << "image";
        // Without a zone the time is shown as written, not shifted from local time. The content
        // type outranks the .txt ending, and without a task the ticket part is left out.
        QTest::newRow("no zone as written, neither")
            << Json{{"id", "a3"}, {"filename", "notes.txt"}, {"content_type", "application/pdf"},
                    {"created_at", "2026-03-05T07:04:00"}}
            << "notes.txt" << "0 B • 2026-03-05 07:04" << "pdf";
        // A blank file name falls back to the id, and a time that cannot be parsed shows as a
        // dash.
        QTest::newRow("blank name, bad time")
            << Json{{"id", "a4"}, {"filename", "  "}, {"content_type", "application/octet-stream"},
                    {"created_at", "gestern"}}
            << "a4" << "0 B • —" << "file";
        // Neither the generic content type nor the ending says pdf or image, so the kind is the
        // general "file". A missing time gives the same dash as a bad one.
        QTest::newRow("docx")
            << Json{{"id", "a5"}, {"filename", "Brief.docx"}, {"content_type", "application/octet-stream"}}
            << "Brief.docx" << "0 B • —" << "file";
    }
    void resourceRows()
    {
        QFETCH(Json, attachment);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, kind);
        const auto row = plantrail_resources::rowOf(map(attachment));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.kind, kind);
    }

    void resourceSearch()
    {
        const auto row = plantrail_resources::rowOf(
            map({{"id", "a"}, {"filename", "Project plan.pdf"}, {"task_name", "Montage"}, {"task_id", "T-17"}}));
        // The typed text is trimmed and case is ignored. The next checks find the task name and
        // part of the task id, and an empty search keeps the row.
        QVERIFY(plantrail_resources::matches(row, QStringLiteral(" Plan ")));
        QVERIFY(plantrail_resources::matches(row, QStringLiteral("montage")));
        QVERIFY(plantrail_resources::matches(row, QStringLiteral("t-1")));
        QVERIFY(plantrail_resources::matches(row, QString()));
        // The file name ends in "pdf" and the task name starts with "Montage", so this would match
        // if the fields were joined without a separator.
        QVERIFY(!plantrail_resources::matches(row, QStringLiteral("pdfmontage")));
    }

private:
    // Declared before the context, which is built with its address, so it is also destroyed after
    // it. Unlike the other two it is not renewed between tests.
    engine::PluginRegistrar _registrar;
    std::unique_ptr<test::TestAppFolder> _folder;
    std::unique_ptr<EngineContext> _context;
};

// No test needs a window, so a main with a core application is enough.
QTEST_GUILESS_MAIN(TstPlantrailDashboardLogic)
#include "tst_plantrail_dashboard_logic.moc"
