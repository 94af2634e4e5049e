/*
 * Checks the changes a user makes on an open board: creating a column, moving and scheduling
 * tasks, deleting a dependency, and loading and editing a task's details. Moves and schedules show
 * in the model before the server answers, so held replies are used to look at the state in
 * between, and refusals to see it undone. Each case starts from the same four tasks, opened by
 * init(). The request counts in the cases leave out the requests made for opening that board.
 */
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"

#include <QtTest/QtTest>

namespace tst_plantrail_view_model_changes {

using namespace palvero;
using namespace palvero::test;

namespace {

const QString kTaskNotLoaded = QStringLiteral("Task konnte nicht geladen werden.");

// The rows differ on purpose. t2 and t3 are both in column b, but t3 says so with another key,
// blanks round the value and its sort order as text. t4 has a blank name and no column. Cases that
// undo a change compare t2 with board()[1], so the order of the rows matters.
Json board()
{
    return maps({{{"id", "t1"}, {"name", "Fräsen"}, {"column_id", "a"}, {"sort_order", 5}},
                 {{"id", "t2"}, {"name", "Leimen"}, {"column_id", "b"}, {"sort_order", 1000}},
                 {{"id", "t3"}, {"name", "Schleifen"}, {"columnId", " b "}, {"sort_order", "2000"}},
                 {{"id", "t4"}, {"name", "  "}, {"column_id", nullptr}}});
}

// qFatal() ends the program when the id is not on the board, so callers get a valid task and need
// no check of their own.
const PlantrailMap &taskOf(const PlantrailViewModel &model, const char *id)
{
    for (const PlantrailMap &task : model.tasks()) {
        if (task.trimmedId() == QLatin1String(id))
            return task;
    }
    qFatal("no task %s", id);
}

QList<int> positions(const PlantrailSubtasks &subtasks)
{
    QList<int> out;
    for (const auto &subtask : subtasks)
        out.append(subtask.position);
    return out;
}

Json subtask(const char *id, int position, bool done = false)
{
    return {{"id", id}, {"task_id", "t1"}, {"name", id}, {"position", position}, {"is_done", done}};
}

} // namespace

class TstPlantrailViewModelChanges final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // openBoard() leaves project p1 selected with these tasks loaded; the move and schedule cases
    // rely on that and load nothing themselves.
    void init()
    {
        _engine = std::make_unique<PlantrailTestEngine>();
        _model = &_engine->makeViewModel();
        openBoard(*_engine, *_model, board());
    }
    void cleanup() { _engine.reset(); }

    // The server's "exists" is not shown: for this change the model sets its own fixed text. The
    // busy flag has to fall after a refusal too.
    void busyChangeRefusalShowsItsText()
    {
        _engine->backend.on("POST", api("plantrail/columns/create"),
                            reply(409, Json{{"error", "exists"}}));
        QVERIFY(
            !QCoro::waitFor(_model->createColumn(std::nullopt, true, QStringLiteral("Abnahme"))));
        QCOMPARE(_engine->backend.lastRequest().json()["position"], Json(3));
        QCOMPARE(_model->error(),
                 std::optional<QString>(QStringLiteral("Column konnte nicht erstellt werden.")));
        QVERIFY(!_model->isBusy());
    }

    // The answer names another column and a new name. The requested column b stays while the name
    // is taken over, so a reply is merged into the task except for its column.
    void moveShowsAtOnceAndTheRequestedColumnStands()
    {
        ReplyHandle held = _engine->backend.on("POST", api("plantrail/tasks/move"),
                                               reply(200, Json{{"task",
                                                                {{"id", "t1"},
                                                                 {"column_id", "elsewhere"},
                                                                 {"sort_order", 2001.0},
                                                                 {"name", "Fräsen!"}}}})
                                                   .held());
        const int revision = _model->tasksRevision();
        auto moving = _model->moveTask(QStringLiteral(" b "), QStringLiteral("t1"));
        QTRY_VERIFY(held.isWaiting());
        // The task goes to the end of the column. The highest sort order in b is t3's text "2000",
        // above t2's 1000, so 2001 is sent. The column id goes out trimmed.
        QCOMPARE(_engine->backend.lastRequest().json(), (Json{{"company_id", kCompanyA},
                                                              {"project_id", "p1"},
                                                              {"task_id", "t1"},
                                                              {"column_id", "b"},
                                                              {"sort_order", 2001.0}}));
        QVERIFY(_model->isTaskMovePending(QStringLiteral(" t1")));
        QCOMPARE(taskOf(*_model, "t1").text("column_id"), QStringLiteral("b"));
        QVERIFY(_model->tasksRevision() > revision);
        held.release();
        QVERIFY(QCoro::waitFor(std::move(moving)));
        QVERIFY(!_model->isTaskMovePending(QStringLiteral("t1")));
        QCOMPARE(taskOf(*_model, "t1").text("column_id"), QStringLiteral("b"));
        QCOMPARE(taskOf(*_model, "t1").text("name"), QStringLiteral("Fräsen!"));
        QCOMPARE(taskOf(*_model, "t1").value("sort_order"), Json(2001.0));
    }

    void refusedMoveIsUndone()
    {
        _engine->backend.on("POST", api("plantrail/tasks/move"),
                            reply(404, Json{{"error", "gone"}}));
        QSignalSpy changed(_model, &ChangeNotifier::changed);
        QVERIFY(!QCoro::waitFor(_model->moveTask(QStringLiteral("e"), QStringLiteral("t2"))));
        // No task is in column e, so the order starts at 1 instead of following a last task.
        QCOMPARE(_engine->backend.lastRequest().json()["sort_order"], Json(1.0));
        // One signal for showing the move and one for taking it back.
        QCOMPARE(changed.count(), 2);
        // The whole record is compared, not just the column, so a sort order or extra key left
        // over from the move would be noticed.
        QCOMPARE(taskOf(*_model, "t2").json(), board()[1]);
        QVERIFY(!_model->isTaskMovePending(QStringLiteral("t2")));
    }

    // Here the connection gives no answer at all. Unlike a refusal, which returns false, this
    // raises an error to the caller, but the task is put back and the pending mark removed just
    // the same.
    void moveWithoutAnAnswerIsUndoneAndRaised()
    {
        _engine->backend.on("POST", api("plantrail/tasks/move"), reply(200).dropped());
        QString error;
        QVERIFY(
            !QCoro::waitFor(caught(_model->moveTask(std::nullopt, QStringLiteral("t2")), &error)));
        QVERIFY(!error.isEmpty());
        QCOMPARE(taskOf(*_model, "t2").json(), board()[1]);
        QVERIFY(!_model->isTaskMovePending(QStringLiteral("t2")));
    }

    // t9 is not on the board, so there is no card to move and no sort order to work out: the
    // request leaves it out. After the success the tasks are loaded again to bring the card in.
    void moveOfAnUnknownTaskReloadsTheBoard()
    {
        _engine->backend.on("POST", api("plantrail/tasks/move"),
                            reply(200, Json{{"task", {{"id", "t9"}}}}));
        _engine->backend.on("GET", api("plantrail/board/tasks"),
                            reply(200, Json{{"tasks", board()}}));
        QVERIFY(QCoro::waitFor(_model->moveTask(QStringLiteral("a"), QStringLiteral("t9"))));
        const auto requests = _engine->backend.requests();
        QCOMPARE(requests.size(), 2);
        QVERIFY(!requests[0].json().contains("sort_order"));
        QCOMPARE(requests[1].path(), api("plantrail/board/tasks"));
    }

    // The earlier day goes out as the start and the later one as the due date, both cut to
    // midnight: 18:30 on the 10th becomes 00:00 on the 10th. The request carries no zone mark,
    // while the task in the model gets a trailing Z.
    void scheduleIsSwappedShownAndUndone()
    {
        ReplyHandle held = _engine->backend.on("POST", api("plantrail/tasks/update"),
                                               reply(404, Json{{"error", "x"}}).held());
        auto changing = _model->updateTaskSchedule(QDateTime(QDate(2024, 3, 10), QTime(18, 30)),
                                                   QDateTime(QDate(2024, 3, 12), QTime(9, 0)),
                                                   QStringLiteral("t2"));
        QTRY_VERIFY(held.isWaiting());
        const Json body = _engine->backend.lastRequest().json();
        QCOMPARE(body["start_date"], Json("2024-03-10T00:00:00.000"));
        QCOMPARE(body["due_date"], Json("2024-03-12T00:00:00.000"));
        QCOMPARE(body["name"], Json("Leimen"));
        // t2 has no assignee and no tags. Missing fields are left out of the request rather than
        // sent empty.
        QVERIFY(!body.contains("assigned_to"));
        QVERIFY(!body.contains("tags"));
        QCOMPARE(taskOf(*_model, "t2").text("startDate"),
                 QStringLiteral("2024-03-10T00:00:00.000Z"));
        QCOMPARE(taskOf(*_model, "t2").text("due_date"),
                 QStringLiteral("2024-03-12T00:00:00.000Z"));
        QVERIFY(_model->isTaskSchedulePending(QStringLiteral("t2")));
        held.release();
        QVERIFY(!QCoro::waitFor(std::move(changing)));
        QCOMPARE(taskOf(*_model, "t2").json(), board()[1]);
        QVERIFY(!_model->isTaskSchedulePending(QStringLiteral("t2")));

        // A blank name sends nothing.
        QVERIFY(!QCoro::waitFor(_model->updateTaskSchedule(
            QDateTime::currentDateTime(), QDateTime::currentDateTime(), QStringLiteral("t4"))));
        // Still the one request from above: t4's name is two blanks, so the call returns false
        // before sending.
        QCOMPARE(_engine->backend.requests().size(), 1);
    }

    void dependencyIsDeletedOnce()
    {
        _engine->backend.on(
            "GET", api("plantrail/tasks/dependencies/list"),
            reply(200, Json{{"dependencies", maps({{{"id", "d1"}}, {{"id", "d2"}}})}}));
        QCoro::waitFor(_model->refreshTaskDependencies());
        QCOMPARE(_model->taskDependencies().size(), 2);
        ReplyHandle held = _engine->backend.on("POST", api("plantrail/tasks/dependencies/delete"),
                                               reply(200, Json{{"deleted", true}}).held());
        auto first = _model->deleteTaskDependency(QStringLiteral("d1"));
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(_model->isDependencyPending(QStringLiteral("d1")));
        // The same dependency written with blanks counts as already pending. This call has to
        // return false at once, since the first answer is released only after it.
        QVERIFY(!QCoro::waitFor(_model->deleteTaskDependency(QStringLiteral(" d1 "))));
        held.release();
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(_engine->requestsTo("POST", "plantrail/tasks/dependencies/delete").size(), 1);
        // The delete answer carries no list and no second list answer is queued, so the model
        // takes d1 out of its own list.
        QCOMPARE(_model->taskDependencies().size(), 1);
        QCOMPARE(_model->taskDependencies().first().trimmedId(), QStringLiteral("d2"));
        QVERIFY(!_model->isDependencyPending(QStringLiteral("d1")));
    }

    // Loading a task's details also covers its attachments and subtasks, each with a loading flag
    // of its own. When the task itself is refused, the three flags must all fall, or a part of the
    // page would seem to load forever.
    void missingTaskClearsEverySpinner()
    {
        _engine->backend.on("GET", api("plantrail/spaces/members/list"),
                            reply(200, Json{{"members", Json::array()}}));
        _engine->backend.on("GET", api("plantrail/tasks/get"),
                            reply(404, Json{{"error", "not found"}}));
        QCoro::waitFor(_model->loadTaskDetails(QStringLiteral(" t1 ")));
        QCOMPARE(_model->taskDetailsError(), std::optional<QString>(kTaskNotLoaded));
        QCOMPARE(_model->taskDetailsTaskId(), std::optional<QString>(QStringLiteral("t1")));
        QVERIFY(!_model->isTaskDetailsLoading());
        QVERIFY(!_model->isTaskAttachmentsLoading());
        QVERIFY(!_model->isTaskSubtasksLoading());
        QVERIFY(!_model->taskDetails());
    }

    // The task's events, comments, subtasks and attachments are applied together or not at all.
    // The comments answer has status 200 but no JSON body, and that alone must keep the other
    // three lists empty.
    void oneFailingContentLoadAppliesNone()
    {
        FakeBackend &backend = _engine->backend;
        backend.on("GET", api("plantrail/spaces/members/list"),
                   reply(200, Json{{"members", Json::array()}}));
        backend.on("GET", api("plantrail/tasks/get"), reply(200, Json{{"task", {{"id", "t1"}}}}));
        backend.on("GET", api("plantrail/tasks/events/list"),
                   reply(200, Json{{"events", maps({{{"id", "e1"}}})}}));
        ReplyHandle comments = backend.on("GET", api("plantrail/tasks/comments/list"),
                                          replyRaw(200, "<html>").held());
        backend.on("GET", api("plantrail/tasks/subtasks/list"),
                   reply(200, Json{{"subtasks", maps({subtask("s1", 1)})}}));
        backend.on("GET", api("plantrail/tasks/attachments/list"),
                   reply(200, Json{{"attachments", maps({{{"id", "f1"}}})}}));
        auto loading = _model->loadTaskDetails(QStringLiteral("t1"));
        // The four run at once: the others are asked for while the comments wait, and their
        // answers are taken in before the failing one lands.
        QTRY_VERIFY(comments.isWaiting());
        QTRY_COMPARE(_engine->requestsTo("GET", "plantrail/tasks/attachments/list").size(), 1);
        QTRY_COMPARE(_engine->requestsTo("GET", "plantrail/tasks/subtasks/list").size(), 1);
        // One call under way means that only the held comments are open and the other answers are
        // already in.
        QTRY_COMPARE(_engine->callsUnderWay(), 1);
        QVERIFY(_model->isTaskDetailsLoading());
        comments.release();
        QCoro::waitFor(std::move(loading));
        QCOMPARE(_engine->requestsTo("GET", "plantrail/tasks/attachments/list").size(), 1);
        QVERIFY(_model->taskEvents().isEmpty());
        QVERIFY(_model->taskSubtasks().isEmpty());
        QVERIFY(_model->taskAttachments().isEmpty());
        QVERIFY(!_model->subtasksByTask().entries.contains(QStringLiteral("t1")));
        QVERIFY(_model->taskDetailsError()->startsWith(u"Exception: Unreadable server answer"));
        QCOMPARE(_model->taskSubtasksError(), _model->taskDetailsError());
        QCOMPARE(_model->taskAttachmentsError(), _model->taskDetailsError());
        QVERIFY(!_model->isTaskDetailsLoading() && !_model->isTaskSubtasksLoading() &&
                !_model->isTaskAttachmentsLoading());
    }

    // The page's list keeps the server's order; the card's cache is sorted; a change updates both.
    void subtaskChangesReachPageAndCard()
    {
        FakeBackend &backend = _engine->backend;
        backend.on("GET", api("plantrail/spaces/members/list"),
                   reply(200, Json{{"members", Json::array()}}));
        // The task comes without the "task" wrapper here; the case above sends it wrapped, and the
        // model reads both forms.
        backend.on("GET", api("plantrail/tasks/get"),
                   reply(200, Json{{"id", "t1"}, {"name", "Fräsen"}}));
        backend.on("GET", api("plantrail/tasks/events/list"),
                   reply(200, Json{{"events", Json::array()}}));
        backend.on("GET", api("plantrail/tasks/comments/list"),
                   reply(200, Json{{"comments", Json::array()}}));
        backend.on(
            "GET", api("plantrail/tasks/subtasks/list"),
            reply(200, Json{{"subtasks", maps({subtask("s3", 3, true), subtask("s1", 1)})}}));
        backend.on("GET", api("plantrail/tasks/attachments/list"),
                   reply(200, Json{{"attachments", Json::array()}}));
        QCoro::waitFor(_model->loadTaskDetails(QStringLiteral("t1")));
        QCOMPARE(_model->taskDetails()->text("name"), QStringLiteral("Fräsen"));
        // The server sent s3 before s1. The page shows positions 3, 1 as received, while the
        // card's cache has them sorted as 1, 3.
        QCOMPARE(positions(_model->taskSubtasks()), (QList<int>{3, 1}));
        QCOMPARE(positions(_model->subtasksForTask(QStringLiteral("t1"))), (QList<int>{1, 3}));
        QCOMPARE(_model->taskSubtasksDoneCount(), 1);

        backend.on("POST", api("plantrail/tasks/subtasks/create"),
                   reply(200, Json{{"subtask", subtask("s2", 2)}}));
        QVERIFY(QCoro::waitFor(
            _model->createTaskSubtask(QStringLiteral(" Kanten "), QStringLiteral("t1"))));
        QCOMPARE(backend.lastRequest().json()["name"], Json("Kanten"));
        // After a change the page's list is sorted as well: 3, 1 plus the new 2 becomes 1, 2, 3,
        // no longer the order received.
        QCOMPARE(positions(_model->taskSubtasks()), (QList<int>{1, 2, 3}));
        QCOMPARE(positions(_model->subtasksForTask(QStringLiteral("t1"))), (QList<int>{1, 2, 3}));

        backend.on("POST", api("plantrail/tasks/subtasks/update"),
                   reply(200, Json{{"subtask", subtask("s2", 2, true)}}));
        QVERIFY(QCoro::waitFor(
            _model->updateTaskSubtask(QStringLiteral("s2"), QStringLiteral("t1"), true)));
        QCOMPARE(_model->taskSubtasksDoneCount(), 2);
        QVERIFY(_model->subtasksForTask(QStringLiteral("t1"))[1].isDone);
        QCOMPARE(_model->taskSubtasksTotalCount(), 3);

        // A refused reorder changes neither list.
        backend.on("POST", api("plantrail/tasks/subtasks/reorder"),
                   reply(409, Json{{"error", "stale"}}));
        QVERIFY(!QCoro::waitFor(_model->reorderTaskSubtasks(
            {QStringLiteral("s3"), QStringLiteral("s1")}, QStringLiteral("t1"))));
        QCOMPARE(positions(_model->taskSubtasks()), (QList<int>{1, 2, 3}));
        QVERIFY(!_model->isTaskSubtasksLoading());
    }

private:
    std::unique_ptr<PlantrailTestEngine> _engine;
    // Points at the model made by the current _engine; init() sets it anew for each case.
    PlantrailViewModel *_model = nullptr;
};

} // namespace tst_plantrail_view_model_changes

// The macro defines main(), so it has to stand outside the namespace and name the class in full.
QTEST_GUILESS_MAIN(tst_plantrail_view_model_changes::TstPlantrailViewModelChanges)
#include "tst_plantrail_view_model_changes.moc"
