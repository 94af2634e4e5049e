/*
 * Checks the dashboard's grid arithmetic, the text form of stored row heights, and how the view
 * model loads, reorders and reloads its tiles. The first tests call plain functions with fixed
 * numbers; the later ones mostly run on a ShellTestEngine, whose preferences and revision counter
 * are shared by the prefs objects that enginePrefs() makes. A save through one of those objects
 * therefore reaches a model built on another. Loads and saves can finish after the call that
 * starts them, hence the polling QTRY macros and the QCoro waits before results are compared.
 */
#include "global/engine_context.h"
#include "tests/shell/shell_test_engine.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/home/dashboard_grid.h"
#include "viewmodels/home/dashboard_view_model.h"
#include "viewmodels/home/desktop_dashboard_prefs.h"

#include <QtTest/QtTest>

using namespace palvero;

namespace {

// The order and the ids matter: loading without a usable stored list falls back to members,
// company_info and welcome, and ids that are not listed here are dropped on load.
QList<DashboardWidgetDef> registry()
{
    return {{"members", "Members", {}, 260, {}},    {"company_info", "Company", {}, 300, {}},
            {"my_profile", "My profile", {}, 280, {}}, {"clock", "Clock", {}, 260, {}},
            {"welcome", "Welcome", {}, 240, {}}};
}

} // namespace

class TstDashboardViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no stored
    // list or revision count carries over from one to the next.
    void init() { _engine = std::make_unique<test::ShellTestEngine>(); }
    void cleanup() { _engine.reset(); }

    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000.0 << 3;
        // With a gap of 16, two columns at 671 are (671 - 16) / 2 = 327.5 wide. At 655 they would
        // be 319.5, and the grid falls back to one.
        QTest::newRow("671") << 671.0 << 2;
        QTest::newRow("655") << 655.0 << 1;
        QTest::newRow("3000") << 3000.0 << 6;
        QTest::newRow("narrow") << 200.0 << 1;
        // A width of zero or NaN gives no columns at all, while a narrow but real width still gets
        // one.
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("nan") << qQNaN() << 0;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(dashboard::columnsForWidth(width), columns);
    }

    void rowsTakeTheLargestDefaultOrAPositiveStoredHeight()
    {
        const QList<double> defaults{260, 300, 240}; // members, company_info, welcome
        // The three tiles share one row, which takes the largest of 260, 300 and 240. Two gaps use
        // 32 of the 1000, and the handle begins 6 above the row's lower edge, at 294.
        dashboard::GridLayout three = dashboard::layoutGrid(1000, defaults, {});
        QCOMPARE(three.rowHeights, QList<double>{300});
        QCOMPARE(three.tileWidth, (1000.0 - 32) / 3);
        QCOMPARE(three.tiles[2].x(), 2 * ((1000.0 - 32) / 3 + 16));
        QCOMPARE(three.handleTops, QList<double>{294});
        // Two columns make two rows. A stored 0 or -5 counts as not set, so the rows keep 300 and
        // 240, and the second handle sits at 300 + 16 + 240 - 6 = 550.
        dashboard::GridLayout two = dashboard::layoutGrid(671, defaults, {0, -5});
        QCOMPARE(two.rowHeights, (QList<double>{300, 240}));
        QCOMPARE(two.height, 300.0 + 16 + 240);
        QCOMPARE(two.handleTops, (QList<double>{294, 300 + 16 + 240 - 6}));
        // The 0 leaves the first row at its default, 410 replaces the second row's 240, and 999
        // has no row to apply to and is ignored.
        dashboard::GridLayout stored = dashboard::layoutGrid(671, defaults, {0, 410, 999});
        QCOMPARE(stored.rowHeights, (QList<double>{300, 410}));
        QVERIFY(dashboard::layoutGrid(0, defaults, {}).tiles.isEmpty());
    }

    void rowHeightsAreClampedAndPadded_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("stored");
        QTest::newRow("inside") << 420.5 << 420.5;
        QTest::newRow("above") << 5000.0 << 1200.0;
        QTest::newRow("below") << 12.0 << 140.0;
        QTest::newRow("negative") << -80.0 << 140.0;
    }
    void rowHeightsAreClampedAndPadded()
    {
        QFETCH(double, height);
        QFETCH(double, stored);
        // Rows before the resized one are filled with 0, which layoutGrid() reads as "use the
        // default". The height itself is held between 140 and 1200.
        QCOMPARE(dashboard::withRowHeight({}, 2, height), (QList<double>{0, 0, stored}));
        QCOMPARE(dashboard::withRowHeight({300}, 0, height), QList<double>{stored});
    }

    void rowHeightTextReadsLeniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RowHeightsByColumns>("heights");
        // Only "2" survives, without its "x": "abc" is not a column count and 5 is not a list.
        QTest::newRow("mixed") << QStringLiteral(R"({"2":[200,"x",310],"abc":[1],"4":5})")
                               << RowHeightsByColumns{{2, {200.0, 310.0}}};
        QTest::newRow("array") << QStringLiteral("[1,2]") << RowHeightsByColumns{};
        QTest::newRow("not json") << QStringLiteral("{nope") << RowHeightsByColumns{};
        QTest::newRow("blank") << QStringLiteral("  ") << RowHeightsByColumns{};
        QTest::newRow("empty list kept") << QStringLiteral(R"({"3":[]})") << RowHeightsByColumns{{3, {}}};
    }
    void rowHeightTextReadsLeniently()
    {
        QFETCH(QString, text);
        QFETCH(RowHeightsByColumns, heights);
        QCOMPARE(DesktopDashboardPrefs::decodeRowHeights(text), heights);
    }

    void rowHeightTextIsWrittenWithFractions()
    {
        QCOMPARE(DesktopDashboardPrefs::encodeRowHeights({{1, {0, 0, 420.5}}, {3, {300}}}),
                 QStringLiteral(R"({"1":[0.0,0.0,420.5],"3":[300.0]})"));
    }

    void loadDropsUnknownAndRepeatedIds()
    {
        // Written before the model exists, because init() is what starts the load that reads it.
        writeEnabled({"welcome", "nope", "welcome", "clock"});
        DashboardViewModel model(registry(), enginePrefs(), _engine->context->log());
        model.init();
        QTRY_VERIFY(model.isLoaded());
        QCOMPARE(model.enabledIds(), (QStringList{"welcome", "clock"}));
    }

    void loadFallsBackToTheDefaults_data()
    {
        QTest::addColumn<std::optional<QStringList>>("stored");
        QTest::newRow("nothing stored") << std::optional<QStringList>();
        QTest::newRow("empty list") << std::optional(QStringList{});
        QTest::newRow("only unknown ids") << std::optional(QStringList{"a", "b"});
    }
    void loadFallsBackToTheDefaults()
    {
        QFETCH(std::optional<QStringList>, stored);
        // Without a value the key stays unwritten, which is a different case from a stored empty
        // list, though both end in the defaults.
        if (stored)
            writeEnabled(*stored);
        DashboardViewModel model(registry(), enginePrefs(), _engine->context->log());
        model.init();
        QTRY_VERIFY(model.isLoaded());
        QCOMPARE(model.enabledIds(), (QStringList{"members", "company_info", "welcome"}));
    }

    void reorderIsSavedWithoutAReload()
    {
        DashboardViewModel model(registry(), enginePrefs(), _engine->context->log());
        model.init();
        QTRY_VERIFY(model.isLoaded());
        ValueNotifier<int> &revision = _engine->context->dashboardPrefsRevision();
        // Watches the shared revision: had the reorder raised it, the model would have been told
        // to reload its own change.
        QSignalSpy reloads(&revision, &ChangeNotifier::changed);
        model.reorderEnabled(0, 7); // past the end: to the last place
        QCOMPARE(model.enabledIds(), (QStringList{"company_info", "welcome", "members"}));
        // Reads the file again on each try until the save has landed. Only after that do the zero
        // counts below show that the save raised nothing.
        QTRY_COMPARE(storedEnabled(), (QStringList{"company_info", "welcome", "members"}));
        QCOMPARE(reloads.size(), 0);
        QCOMPARE(revision.value(), 0);
    }

    void savingTheSameListTwiceWritesAndRaisesOnce()
    {
        DesktopDashboardPrefs prefs = enginePrefs();
        QVERIFY(QCoro::waitFor(test::finished(prefs.saveEnabledWidgetIds({"clock"}))));
        // The list equals the stored one, so this save leaves the revision at the 1 the first save
        // gave it.
        QVERIFY(QCoro::waitFor(test::finished(prefs.saveEnabledWidgetIds({"clock"}))));
        QCOMPARE(prefs.revision().value(), 1);
    }

    void revisionReloadsAndResizeIsPerColumnCount()
    {
        DashboardViewModel model(registry(), enginePrefs(), _engine->context->log());
        model.init();
        QTRY_VERIFY(model.isLoaded());
        QVERIFY(QCoro::waitFor(test::finished(model.saveRowHeightsForColumns(1, {0, 0, 420.5}))));
        // A preview changes the model's memory only, whereas the save above also reached the
        // preferences.
        model.previewRowHeightsForColumns(3, {300});
        QCOMPARE(model.rowHeightsByColumns().value(1), (QList<double>{0, 0, 420.5}));
        // A separate prefs object on the same revision counter; its save is what makes the model
        // reload.
        DesktopDashboardPrefs prefs = enginePrefs();
        QVERIFY(QCoro::waitFor(test::finished(prefs.saveEnabledWidgetIds({"clock", "members"}))));
        QTRY_COMPARE(model.enabledIds(), (QStringList{"clock", "members"}));
        // The reload reads the stored heights; the preview at three columns was never written.
        QCOMPARE(model.rowHeightsByColumns(), (RowHeightsByColumns{{1, {0, 0, 420.5}}}));
    }

    void applyOrderKeepsTheBaseOrderThenTheRegistry()
    {
        const QStringList ids{"members", "company_info", "my_profile", "clock", "welcome"};
        // With no base order the defaults come first. The other two follow the registry, so
        // my_profile precedes clock although the input has them the other way round.
        QCOMPARE(applyDashboardOrder({"members", "company_info", "welcome", "clock", "my_profile"}, std::nullopt, ids),
                 (QStringList{"members", "company_info", "welcome", "my_profile", "clock"}));
        // "legacy" keeps its base place although the registry lacks it, "welcome" goes because it
        // is not enabled, and "clock" is added after the base ids.
        QCOMPARE(applyDashboardOrder({"legacy", "clock"}, QStringList{"legacy", "welcome"}, ids),
                 (QStringList{"legacy", "clock"}));
        QCOMPARE(applyDashboardOrder({}, std::nullopt, ids), QStringList{});
    }

private:
    DesktopDashboardPrefs enginePrefs()
    {
        return DesktopDashboardPrefs(_engine->context->preferences(), _engine->context->dashboardPrefsRevision());
    }
    // Writes straight to the preferences, past DesktopDashboardPrefs, so a test can store lists
    // with unknown or repeated ids.
    void writeEnabled(const QStringList &ids)
    {
        QVERIFY(QCoro::waitFor(_engine->context->preferences().setStringList(
            QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey), ids)));
    }
    QStringList storedEnabled()
    {
        // A fresh store reads the file itself, not the memory copy.
        WindowsSharedPreferencesStore store(_engine->context->dataDirs());
        return QCoro::waitFor(store.getStringList(QString::fromLatin1(DesktopDashboardPrefs::kEnabledWidgetsKey)))
            .value_or(QStringList{});
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstDashboardViewModel)
#include "tst_dashboard_view_model.moc"
