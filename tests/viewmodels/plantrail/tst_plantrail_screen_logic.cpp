/*
 * Checks the helpers behind the plantrail screen: which sidebar items are hidden, which content
 * pane is chosen, and how the space list, workload slices, file groups and member candidates are
 * built. Each test builds small JSON-backed maps, passes them to the helpers and compares the
 * plain result. Two tests are table-driven: Qt Test runs the slot with the _data suffix first to
 * fill the rows, then the test itself once per row. The tests share no mutable state, so they can
 * run in any order.
 */
#include "viewmodels/plantrail/plantrail_screen_logic.h"

#include <QtTest/QtTest>

namespace tst_plantrail_screen_logic {

using namespace palvero;
using namespace palvero::plantrail_screen;

namespace {

PlantrailMap map(Json json)
{
    return PlantrailMap(std::move(json));
}

std::optional<mervane_shared::UserPreferences> prefsWith(const Json &plantrail)
{
    return mervane_shared::UserPreferences(QStringLiteral("u1"), Json{{"plantrail", plantrail}});
}

// Reduces maps to their trimmed ids in unchanged order, so that one QCOMPARE checks both which
// rows were kept and how they were sorted.
QStringList names(const PlantrailMaps &maps)
{
    QStringList out;
    for (const PlantrailMap &m : maps)
        out.append(m.trimmedId());
    return out;
}

} // namespace

} // namespace tst_plantrail_screen_logic
// The macro specialises a Qt template and must stand at global scope, which is why the namespace
// is closed above and reopened below. It lets addColumn and QFETCH carry the optional preferences
// as a test column.
Q_DECLARE_METATYPE(std::optional<mervane_shared::UserPreferences>)
namespace tst_plantrail_screen_logic {

class TstPlantrailScreenLogic final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hiddenItemsReadBothShapes_data()
    {
        QTest::addColumn<std::optional<mervane_shared::UserPreferences>>("prefs");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("no preferences") << std::optional<mervane_shared::UserPreferences>()
                                        << QStringList();
        // The stored list names spaces first but the expected result names dashboard first, so the
        // output does not follow the order of the stored list.
        QTest::newRow("list") << prefsWith({{"sidebar_hidden_items", {"spaces", "dashboard"}}})
                              << QStringList{"dashboard", "spaces"};
        QTest::newRow("map, only true hides")
            << prefsWith({{"sidebar_hidden_items", {{"dashboard", true}, {"spaces", false}}}})
            << QStringList{"dashboard"};
        // Names are compared without folding case, so "Dashboard" hides nothing.
        QTest::newRow("exact case") << prefsWith({{"sidebar_hidden_items", {"Dashboard"}}})
                                    << QStringList();
        QTest::newRow("board is read") << prefsWith({{"sidebar_hidden_items", {"board"}}})
                                       << QStringList{"board"};
        // A null or unknown entry is skipped on its own; the valid "spaces" after it still counts.
        QTest::newRow("null element, unknown names")
            << prefsWith({{"sidebar_hidden_items", {nullptr, "x", "spaces"}}}) << QStringList{"spaces"};
        QTest::newRow("map flag 1 is not true")
            << prefsWith({{"sidebar_hidden_items", {{"spaces", 1}}}}) << QStringList();
        QTest::newRow("other shape") << prefsWith({{"sidebar_hidden_items", "dashboard"}})
                                     << QStringList();
        // With an array in place of the whole plantrail map, nothing is hidden, the same result as
        // without preferences.
        QTest::newRow("plantrail not a map") << prefsWith(Json::array()) << QStringList();
    }
    void hiddenItemsReadBothShapes()
    {
        QFETCH(std::optional<mervane_shared::UserPreferences>, prefs);
        QFETCH(QStringList, hidden);
        QCOMPARE(hiddenItemNames(hiddenItemsFromPreferences(prefs)), hidden);
    }

    void contentCascade_data()
    {
        // The navigation item travels as an int and is cast back in the test, so the enum itself
        // needs no metatype declaration.
        QTest::addColumn<int>("nav");
        QTest::addColumn<bool>("spacesHidden");
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("key");
        const int dashboard = int(NavItem::dashboard), spaces = int(NavItem::spaces),
                  board = int(NavItem::board);
        // Hidden spaces, an open list and an open project all apply here, yet the dashboard is
        // tested first and wins.
        QTest::newRow("dashboard wins") << dashboard << true << true << "p1" << "s1" << "dashboard";
        QTest::newRow("dashboard hidden: first space's overview")
            << board << false << false << "" << "s1" << "space-s1";
        // Hidden spaces outrank an open project and a known space, so neither id reaches the key.
        QTest::newRow("spaces hidden with open tabs")
            << board << true << false << "p1" << "s1" << "spaces-disabled";
        QTest::newRow("both hidden") << board << true << false << "" << "" << "spaces-disabled";
        QTest::newRow("no spaces") << board << false << false << "" << "" << "no-space";
        // On the spaces item the list outranks the open project. The next row sets the same list
        // flag on board, where it is ignored and the space is shown.
        QTest::newRow("list before tabs") << spaces << false << true << "p1" << "s1" << "spaces-list";
        QTest::newRow("list only on spaces") << board << false << true << "" << "s1" << "space-s1";
        // The project id is trimmed before it enters the key, and the trailing 3 is the last
        // argument that the test passes to chooseContent.
        QTest::newRow("tabs keyed by project and tab")
            << spaces << false << false << " p1 " << "s1" << "project-tabs-p1-3";
        QTest::newRow("blank project shows the space")
            << board << false << false << "  " << " s1" << "space-s1";
    }
    void contentCascade()
    {
        QFETCH(int, nav);
        QFETCH(bool, spacesHidden);
        QFETCH(bool, list);
        QFETCH(QString, project);
        QFETCH(QString, space);
        QFETCH(QString, key);
        // Only an empty string becomes nullopt. A blank one such as "  " is passed on as a value,
        // so the "blank project" row proves that chooseContent itself treats blank ids as absent.
        const auto orNone = [](const QString &id) {
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        };
        QCOMPARE(chooseContent(NavItem(nav), spacesHidden, list, orNone(project), orNone(space), 3).key(),
                 key);
    }

    void spacesListSortsAndFilters()
    {
        // "Alpha" and "alpha" are equal once lower-cased, and s-A is expected to stay ahead of
        // s-a. The entry with a blank name is sorted by its id, so "galpx" lands between "beta"
        // and "Hof".
        const PlantrailMaps spaces = {
            map({{"id", "s-beta"}, {"name", "beta"}}),
            map({{"id", "s-A"}, {"name", "Alpha"}}),
            map({{"id", "s-a"}, {"name", "alpha"}}),
            map({{"id", "zz"}, {"name", "Hof"}, {"description", "Die Alpine Hütte"}}),
            map({{"id", "galpx"}, {"name", " "}}),
            map({{"id", "c"}, {"name", "Çelik"}}),
        };
        // Code unit order: "Ç" (U+00E7 lower-cased) sorts after every ASCII letter.
        QCOMPARE(names(spacesListRows(spaces, QString())),
                 (QStringList{"s-A", "s-a", "s-beta", "galpx", "zz", "c"}));
        // The filter is trimmed and ignores case. "alp" finds both Alphas by name, "galpx" by the
        // id that stands in for its name, and "zz" only through "Alpine" in its description.
        QCOMPARE(names(spacesListRows(spaces, QStringLiteral("  ALP "))),
                 (QStringList{"s-A", "s-a", "galpx", "zz"}));
        QCOMPARE(spacesListRows(spaces, QStringLiteral("   ")).size(), spaces.size());
        QVERIFY(spacesListRows(spaces, QStringLiteral("nothing")).isEmpty());
        QCOMPARE(displayName(spaces[4]), QStringLiteral("galpx"));
    }

    void workloadSlicesFollowCountsAndPalette()
    {
        const PlantrailMaps columns = {map({{"id", "c1"}, {"name", "To Do"}}),
                                       map({{"id", "c2"}, {"name", "Done"}})};
        // Slices are ordered by falling count and take their palette index after sorting, so the
        // unassigned 7 gets index 0 and the two columns with 5 follow in column order. The zero
        // count of c3 gives no slice, and the total is 7 + 5 + 5 = 17.
        const auto summary = workloadSlices(
            columns, PlantrailWorkload{{"c1", 5}, {"__unassigned__", 7}, {"c2", 5}, {"c3", 0}},
            QStringLiteral("Unassigned"));
        QCOMPARE(summary.total, 17);
        QCOMPARE(summary.slices,
                 (QList<PieSlice>{{"Unassigned", 7, 0, true}, {"To Do", 5, 1, false}, {"Done", 5, 2, false}}));

        // Nine ids with counts from 20 down to 12 show that the palette index wraps: x8 is the
        // ninth slice and gets index 0 again. None of them has a column, so the id serves as the
        // label.
        PlantrailWorkload nine;
        for (int i = 0; i < 9; ++i)
            nine.insert(QStringLiteral("x%1").arg(i), 20 - i);
        const auto many = workloadSlices(columns, nine, QStringLiteral("Unassigned"));
        QCOMPARE(many.slices.size(), 9);
        QCOMPARE(many.slices[8].paletteIndex, 0);
        QCOMPARE(many.slices[8].label, QStringLiteral("x8"));
        QVERIFY(workloadSlices(columns, PlantrailWorkload{{"c1", 0}, {"c2", -2}}, {}).slices.isEmpty());
    }

    void resourcesGroupByProject()
    {
        const PlantrailMaps files = {
            map({{"project_id", "p2"}, {"project_name", "Beta"}}),
            map({{"project_id", " p1 "}, {"project_name", "alpha"}}),
            map({{"project_name", "orphan"}}),
            map({{"project_id", "p1"}, {"project_name", "alpha"}, {"project_key", "OPS"}}),
            map({{"project_id", "p3"}}),
        };
        // The file without a project id is dropped, and " p1 " and "p1" merge into one group of
        // two. That group's key comes from its second file, as the first has none. Sorting ignores
        // case, otherwise "Beta" would precede "alpha"; p3 has no name and is labelled with its
        // id.
        const auto groups = resourceGroups(files);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].label, QStringLiteral("alpha (OPS)"));
        QCOMPARE(groups[0].count, 2);
        QCOMPARE(groups[1].label, QStringLiteral("Beta"));
        QCOMPARE(groups[2].label, QStringLiteral("p3"));
        QCOMPARE(filesCountText(1), QStringLiteral("1 Datei"));
        QCOMPARE(filesCountText(3), QStringLiteral("3 Dateien"));
    }

    void memberCandidatesAndRoles()
    {
        PlantrailMaps users;
        for (int i = 0; i < 60; ++i)
            users.append(map({{"id", QStringLiteral("u%1").arg(i).toStdString()},
                              {"firstname", "Max"},
                              {"lastname", "Muster"}}));
        users.prepend(map({{"id", "anna"}, {"firstname", "Anna"}, {"lastname", "Berger"},
                           {"email", "ab@x.example"}}));
        // After the prepends the order is m2, m1, anna, then u0 to u59. Removing the two members
        // leaves 61 candidates, enough for the result to be cut at kMaxCandidates.
        users.prepend(map({{"user_id", "m1"}, {"email", "member@x.example"}}));
        users.prepend(map({{"id", "m2"}, {"email", "member2@x.example"}}));
        const PlantrailMaps members = {map({{"user_id", "m1"}}), map({{"id", " m2 "}})};
        const auto all = memberCandidates(users, members, QString());
        QCOMPARE(all.size(), kMaxCandidates);
        QCOMPARE(all.first().trimmedId(), QStringLiteral("anna"));
        // The query spans first and last name, so "anna ber" must be matched against the joined
        // name and not against each field alone.
        const auto anna = memberCandidates(users, members, QStringLiteral("  ANNA ber"));
        QCOMPARE(anna.size(), 1);
        QCOMPARE(candidateLabel(anna.first()), QStringLiteral("Anna Berger <ab@x.example>"));
        // Both matching users are already members, one listed under user_id and one under a padded
        // id, so exclusion has to trim ids and read either key.
        QVERIFY(memberCandidates(users, members, QStringLiteral("member")).isEmpty());
        QCOMPARE(candidateLabel(map({{"email", "e@x"}})), QStringLiteral("e@x"));
        QCOMPARE(candidateLabel(map({{"firstname", "Eva"}})), QStringLiteral("Eva"));

        // A missing or unknown role falls back to viewer, so "owner" does not pass through; a
        // known role is trimmed and lower-cased first.
        QCOMPARE(memberRole(map({})), QStringLiteral("viewer"));
        QCOMPARE(memberRole(map({{"role", " Editor "}})), QStringLiteral("editor"));
        QCOMPARE(memberRole(map({{"role", "owner"}})), QStringLiteral("viewer"));
    }
};

} // namespace tst_plantrail_screen_logic

// Runs the class with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_plantrail_screen_logic::TstPlantrailScreenLogic)
#include "tst_plantrail_screen_logic.moc"
