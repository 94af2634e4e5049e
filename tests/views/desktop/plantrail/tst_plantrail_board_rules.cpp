// The arithmetic of the board, the cards, the list tab and the task dialogs, as tables.
#include "views/desktop/plantrail/plantrail_board_rules.h"

#include <QtTest/QtTest>

namespace tst_plantrail_board_rules {

using namespace palvero;
using namespace palvero::plantrail_board;

namespace {

// Wraps a JSON object in the map type the board functions take. Columns and tasks share that type,
// so the tests build both with this helper.
PlantrailMap task(Json json)
{
    return PlantrailMap(std::move(json));
}

/// Tasks "a", "b", ... with these sort orders, in that (shown) order.
PlantrailMaps column(std::initializer_list<double> orders)
{
    // Ids advance with the position, so column({1000, 2000}) holds "a" at 1000 and "b" at 2000.
    // Rows that drag "x" therefore drag a card from outside the column.
    PlantrailMaps tasks;
    char id = 'a';
    for (double order : orders)
        tasks.append(task({{"id", std::string(1, id++)}, {"sort_order", order}}));
    return tasks;
}

mervane_shared::PlantrailTaskSubtask subtask(const char *id)
{
    mervane_shared::PlantrailTaskSubtask made;
    made.id = QString::fromLatin1(id);
    made.name = made.id.toUpper();
    return made;
}

// Reduces subtasks to their ids, so one comparison covers content and order, and a failure prints
// readable lists.
QStringList idsOf(const Subtasks &subtasks)
{
    QStringList ids;
    for (const auto &item : subtasks)
        ids << item.id;
    return ids;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner ending in _data, the
// partner fills a table first and the slot then runs once per row. QFETCH finds a column by name
// and type, so both must match what addColumn declared.
class TstPlantrailBoardRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gapSortOrderBetweenNeighbours_data()
    {
        QTest::addColumn<PlantrailMaps>("tasks");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty column") << PlantrailMaps() << 0 << "x" << 1000.0;
        // Without the dragged card the column is empty, so its old order of 500 has no influence
        // and the result is the same as in the row above.
        QTest::newRow("only the dragged task") << column({500}) << 1 << "a" << 1000.0;
        QTest::newRow("between 1000 and 2000") << column({1000, 2000}) << 1 << "x" << 1500.0;
        // Outside the ends the step is 1000: 1000 - 1000 gives 0 here, 2000 + 1000 gives 3000 in
        // the next row.
        QTest::newRow("above a first card at 1000") << column({1000, 2000}) << 0 << "x" << 0.0;
        QTest::newRow("below a last card at 2000") << column({1000, 2000}) << 2 << "x" << 3000.0;
        // The midpoint of equal orders is 1500 again and would separate nothing, so 0.0001 is
        // added to the order instead.
        QTest::newRow("equal neighbours") << column({1500, 1500}) << 1 << "x" << 1500.0001;
        // nextafter gives the very next double above 1.0, so no value fits between the two and the
        // midpoint rounds onto one of them. The 0.0001 step applies here too, which puts the card
        // behind both.
        QTest::newRow("too close to split")
            << column({1.0, std::nextafter(1.0, 2.0)}) << 1 << "x" << 1.0001;
        // With one card the last valid gap is 1, so gap 9 counts as below that card: 1000 + 1000.
        QTest::newRow("gap beyond the end is clamped") << column({1000}) << 9 << "x" << 2000.0;
        // The dragged card leaves the neighbours: dropped just below itself it stays between
        // the same two.
        QTest::newRow("zone below itself") << column({1000, 2000, 3000}) << 2 << "b" << 2000.0;
        // Gap 1 lies between "a" and "b". With "b" left out the neighbours are 1000 and 3000, so
        // the result is 2000; counting "b" itself would give 1500.
        QTest::newRow("zone above itself") << column({1000, 2000, 3000}) << 1 << "b" << 2000.0;
    }
    void gapSortOrderBetweenNeighbours()
    {
        QFETCH(PlantrailMaps, tasks);
        QFETCH(int, gap);
        QFETCH(QString, dragged);
        QFETCH(double, expected);
        // QCOMPARE on doubles allows a tiny relative tolerance, far below the 0.0001 step, so
        // 1500.0001 is still told apart from 1500.
        QCOMPARE(gapSortOrder(tasks, gap, dragged), expected);
    }

    void taskSortOrderReadsNumbersAndTexts_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<double>("expected");
        QTest::newRow("missing") << Json::object() << 0.0;
        QTest::newRow("text x") << Json{{"sort_order", "x"}} << 0.0;
        // A boolean is not taken as a number: true gives 0, not 1.
        QTest::newRow("true") << Json{{"sort_order", true}} << 0.0;
        QTest::newRow("list") << Json{{"sort_order", Json::array()}} << 0.0;
        QTest::newRow("numeric text") << Json{{"sort_order", " 12.5 "}} << 12.5;
        QTest::newRow("integer") << Json{{"sort_order", 7}} << 7.0;
        // A null under the snake_case key counts as absent, so the camelCase key is read next.
        QTest::newRow("null falls back") << Json{{"sort_order", nullptr}, {"sortOrder", 3}} << 3.0;
    }
    void taskSortOrderReadsNumbersAndTexts()
    {
        QFETCH(Json, json);
        QFETCH(double, expected);
        QCOMPARE(taskSortOrder(task(json)), expected);
    }

    // oldIndex is a position in the shown row and newIndex a gap in it, counted before the column
    // is lifted out. The expected from and to are positions among the real columns, with to
    // counted after the removal. Moving column 0 to gap 3 thus ends at 2.
    void columnReorderMapsShownIndexes_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<bool>("unassigned");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Three real columns; -1 means nothing moves.
        QTest::newRow("first to the end") << 0 << 3 << false << 0 << 2;
        QTest::newRow("last to the front") << 2 << 0 << false << 2 << 0;
        QTest::newRow("onto the gap behind itself") << 1 << 2 << false << -1 << -1;
        QTest::newRow("onto the gap before itself") << 1 << 1 << false << -1 << -1;
        QTest::newRow("one to the right") << 0 << 2 << false << 0 << 1;
        // With the unassigned column shown, real columns start at shown index 1. Gap 0 is pushed
        // to gap 1, which is where shown column 1 already stands, so nothing moves.
        QTest::newRow("in front of unassigned: stays behind it") << 1 << 0 << true << -1 << -1;
        QTest::newRow("behind unassigned: front is gap 1") << 3 << 0 << true << 2 << 0;
        // Both inputs shift by one for the unassigned column: shown 1 becomes real 0, gap 4
        // becomes 3, and lifting the column out makes it 2.
        QTest::newRow("with unassigned: to the end") << 1 << 4 << true << 0 << 2;
        QTest::newRow("unassigned itself stays") << 0 << 3 << true << -1 << -1;
        QTest::newRow("index outside the row") << 5 << 0 << false << -1 << -1;
    }
    void columnReorderMapsShownIndexes()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        QFETCH(bool, unassigned);
        QFETCH(int, from);
        QFETCH(int, to);
        const auto move = columnReorder(oldIndex, newIndex, unassigned, 3);
        // The table writes "no move" as -1, while the function returns an empty optional. The
        // indexes are compared only when a move exists.
        QCOMPARE(move.has_value(), from >= 0);
        if (move) {
            QCOMPARE(move->from, from);
            QCOMPARE(move->to, to);
        }
    }

    // Each expected gap is the index of the first other column whose centre lies right of x, or 3
    // when there is none. At x 450 with column 0 dragged, 400 is passed and 700 is not, which
    // gives 2.
    void columnDropGapLooksAtTheOtherColumns_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("gap");
        // Centres 100, 400, 700; the dragged column's own centre follows the pointer.
        QTest::newRow("first past the second") << 0 << 450 << 2;
        QTest::newRow("first past the last") << 0 << 800 << 3;
        QTest::newRow("first short of the second") << 0 << 350 << 1;
        QTest::newRow("last before the first") << 2 << 50 << 0;
        QTest::newRow("last between first and second") << 2 << 250 << 1;
        // Gap 2 is the one directly behind column 1, which columnReorder treats as no move.
        QTest::newRow("middle right of its own centre") << 1 << 450 << 2;
        QTest::newRow("middle past the last") << 1 << 750 << 3;
    }
    void columnDropGapLooksAtTheOtherColumns()
    {
        QFETCH(int, dragged);
        QFETCH(int, x);
        QFETCH(int, gap);
        QCOMPARE(columnDropGap({100, 400, 700}, dragged, x), gap);
    }

    void boardLayoutReadsColumnIdOnly()
    {
        const PlantrailMaps columns{task({{"id", "a"}, {"name", "A"}}), task({{"id", "b"}})};
        const PlantrailMaps tasks{task({{"id", "1"}, {"column_id", " a "}}),
                                  task({{"id", "2"}, {"columnId", "a"}}),
                                  task({{"id", "3"}, {"column_id", "gone"}}),
                                  task({{"id", "4"}, {"column_id", "  "}})};
        // Only column_id decides, and it is trimmed, so " a " belongs to "a". Task 2 has just the
        // camelCase key and counts as having no column, like the blank one of task 4.
        const BoardLayout layout = boardLayout(columns, tasks);
        QVERIFY(layout.unassignedShown);
        QCOMPARE(layout.columns.size(), 3);
        QCOMPARE(layout.columns.first().text("id"), kUnassignedId);
        QVERIFY(isFixedColumn(layout.columns.first()));
        QVERIFY(!isFixedColumn(layout.columns[1]));
        QCOMPARE(layout.tasksByColumn.value("a").size(), 1);
        // Tasks 2 and 4 make up the two. Task 3 names a column that does not exist and is in
        // neither list, so it does not show up as unassigned.
        QCOMPARE(layout.tasksByColumn.value(kUnassignedId).size(), 2);
        // value() returns an empty list for a missing key too, so this holds whether or not "b"
        // has an entry.
        QCOMPARE(layout.tasksByColumn.value("b").size(), 0);

        // The one task passed here has a real column, so the unassigned column is left out and "a"
        // moves to the front.
        const BoardLayout none = boardLayout(columns, {tasks.first()});
        QVERIFY(!none.unassignedShown);
        QCOMPARE(none.columns.first().text("id"), QStringLiteral("a"));
    }

    void columnWidthSharesTheRow_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("one") << 900 << 1 << 900;
        // (1224 - 24) / 3 is 400, which fits a spacing of 12 at each of the two places between
        // columns. A single column loses nothing.
        QTest::newRow("three") << 1224 << 3 << 400;
        // An equal share would be under 90, so the width stops at 260 and the row becomes wider
        // than the pane.
        QTest::newRow("ten in a narrow pane") << 900 << 10 << 260;
        // A count of zero returns the available width rather than dividing by it.
        QTest::newRow("none") << 500 << 0 << 500;
    }
    void columnWidthSharesTheRow()
    {
        QFETCH(int, available);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(columnWidth(available, count), expected);
    }

    void cardLabels_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("assignee");
        QTest::addColumn<QString>("due");
        // An empty last name must not leave a trailing space behind "Anna". The dash stands for a
        // missing value in either label.
        QTest::newRow("first name only")
            << Json{{"assigned_to_user", {{"firstname", "Anna"}, {"lastname", ""}}}} << "Anna" << "—";
        QTest::newRow("e-mail only")
            << Json{{"assignee", {{"email", " a@x.example "}}}} << "a@x.example" << "—";
        QTest::newRow("e-mail text") << Json{{"assigned_to_email", "b@x.example"}} << "b@x.example" << "—";
        QTest::newRow("plain date") << Json{{"due_date", "2024-03-05"}} << "—" << "2024-03-05";
        // The day is taken as written. Converting 23:30 UTC to local time would show the next day
        // in zones east of it.
        QTest::newRow("zoned late evening")
            << Json{{"dueDate", "2024-03-05T23:30:00Z"}} << "—" << "2024-03-05";
        QTest::newRow("day first") << Json{{"due_date", "05.03.2024"}} << "—" << "05.03.2024";
        // Text that is no ISO date is cut to its first ten characters. The day-first date above
        // has exactly ten and stays whole.
        QTest::newRow("words cut") << Json{{"due_date", "tomorrow morning"}} << "—" << "tomorrow m";
    }
    void cardLabels()
    {
        QFETCH(Json, json);
        QFETCH(QString, assignee);
        QFETCH(QString, due);
        QCOMPARE(assigneeLabel(task(json)), assignee);
        QCOMPARE(dueDateLabel(task(json)), due);
    }

    void overdueAgainstToday_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("yesterday") << Json{{"due_date", "2026-12-15"}} << true;
        // Days are compared, not times, so a task due at 08:00 today is not overdue at any hour of
        // the day.
        QTest::newRow("today") << Json{{"due_date", "2026-12-16T08:00:00"}} << false;
        QTest::newRow("completed last year")
            << Json{{"due_date", "2025-06-01"}, {"completed_at", "2025-06-02T10:00:00Z"}} << false;
        QTest::newRow("unparsable") << Json{{"due_date", "bald"}} << false;
        QTest::newRow("none") << Json::object() << false;
    }
    void overdueAgainstToday()
    {
        QFETCH(Json, json);
        QFETCH(bool, overdue);
        // Today is passed in as a fixed date, so the result does not depend on when the test runs.
        QCOMPARE(isDueDateOverdue(task(json), QDate(2026, 12, 16)), overdue);
    }

    void cardCountsClampAndRead()
    {
        // Both key spellings and numeric text are read. Done is capped at the total, so 7 of 5
        // becomes 5; in the last check no total is given, it counts as 0, and 2 done becomes 0.
        const CardCounts counts = cardCounts(
            task({{"subtasks_total", 5}, {"subtasksDone", 7}, {"attachments_count", "3"}}));
        QCOMPARE(counts.subtasks, 5);
        QCOMPARE(counts.subtasksDone, 5);
        QCOMPARE(counts.attachments, 3);
        QCOMPARE(cardCounts(task({{"subtasks_done", 2}})).subtasksDone, 0);
    }

    void listGroupsSortByOrderThenName()
    {
        const PlantrailMaps columns{task({{"id", "c2"}}), task({{"id", "c1"}, {"name", " Eins "}}),
                                    task({{"id", "empty"}})};
        const PlantrailMaps tasks{
            task({{"id", "t2"}, {"name", "zwei"}, {"column_id", "c1"}, {"sort_order", 2}}),
            task({{"id", "tb"}, {"name", "B"}, {"column_id", "c1"}, {"sort_order", 1}}),
            task({{"id", "ta"}, {"name", "A"}, {"columnId", "c1"}, {"sortOrder", "1"}}),
            task({{"id", "tu"}, {"name", "lose"}, {"column_id", ""}}),
            task({{"id", "tc"}, {"name", "c2"}, {"column_id", "c2"}}),
            task({{"id", "tx"}, {"column_id", "elsewhere"}})};
        // Groups follow the order of the columns given, not their ids, with unassigned first. The
        // column "empty" has no tasks and gets no group. Unlike boardLayout, the camelCase
        // columnId is accepted here, which is how "ta" reaches "c1".
        const QList<ListGroup> groups = listGroups(columns, tasks);
        QStringList order;
        for (const ListGroup &group : groups)
            order << group.columnId;
        QCOMPARE(order, (QStringList{kUnassignedId, "c2", "c1"}));
        QStringList names;
        for (const PlantrailMap &row : groups[2].tasks)
            names << row.text("name");
        // "A" and "B" both have order 1, one as text and one as number, so the name decides
        // between them. "zwei" follows with order 2.
        QCOMPARE(names, (QStringList{"A", "B", "zwei"}));
        QCOMPARE(listColumnName(columns, "c1"), std::optional<QString>("Eins"));
        // A column without a name is shown by its id. The unassigned group is not in the columns,
        // so its lookup below gives nothing.
        QCOMPARE(listColumnName(columns, "c2"), std::optional<QString>("c2"));
        QVERIFY(!listColumnName(columns, kUnassignedId));
    }

    void priorityLabels_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("label");
        QTest::newRow("HIGH") << Json{{"priority", "HIGH"}} << "high";
        // Unknown priorities are trimmed but keep their case, whereas "HIGH" is lowered.
        QTest::newRow("Kritisch") << Json{{"prio", " Kritisch "}} << "Kritisch";
        QTest::newRow("none") << Json::object() << "—";
    }
    void priorityLabels()
    {
        QFETCH(Json, json);
        QFETCH(QString, label);
        QCOMPARE(priorityLabel(task(json)), label);
    }

    void subtaskOrderShownAndMoved()
    {
        const Subtasks cached{subtask("a"), subtask("b"), subtask("c")};
        QCOMPARE(idsOf(effectiveSubtasks(cached, std::nullopt)), (QStringList{"a", "b", "c"}));
        // The saved order may be out of date: "gone" matches no subtask and is skipped, and "b",
        // which it does not mention, goes to the end.
        QCOMPARE(idsOf(effectiveSubtasks(cached, QStringList{"c", "gone", "a"})),
                 (QStringList{"c", "a", "b"}));
        // The target is a gap counted before the removal, as in columnReorder: gap 3 is behind the
        // last id, and moving index 1 to gap 2 changes nothing.
        QCOMPARE(movedIds({"a", "b", "c"}, 0, 3), (QStringList{"b", "c", "a"}));
        QCOMPARE(movedIds({"a", "b", "c"}, 2, 0), (QStringList{"c", "a", "b"}));
        QCOMPARE(movedIds({"a", "b", "c"}, 1, 2), (QStringList{"a", "b", "c"}));
    }

    void estimateAndTags_data()
    {
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "1,5" << true << 1.5;
        QTest::newRow("integer") << "2" << true << 2.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("lone comma") << "," << false << 0.0;
        // Blank is valid input meaning no estimate. The -1 marks that case in the table and is not
        // a value the parser returns.
        QTest::newRow("blank") << "  " << true << -1.0;
    }
    void estimateAndTags()
    {
        QFETCH(QString, estimate);
        QFETCH(bool, valid);
        QFETCH(double, value);
        // The result is an optional inside an optional: the outer one is empty for invalid text,
        // the inner one for blank text. Both levels must be checked before the number is read.
        const auto parsed = parseEstimate(estimate);
        QCOMPARE(parsed.has_value(), valid);
        if (parsed && value >= 0)
            QCOMPARE(parsed->value(), value);
        if (parsed && value < 0)
            QVERIFY(!parsed->has_value());
    }

    void tagsFromText()
    {
        QCOMPARE(parseTags(" bug , ,backend,"), std::optional<QStringList>({"bug", "backend"}));
        // Separators alone give an empty list, while blank text gives no list at all, so callers
        // can tell the two apart.
        QCOMPARE(parseTags(",,"), std::optional<QStringList>(QStringList()));
        QVERIFY(!parseTags("  "));
    }
};

} // namespace tst_plantrail_board_rules

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_plantrail_board_rules::TstPlantrailBoardRules)
#include "tst_plantrail_board_rules.moc"
