// The task creation and quick-edit dialogs over the fake backend: the bodies they send, the
// fresh creation after a failed second step, the fill from the opening's own load, and the revert.
#include "tests/views/desktop/plantrail/plantrail_board_fixture.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/plantrail/plantrail_task_form.h"
#include "views/desktop/plantrail/plantrail_task_page.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;

namespace {

/// A member as the backend lists it: the person's names and e-mail on the member itself.
Json spaceMember(const char *id, const char *first, const char *last, const char *email, const char *role)
{
    // Each row gets the same space and creation time, so only the person and the role differ. A
    // field's choices can then be ordered only by the list's own order or by the person's data.
    return {{"space_id", "s1"}, {"user_id", id},         {"role", role},       {"created_at", "2026-03-02T08:00:00.000Z"},
            {"email", email},   {"firstname", first},    {"lastname", last}};
}

// Reads the texts by index, the placeholder entry included, so comparing the result checks the
// order as well as the content.
QStringList comboTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Lays `extra` over a base task t1 in column a. A key in both takes the value from `extra`:
// passing column_id "b" yields t1 in b with its name unchanged. With {} the base task comes back
// as it is.
Json details(Json extra)
{
    Json task = {{"id", "t1"}, {"name", "Fronten fräsen"}, {"column_id", "a"}};
    for (auto &[key, value] : extra.items())
        task[key] = value;
    return task;
}

} // namespace

class TstPlantrailTaskDialogs final : public QObject {
    Q_OBJECT
private:
    // Built by open() and dropped in cleanup(), so no backend route or recorded body passes from
    // one test to the next. serveDetails(), openQuickEdit() and updates() dereference it, so
    // open() has to come first.
    std::unique_ptr<PlantrailBoardFixture> _fixture;

    void open()
    {
        // Two columns with the only task in the first: one step down in a status field goes from a
        // to b, and a chip text tells which of the two is chosen.
        _fixture = std::make_unique<PlantrailBoardFixture>(
            namedColumns({{"a", "Backlog"}, {"b", "In Arbeit"}}),
            maps({boardTask("t1", "a", 1000, "Fronten fräsen")}));
        _fixture->window->show();
        // A window that is not exposed in time only logs a warning; the test goes on and its own
        // checks decide.
        if (!QTest::qWaitForWindowExposed(_fixture->window.get()))
            qWarning("window not exposed");
    }
    /// The routes every quick edit loads, answering `task` for the details.
    void serveDetails(const Json &task, const Json &events = Json::array(),
                      const Json &members = maps({member("m1", "Anna", "Berger", "anna@x.example")}))
    {
        auto &b = _fixture->engine.backend;
        // A null task registers no details route. The caller can then set its own reply for it, as
        // the test with the held load does.
        if (!task.is_null())
            b.on("GET", api("plantrail/tasks/get"), reply(200, Json{{"task", task}}).repeated());
        b.on("GET", api("plantrail/tasks/events/list"), reply(200, Json{{"events", events}}).repeated());
        b.on("GET", api("plantrail/tasks/subtasks/list"), reply(200, Json{{"subtasks", Json::array()}}).repeated());
        b.on("GET", api("plantrail/spaces/members/list"), reply(200, Json{{"members", members}}).repeated());
        b.on("GET", api("plantrail/board/tasks"),
             reply(200, Json{{"tasks", maps({boardTask("t1", "a", 1000, "Fronten fräsen")})}}).repeated());
    }
    // The coroutine is handed out through `running` because it has to outlive this call: it is
    // still going while the test works with the dialog. A test ends it by rejecting the dialog and
    // then waiting for `running`.
    PlantrailTaskQuickEditDialog *openQuickEdit(QCoro::Task<> &running)
    {
        // The dialog is given the short board entry, as a click on the board would have it. Fields
        // such as the due date or the tags can only come from the details load.
        running = plantrail_task_dialogs::quickEdit(_fixture->window.get(), *_fixture->engine.context,
                                                    _fixture->model(),
                                                    PlantrailMap(boardTask("t1", "a", 1000, "Fronten fräsen")));
        PlantrailTaskQuickEditDialog *dialog = nullptr;
        // QTRY_VERIFY leaves its function with a bare return on failure, which a function
        // returning a pointer cannot have, so it sits in a lambda. The assignment runs again on
        // each try until a dialog is found; after a time-out the pointer returned is null.
        [&] { QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskQuickEditDialog>())); }();
        return dialog;
    }
    // The update bodies in the order they were sent, which the tests rely on when they take
    // first() or last().
    QList<Json> updates() const { return _fixture->bodiesTo("plantrail/tasks/update"); }

private Q_SLOTS:
    // Qt Test calls this slot after each test function and after each data row, also when a check
    // has failed.
    void cleanup()
    {
        // Let the loads on their way land before the backend and the model go.
        if (_fixture) {
            QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        }
        _fixture.reset();
    }

    // The space's members fill "Assigned to" wherever a task is edited, and the page's mention
    // box: in the members' order in the dialogs, by name on the page.
    void assigneeChoicesAreTheSpaceMembers_data()
    {
        // "create" and "quick" pick the dialogs; any other value opens the task page.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("choices");
        // "Unassigned" leads, then the order the backend sends. The page sorts by the name as
        // shown: Anna, Jonas, Miriam. By last name Miriam Hoffmann would come before Jonas Keller.
        const QStringList listed{"Unassigned", "Jonas Keller", "Miriam Hoffmann", "Anna Berger"};
        QTest::newRow("creation dialog") << "create" << listed;
        QTest::newRow("quick edit") << "quick" << listed;
        QTest::newRow("task page") << "page"
                                   << QStringList{"Unassigned", "Anna Berger", "Jonas Keller", "Miriam Hoffmann"};
    }
    void assigneeChoicesAreTheSpaceMembers()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, choices);
        open();
        // The list is deliberately unsorted, so that the backend's order and the sorted one give
        // different results. The three roles differ too, and all three people have to appear: the
        // role does not filter the choices.
        serveDetails(details({}), Json::array(),
                     maps({spaceMember("u-j", "Jonas", "Keller", "jonas@x.example", "member"),
                           spaceMember("u-m", "Miriam", "Hoffmann", "miriam@x.example", "owner"),
                           spaceMember("u-a", "Anna", "Berger", "anna@x.example", "admin")}));
        auto &b = _fixture->engine.backend;
        b.on("GET", api("plantrail/tasks/comments/list"), reply(200, Json{{"comments", Json::array()}}).repeated());
        b.on("GET", api("plantrail/tasks/attachments/list"),
             reply(200, Json{{"attachments", Json::array()}}).repeated());
        b.on("POST", api("plantrail/tasks/comments/create"), reply(200, Json{{"comment", {{"id", "c1"}}}}));

        QCoro::Task<> running;
        // Holds the page until the end of the test function. It goes before cleanup() destroys the
        // context and the model it was built on.
        std::unique_ptr<PlantrailTaskPage> page;
        QComboBox *field = nullptr;
        if (where == QLatin1String("create")) {
            running = plantrail_task_dialogs::createTask(_fixture->window.get(), *_fixture->engine.context,
                                                         _fixture->model());
            PlantrailTaskCreateDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskCreateDialog>()));
            field = dialog->form()->assigneeField();
        } else if (where == QLatin1String("quick")) {
            field = openQuickEdit(running)->form()->assigneeField();
        } else {
            page = std::make_unique<PlantrailTaskPage>(*_fixture->engine.context, _fixture->model(),
                                                       QStringLiteral("t1"), QStringLiteral("Fronten fräsen"));
            page->show();
            field = page->findChild<QComboBox *>(QStringLiteral("taskAssignee"));
        }
        // The members come with a load that may land after the field is built, so the comparison
        // is repeated until the texts match or the time runs out.
        QTRY_COMPARE(comboTexts(field), choices);
        // Only the page row has a page, and only the page has the mention box checked below.
        if (!page)
            return;

        auto *composer = page->findChild<QPlainTextEdit *>(QStringLiteral("commentComposer"));
        composer->setFocus();
        QTest::keyClicks(composer, QStringLiteral("Bitte @An"));
        QStringList offered;
        // Read once without waiting: the candidates have to be there as soon as the last key is
        // handled. Jonas Keller has no "an" in his name and must be missing.
        for (const QPushButton *candidate : page->findChildren<QPushButton *>(QStringLiteral("mentionCandidate")))
            offered << candidate->property("memberId").toString();
        QCOMPARE(offered, (QStringList{"u-a", "u-m"})); // Anna, and Hoffmann holds "an"
        // Completes the text to "Bitte @Anna ansehen" without a click on a candidate. The mention
        // has to be found from the typed name, and Hoffmann, which matched "@An", no longer
        // counts, so only u-a is sent.
        QTest::keyClicks(composer, QStringLiteral("na ansehen"));
        page->findChild<QPushButton *>(QStringLiteral("commentSend"))->click();
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/comments/create").size(), 1);
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/comments/create").first()["mention_user_ids"],
                 Json::array({"u-a"}));
    }

    void creationSendsEstimateAndTags_data()
    {
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("tags");
        // A null Json in the expected columns stands for a key that the update does not carry a
        // value for.
        QTest::addColumn<Json>("expectedEstimate");
        QTest::addColumn<Json>("expectedTags");
        // The comma is a decimal sign in the estimate, so "1,5" gives 1.5, but a separator in the
        // tags. There the parts are trimmed and the blank one dropped: " bug , ,backend" gives
        // "bug" and "backend".
        QTest::newRow("comma and names") << "1,5" << " bug , ,backend" << Json(1.5) << Json{"bug", "backend"};
        // Text made of commas alone holds no tag name, yet the field is not empty: an empty array
        // is sent. The empty field of the next row sends no tags at all.
        QTest::newRow("integer, commas only") << "2" << ",," << Json(2) << Json::array();
        QTest::newRow("nothing") << "" << "" << Json() << Json();
    }
    void creationSendsEstimateAndTags()
    {
        QFETCH(QString, estimate);
        QFETCH(QString, tags);
        QFETCH(Json, expectedEstimate);
        QFETCH(Json, expectedTags);
        open();
        serveDetails(details({}));
        auto &b = _fixture->engine.backend;
        // The new task's id comes from this reply. The second step, the update with the remaining
        // fields, has to address n1.
        b.on("POST", api("plantrail/tasks/create"), reply(200, Json{{"task", {{"id", "n1"}, {"name", "Neu"}}}}));
        b.on("POST", api("plantrail/tasks/update"), reply(200, Json{{"task", {{"id", "n1"}}}}));
        auto running = plantrail_task_dialogs::createTask(_fixture->window.get(), *_fixture->engine.context,
                                                          _fixture->model());
        PlantrailTaskCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskCreateDialog>()));
        // The members arrive after the first build.
        QTRY_COMPARE(dialog->form()->assigneeField()->count(), 2);
        // A dialog opened without a chosen column starts in the first one, and the chip agrees
        // with the field.
        QCOMPARE(dialog->form()->statusField()->currentData().toString(), QStringLiteral("a"));
        QCOMPARE(dialog->frame()->chip()->text(), QStringLiteral("Status: Backlog"));
        QCOMPARE(typedPictograms(dialog), QStringList());
        // The surrounding spaces must be gone from the name in the creation body.
        dialog->form()->titleField()->setText(QStringLiteral("  Neu  "));
        dialog->form()->estimateField()->setText(estimate);
        dialog->form()->tagsField()->setText(tags);
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        PlantrailTaskQuickEditDialog *quickEdit = nullptr;
        // The quick edit opens only after both steps have succeeded. Waiting for it makes sure
        // that the create and the update bodies are recorded before they are read below.
        QTRY_VERIFY((quickEdit = findAnywhere<PlantrailTaskQuickEditDialog>()));
        const Json create = _fixture->bodiesTo("plantrail/tasks/create").first();
        QCOMPARE(create["name"], "Neu");
        QCOMPARE(create["column_id"], "a");
        const Json update = updates().first();
        QCOMPARE(update["task_id"], "n1");
        // value() with a null default lets the same line check both cases: the sent number, or
        // null when the key is absent.
        QCOMPARE(update.value("estimate_hours", Json()), expectedEstimate);
        // The Json comparison treats 2 and 2.0 as equal, so the number's type is checked
        // separately: "2" has to go out as an integer and "1,5" as a floating-point number.
        if (expectedEstimate.is_number())
            QCOMPARE(update["estimate_hours"].is_number_integer(), expectedEstimate.is_number_integer());
        QCOMPARE(update.value("tags", Json()), expectedTags);
        // The creation coroutine goes on into the quick edit and ends once that is closed, so the
        // reject has to come before the wait.
        quickEdit->reject();
        QCoro::waitFor(std::move(running));
    }

    // The title is checked before the estimate: with both fields untouched the title's error
    // shows, and only once a title is set does "1.2.3", which is no number, bring up the
    // estimate's. The dialog stays open after each error.
    void validationStopsBeforeAnyRequest()
    {
        open();
        serveDetails(details({}));
        auto running = plantrail_task_dialogs::createTask(_fixture->window.get(), *_fixture->engine.context,
                                                          _fixture->model());
        PlantrailTaskCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskCreateDialog>()));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Titel darf nicht leer sein."));
        dialog->form()->titleField()->setText(QStringLiteral("X"));
        dialog->form()->estimateField()->setText(QStringLiteral("1.2.3"));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Estimate hours ist ungültig."));
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/create").isEmpty());
        dialog->reject();
        QCoro::waitFor(std::move(running));
    }

    // A press after a failed second step creates a task anew, in the column chosen now; the
    // first one stays on the server.
    void retryAfterAFailedSecondStepCreatesAnewInTheChosenColumn()
    {
        open();
        serveDetails(details({}));
        auto &b = _fixture->engine.backend;
        // Two replies on one route are used in the order they were registered. The first press
        // gets n1 and a failed update, the second n2 and a good one.
        b.on("POST", api("plantrail/tasks/create"), reply(200, Json{{"task", {{"id", "n1"}}}}));
        b.on("POST", api("plantrail/tasks/create"), reply(200, Json{{"task", {{"id", "n2"}}}}));
        b.on("POST", api("plantrail/tasks/update"), reply(404, Json{{"error", "weg"}}));
        b.on("POST", api("plantrail/tasks/update"), reply(200, Json{{"task", {{"id", "n2"}}}}));
        auto running = plantrail_task_dialogs::createTask(_fixture->window.get(), *_fixture->engine.context,
                                                          _fixture->model());
        PlantrailTaskCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<PlantrailTaskCreateDialog>()));
        dialog->form()->titleField()->setText(QStringLiteral("Neu"));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Speichern fehlgeschlagen."));
        // The dialog has to leave its busy state after the failure, or the second press could not
        // start a new creation.
        QVERIFY(!dialog->isBusy());
        QComboBox *status = dialog->form()->statusField();
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Down);
        QCOMPARE(status->currentData().toString(), QStringLiteral("b"));
        QCOMPARE(dialog->frame()->chip()->text(), QStringLiteral("Status: In Arbeit"));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        PlantrailTaskQuickEditDialog *quickEdit = nullptr;
        QTRY_VERIFY((quickEdit = findAnywhere<PlantrailTaskQuickEditDialog>()));
        const QList<Json> creates = _fixture->bodiesTo("plantrail/tasks/create");
        // Two creations show that n1 was not taken up again, and the second update must go to n2,
        // not to the task left over from the first press.
        QCOMPARE(creates.size(), 2);
        QCOMPARE(creates.first()["column_id"], "a");
        QCOMPARE(creates.last()["column_id"], "b");
        QCOMPARE(updates().size(), 2);
        QCOMPARE(updates().last()["task_id"], "n2");
        quickEdit->reject();
        QCoro::waitFor(std::move(running));
    }

    // An emptied field is sent as an explicit null, or as an empty array for the tags, so that the
    // old value is cleared. A field that was empty from the start, here start_date, is left out of
    // the body.
    void quickEditClearsEmptiedFields()
    {
        open();
        serveDetails(details({{"due_date", "2026-12-20T10:00:00"},
                              {"assigned_to", "m1"},
                              {"estimate_hours", 4},
                              {"priority", "Kritisch"},
                              {"tags", maps({{{"name", "holz"}}})}}));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", {{"id", "t1"}}}}));
        QCoro::Task<> running;
        PlantrailTaskQuickEditDialog *dialog = openQuickEdit(running);
        QTRY_VERIFY(dialog->isFilled());
        QTRY_VERIFY(!dialog->busyLayer()->isVisible());
        PlantrailTaskForm *form = dialog->form();
        QCOMPARE(form->dueField()->text(), QStringLiteral("2026-12-20 10:00"));
        QCOMPARE(form->tagsField()->text(), QStringLiteral("holz"));
        QCOMPARE(form->assigneeField()->currentText(), QStringLiteral("Anna Berger"));
        // The loaded "Kritisch" selects none of the choices, so the field shows nothing. The value
        // is still not lost: the save below sends it in lower case.
        QCOMPARE(form->priorityField()->currentIndex(), -1);
        QTest::mouseClick(form->clearDueButton(), Qt::LeftButton);
        form->estimateField()->clear();
        form->tagsField()->clear();
        form->assigneeField()->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it itself. Index 0 is "Unassigned".
        Q_EMIT form->assigneeField()->activated(0);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(updates().size(), 1);
        const Json body = updates().first();
        QVERIFY(body.contains("due_date") && body["due_date"].is_null());
        QVERIFY(body.contains("assigned_to") && body["assigned_to"].is_null());
        QVERIFY(body.contains("estimate_hours") && body["estimate_hours"].is_null());
        QCOMPARE(body["tags"], Json::array());
        QCOMPARE(body["priority"], "kritisch");
        QVERIFY(!body.contains("start_date"));
        // The status was not touched, so saving must not send a move along with the update.
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/move").isEmpty());
        QTRY_VERIFY(!dialog->isSaving());
        dialog->reject();
        QCoro::waitFor(std::move(running));
    }

    // In a 1280 x 720 window under the application's style sheet the quick edit stays inside
    // the window and its description still shows three lines beside the subtasks.
    void quickEditFitsASmallWindow()
    {
        open();
        // The style sheet changes fonts and paddings and so the sizes measured here. It holds for
        // the whole application, so it is taken off again at the end for the tests that follow.
        qApp->setStyleSheet(_fixture->engine.context->theme().current().styleSheet());
        _fixture->window->resize(1280, 720);
        serveDetails(details({{"description", "Aufmaß übernehmen\nFronten zeichnen\nAngebot schicken"}}));
        QCoro::Task<> running;
        PlantrailTaskQuickEditDialog *dialog = openQuickEdit(running);
        QTRY_VERIFY(dialog->isFilled());
        // The dialog's rectangle in the window's coordinates, since its own position is relative
        // to its direct parent.
        const QRect inWindow(dialog->mapTo(_fixture->window.get(), QPoint()), dialog->size());
        QVERIFY2(_fixture->window->rect().contains(inWindow), qPrintable(QStringLiteral("%1,%2 %3x%4")
                     .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
        QPlainTextEdit *description = dialog->form()->descriptionField();
        // Measured on the viewport, which leaves out frame and margins around the text area. At a
        // line spacing of 17 pixels it has to be at least 51 high.
        QVERIFY(description->viewport()->height() >= 3 * description->fontMetrics().lineSpacing());
        dialog->reject();
        QCoro::waitFor(std::move(running));
        qApp->setStyleSheet(QString());
    }

    void quickEditFillsFromItsOwnLoadNotTheCache()
    {
        open();
        // An earlier opening left older details in the view model.
        serveDetails(details({{"due_date", "2026-12-01T09:00:00"}}));
        // Puts the older due date, 1 December, into the model. Should the dialog fill from there,
        // the checks below would find that date instead of the 24th.
        QCoro::waitFor(_fixture->model().loadTaskDetails(QStringLiteral("t1")));
        // Drops the repeated details reply as well, which would otherwise still be there to answer
        // the dialog's own load. The other routes are registered anew without it.
        _fixture->engine.backend.clear();
        serveDetails(nullptr);
        // The held reply keeps the load waiting until release(), which gives the test time to look
        // at the dialog before it is filled. It also puts the task in column b, while the board
        // entry still says a.
        ReplyHandle held = _fixture->engine.backend.on(
            "GET", api("plantrail/tasks/get"),
            reply(200, Json{{"task", details({{"column_id", "b"}, {"due_date", "2026-12-24T09:00:00"}})}}).held());
        QCoro::Task<> running;
        PlantrailTaskQuickEditDialog *dialog = openQuickEdit(running);
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(!dialog->isFilled());
        QVERIFY(dialog->busyLayer()->isVisible());
        QVERIFY(!dialog->saveButton()->isEnabled());
        held.release();
        QTRY_VERIFY(dialog->isFilled());
        QCOMPARE(dialog->form()->dueField()->text(), QStringLiteral("2026-12-24 09:00"));
        // The column that a later status change is measured against comes from the load, b, not
        // from the board entry's a. Were it a, saving without any change would send a move to b.
        QCOMPARE(*dialog->openingColumnId(), QStringLiteral("b"));
        QCOMPARE(dialog->frame()->chip()->text(), QStringLiteral("Status: In Arbeit"));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/update"),
                                    reply(200, Json{{"task", {{"id", "t1"}}}}));
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(updates().size(), 1);
        QVERIFY(_fixture->bodiesTo("plantrail/tasks/move").isEmpty());
        // Only the start is compared, down to the minute; what follows in the sent time is left
        // open.
        QVERIFY(QString::fromStdString(updates().first()["due_date"].get<std::string>()).startsWith("2026-12-24T09:00"));
        QTRY_VERIFY(!dialog->isSaving());
        dialog->reject();
        QCoro::waitFor(std::move(running));
    }

    void statusChangeMovesFirstAndATransportFailureShows()
    {
        open();
        serveDetails(details({}));
        // The request is dropped without any answer, so the dialog meets a failed connection
        // rather than an error status from the server.
        _fixture->engine.backend.on("POST", api("plantrail/tasks/move"), reply(200).dropped());
        QCoro::Task<> running;
        PlantrailTaskQuickEditDialog *dialog = openQuickEdit(running);
        QTRY_VERIFY(dialog->isFilled());
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QComboBox *status = dialog->form()->statusField();
        status->setFocus();
        QTest::keyClick(status, Qt::Key_Down);
        QCOMPARE(status->currentData().toString(), QStringLiteral("b"));
        Q_EMIT status->activated(status->currentIndex());
        QCOMPARE(dialog->frame()->chip()->text(), QStringLiteral("Status: In Arbeit"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(dialog->errorText(), QStringLiteral("Status ändern fehlgeschlagen."));
        QCOMPARE(dialog->frame()->message()->text(), QStringLiteral("Status ändern fehlgeschlagen."));
        // The move goes out before the update, and its failure ends the save: the other fields are
        // not sent.
        QVERIFY(updates().isEmpty());
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/move").first()["column_id"], "b");
        dialog->reject();
        QCoro::waitFor(std::move(running));
    }

    void revertAsksThenReverts()
    {
        open();
        const Json event = {{"id", "ev1"},
                            {"event_type", "status_changed"},
                            {"created_at", "2026-12-15T10:00:00Z"},
                            {"actor_user", {{"firstname", "Anna"}, {"lastname", "Berger"}, {"email", "anna@x.example"}}},
                            {"payload", {{"from_column_id", "a"}, {"to_column_id", "b"}}}};
        // The second event has no type text and no payload. It still gets a row, titled "event",
        // but no revert button. In the first one the ids a and b are turned into the column names
        // for the title.
        serveDetails(details({}), maps({event, {{"type", ""}}}));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/status/revert"),
                                    reply(200, Json{{"reverted", true}}));
        QCoro::Task<> running;
        PlantrailTaskQuickEditDialog *dialog = openQuickEdit(running);
        QTRY_VERIFY(dialog->isFilled());
        QTest::mouseClick(dialog->frame()->historyToggle(), Qt::LeftButton);
        QVERIFY(dialog->frame()->history()->isVisible());
        QCOMPARE(dialog->frame()->history()->width(), 360);
        QList<QLabel *> titles;
        // The labels are searched for again on each try, and `titles` keeps the list of the last
        // one, which the checks below read.
        QTRY_COMPARE((titles = dialog->findChildren<QLabel *>(QStringLiteral("plantrailHistoryEventTitle"))).size(), 2);
        QCOMPARE(titles[0]->text(), QStringLiteral("Status: Backlog → In Arbeit"));
        QCOMPARE(titles[1]->text(), QStringLiteral("event"));
        QCOMPARE(dialog->findChild<ElidedLabel *>(QStringLiteral("plantrailHistoryEventMeta"))->fullText(),
                 QStringLiteral("Anna Berger <anna@x.example> • 2026-12-15T10:00:00Z"));
        auto revert = dialog->findChildren<QPushButton *>(QStringLiteral("plantrailHistoryRevert"));
        // One button for two events: only the status change can be taken back.
        QCOMPARE(revert.size(), 1);
        // An outlined "Revert" with the history icon.
        QCOMPARE(revert.first()->property("styleRole").toString(), QStringLiteral("outlined"));
        QVERIFY(!revert.first()->icon().isNull());
        QCOMPARE(typedPictograms(dialog), QStringList());
        QTest::mouseClick(revert.first(), Qt::LeftButton);
        QDialog *confirm = nullptr;
        // The click has already returned while the question is open, so asking does not block the
        // caller, and the test can find the dialog and answer it.
        QTRY_VERIFY((confirm = findAnywhere<QDialog>(QStringLiteral("confirmDialog"))));
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("confirmDialogMessage"))->text(),
                 QStringLiteral("Status: Backlog → In Arbeit"));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QTRY_COMPARE(_fixture->bodiesTo("plantrail/tasks/status/revert").size(), 1);
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/status/revert").first()["event_id"], "ev1");
        // The body is recorded when the request is sent, before its reply is handled. Only after
        // saving has ended does the empty error text show that the revert went through.
        QTRY_VERIFY(!dialog->isSaving());
        QVERIFY(dialog->errorText().isEmpty());
        dialog->reject();
        QCoro::waitFor(std::move(running));
    }
};

// With Qt Widgets included, this main creates a QApplication, which the dialogs need. The class
// with Q_OBJECT is declared in a source file, so its generated moc code has to be included below.
QTEST_MAIN(TstPlantrailTaskDialogs)
#include "tst_plantrail_task_dialogs.moc"
