// The kanban board over the fake backend: drops on zones and columns, refused and pending
// moves, the column row's widths and its local reorder, and the list tab beside it.
#include "tests/views/desktop/plantrail/plantrail_board_fixture.h"
#include "mervane_shared/json_text.h"
#include "views/desktop/plantrail/plantrail_board_rules.h"
#include "views/desktop/plantrail/plantrail_board_tab.h"
#include "views/desktop/plantrail/plantrail_inline_subtasks.h"
#include "views/desktop/plantrail/plantrail_list_tab.h"
#include "views/desktop/plantrail/plantrail_project_tabs.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_task_page.h"
#include "toolkit/navigator.h"

#include <QtCore/QMetaMethod>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtGui/QDrag>
#include <QtGui/QWheelEvent>

#include <vector>

using namespace palvero;
using namespace palvero::test;

namespace {

// Together with `standardTasks` this leaves "e" without a card, which the tests use as the empty
// column.
Json standardColumns()
{
    return namedColumns({{"a", "Backlog"}, {"b", "In Arbeit"}, {"e", "Erledigt"}});
}

// The numbers matter to the drop tests: the cards of "a" stand at 1000 and 2000, so a drop between
// them is expected at 1500. t4 has a null column, which is what makes the unassigned column
// appear, with one card at 500.
Json standardTasks()
{
    return maps({boardTask("t1", "a", 1000), boardTask("t2", "a", 2000), boardTask("t3", "b", 1000),
                 boardTask("t4", nullptr, 500)});
}

// Reads the column's list of tasks and not its widgets, so tasks of a long column that have no
// card at the moment are included.
QStringList shownIds(const PlantrailKanbanColumn *column)
{
    QStringList ids;
    for (const PlantrailMap &task : column->shownTasks())
        ids << task.trimmedId();
    return ids;
}

/// The column body from top to bottom, by object name: its shown widgets in the order of their
/// places. One that overlaps the one above it is marked.
QStringList laidOut(const PlantrailKanbanColumn *column)
{
    const QWidget *body = column->findChild<QScrollArea *>()->widget();
    QList<const QWidget *> shown;
    // Only direct children count, or the labels and buttons inside the cards would be listed too.
    // `isHidden` asks whether the widget itself is hidden, so one that is merely scrolled out of
    // view stays in the list.
    for (const QWidget *widget : body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!widget->isHidden())
            shown << widget;
    std::sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    QStringList names;
    int bottom = 0;
    for (const QWidget *widget : std::as_const(shown)) {
        names << (widget->y() < bottom ? QStringLiteral("overlapping ") : QString()) + widget->objectName();
        // `QRect::bottom` is the last row inside the rectangle, so one more is the first free row.
        // A widget at y 0 with height 10 gives 9 + 1 = 10: the next one may start at 10, while a
        // start at 9 is marked as overlapping.
        bottom = widget->geometry().bottom() + 1;
    }
    return names;
}

/// What the body must show for the column's tasks: zone 0, then each card with the zone below.
QStringList expectedLayout(const PlantrailKanbanColumn *column)
{
    // Zone 0 stands in an empty column as well, followed there by the empty hint instead of cards.
    QStringList names{QStringLiteral("kanbanDropZone-0")};
    if (column->shownTasks().isEmpty())
        names << QStringLiteral("kanbanColumnEmpty");
    // The zone's number comes from the list's own length, read after the card's name was appended.
    // After zone 0 and the first card it is 2 / 2 = 1, and after the second card 4 / 2 = 2.
    // Anything else put into the list ahead of the cards would shift these numbers.
    for (const QString &id : shownIds(column))
        names << QStringLiteral("kanban-task-") + id << QStringLiteral("kanbanDropZone-") + QString::number(names.size() / 2);
    return names;
}

/// `count` tasks "t0" … in column `column`, sort orders 1000 apart, each with a description and
/// an assignee so that its card is several lines tall.
Json longColumn(int count, const char *column = "a")
{
    Json tasks = Json::array();
    // t0 gets order 1000 and t499 gets 500000. The tests work out the expected order of a drop
    // from these values, so the spacing cannot change without them.
    for (int i = 0; i < count; ++i) {
        Json task = boardTask(("t" + std::to_string(i)).c_str(), column, 1000.0 * (i + 1),
                              ("Aufgabe " + std::to_string(i)).c_str());
        task["description"] = "Fronten zuschneiden, Kanten fasen";
        task["assigned_to_user"] = {{"firstname", "Anna"}, {"lastname", "Berger"}};
        tasks.push_back(task);
    }
    return tasks;
}

/// Turns the wheel over the column's list until it stands at its end (down) or top (up).
void wheelToEnd(PlantrailKanbanColumn *column, bool down)
{
    auto *scroll = column->findChild<QScrollArea *>(QStringLiteral("kanbanColumnScroll"));
    QScrollBar *bar = scroll->verticalScrollBar();
    QWidget *viewport = scroll->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // The bar's limits are read anew at each turn, since they may shift as cards are made and
    // measured. The cap of 5000 turns ends the loop if the end is never reached; the function does
    // not report that, so the callers check for the card they expect.
    for (int step = 0; step < 5000 && bar->value() != (down ? bar->maximum() : bar->minimum()); ++step) {
        // An angle of 120 is one notch of a common mouse wheel, and the negative sign turns it
        // down. The event goes straight to the viewport, so it has been handled when `sendEvent`
        // returns.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
}

/// Whether the shown widgets of the body are an unbroken run of what the whole column shows.
bool showsARunOf(const PlantrailKanbanColumn *column)
{
    const QStringList shown = laidOut(column);
    const QStringList all = expectedLayout(column);
    // Finds where the first shown widget belongs in the full layout and compares from there. A
    // widget marked as overlapping has a name the full layout lacks, so it fails the check as a
    // gap does. An empty body gives an empty name, is not found and answers false.
    const qsizetype from = all.indexOf(shown.value(0));
    return !shown.isEmpty() && from >= 0 && all.mid(from, shown.size()) == shown;
}

// The ids include the unassigned column when the board shows it; tests that compare the order of
// the real columns take it out first.
QStringList columnIds(const PlantrailKanbanBoard *board)
{
    QStringList ids;
    for (const PlantrailKanbanColumn *column : board->shownColumns())
        ids << column->columnId();
    return ids;
}

/// Whether the rows of `ids` are shown one below the other in that order, each at least at its
/// minimum height: the list has laid them out. A new row shows one turn after it is added, and
/// is laid out only then.
bool rowsLaidOut(const QWidget *subtasks, const QStringList &ids)
{
    // The lowest edge so far. A row may start on it or further down, so spacing between rows is
    // accepted but an overlap or a wrong order is not.
    int bottom = 0;
    for (const QString &id : ids) {
        const QWidget *row = subtasks->findChild<QWidget *>(QStringLiteral("subtask-") + id);
        // A row that is not made, not shown yet or still squeezed counts as not laid out, so this
        // can be polled with `QTRY_VERIFY` until the layout has run.
        if (!row || !row->isVisible() || row->height() < row->minimumSizeHint().height() ||
            row->y() < bottom)
            return false;
        bottom = row->y() + row->height();
    }
    return true;
}

// The parent is "t1" whichever task's list the subtask is served in, and the id doubles as the end
// of the name: "A" is called "Schritt A".
Json subtask(const char *id, int position, bool done = false)
{
    return {{"id", id}, {"task_id", "t1"}, {"name", std::string("Schritt ") + id},
            {"is_done", done}, {"position", position}};
}

} // namespace

// Tests of the board through real widgets and events, with the backend's answers scripted per
// test. `openTab` builds the window that most of them use, and `cleanup` takes it down again. The
// usual pattern is to script an answer, act on a widget, wait for the request or the model, and
// then compare the widgets with the tasks.
class TstPlantrailBoard final : public QObject {
    Q_OBJECT
private:
    // Owns the engine, the view model and the window, and through the window the tab.
    std::unique_ptr<PlantrailBoardFixture> _fixture;
    // Not owned: the tab is a child of the fixture's window and goes with it. It stays null in a
    // test that builds its own window content, where `column` cannot be used.
    PlantrailBoardTab *_tab = nullptr;

    // Builds the fixture first, since that loads the columns and tasks into the model the tab is
    // made on. The tab is then synced on each notify of the model; it is also the connection's
    // context, so the connection ends with it.
    PlantrailBoardTab &openTab(const Json &columns = standardColumns(), const Json &tasks = standardTasks())
    {
        _fixture = std::make_unique<PlantrailBoardFixture>(columns, tasks);
        _tab = new PlantrailBoardTab(*_fixture->engine.context, _fixture->model(), {},
                                     _fixture->window.get());
        auto *layout = new QVBoxLayout(_fixture->window.get());
        layout->addWidget(_tab);
        QObject::connect(&_fixture->model(), &ChangeNotifier::changed, _tab, [this] { _tab->sync(); });
        _fixture->window->show();
        // A window that is not exposed gives a warning only, and the test goes on to its own
        // checks.
        if (!QTest::qWaitForWindowExposed(_fixture->window.get()))
            qWarning("window not exposed");
        return *_tab;
    }
    // Looks the column up anew on each call, so a test need not keep a pointer across a sync.
    PlantrailKanbanColumn *column(const char *id) { return _tab->board()->column(QString::fromLatin1(id)); }

private Q_SLOTS:
    // Qt Test runs this after each test function and each of its data rows, also after a failed
    // one. The fixture's destructor waits for calls still under way, so nothing of one test
    // answers into the next.
    void cleanup()
    {
        _tab = nullptr;
        _fixture.reset();
    }

    // t4 has no column, so the board must put a column of its own in front for it. That one is no
    // stored column, so it can be neither dragged nor edited.
    void unassignedColumnFirstWithoutHandleOrMenu()
    {
        PlantrailBoardTab &tab = openTab();
        QCOMPARE(columnIds(tab.board()), (QStringList{"__unassigned__", "a", "b", "e"}));
        PlantrailKanbanColumn *unassigned = column("__unassigned__");
        // Visibility is asked relative to the column, so the answer does not depend on whether the
        // window itself is on screen.
        QVERIFY(!unassigned->handle()->isVisibleTo(unassigned));
        QVERIFY(!unassigned->menuButton()->isVisibleTo(unassigned));
        QVERIFY(column("a")->handle()->isVisibleTo(column("a")));
        QVERIFY(tab.findChild<QWidget *>(QStringLiteral("kanban-task-t4")));
        QCOMPARE(shownIds(column("a")), (QStringList{"t1", "t2"}));
        // Toolbar: a selected space and project enable all three.
        for (const char *name : {"plantrailBoardNewColumn", "plantrailBoardNewTask", "plantrailBoardRefresh"})
            QVERIFY(tab.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled());
        // Handles, menus and toolbar buttons are drawn pictograms.
        QVERIFY(!qobject_cast<QLabel *>(column("a")->handle())->pixmap().isNull());
        // The helper answers with the names of the offending widgets, so comparing with an empty
        // list makes a failure say which ones they are.
        QCOMPARE(typedPictograms(&tab), QStringList());
    }

    // A gap counts the zones of the target from the top, and -1 stands for the column itself,
    // outside its zones. The expected orders follow from the values in `standardTasks`.
    void dropsSendTheMove_data()
    {
        QTest::addColumn<QString>("columnId");
        QTest::addColumn<int>("gap");
        QTest::addColumn<Json>("task");
        QTest::addColumn<Json>("expected");
        const Json moved = {{"id", "t3"}, {"column_id", "b"}};
        // The middle of the neighbours t1 and t2: (1000 + 2000) / 2 = 1500.
        QTest::newRow("zone between two cards")
            << "a" << 1 << moved << Json{{"column_id", "a"}, {"sort_order", 1500.0}};
        // Nothing stands above t1 at 1000, so the order is one step of 1000 below it: 0.
        QTest::newRow("zone above the first card")
            << "a" << 0 << moved << Json{{"column_id", "a"}, {"sort_order", 0.0}};
        // The same place reached from inside the column: t2 leaves its slot and goes in front of
        // t1.
        QTest::newRow("zone above the first card, from its own column")
            << "a" << 0 << Json{{"id", "t2"}, {"column_id", "a"}}
            << Json{{"column_id", "a"}, {"sort_order", 0.0}};
        // Zone 1 lies below t4, the only card there, at 500. With nothing after it the order is
        // 500 + 1000 = 1500. The column's own id must not be sent; the stored column is null.
        QTest::newRow("zone of the unassigned column")
            << "__unassigned__" << 1 << moved << Json{{"column_id", nullptr}, {"sort_order", 1500.0}};
        // No sort order from the board: the view model appends (1 in an empty column).
        QTest::newRow("the column outside its zones")
            << "e" << -1 << moved << Json{{"column_id", "e"}, {"sort_order", 1.0}};
    }
    void dropsSendTheMove()
    {
        QFETCH(QString, columnId);
        QFETCH(int, gap);
        QFETCH(Json, task);
        QFETCH(Json, expected);
        openTab();
        const QString taskId = QString::fromStdString(task["id"].get<std::string>());
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                    reply(200, Json{{"task", {{"id", task["id"]}}}}));
        PlantrailKanbanColumn *target = _tab->board()->column(columnId);
        // The zone is a child of the column, so the two kinds of drop reach different widgets.
        QWidget *on = gap >= 0 ? static_cast<QWidget *>(target->zone(gap)) : target;
        QVERIFY(on);
        QVERIFY(dropOn(on, payloadOf(task)));
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/move").size(), 1);
        const Json body = _fixture->bodiesTo("plantrail/tasks/move").first();
        // `value` gives null for a missing key, so a request without the key fails the rows that
        // expect a column but reads like an explicit null in the unassigned one.
        QCOMPARE(body.value("column_id", Json()), expected["column_id"]);
        QCOMPARE(body["sort_order"].get<double>(), expected["sort_order"].get<double>());
        // The checks after this need the answer taken in: until then the card is still marked as
        // moving.
        QTRY_VERIFY(!_fixture->model().isTaskMovePending(taskId));
        QTRY_VERIFY(target->card(taskId));
        // The layout is edited in place on a move: both ends still show cards between zones.
        for (const PlantrailKanbanColumn *edited : {target, column("b")})
            QTRY_COMPARE(laidOut(edited), expectedLayout(edited));
    }

    // Covers JSON that is no object, an object without an id and text that is no JSON. None of
    // them may be accepted, and none may lead to a request.
    void payloadsWithoutIdOrProjectAreRefused()
    {
        openTab();
        QVERIFY(!dropOn(column("a")->zone(0), "[1,2]"));
        QVERIFY(!dropOn(column("a"), payloadOf(Json{{"name", "ohne id"}})));
        QVERIFY(!dropOn(column("a"), "{not json"));
        // Without a selected project even a payload with a valid id is refused, although the
        // column is still there to drop on.
        QCoro::waitFor(_fixture->model().setSelectedProjectId(std::nullopt));
        QVERIFY(!dropOn(column("a"), payloadOf(Json{{"id", "t3"}})));
        // A move would be under way from its drop until its answer was taken in, and recorded.
        QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/move").isEmpty());
    }

    // Holding the answer stretches the time between the optimistic step and the server's refusal,
    // so both states can be looked at: first the card in "b" and inert, then back in "a" as
    // before.
    void pendingCardIsInertAndARefusedMovePutsItBack()
    {
        openTab();
        ReplyHandle held = _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                                       reply(500, Json{{"error", "nein"}}).held());
        // The payload holds nothing but the id, which is enough for a drop to be accepted.
        QVERIFY(dropOn(column("b"), payloadOf(Json{{"id", "t1"}})));
        // From here the request is known to have arrived and to be unanswered, so the card cannot
        // leave its busy state during the checks below.
        QTRY_VERIFY(held.isWaiting());
        // Shown at once in its new column, busy: no menu, no tap, no drag.
        PlantrailTaskCard *moving = column("b")->card(QStringLiteral("t1"));
        QVERIFY(moving);
        QVERIFY(moving->isBusy());
        QVERIFY(!moving->menuButton()->isVisibleTo(moving));
        QTRY_COMPARE(moving->busyLevel(), 1.0);
        // A pull of 60 by 40 pixels is well past Qt's usual start distance for a drag, so it is
        // the busy state that keeps the card from being dragged and not a movement that was too
        // short.
        QTest::mousePress(moving, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseMove(moving, QPoint(80, 60));
        QTest::mouseRelease(moving, Qt::LeftButton, {}, QPoint(80, 60));
        QVERIFY(!moving->isDragging());
        held.release();
        QTRY_VERIFY(!_fixture->model().isTaskMovePending(QStringLiteral("t1")));
        // t1 is back in front of t2, so its old sort order came back along with its column. This
        // is compared without waiting: when the move is no longer pending, the board must already
        // show the old state.
        QCOMPARE(shownIds(column("a")), (QStringList{"t1", "t2"}));
        QVERIFY(!column("b")->card(QStringLiteral("t1")));
        QVERIFY(!column("a")->card(QStringLiteral("t1"))->isBusy());
        QTRY_COMPARE(column("a")->card(QStringLiteral("t1"))->busyLevel(), 0.0);
        for (const char *id : {"a", "b"})
            QTRY_COMPARE(laidOut(column(id)), expectedLayout(column(id)));
    }

    // The menu of a card is made on its first click, so that a board of hundreds of cards does not
    // carry hundreds of menus; it is the same menu after that, and its entries work.
    void cardMenuComesWithItsFirstClick()
    {
        openTab();
        PlantrailTaskCard *card = column("a")->card(QStringLiteral("t2"));
        QVERIFY(card);
        QVERIFY(!card->findChild<QMenu *>());
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        QMenu *menu = nullptr;
        // The popup is waited for through the application, as no menu existed under the card
        // before the click. The assignment inside the macro runs again at each poll.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << action->objectName();
        QCOMPARE(entries, (QStringList{"action_quickEdit", "action_archive"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::mouseClick(card->menuButton(), Qt::LeftButton);
        // The same pointer, so the second click opened the first menu again and did not build
        // another.
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        // Down goes to the first entry and Return triggers it, which is the quick edit dialog.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        PlantrailTaskQuickEditDialog *dialog = nullptr;
        // Searched among all widgets of the process, as the dialog need not be a child of the card
        // or the tab.
        QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskQuickEditDialog>()));
        // Closes the dialog before the window under it is taken down.
        dialog->reject();
    }

    // The pointer to the neighbour's card is compared before and after the move. A sync that
    // rebuilt the whole column would show the same tasks but lose such things as focus, and it
    // would cost more on a big board.
    void aNotifyKeepsTheOtherCards()
    {
        openTab();
        PlantrailTaskCard *other = column("a")->card(QStringLiteral("t2"));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                    reply(200, Json{{"task", {{"id", "t1"}}}}));
        QCoro::waitFor(_fixture->model().moveTask(QStringLiteral("e"), QStringLiteral("t1")));
        QCOMPARE(column("a")->card(QStringLiteral("t2")), other);
        QVERIFY(column("e")->card(QStringLiteral("t1")));
    }

    // A column of 500 tasks makes cards only around its view; the wheel brings the others in,
    // each with its task's content, between their zones, and the widgets stay few.
    void aLongColumnMakesTheCardsItShows()
    {
        openTab(standardColumns(), longColumn(500));
        PlantrailKanbanColumn *long_ = column("a");
        QCOMPARE(long_->shownTasks().size(), 500);
        // The limits count the cards and zones of the whole tab, all columns together, so cards
        // that were made and left behind anywhere would be noticed. They leave room for some cards
        // beyond the view but lie far below 500.
        const auto few = [this] {
            return _tab->findChildren<PlantrailTaskCard *>().size() < 60 &&
                   _tab->findChildren<PlantrailTaskDropZone *>().size() < 70;
        };
        QVERIFY(few());
        QVERIFY(long_->card(QStringLiteral("t0")));
        QVERIFY(!long_->card(QStringLiteral("t499")));
        QVERIFY(showsARunOf(long_));

        // Reaching the end makes the last cards and must let go of the first ones, which is why
        // the test checks both ends after each trip.
        wheelToEnd(long_, true);
        PlantrailTaskCard *last = long_->card(QStringLiteral("t499"));
        QVERIFY(last);
        QCOMPARE(last->task().text("name"), QStringLiteral("Aufgabe 499"));
        QVERIFY(!last->visibleRegion().isEmpty());
        // A card made while scrolling must get the full height its text needs at this width, not a
        // guessed one.
        QVERIFY(last->height() >= last->heightForWidth(last->width()));
        // There is one zone more than there are cards: 0 above the first and 500 below the last of
        // the 500.
        QVERIFY(long_->zone(500));
        QVERIFY(!long_->card(QStringLiteral("t0")));
        QVERIFY(few());
        QVERIFY(showsARunOf(long_));

        wheelToEnd(long_, false);
        QVERIFY(long_->card(QStringLiteral("t0")));
        QVERIFY(!long_->card(QStringLiteral("t499")));
        QVERIFY(few());
        QVERIFY(showsARunOf(long_));
    }

    // A card far down a long column, scrolled into view by the wheel, is pressed and pulled:
    // its drag carries its task, and the drop on a zone places it between that zone's neighbours.
    void aCardScrolledIntoViewDrags_data()
    {
        QTest::addColumn<QString>("targetColumn");
        QTest::addColumn<int>("gap");
        QTest::addColumn<double>("sortOrder");
        // b1 and b2 stand at 1000 and 2000, so zone 1 between them gives 1500.
        QTest::newRow("into the next column, between its cards") << "b" << 1 << 1500.0;
        // Zone 498 lies between t497 at 498000 and t498 at 499000, which gives 498500. The dragged
        // t499 itself, at 500000, is below both and has no part in the sum.
        QTest::newRow("up its own column, above the card before it") << "a" << 498 << 498500.0;
    }
    void aCardScrolledIntoViewDrags()
    {
        QFETCH(QString, targetColumn);
        QFETCH(int, gap);
        QFETCH(double, sortOrder);
        Json tasks = longColumn(500);
        tasks.push_back(boardTask("b1", "b", 1000));
        tasks.push_back(boardTask("b2", "b", 2000));
        openTab(standardColumns(), tasks);
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                    reply(200, Json{{"task", {{"id", "t499"}}}}));
        wheelToEnd(column("a"), true);
        PlantrailTaskCard *card = column("a")->card(QStringLiteral("t499"));
        QVERIFY(card);
        // The points are relative to the card. The first move is meant to pass the distance at
        // which a drag starts, and the second goes on from there.
        const QPoint grip(card->width() / 3, card->height() / 2);
        QTest::mousePress(card, Qt::LeftButton, {}, grip);
        QTest::mouseMove(card, grip + QPoint(10, 10));
        QTest::mouseMove(card, grip + QPoint(40, 30));
        QTest::mouseRelease(card, Qt::LeftButton, {}, grip + QPoint(40, 30));
        // The drag object is found as a child of the card. Only its payload is used from here on;
        // the drop itself is sent by `dropOn`.
        auto *drag = card->findChild<QDrag *>();
        QVERIFY(drag);
        const QByteArray payload = drag->mimeData()->data(QString::fromLatin1(PlantrailTaskCard::kMimeType));
        QCOMPARE(PlantrailMap(mervane_shared::parseJson(payload)).trimmedId(), QStringLiteral("t499"));

        // The platform's drag delivers the payload to the zone under the pointer.
        PlantrailTaskDropZone *zone = column(targetColumn.toLatin1().constData())->zone(gap);
        QVERIFY(zone);
        // The zone must be in view without more scrolling, or a user could not have reached it
        // with this drag.
        QVERIFY(!zone->visibleRegion().isEmpty());
        QVERIFY(dropOn(zone, payload));
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/move").size(), 1);
        const Json body = _fixture->bodiesTo("plantrail/tasks/move").first();
        QCOMPARE(body["column_id"], Json(targetColumn.toStdString()));
        QCOMPARE(body["sort_order"].get<double>(), sortOrder);
        QTRY_VERIFY(!_fixture->model().isTaskMovePending(QStringLiteral("t499")));
        PlantrailKanbanColumn *target = column(targetColumn.toLatin1().constData());
        // The card ends at the index of the zone it was dropped on. That also holds within its own
        // column, since it came from further down and its leaving shifts nothing above the zone.
        QCOMPARE(shownIds(target).indexOf(QStringLiteral("t499")), gap);
        // A long column has cards around its view only, so it is scrolled to the task before its
        // widgets are compared with the layout.
        QVERIFY(target->scrollToTask(QStringLiteral("t499")));
        QVERIFY(showsARunOf(target));
    }

    // Tab walks from card to card down a long column past its first view: the column scrolls
    // along and makes the cards ahead.
    void tabWalksTheCardsOfALongColumn()
    {
        openTab(standardColumns(), longColumn(200));
        _fixture->window->activateWindow();
        // Keyboard focus is given in an active window only, so the walk cannot start before the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(_fixture->window.get()));
        PlantrailKanbanColumn *long_ = column("a");
        long_->card(QStringLiteral("t0"))->menuButton()->setFocus(Qt::TabFocusReason);
        // The menu button is a card's one stop on the way. Each Tab must find the next card
        // already made, because a card that did not exist could not take the focus and the walk
        // would leave the column.
        for (int i = 1; i <= 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString expected = QStringLiteral("t") + QString::number(i);
            PlantrailTaskCard *card = long_->card(expected);
            QVERIFY2(card, qPrintable(expected));
            QCOMPARE(QApplication::focusWidget(), card->menuButton());
            // Holding the focus is not enough: the column must have scrolled so that the button
            // can be seen.
            QVERIFY(!card->menuButton()->visibleRegion().isEmpty());
        }
        // The cards left behind must go again, or a walk down the column would end up with all
        // 200.
        QVERIFY(_tab->findChildren<PlantrailTaskCard *>().size() < 60);
        // Shift+Tab goes back up.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The focus stood on t40, so one step back is t39.
        QCOMPARE(QApplication::focusWidget(), long_->card(QStringLiteral("t39"))->menuButton());
    }

    // The project's tabs: only the shown one follows the tasks; the other catches up when its
    // tab is clicked, so a big project's hidden list costs nothing while the board is open.
    void aHiddenTabCatchesUpWhenShown()
    {
        // Set up by hand instead of with `openTab`, because the widget under test here is the row
        // of tabs that holds both the board and the list.
        _fixture = std::make_unique<PlantrailBoardFixture>(standardColumns(), standardTasks());
        auto *tabs = new PlantrailProjectTabs(*_fixture->engine.context, _fixture->model(),
                                              QStringLiteral("p1"), 0, {}, _fixture->window.get());
        (new QVBoxLayout(_fixture->window.get()))->addWidget(tabs);
        QObject::connect(&_fixture->model(), &ChangeNotifier::changed, tabs, [tabs] { tabs->sync(); });
        _fixture->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_fixture->window.get()));
        // True when the widget exists and its own tab is the open one; a widget that was made on a
        // hidden tab answers false.
        const auto has = [tabs](const char *name) {
            const QWidget *widget = tabs->findChild<QWidget *>(QString::fromLatin1(name));
            return widget && widget->isVisibleTo(tabs);
        };
        // Serves the given tasks as the next board answer and reloads, which notifies the tabs
        // whichever of them is open.
        const auto refreshWith = [this](const Json &tasks) {
            _fixture->engine.backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", tasks}}));
            QCoro::waitFor(_fixture->model().refreshTasks());
        };
        const auto clickTab = [tabs](int index) {
            auto *bar = tabs->findChild<QTabBar *>(QStringLiteral("plantrailProjectTabBar"));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        };
        QVERIFY(has("kanban-task-t1"));
        // The list is not just hidden: before its tab is first opened it has made no row at all.
        QVERIFY(!tabs->findChild<QWidget *>(QStringLiteral("list-task-t1")));

        Json more = standardTasks();
        more.push_back(boardTask("t5", "b", 2000));
        // t5 arrives while the board is open. The list must show it after its tab is clicked, with
        // no further notify from the model.
        refreshWith(more);
        QVERIFY(has("kanban-task-t5"));
        clickTab(1);
        QCOMPARE(tabs->currentTab(), 1);
        QVERIFY(has("list-task-t5"));
        QVERIFY(has("list-task-t1"));

        // The first of the tasks is t1. It is taken away while the list is open, so now the board
        // is the one that has to catch up, this time by dropping a card.
        more.erase(more.begin());
        refreshWith(more);
        QVERIFY(!tabs->findChild<QWidget *>(QStringLiteral("list-task-t1")));
        clickTab(0);
        QCOMPARE(tabs->currentTab(), 0);
        QVERIFY(!tabs->findChild<QWidget *>(QStringLiteral("kanban-task-t1")));
        QVERIFY(has("kanban-task-t5"));
    }

    void tenColumnsInANarrowPaneScroll()
    {
        Json columns = Json::array();
        for (int i = 0; i < 10; ++i)
            columns.push_back({{"id", "c" + std::to_string(i)}, {"name", "Spalte " + std::to_string(i)}});
        openTab(columns, maps({boardTask("t1", "c0", 1000)}));
        _fixture->window->resize(900, 600);
        // Ten columns of 260 pixels need 2600, far more than the window's 900, so they stop at
        // their least width and the board scrolls sideways. The literal 260 also pins the value of
        // the constant.
        QTRY_COMPARE(column("c9")->width(), plantrail_board::kMinColumnWidth);
        QCOMPARE(column("c0")->width(), 260);
        QVERIFY(_tab->board()->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(_tab->board()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // The handle itself: pressed, moved in steps until the pointer is just left or right of
    // the target column's centre, released there.
    void columnHandleDragsReorder_data()
    {
        // `side` puts the release 20 pixels to the right (1) or left (-1) of the target's centre.
        // Passing the centre in the direction of the drag is what changes the order; the last
        // three rows stop short of it or stay in place.
        QTest::addColumn<bool>("unassigned");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("side");
        QTest::addColumn<QStringList>("order"); // empty: nothing is sent
        const QStringList none;
        QTest::newRow("first right past the second") << false << "a" << "b" << 1 << QStringList{"b", "a", "e"};
        QTest::newRow("first right past the last") << false << "a" << "e" << 1 << QStringList{"b", "e", "a"};
        QTest::newRow("middle right past the last") << false << "b" << "e" << 1 << QStringList{"a", "e", "b"};
        QTest::newRow("last left past the first") << false << "e" << "a" << -1 << QStringList{"e", "a", "b"};
        QTest::newRow("middle left past the first") << false << "b" << "a" << -1 << QStringList{"b", "a", "e"};
        // The release is left of the centre of the unassigned column, which stays first all the
        // same, so "e" becomes the first of the real columns.
        QTest::newRow("in front of unassigned: behind it") << true << "e" << "__unassigned__" << -1
                                                           << QStringList{"e", "a", "b"};
        // Released 20 pixels before the centre of "b": the pointer is already over that column,
        // yet the order must not change.
        QTest::newRow("first short of the second") << false << "a" << "b" << -1 << none;
        QTest::newRow("last short of the middle") << false << "e" << "b" << 1 << none;
        QTest::newRow("middle back onto itself") << false << "b" << "b" << 1 << none;
    }
    void columnHandleDragsReorder()
    {
        QFETCH(bool, unassigned);
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, side);
        QFETCH(QStringList, order);
        Json tasks = maps({boardTask("t1", "a", 1000)});
        // The unassigned column appears only when there is a task without a column, so a row of
        // the table turns it on by adding one.
        if (unassigned)
            tasks.push_back(boardTask("t4", nullptr, 500));
        openTab(standardColumns(), tasks);
        Json ids = Json::array();
        // The server's answer repeats the expected order with ids alone.
        Json stored = Json::array();
        for (const QString &id : std::as_const(order)) {
            ids.push_back(id.toStdString());
            stored.push_back({{"id", id.toStdString()}});
        }
        _fixture->engine.backend.on("POST", api("plantrail/columns/reorder"),
                                    reply(200, Json{{"columns", stored}}));
        PlantrailKanbanBoard *board = _tab->board();
        QStringList before = columnIds(board);
        // The unassigned column has no place in the order that is sent, so it is left out of the
        // comparisons.
        before.removeAll(plantrail_board::kUnassignedId);
        PlantrailKanbanColumn *column = board->column(dragged);
        const int startX = column->x();
        QWidget *handle = column->handle();
        const QPoint grip = handle->rect().center();
        const QWidget *goal = board->column(target);
        const QPoint to = goal->mapToGlobal(QPoint(goal->width() / 2 + side * 20, 40));
        const QPoint from = handle->mapToGlobal(grip);

        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        for (int step = 1; step <= 8; ++step) {
            // Eight evenly spaced points, the last of them exactly `to`. Each is mapped back into
            // the handle at the moment it is sent, because the handle may have moved with its
            // column since the step before.
            const QPoint at = from + (to - from) * step / 8;
            QTest::mouseMove(handle, handle->mapFromGlobal(at));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(to));

        QStringList shown = columnIds(board);
        shown.removeAll(plantrail_board::kUnassignedId);
        if (order.isEmpty()) {
            QCOMPARE(shown, before);
            // The dragged column has to return to its old place, not just keep its rank.
            QTRY_COMPARE(column->x(), startX);
            // That nothing was sent can only be claimed once no call is under way any more.
            QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
            QVERIFY(_fixture->bodiesTo("plantrail/columns/reorder").isEmpty());
            return;
        }
        // Compared right after the release, before any answer was waited for: the new order is
        // shown at once.
        QCOMPARE(shown, order);
        if (unassigned)
            QCOMPARE(columnIds(board).first(), plantrail_board::kUnassignedId);
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/columns/reorder").size(), 1);
        QCOMPARE(_fixture->bodiesTo("plantrail/columns/reorder").first()["column_ids"], ids);
        // Waits until the model has taken in the stored order, so the test does not end in the
        // middle of the call.
        QTRY_COMPARE(_fixture->model().columns().first().trimmedId(), order.first());
    }

    void columnReorderShowsAtOnceAndKeepsNamesById()
    {
        openTab(standardColumns(), maps({boardTask("t1", "a", 1000)}));
        ReplyHandle held = _fixture->engine.backend.on(
            "POST", api("plantrail/columns/reorder"),
            reply(200, Json{{"columns", namedColumns({{"b", "In Arbeit"}, {"e", "Erledigt"}, {"a", "Backlog"}})}}).held());
        // The second number is a gap counted before the column is taken out, so 3 means behind the
        // last of the three: a, b, e becomes b, e, a.
        _tab->board()->reorderColumn(0, 3);
        QCOMPARE(columnIds(_tab->board()), (QStringList{"b", "e", "a"}));
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_fixture->bodiesTo("plantrail/columns/reorder").first()["column_ids"],
                 (Json{"b", "e", "a"}));
        // A notify with the old ids keeps the local order but takes a new name by id.
        _tab->board()->sync(PlantrailMaps{PlantrailMap(Json{{"id", "a"}, {"name", "Ideen"}}),
                                          PlantrailMap(Json{{"id", "b"}, {"name", "In Arbeit"}}),
                                          PlantrailMap(Json{{"id", "e"}, {"name", "Erledigt"}})},
                            _fixture->model().tasks());
        // The ids arrived in the old order while the server's answer was still held. The board
        // must not jump back, or the columns would flicker between the drop and the answer.
        QCOMPARE(columnIds(_tab->board()), (QStringList{"b", "e", "a"}));
        QCOMPARE(column("a")->findChild<ElidedLabel *>(QStringLiteral("kanbanColumnTitle"))->fullText(),
                 QStringLiteral("Ideen"));
        held.release();
        QTRY_COMPARE(_fixture->model().columns().first().trimmedId(), QStringLiteral("b"));
        // Now the model has the new order too, so a sync from it must leave the board as it is.
        _tab->sync();
        QCOMPARE(columnIds(_tab->board()), (QStringList{"b", "e", "a"}));
    }
};

/// The list tab over the same fixture.
class TstPlantrailList final : public QObject {
    Q_OBJECT
private:
    // Owns the window, and through it the navigator with the list and the task pages.
    std::unique_ptr<PlantrailBoardFixture> _fixture;
    // Not owned, and set by the navigator's page builder and not by `openList` itself.
    PlantrailListTab *_list = nullptr;

    // Not owned: a child of the fixture's window. Its depth is 1 while the list is on top and 2
    // with a task page over it.
    Navigator *_navigator = nullptr;

    // Gives the list two columns, "a" and "b". The connection below uses `_list` at once, so the
    // navigator must have built its bottom page by the time its constructor returns. The window is
    // activated as well, since many tests here work with the keyboard.
    PlantrailListTab &openList(const Json &tasks)
    {
        _fixture = std::make_unique<PlantrailBoardFixture>(
            namedColumns({{"a", "Backlog"}, {"b", "In Arbeit"}}), tasks);
        // The list as the bottom page of a navigator, where the task pages it opens go.
        _navigator = new Navigator(
            [this](const RouteSettings &) -> QWidget * {
                _list = new PlantrailListTab(*_fixture->engine.context, _fixture->model(), {});
                return _list;
            },
            QStringLiteral("/"), _fixture->window.get());
        auto *layout = new QVBoxLayout(_fixture->window.get());
        layout->addWidget(_navigator);
        QObject::connect(&_fixture->model(), &ChangeNotifier::changed, _list, [this] { _list->sync(); });
        _fixture->window->show();
        _fixture->window->activateWindow();
        if (!QTest::qWaitForWindowActive(_fixture->window.get()))
            qWarning("window not active");
        return *_list;
    }
    // The row proper inside the task's outer widget, which also holds the unfolded subtasks. It
    // takes the focus and the clicks. Call it for a row that is made; for one that may be missing,
    // ask `rowWidget`.
    QWidget *taskRow(const char *taskId)
    {
        return _list->findChild<QWidget *>(QStringLiteral("list-task-") + QString::fromLatin1(taskId))
            ->findChild<QWidget *>(QStringLiteral("plantrailListTaskRow"));
    }
    /// The task whose page the navigator shows on top, or "" while the list is on top.
    QString openedTask() const
    {
        // Any top page that is not a task page, such as the list, gives the empty string.
        const auto *page = qobject_cast<PlantrailTaskPage *>(_navigator->topPage());
        return page ? page->taskId() : QString();
    }
    void backToList()
    {
        _navigator->pop();
        QTRY_COMPARE(_navigator->depth(), 1);
    }
    // Reads the full text of the label, so a cell that is shortened on screen compares the same.
    // The row must be made.
    QString cell(const char *taskId, const char *name)
    {
        QWidget *row = _list->findChild<QWidget *>(QStringLiteral("list-task-") + QString::fromLatin1(taskId));
        return row->findChild<ElidedLabel *>(QString::fromLatin1(name))->fullText();
    }
    QStringList rowOrder(const char *groupId)
    {
        QWidget *group = _list->findChild<QWidget *>(QStringLiteral("list-group-") + QString::fromLatin1(groupId));
        QStringList ids;
        QList<QWidget *> rows;
        for (QWidget *row : group->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(u"list-task-"))
                rows << row;
        }
        std::sort(rows.begin(), rows.end(), [](QWidget *x, QWidget *y) { return x->y() < y->y(); });
        // "list-task-" is ten characters long, so what is left is the task's id.
        for (QWidget *row : rows)
            ids << row->objectName().mid(10);
        return ids;
    }
    QScrollArea *listScroll() const
    {
        return _list->findChild<QScrollArea *>(QStringLiteral("plantrailListScroll"));
    }
    /// The rows made, top to bottom.
    QList<QWidget *> madeRows() const
    {
        // Counts each row that exists, in view or not, which is what the limits on the number of
        // rows are about.
        QList<QWidget *> rows;
        for (QWidget *row : _list->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(u"list-task-"))
                rows << row;
        }
        QWidget *content = listScroll()->widget();
        // The places are mapped into the scrolled content, so rows compare on one axis even when
        // they have different parents.
        std::sort(rows.begin(), rows.end(),
                  [content](QWidget *x, QWidget *y) { return x->mapTo(content, QPoint()).y() < y->mapTo(content, QPoint()).y(); });
        return rows;
    }
    /// Whether the rows in the view of a one-group list are a run of its tasks in their order, each
    /// right below the one before, covering what the view shows of the group.
    bool coversTheView() const
    {
        // The order is the model's order of the tasks, which is why this works for a list with one
        // group whose tasks arrive sorted.
        QStringList order;
        for (const PlantrailMap &task : _fixture->model().tasks())
            order << QStringLiteral("list-task-") + task.trimmedId();
        QWidget *content = listScroll()->widget();
        // The part of the content that can be seen, in the content's own coordinates: it starts as
        // far down as the bar has been scrolled.
        const QRect seen(QPoint(0, listScroll()->verticalScrollBar()->value()), listScroll()->viewport()->size());
        QList<QWidget *> rows;
        for (QWidget *row : madeRows()) {
            if (QRect(row->mapTo(content, QPoint()), row->size()).intersects(seen))
                rows << row;
        }
        if (rows.isEmpty())
            return false;
        const qsizetype first = order.indexOf(rows.first()->objectName());
        // Past the end of the tasks `value` gives an empty name, which matches no row. Neighbours
        // must touch exactly, so a gap of one pixel fails as an overlap does.
        for (int i = 0; i < rows.size(); ++i) {
            if (first < 0 || order.value(first + i) != rows[i]->objectName() || !rows[i]->isVisible())
                return false;
            if (i > 0 && rows[i]->y() != rows[i - 1]->y() + rows[i - 1]->height())
                return false;
        }
        QWidget *body = rows.first()->parentWidget();
        // The view is cut down to the group's body first. A header above it or free space below
        // the last row therefore need not be covered by rows.
        const QRect shown = seen & QRect(body->mapTo(content, QPoint()), body->size());
        const int top = rows.first()->mapTo(content, QPoint()).y();
        const int bottom = rows.last()->mapTo(content, QPoint(0, rows.last()->height())).y();
        return shown.isEmpty() || (top <= shown.top() && bottom >= shown.bottom());
    }
    /// Turns the wheel over the list until `done` or the list's end (down) or top; false when
    /// a step left the view without its rows. `most` gets the most rows made at any step.
    bool wheelUntil(bool down, const std::function<bool()> &done, int *most = nullptr)
    {
        QScrollBar *bar = listScroll()->verticalScrollBar();
        QWidget *viewport = listScroll()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // `done` is asked before each notch, so nothing is turned when it already holds. Reaching
        // the end without it also gives true, so a caller with a real condition has to check it
        // again afterwards.
        for (int step = 0; step < 5000 && !done() && bar->value() != (down ? bar->maximum() : bar->minimum()); ++step) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            if (!coversTheView())
                return false;
            // Raises the number and never resets it, so one variable passed to several calls keeps
            // the highest count of them all.
            if (most)
                *most = std::max(*most, int(madeRows().size()));
        }
        return true;
    }
    /// Whether the task's row is made and wholly in the list's view.
    bool inView(const char *taskId) const
    {
        const QWidget *row = _list->rowWidget(QString::fromLatin1(taskId));
        // The visible part is compared with the whole row, so a row cut off at the edge of the
        // view does not count.
        return row && row->isVisible() && row->visibleRegion().boundingRect() == row->rect();
    }

private Q_SLOTS:
    // The two raw pointers point into the window that the fixture is about to delete, so they are
    // cleared along with it.
    void cleanup()
    {
        _list = nullptr;
        _navigator = nullptr;
        _fixture.reset();
    }

    // Walks through the ways to a task: a click, then the keyboard. The rows t1 and t2 are in
    // group "a" and t3 in "b", so stepping from t2 to t3 crosses a group's border.
    void clickOrEnterOnATaskRowOpensTheTask()
    {
        openList(maps({boardTask("t1", "a", 1, "Erste"), boardTask("t2", "a", 2, "Zweite"),
                       boardTask("t3", "b", 1, "Dritte")}));
        // A click on the name opens the task's page.
        QWidget *name = taskRow("t2")->findChild<QWidget *>(QStringLiteral("plantrailListTaskName"));
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QTRY_COMPARE(openedTask(), QStringLiteral("t2"));
        QCOMPARE(_navigator->depth(), 2);
        backToList();
        // Tab from the row's fold button reaches the row; the arrows walk the rows across groups.
        auto *fold = _list->findChild<QWidget *>(QStringLiteral("list-task-t2"))
                         ->findChild<QToolButton *>(QStringLiteral("plantrailListTaskFold"));
        // Focus is given as if by Tab, and the next Tab must land on the row itself.
        fold->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fold, Qt::Key_Tab);
        QTRY_VERIFY(taskRow("t2")->hasFocus());
        QTest::keyClick(taskRow("t2"), Qt::Key_Down);
        QVERIFY(taskRow("t3")->hasFocus());
        QTest::keyClick(taskRow("t3"), Qt::Key_Down); // the last row stays
        QVERIFY(taskRow("t3")->hasFocus());
        QTest::keyClick(taskRow("t3"), Qt::Key_Up);
        QTest::keyClick(taskRow("t2"), Qt::Key_Up);
        QVERIFY(taskRow("t1")->hasFocus());
        QTest::keyClick(taskRow("t1"), Qt::Key_Return);
        QTRY_COMPARE(openedTask(), QStringLiteral("t1"));
        backToList();
        // A folded group's rows are stepped over.
        _list->setColumnExpanded(QStringLiteral("a"), false);
        _list->setColumnExpanded(QStringLiteral("a"), true);
        _list->setColumnExpanded(QStringLiteral("b"), false);
        taskRow("t2")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(taskRow("t2"), Qt::Key_Down);
        QVERIFY(taskRow("t2")->hasFocus());
    }

    // The first click already opens the page, and the rest of the double click still reaches the
    // row. A depth of 2 shows that no second page was put on top.
    void doubleClickOpensTheTaskOnce()
    {
        openList(maps({boardTask("t1", "a", 1)}));
        QWidget *row = taskRow("t1");
        const QPoint at(20, row->height() / 2);
        // What a window gets from a double click: press, release, press, double click, release.
        QTest::mouseClick(row, Qt::LeftButton, {}, at);
        QTest::mousePress(row, Qt::LeftButton, {}, at);
        QTest::mouseDClick(row, Qt::LeftButton, {}, at);
        QTest::mouseRelease(row, Qt::LeftButton, {}, at);
        QTRY_COMPARE(openedTask(), QStringLiteral("t1"));
        QCOMPARE(_navigator->depth(), 2);
    }

    void menuKeyOpensTheRowMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The key and the modifiers travel as plain numbers and are turned back into Qt's types
        // where they are used.
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeyOpensTheRowMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openList(maps({boardTask("t1", "a", 1), boardTask("t2", "a", 2)}));
        taskRow("t2")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(taskRow("t2"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        // The keyboard must open the very menu that the row's button carries, not a second one
        // like it.
        QCOMPARE(menu, taskRow("t2")->findChild<QToolButton *>(QStringLiteral("plantrailListTaskMenu"))->menu());
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{"Quick edit", "Open task", "Archivieren"}));
        // One Down and Return reach "Open task", the second entry, so a menu opened by the
        // keyboard starts with its first entry already chosen. The card menu of the board, opened
        // by the mouse, needs the same Down to get to its first entry.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(openedTask(), QStringLiteral("t2"));
    }

    void groupsSortsAndLabels()
    {
        Json tasks = maps({boardTask("t2", "a", 2, "2"), boardTask("tb", "a", 1, "B"),
                           boardTask("ta", "a", 1, "A"), boardTask("tu", nullptr, 0, "lose")});
        // The index follows the order above: 1 is "tb" and 2 is "ta". One has its priority under
        // "priority" and the other under "prio", and t2 has none, so the three cells below show
        // the lowered word, the text as given and a dash.
        tasks[1]["priority"] = "HIGH";
        tasks[2]["prio"] = "Kritisch";
        // Listed under its "columnId" here, though the board reads "column_id" only.
        tasks.push_back({{"id", "tc"}, {"name", "c"}, {"columnId", "b"}, {"due_date", "2020-01-01"}});
        openList(tasks);
        QCOMPARE(_list->shownGroups(), (QStringList{"__unassigned__", "a", "b"}));
        // ta and tb share the sort order 1 and arrive as tb, ta, so a tie is not left in the order
        // of arrival. t2 follows with order 2.
        QTRY_COMPARE(rowOrder("a"), (QStringList{"ta", "tb", "t2"}));
        QCOMPARE(cell("tb", "plantrailListTaskPriority"), QStringLiteral("high"));
        QCOMPARE(cell("ta", "plantrailListTaskPriority"), QStringLiteral("Kritisch"));
        QCOMPARE(cell("t2", "plantrailListTaskPriority"), QStringLiteral("—"));
        QCOMPARE(cell("tc", "plantrailListTaskDue"), QStringLiteral("2020-01-01"));
    }

    void columnTitlesStandOverTheirCells()
    {
        openList(maps({boardTask("t1", "a", 1, "Erste")}));
        // The size is changed after the list was built, so titles and cells both have to follow
        // the new width.
        _fixture->window->resize(900, 500);
        const auto titles = _list->findChildren<ElidedLabel *>(QStringLiteral("plantrailListColumnTitle"));
        QStringList names;
        for (const ElidedLabel *title : titles)
            names << title->fullText();
        QCOMPARE(names, (QStringList{"Titel", "Assigned to", "Fällig", "Priority"}));
        const char *cells[] = {"plantrailListTaskName", "plantrailListTaskAssignee", "plantrailListTaskDue",
                               "plantrailListTaskPriority"};
        QWidget *row = taskRow("t1");
        // Titles and cells are compared by left edge and width in the list's coordinates, pair by
        // pair. This relies on the titles being found in the same order as the names in `cells`,
        // which the comparison above has settled.
        const auto aligned = [&] {
            for (int at = 0; at < 4; ++at) {
                const QWidget *cell = row->findChild<QWidget *>(QString::fromLatin1(cells[at]));
                const QRect mine(titles.at(at)->mapTo(_list, QPoint()), titles.at(at)->size());
                const QRect its(cell->mapTo(_list, QPoint()), cell->size());
                if (!titles.at(at)->isVisible() || mine.left() != its.left() || mine.width() != its.width())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(aligned());
    }

    // A list of 500 tasks makes rows only around its view; the wheel brings the others in, each
    // with its task's content and in its place, and the rows stay few.
    void aLongListMakesTheRowsItShows()
    {
        openList(longColumn(500));
        QTRY_VERIFY(coversTheView());
        const auto few = [](int rows) { return rows > 0 && rows < 60; };
        QVERIFY(few(int(madeRows().size())));
        QVERIFY(_list->rowWidget(QStringLiteral("t0")));
        QVERIFY(!_list->rowWidget(QStringLiteral("t499")));

        int most = 0;
        // The condition is never met, so the wheel runs to the very end, and the view is checked
        // for gaps after each notch on the way.
        QVERIFY(wheelUntil(true, [] { return false; }, &most));
        QVERIFY(inView("t499"));
        QCOMPARE(cell("t499", "plantrailListTaskName"), QStringLiteral("Aufgabe 499"));
        QCOMPARE(cell("t499", "plantrailListTaskAssignee"), QStringLiteral("Anna Berger"));
        QVERIFY(!_list->rowWidget(QStringLiteral("t0")));
        // The highest count of the whole trip, so rows that pile up while scrolling and are
        // cleaned up at the end would still be caught.
        QVERIFY(few(most));

        QVERIFY(wheelUntil(false, [] { return false; }, &most));
        QVERIFY(inView("t0"));
        QVERIFY(!_list->rowWidget(QStringLiteral("t499")));
        QVERIFY(few(most));
    }

    // A row far down a long list, scrolled into view by the wheel, works as the first ones do.
    void aRowScrolledIntoViewWorks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("archived from its menu") << "archive";
        QTest::newRow("a subtask added under it") << "subtask";
        QTest::newRow("opened by a click") << "open";
    }
    void aRowScrolledIntoViewWorks()
    {
        QFETCH(QString, how);
        const Json tasks = longColumn(500);
        openList(tasks);
        auto &b = _fixture->engine.backend;
        // Stops as soon as the row is wholly in view, far from both ends of the list.
        QVERIFY(wheelUntil(true, [this] { return inView("t300"); }));
        QVERIFY(inView("t300"));
        QCOMPARE(cell("t300", "plantrailListTaskName"), QStringLiteral("Aufgabe 300"));
        QWidget *proper = taskRow("t300");
        if (how == u"archive") {
            Json rest = Json::array();
            // What the board answers after the archiving: the same tasks without t300, so the
            // reload takes the row away.
            for (const Json &task : tasks) {
                if (task["id"] != "t300")
                    rest.push_back(task);
            }
            b.on("POST", api("plantrail/tasks/archive"), reply(200, Json{{"archived", true}}));
            b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", rest}}));
            proper->setFocus(Qt::TabFocusReason);
            QTest::keyClick(proper, Qt::Key_Menu);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            // The first entry is already chosen when the key opens the menu, so two steps down
            // reach the third, which archives.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            PlantrailBusyConfirmDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = findAnywhere<PlantrailBusyConfirmDialog>(QStringLiteral("plantrailListArchiveDialog"))));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/archive").size(), 1);
            QCOMPARE(_fixture->bodiesTo("plantrail/tasks/archive").first()["task_id"], "t300");
            // The row is gone and the next one takes its place, the list still unbroken.
            QTRY_VERIFY(!_list->rowWidget(QStringLiteral("t300")));
            // The list had made rows around t300 only; after the removal the place must be filled
            // again without a scroll.
            QVERIFY(_list->rowWidget(QStringLiteral("t301")));
            QTRY_VERIFY(coversTheView());
        } else if (how == u"subtask") {
            b.on("GET", api("plantrail/tasks/subtasks/list"),
                 reply(200, Json{{"subtasks", maps({subtask("A", 0), subtask("B", 1)})}}));
            b.on("POST", api("plantrail/tasks/subtasks/create"), reply(200, Json{{"subtask", subtask("N", 2)}}));
            auto *fold = _list->rowWidget(QStringLiteral("t300"))->findChild<QToolButton *>(QStringLiteral("plantrailListTaskFold"));
            QTest::mouseClick(fold, Qt::LeftButton);
            PlantrailInlineSubtasks *inline_ = nullptr;
            // The block of subtasks does not exist before the row is unfolded.
            QTRY_VERIFY((inline_ = _list->inlineSubtasks(QStringLiteral("t300"))));
            QTRY_COMPARE(inline_->shownIds(), (QStringList{"A", "B"}));
            // Only the unfolded row asked for its subtasks.
            QCOMPARE(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size(), 1);
            // The grown row pushes the next one down: nothing overlaps.
            QWidget *row = _list->rowWidget(QStringLiteral("t300"));
            // Waits until the row has grown to the height it asks for and the next row starts
            // exactly at its lower edge.
            QTRY_VERIFY(row->height() >= row->sizeHint().height() && _list->rowWidget(QStringLiteral("t301")) &&
                        _list->rowWidget(QStringLiteral("t301"))->y() == row->y() + row->height());
            QTest::mouseClick(inline_->nameField(), Qt::LeftButton);
            QTest::keyClicks(inline_->nameField(), QStringLiteral("Neu"));
            QTest::keyClick(inline_->nameField(), Qt::Key_Return);
            QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/create").size(), 1);
            const Json body = _fixture->bodiesTo("plantrail/tasks/subtasks/create").first();
            QCOMPARE(body["task_id"], "t300");
            QCOMPARE(body["name"], "Neu");
            QTRY_COMPARE(inline_->shownIds(), (QStringList{"A", "B", "N"}));
            // The unfolded row stays with its subtasks while the list scrolls away and back.
            QVERIFY(wheelUntil(true, [] { return false; }));
            // The same object as before the trip: a block that was rebuilt would have lost a half
            // typed name and asked the server again.
            QCOMPARE(_list->inlineSubtasks(QStringLiteral("t300")), inline_);
        } else {
            QWidget *name = proper->findChild<QWidget *>(QStringLiteral("plantrailListTaskName"));
            QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
            QTRY_COMPARE(openedTask(), QStringLiteral("t300"));
        }
    }

    // Down walks row by row past the first view: the list scrolls along and makes the rows
    // ahead. A focused row stays while the wheel takes the list away, and the keys go on from it.
    void theArrowsWalkALongList()
    {
        openList(longColumn(200));
        QTRY_VERIFY(coversTheView());
        // The focus starts on the row itself, from where the arrows go from row to row and do not
        // stop at the buttons.
        taskRow("t0")->setFocus(Qt::TabFocusReason);
        for (int i = 1; i <= 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            const QByteArray expected = "t" + QByteArray::number(i);
            QVERIFY2(inView(expected.constData()), expected.constData());
            QCOMPARE(QApplication::focusWidget(), taskRow(expected.constData()));
        }
        QVERIFY(madeRows().size() < 60);
        QVERIFY(wheelUntil(true, [] { return false; }));
        // Being focused keeps the row made although it is far out of view. If it were deleted, the
        // focus would go with it and the next key would have nowhere to start from.
        QVERIFY(_list->rowWidget(QStringLiteral("t40")));
        QVERIFY(!inView("t40"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // One Down from the hidden row brings the list back to it, so the view jumps up from the
        // end.
        QVERIFY(inView("t41"));
        QCOMPARE(QApplication::focusWidget(), taskRow("t41"));
        // Tab goes on through the row's menu to the next row's fold button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 _list->rowWidget(QStringLiteral("t41"))->findChild<QToolButton *>(QStringLiteral("plantrailListTaskMenu")));
        // Leads past the end of one row into the next, whose stops are the fold button, the row
        // and the menu button, in this order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 _list->rowWidget(QStringLiteral("t42"))->findChild<QToolButton *>(QStringLiteral("plantrailListTaskFold")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(openedTask(), QStringLiteral("t42"));
    }

    void emptyProjectShowsThePlaceholder()
    {
        openList(Json::array());
        QVERIFY(_list->findChild<QWidget *>(QStringLiteral("plantrailListNoTasks"))->isVisible());
    }

    void foldsAndDraftsSurviveAReload()
    {
        openList(maps({boardTask("t1", "a", 1), boardTask("t2", "b", 1)}));
        // Answered repeatedly, as unfolding the task a second time may ask for the subtasks again.
        _fixture->engine.backend.on("GET", api("plantrail/tasks/subtasks/list"),
                                    reply(200, Json{{"subtasks", Json::array()}}).repeated());
        // Three things are set up that a reload must not lose: a folded group, an unfolded task
        // and a name typed halfway.
        _list->setColumnExpanded(QStringLiteral("b"), false);
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        QTRY_VERIFY(_list->inlineSubtasks(QStringLiteral("t1")));
        _list->inlineSubtasks(QStringLiteral("t1"))->nameField()->setText(QStringLiteral("Halb"));
        _fixture->engine.backend.on("GET", api("plantrail/board/tasks"),
                                    reply(200, Json{{"tasks", maps({boardTask("t1", "a", 1), boardTask("t2", "b", 1)})}}));
        QCoro::waitFor(_fixture->model().refreshTasks());
        // The row in the folded group is still made but must not be visible after the reload.
        QVERIFY(!_list->findChild<QWidget *>(QStringLiteral("list-group-b"))
                     ->findChild<QWidget *>(QStringLiteral("list-task-t2"))
                     ->isVisibleTo(_fixture->window.get()));
        QVERIFY(_list->inlineSubtasks(QStringLiteral("t1")));
        _list->setTaskExpanded(QStringLiteral("t1"), false);
        // Folding removes the block with its text field, so the draft has to be kept outside it to
        // be there again after the next unfolding.
        QVERIFY(!_list->inlineSubtasks(QStringLiteral("t1")));
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        QCOMPARE(_list->inlineSubtasks(QStringLiteral("t1"))->nameField()->text(), QStringLiteral("Halb"));
    }

    void pendingRowHasNoMenuButFolds()
    {
        openList(maps({boardTask("t1", "a", 1)}));
        ReplyHandle held = _fixture->engine.backend.on("POST", api("plantrail/tasks/move"),
                                                       reply(200, Json{{"task", {{"id", "t1"}}}}).held());
        auto moving = _fixture->model().moveTask(QStringLiteral("b"), QStringLiteral("t1"));
        // The move is under way and unanswered from here until the release, so the row stays
        // pending through all the checks.
        QTRY_VERIFY(held.isWaiting());
        // Looked up after the optimistic step, when the row is already shown under its new column.
        // It is used again after the answer, so the sync that ends the move has to keep this
        // widget.
        QWidget *row = _list->findChild<QWidget *>(QStringLiteral("list-task-t1"));
        QVERIFY(!row->findChild<QToolButton *>(QStringLiteral("plantrailListTaskMenu"))->isEnabled());
        QVERIFY(row->findChild<QToolButton *>(QStringLiteral("plantrailListTaskFold"))->isEnabled());
        // Nor does the row open or offer its menu from the keyboard or a click.
        QWidget *proper = taskRow("t1");
        // A click, Return and the menu key each do something on an idle row; here the list must
        // stay on top with no popup open.
        QTest::mouseClick(proper, Qt::LeftButton, {}, QPoint(20, proper->height() / 2));
        QTest::keyClick(proper, Qt::Key_Return);
        QTest::keyClick(proper, Qt::Key_Menu);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(_navigator->depth(), 1);
        held.release();
        // The result of the move must be true, and after it the menu is offered again.
        QVERIFY(QCoro::waitFor(std::move(moving)));
        QVERIFY(row->findChild<QToolButton *>(QStringLiteral("plantrailListTaskMenu"))->isEnabled());
    }

    void subtaskReorderShowsAtOnceAndARefusalReloads_data()
    {
        // The same reorder is answered once with the stored order and once with an error. The step
        // before the answer is alike in both.
        QTest::addColumn<int>("status");
        QTest::newRow("stored") << 200;
        QTest::newRow("refused") << 500;
    }
    void subtaskReorderShowsAtOnceAndARefusalReloads()
    {
        QFETCH(int, status);
        openList(maps({boardTask("t1", "a", 1)}));
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/tasks/subtasks/list"),
             reply(200, Json{{"subtasks", maps({subtask("A", 0), subtask("B", 1), subtask("C", 2)})}}));
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        PlantrailInlineSubtasks *inline_ = _list->inlineSubtasks(QStringLiteral("t1"));
        QTRY_COMPARE(inline_->shownIds(), (QStringList{"A", "B", "C"}));
        ReplyHandle held = b.on("POST", api("plantrail/tasks/subtasks/reorder"),
                                status == 200 ? reply(200, Json{{"subtasks", maps({subtask("B", 0), subtask("C", 1), subtask("A", 2)})}}).held()
                                              : reply(500, Json{{"error", "nein"}}).held());
        // A second answer for the list, in the old order, which the reload after a refusal takes.
        b.on("GET", api("plantrail/tasks/subtasks/list"),
             reply(200, Json{{"subtasks", maps({subtask("A", 0), subtask("B", 1), subtask("C", 2)})}}));
        // Moves A from index 0 to the gap behind the last: A, B, C becomes B, C, A. It shows at
        // once, while the request is still held.
        inline_->reorder(0, 3);
        QCOMPARE(inline_->shownIds(), (QStringList{"B", "C", "A"}));
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/reorder").first()["ids"], (Json{"B", "C", "A"}));
        held.release();
        // A stored order stays as shown; a refused one goes back to what the server has.
        const QStringList expected = status == 200 ? QStringList{"B", "C", "A"} : QStringList{"A", "B", "C"};
        QTRY_COMPARE(_fixture->model().subtasksForTask(QStringLiteral("t1")).size(), 3);
        QTRY_COMPARE(inline_->shownIds(), expected);
        const int reloads = int(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size());
        QTRY_COMPARE(reloads, status == 200 ? 1 : 2);
    }

    // The handle drags a subtask with real pointer events, down and up.
    void subtaskHandleDragsReorder_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        // `side` is the direction in which the release misses the target's centre: 6 pixels below
        // it (1) or above it (-1).
        QTest::addColumn<int>("side");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first below the last") << "A" << "C" << 1 << QStringList{"B", "C", "A"};
        QTest::newRow("first below the middle") << "A" << "B" << 1 << QStringList{"B", "A", "C"};
        QTest::newRow("last above the first") << "C" << "A" << -1 << QStringList{"C", "A", "B"};
        QTest::newRow("middle above the first") << "B" << "A" << -1 << QStringList{"B", "A", "C"};
    }
    void subtaskHandleDragsReorder()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, side);
        QFETCH(QStringList, order);
        openList(maps({boardTask("t1", "a", 1)}));
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/tasks/subtasks/list"),
             reply(200, Json{{"subtasks", maps({subtask("A", 0), subtask("B", 1), subtask("C", 2)})}}));
        Json stored = Json::array();
        // The length of the list so far is the next position, so the answer numbers the subtasks
        // 0, 1, 2 in the new order.
        for (const QString &id : std::as_const(order))
            stored.push_back(subtask(id.toLatin1().constData(), int(stored.size())));
        b.on("POST", api("plantrail/tasks/subtasks/reorder"), reply(200, Json{{"subtasks", stored}}));
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        PlantrailInlineSubtasks *inline_ = _list->inlineSubtasks(QStringLiteral("t1"));
        QTRY_COMPARE(inline_->shownIds(), (QStringList{"A", "B", "C"}));
        // The rows' places are read for the pointer's path: only once they have them.
        QTRY_VERIFY(rowsLaidOut(inline_, {"A", "B", "C"}));
        QWidget *row = inline_->findChild<QWidget *>(QStringLiteral("subtask-") + dragged);
        QWidget *goal = inline_->findChild<QWidget *>(QStringLiteral("subtask-") + target);
        auto *handle = row->findChild<QLabel *>(QStringLiteral("plantrailInlineSubtaskHandle"));
        QVERIFY(!handle->pixmap().isNull());
        const QPoint grip = handle->rect().center();
        const QPoint from = handle->mapToGlobal(grip);
        const QPoint to = goal->mapToGlobal(QPoint(goal->width() / 2, goal->height() / 2 + side * 6));

        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // The point is mapped into the handle anew at each step, since the handle moves along with
        // its row. A point worked out beforehand would be off by the distance already covered.
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(handle, handle->mapFromGlobal(from + (to - from) * step / 6));
        // The row follows the pointer, however many moves it took to get there.
        QCOMPARE(handle->mapToGlobal(grip).y(), to.y());
        // A layout pass before the release puts the row back into its slot; the drop still goes by the pointer.
        QLayout *rows = row->parentWidget()->layout();
        // Forces the pass that might otherwise happen by chance. The drop therefore cannot be
        // worked out from where the row stands, only from the pointer.
        rows->invalidate();
        rows->activate();
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(to));

        QCOMPARE(inline_->shownIds(), order);
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/reorder").size(), 1);
        Json ids = Json::array();
        for (const QString &id : std::as_const(order))
            ids.push_back(id.toStdString());
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/reorder").first()["ids"], ids);
        // Lets the model take in the answer before the window goes.
        QTRY_COMPARE(_fixture->model().subtasksForTask(QStringLiteral("t1")).size(), 3);
    }

    // A press and release on the handle that ends in the row's own place is no reorder.
    void subtaskHandleLeftInPlaceSendsNothing_data()
    {
        QTest::addColumn<int>("dy");
        // A move of 4 pixels stays within the row's own slot, and 0 is a click without any move at
        // all.
        QTest::newRow("plain click") << 0;
        QTest::newRow("a little down") << 4;
        QTest::newRow("a little up") << -4;
    }
    void subtaskHandleLeftInPlaceSendsNothing()
    {
        QFETCH(int, dy);
        openList(maps({boardTask("t1", "a", 1)}));
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/tasks/subtasks/list"),
             reply(200, Json{{"subtasks", maps({subtask("A", 0), subtask("B", 1), subtask("C", 2)})}}));
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        PlantrailInlineSubtasks *inline_ = _list->inlineSubtasks(QStringLiteral("t1"));
        QTRY_VERIFY(rowsLaidOut(inline_, {"A", "B", "C"}));
        QWidget *row = inline_->findChild<QWidget *>(QStringLiteral("subtask-B"));
        // Read after the layout has run, so it is the row's real slot and can be compared with
        // where the row ends up.
        const QPoint slot = row->pos();
        auto *handle = row->findChild<QLabel *>(QStringLiteral("plantrailInlineSubtaskHandle"));
        const QPoint grip = handle->rect().center();
        const QPoint to = handle->mapToGlobal(grip) + QPoint(0, dy);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        if (dy != 0)
            QTest::mouseMove(handle, handle->mapFromGlobal(to));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(to));
        QCOMPARE(inline_->shownIds(), (QStringList{"A", "B", "C"}));
        // The row may have followed the pointer a little and has to come back to its slot.
        QTRY_COMPARE(row->pos(), slot);
        // Only with no call left under way does an empty list of requests prove that none was
        // sent.
        QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/subtasks/reorder").isEmpty());
    }

    void subtaskCreateTogglesAndDeletes()
    {
        openList(maps({boardTask("t1", "a", 1)}));
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/tasks/subtasks/list"), reply(200, Json{{"subtasks", Json::array()}}));
        _list->setTaskExpanded(QStringLiteral("t1"), true);
        PlantrailInlineSubtasks *inline_ = _list->inlineSubtasks(QStringLiteral("t1"));
        // The hint appears when the empty answer has arrived, so the rest of the test starts from
        // a loaded list.
        QTRY_VERIFY(inline_->findChild<QWidget *>(QStringLiteral("plantrailInlineSubtasksEmpty"))->isVisible());
        ReplyHandle created = b.on("POST", api("plantrail/tasks/subtasks/create"),
                                   reply(200, Json{{"subtask", subtask("N", 0)}}).held());
        // The blanks around the name are there to be cut off: "Kanten" alone must be sent.
        inline_->nameField()->setText(QStringLiteral("  Kanten  "));
        QTest::keyClick(inline_->nameField(), Qt::Key_Return);
        QTRY_VERIFY(created.isWaiting());
        QVERIFY(!inline_->addButton()->isEnabled());
        // A second Return while the first request is unanswered. The count of requests below shows
        // that it added nothing, though the name still stood in the field or not.
        QTest::keyClick(inline_->nameField(), Qt::Key_Return);
        created.release();
        QTRY_COMPARE(inline_->shownIds(), QStringList{"N"});
        QCOMPARE(typedPictograms(_list), QStringList());
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/create").size(), 1);
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/create").first()["name"], "Kanten");
        // The field is empty again after the subtask was stored, ready for the next name.
        QVERIFY(inline_->nameField()->text().isEmpty());

        b.on("POST", api("plantrail/tasks/subtasks/update"),
             reply(200, Json{{"subtask", subtask("N", 0, true)}}));
        QWidget *row = inline_->findChild<QWidget *>(QStringLiteral("subtask-N"));
        QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("plantrailInlineSubtaskCheck")), Qt::LeftButton);
        // The model's state is what counts as done; it changes with the server's answer.
        QTRY_VERIFY(_fixture->model().subtasksForTask(QStringLiteral("t1")).first().isDone);
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/update").first()["is_done"], true);

        // The first try is refused, so the dialog has to stay open with its message; a second
        // click on the same dialog then tries again.
        b.on("POST", api("plantrail/tasks/subtasks/delete"), reply(500, Json{{"error", "nein"}}));
        QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("plantrailInlineSubtaskDelete")), Qt::LeftButton);
        PlantrailBusyConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<PlantrailBusyConfirmDialog>(QStringLiteral("plantrailSubtaskDeleteDialog"))));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Löschen fehlgeschlagen."));
        b.on("POST", api("plantrail/tasks/subtasks/delete"), reply(200, Json{{"deleted", true}}));
        // The dialog may be deleted after it closes, so it is watched through a guarded pointer,
        // and either gone or hidden counts as closed.
        QPointer<PlantrailBusyConfirmDialog> shown(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QTRY_VERIFY(inline_->shownIds().isEmpty());
    }

    void archiveDialogKeepsItsErrorUntilItWorks()
    {
        openList(maps({boardTask("t1", "a", 1)}));
        auto &b = _fixture->engine.backend;
        // The status is 200, but the body says that nothing was archived. That counts as a failure
        // like an error status would.
        b.on("POST", api("plantrail/tasks/archive"), reply(200, Json{{"archived", false}}));
        // The call runs until its dialog is done, so it is kept and waited for at the end and not
        // right here.
        auto archiving = _list->archiveTaskDialog(QStringLiteral("t1"));
        PlantrailBusyConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<PlantrailBusyConfirmDialog>(QStringLiteral("plantrailListArchiveDialog"))));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Archivieren fehlgeschlagen."));
        b.on("POST", api("plantrail/tasks/archive"), reply(200, Json{{"archived", true}}));
        // The board is loaded again after the archiving, this time without any task.
        b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", Json::array()}}));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(archiving));
        QTRY_VERIFY(!_list->findChild<QWidget *>(QStringLiteral("list-task-t1")));
    }
};

namespace {

// Whether the class has a slot of the name in `arg`. Arguments that are options match no slot and
// give false.
bool hasTestFunction(const QMetaObject &tests, const char *arg)
{
    QByteArray name(arg);
    // A data row is named as "function:row", so the part from the colon on is cut off:
    // "dropsSendTheMove:zone between two cards" is looked up as "dropsSendTheMove".
    name.truncate(name.indexOf(':') < 0 ? name.size() : name.indexOf(':'));
    // Starts at the class's own methods, so slots inherited from QObject such as `deleteLater` are
    // not taken for tests.
    for (int i = tests.methodOffset(); i < tests.methodCount(); ++i) {
        const QMetaMethod method = tests.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.name() == name)
            return true;
    }
    return false;
}

/// Runs `tests` without the test functions the command line names of `other`: a command line
/// that names only those runs none of this class.
int execOwn(QObject &tests, const QMetaObject &other, int argc, char **argv)
{
    std::vector<char *> args{argv[0]};
    bool foreignNamed = false;
    bool ownNamed = false;
    for (int i = 1; i < argc; ++i) {
        // The own class is asked first, so a name that both have, such as `cleanup`, counts as its
        // own and is passed on.
        if (hasTestFunction(*tests.metaObject(), argv[i])) {
            ownNamed = true;
        } else if (hasTestFunction(other, argv[i])) {
            // Qt Test would report a function that the class does not have as an error, so names
            // of the other class are dropped.
            foreignNamed = true;
            continue;
        }
        // Options reach both classes this way. A misspelt name does too, so Qt Test can complain
        // about it.
        args.push_back(argv[i]);
    }
    // After the foreign names are dropped the list may hold no name at all, which Qt Test takes as
    // a call to run everything. "dropsSendTheMove -v2" thus runs one function of the board and
    // returns here for the list.
    if (foreignNamed && !ownNamed)
        return 0;
    return QTest::qExec(&tests, int(args.size()), args.data());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Joined with a bitwise or, so the exit code is 0 when both classes give 0 and something else
    // when either fails.
    int status = 0;
    {
        // Each class has a scope of its own, so the board's tests are gone before those of the
        // list are made.
        TstPlantrailBoard board;
        status |= execOwn(board, TstPlantrailList::staticMetaObject, argc, argv);
    }
    {
        TstPlantrailList list;
        status |= execOwn(list, TstPlantrailBoard::staticMetaObject, argc, argv);
    }
    return status;
}

#include "tst_plantrail_board.moc"
