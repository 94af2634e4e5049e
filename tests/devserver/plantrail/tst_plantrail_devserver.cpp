/*
 * Runs the plantrail client code against a live dev server process and checks both what the view
 * models show and what the server keeps. initTestCase starts the server, logs the owner in and
 * fills an EngineContext, from which the tests build their PlantrailViewModel objects over one
 * shared PlantrailService. Where a test needs the exact status code, or another caller, it skips
 * the client and sends raw requests through the server object. Qt Test runs the slots in the order
 * they are declared, and they share one store, so a change that a slot leaves behind is seen by
 * the later ones and their expected counts depend on it.
 */
#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/plantrail/plantrail_service.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/devserver/devserver_process.h"
#include "tests/support/test_app_folder.h"
#include "viewmodels/plantrail/plantrail_critical_path.h"
#include "viewmodels/plantrail/plantrail_task_page_logic.h"
#include "viewmodels/plantrail/plantrail_view_model.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

namespace tst_plantrail_devserver {

using namespace palvero;

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
// One password serves the logins of all three seeded people, so tokenOf needs only their e-mail
// addresses.
const QString kPassword = QStringLiteral("demo-werkstatt");

// The Json type takes std::string, and toStdString converts to UTF-8, so umlauts in names and
// texts survive the trip into a request body.
std::string str(const QString &text)
{
    return text.toStdString();
}

// Returns the first entry whose name matches exactly, or nullptr when there is none. The result
// points into the given list, so it holds only while that list lives unchanged; callers copy the
// id out when they need it for longer.
const PlantrailMap *named(const PlantrailMaps &maps, const QString &name)
{
    for (const PlantrailMap &map : maps) {
        if (map.text("name") == name)
            return &map;
    }
    return nullptr;
}

} // namespace

// Qt Test takes its test functions from the private slots; a slot ending in _data only supplies
// rows for its namesake. The helpers under the plain private label are not slots and are therefore
// not run as tests.
class TstPlantrailDevServer final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The steps build on each other: the port exists only once the server runs, the token needs
    // the login, and the service takes its api object from the finished context. A failed check
    // here keeps the tests from running at all.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        // The server works in a fresh temporary directory, so archived tasks, comments and spaces
        // of one run do not reach the next.
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _token = _server->login(kOwner, kPassword);
        QVERIFY(!_token.isEmpty());

        _context = std::make_unique<EngineContext>(&_registrar);
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/api/").arg(_server->port()));
        _context->setBackendEndpoints(BackendEndpoints::sameForBoth(base, QUrl()));
        // Requests made through the context now carry the owner's token. Raw calls on _server do
        // not use it and have to be given a token each time.
        _context->setSessionToken(_token);
        const auto user = mervane_shared::User::fromJson(
            _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _token).body);
        QVERIFY(user);
        QList<mervane_shared::Company> companies;
        const DevReply list =
            _server->call("GET", QStringLiteral("company/list"), QByteArray(), _token);
        for (const Json &entry : list.body["companies"])
            companies.append(*mervane_shared::Company::fromJson(entry));
        _context->session().setUser(*user);
        _context->session().setCompanies(companies);
        // The name is optional and is tested before it is read. The company chosen here is the one
        // that company() and the view models work with from now on; the check after the loop stops
        // the run if no name matched.
        for (const auto &company : companies) {
            if (company.companyName && company.companyName->startsWith(u"Hoffmann"))
                _context->session().setSelectedCompany(company);
        }
        QVERIFY(_context->session().selectedCompany());
        _service = std::make_unique<PlantrailService>(_context->api());
    }
    void cleanupTestCase()
    {
        // The service goes before the context whose api it was built on, and both go before the
        // server stops, so no client object is left talking to a process that has ended.
        _service.reset();
        _context.reset();
        _server->stop();
    }

    // Runs first: the seeded chain is whole before the board test archives a task.
    void dependenciesFormAPathAndBadOnesAreRefused()
    {
        PlantrailViewModel model(_context->session(), *_service, _context->log());
        openSeededBoard(model);
        // A failed QVERIFY inside openSeededBoard returns only from that helper. Without this test
        // the slot would carry on with a board that is not open and read lists and ids that were
        // never filled.
        if (QTest::currentTestFailed())
            return;
        QCoro::waitFor(model.refreshTaskDependencies());
        QCOMPARE(model.taskDependencies().size(), 5);
        plantrail_gantt::ScheduleMap schedules;
        QHash<QString, QString> names;
        // Builds two lookups by task id: names, to make the result readable, and schedules, which
        // leaves out a task for which scheduleOf yields nothing.
        for (const PlantrailMap &task : model.tasks()) {
            names.insert(task.trimmedId(), task.text("name"));
            if (const auto schedule = plantrail_gantt::scheduleOf(task))
                schedules.insert(task.trimmedId(), *schedule);
        }
        const auto path = plantrail_gantt::computeCriticalPath(true, model.taskDependencies(), schedules);
        QStringList critical;
        for (const QString &id : path.taskIds)
            critical.append(names.value(id));
        // The order of the ids in the result is not part of this check, so the names are sorted
        // and compared with a list in the same order: "Arbeitsplatte" stands before "Aufmaß"
        // because r sorts before u.
        critical.sort();
        QCOMPARE(critical, (QStringList{QStringLiteral("Arbeitsplatte bestellen"),
                                        QStringLiteral("Aufmaß beim Kunden"),
                                        QStringLiteral("Fronten zuschneiden"),
                                        QStringLiteral("Montage vor Ort"),
                                        QStringLiteral("Zeichnung und Angebot")}));
        // Five tasks in one chain are joined by four links, so of the five seeded dependencies one
        // lies off the critical path.
        QCOMPARE(path.dependencyIds.size(), 4);

        // The names passed in must be on the seeded board, since the lookup result is used
        // directly.
        const auto idOf = [&model](const char *name) {
            return named(model.tasks(), QString::fromUtf8(name))->trimmedId();
        };
        const QString measure = idOf("Aufmaß beim Kunden");
        const QString drawing = idOf("Zeichnung und Angebot");
        const QString fitting = idOf("Montage vor Ort");
        const QString company = *_context->session().selectedCompanyId();
        const QString project = *model.selectedProjectId();
        // A second view model opens the other project, so that the selection of the first stays on
        // the kitchen project. Its first task serves as an existing id that belongs to the wrong
        // project.
        PlantrailViewModel other(_context->session(), *_service, _context->log());
        openSeededBoard(other);
        QCoro::waitFor(other.setSelectedProjectId(
            named(other.projects(), QStringLiteral("Einbauschrank Meyer"))->trimmedId()));
        const QString foreignTask = other.tasks().first().trimmedId();
        // Type and lag come in as Json rather than as typed values, so a row can send what a typed
        // call could not, such as the lag 1.5.
        const auto body = [&](const QString &task, const QString &on, Json type, Json lag) {
            Json out = {{"company_id", str(company)}, {"project_id", str(project)},
                        {"task_id", str(task)}, {"depends_on_task_id", str(on)},
                        {"dependency_type", type}, {"lag_days", lag}};
            return QByteArray::fromStdString(out.dump());
        };
        struct Refusal {
            const char *what;
            QByteArray body;
            int status;
        };
        // Requests that are wrong in themselves expect 400; those that clash with stored links
        // expect 409. The duplicate is judged by its pair of tasks, so sending type "ss" and lag 1
        // does not make it a new link. The cycle row lets the first task wait for the last, which
        // already waits for the first through the chain.
        const Refusal refusals[] = {
            {"self", body(drawing, drawing, "fs", 0), 400},
            {"duplicate pair", body(drawing, measure, "ss", 1), 409},
            {"cycle", body(measure, fitting, "fs", 0), 409},
            {"task of another project", body(drawing, foreignTask, "fs", 0), 400},
            {"unknown type", body(fitting, measure, "xx", 0), 400},
            {"fractional lag", body(fitting, measure, "fs", 1.5), 400},
        };
        // The label goes into the failure message, because a loop over rows would otherwise not
        // tell which request behaved differently.
        for (const Refusal &refusal : refusals) {
            const DevReply reply = _server->call("POST", QStringLiteral("plantrail/tasks/dependencies/create"),
                                                 refusal.body, _token);
            QVERIFY2(reply.status == refusal.status, refusal.what);
            QVERIFY2(reply.body.contains("error"), refusal.what);
        }

        // Measuring already comes before fitting in the chain, so this direct link is a shortcut
        // and not a cycle. The lag of -3 shows that negative whole numbers are accepted and come
        // back unchanged.
        const auto created = QCoro::waitFor(
            model.createTaskDependency(QStringLiteral("ss"), measure, -3, fitting));
        QVERIFY(created);
        QCOMPARE(created->value("lag_days"), Json(-3));
        QCoro::waitFor(model.refreshTaskDependencies(false));
        QCOMPARE(model.taskDependencies().size(), 6);
        QVERIFY(QCoro::waitFor(model.deleteTaskDependency(created->trimmedId())));
        // Asks the service and not the model, so the count is what the server holds after the
        // delete. It must be back at five, because the next test counts the same dependencies
        // again.
        QCOMPARE(QCoro::waitFor(_service->listTaskDependencies(company, project)).size(), 5);
    }

    void boardChangesReachTheServer()
    {
        // These ids outlive the block below and are all that passes from the first view model to
        // the second.
        QString moved;
        QString archived;
        QString doneColumn;
        {
            // This model is gone before the second is made, so whatever the fresh one shows has
            // come from the server and not from state kept in memory.
            PlantrailViewModel model(_context->session(), *_service, _context->log());
            openSeededBoard(model);
            if (QTest::currentTestFailed())
                return;
            doneColumn = named(model.columns(), QStringLiteral("Erledigt"))->trimmedId();
            QVERIFY(named(model.columns(), QStringLiteral("Erledigt"))->value("is_done") ==
                    Json(true));
            QCOMPARE(model.tasks().size(), 24);
            // Picks two different tasks in one pass. The first task outside the done column
            // becomes the moved one; the first other task becomes the archived one. With open
            // tasks A, B and C, A is moved and B archived; a done task standing before A would be
            // archived instead, leaving B alone.
            for (const PlantrailMap &task : model.tasks()) {
                if (task.text("column_id") != doneColumn && moved.isEmpty())
                    moved = task.trimmedId();
                else if (task.trimmedId() != moved && archived.isEmpty())
                    archived = task.trimmedId();
            }
            QVERIFY(!moved.isEmpty() && !archived.isEmpty());
            QVERIFY(QCoro::waitFor(model.moveTask(doneColumn, moved)));
            QVERIFY(QCoro::waitFor(model.archiveTask(archived)));
            QCOMPARE(model.tasks().size(), 23);
        }

        PlantrailViewModel fresh(_context->session(), *_service, _context->log());
        openSeededBoard(fresh);
        if (QTest::currentTestFailed())
            return;
        // 24 seeded tasks less the archived one. The loop below also checks by id that the right
        // one is missing and that the moved one stayed in its new column.
        QCOMPARE(fresh.tasks().size(), 23);
        bool found = false;
        for (const PlantrailMap &task : fresh.tasks()) {
            QVERIFY(task.trimmedId() != archived);
            if (task.trimmedId() == moved) {
                found = true;
                QCOMPARE(task.text("column_id"), doneColumn);
            }
        }
        QVERIFY(found);
        const QString company = *_context->session().selectedCompanyId();
        const QString project = *fresh.selectedProjectId();
        const auto events = QCoro::waitFor(_service->listTaskEvents(company, project, moved));
        // Exactly one event: the single move was recorded once, and archiving the other task added
        // nothing to this task's history.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().text("to_column_id"), doneColumn);
        // Archiving a task does not remove dependencies from the project: the five from the first
        // test are still listed.
        QCOMPARE(QCoro::waitFor(_service->listTaskDependencies(company, project)).size(), 5);

        // A null in an update clears the field; a key left out keeps it.
        const auto before = QCoro::waitFor(_service->getTaskDetails(company, project, moved));
        // The task must have an assignee at this point, otherwise finding null after the update
        // would prove nothing.
        QVERIFY(before && !before->value("assigned_to").is_null());
        // The values are given by position and must follow the order of the struct's fields. The
        // second sets the description, the fourth clears the assignee, and the empty braces leave
        // their fields out of the update, which the unchanged priority confirms below.
        PlantrailTaskUpdate update{before->text("name"),
                                   QStringLiteral("Neu"),
                                   {},
                                   FieldUpdate<QString>::clear(),
                                   {},
                                   {},
                                   {},
                                   std::nullopt};
        const auto after = QCoro::waitFor(_service->updateTask(company, project, moved, update));
        QVERIFY(after);
        QVERIFY(after->value("assigned_to").is_null());
        QCOMPARE(after->value("priority"), before->value("priority"));
        QCOMPARE(after->text("description"), QStringLiteral("Neu"));
    }

    void boardCardsCarryCountsAndNewTasksGoLast()
    {
        PlantrailViewModel model(_context->session(), *_service, _context->log());
        openSeededBoard(model);
        if (QTest::currentTestFailed())
            return;
        const PlantrailMap *delivery = named(model.tasks(), QStringLiteral("Lieferschein prüfen"));
        QVERIFY(delivery);
        QCOMPARE(delivery->value("subtasks_total"), Json(2));
        QCOMPARE(delivery->value("subtasks_done"), Json(1));
        // Not completed and with a due date before today: together these two checks make the task
        // an overdue one.
        QVERIFY(delivery->value("completed_at").is_null());
        // The first ten characters of the value are its date part in ISO form, which is all that
        // Qt::ISODate needs to parse a QDate.
        QVERIFY(QDate::fromString(delivery->text("due_date").left(10), Qt::ISODate) < QDate::currentDate());
        QCOMPARE(named(model.tasks(), QStringLiteral("Zeichnung und Angebot"))->value("attachments_total"),
                 Json(2));
        const PlantrailMap *old = named(model.tasks(), QStringLiteral("Altes Aufmaß archivieren"));
        QVERIFY(old && !old->text("completed_at").isEmpty());

        // The seed speaks the clients' priority vocabulary.
        const QStringList priorities{"low", "normal", "high", "urgent"};
        // An empty priority is allowed and means that the task has none; any other value has to be
        // one of the four words. The offending value is printed on failure.
        for (const PlantrailMap &task : model.tasks()) {
            const QString priority = task.text("priority");
            QVERIFY2(priority.isEmpty() || priorities.contains(priority), qPrintable(priority));
        }

        // Finds the highest sort_order among tasks without a column. The start value 0 doubles as
        // a marker: if no such task existed it would stay 0, and the check after the loop would
        // fail.
        double lastLoose = 0;
        for (const PlantrailMap &task : model.tasks()) {
            if (task.value("column_id").is_null())
                lastLoose = std::max(lastLoose, task.value("sort_order").get<double>());
        }
        QVERIFY(lastLoose > 0);
        // Created without a column, the task goes behind the last loose one with a gap of 1000, so
        // a highest value of 3000 gives 4000. The comparison relies on nothing else adding loose
        // tasks since the board was loaded.
        const auto created =
            QCoro::waitFor(model.createTaskAndReturn(std::nullopt, std::nullopt, QStringLiteral("Ohne Spalte")));
        QVERIFY(created);
        QVERIFY(created->value("column_id").is_null());
        QCOMPARE(created->value("sort_order").get<double>(), lastLoose + 1000);
        // Takes the new task off the board again, so later tests find the board as this one did.
        QVERIFY(QCoro::waitFor(model.archiveTask(created->trimmedId())));
    }

    void taskContentIsStoredAndServed()
    {
        PlantrailViewModel model(_context->session(), *_service, _context->log());
        openSeededBoard(model);
        if (QTest::currentTestFailed())
            return;
        const QString company = *_context->session().selectedCompanyId();
        const QString project = *model.selectedProjectId();
        const PlantrailMap *drawing = named(model.tasks(), QStringLiteral("Zeichnung und Angebot"));
        const PlantrailMap *fronts = named(model.tasks(), QStringLiteral("Fronten zuschneiden"));
        QVERIFY(drawing && fronts);
        // The id is copied out here because it is used through the whole test, while the pointer
        // depends on the model's task list staying as it is.
        const QString task = drawing->trimmedId();

        // Seeded comments, the first one mentioning Anna; a new comment keeps its mentions once.
        auto comments = QCoro::waitFor(_service->listTaskComments(company, project, task));
        QCOMPARE(comments.size(), 2);
        QVERIFY(comments.first().text("body").contains(u"@anna.berger"));
        QCOMPARE(comments.first().value("mention_user_ids").size(), 1u);
        QCOMPARE(comments.first().value("user")["lastname"], Json("Hoffmann"));
        const QString anna =
            QString::fromStdString(comments.first().value("mention_user_ids")[0].get<std::string>());
        // Sends blanks around the text and the same id twice. The checks below expect the body
        // trimmed and the mention stored once.
        QVERIFY(QCoro::waitFor(model.addTaskComment(QStringLiteral("  @anna.berger bitte prüfen "),
                                                    {anna, anna}, task)));
        comments = QCoro::waitFor(_service->listTaskComments(company, project, task));
        QCOMPARE(comments.size(), 3);
        QCOMPARE(comments.last().text("body"), QStringLiteral("@anna.berger bitte prüfen"));
        QCOMPARE(comments.last().value("mention_user_ids"), Json::array({str(anna)}));
        QVERIFY(!comments.last().text("created_at").isEmpty());
        // Sent raw, since the point is the status: a mention of an id that belongs to nobody makes
        // the whole comment invalid and gives 400.
        const DevReply foreignMention = _server->call(
            "POST", QStringLiteral("plantrail/tasks/comments/create"),
            Json{{"company_id", str(company)}, {"project_id", str(project)}, {"task_id", str(task)},
                 {"body", "x"}, {"mention_user_ids", Json::array({"nobody"})}},
            _token);
        QCOMPARE(foreignMention.status, 400);

        // Tags: prefix matches before contained ones.
        QStringList tags;
        for (const PlantrailMap &tag : QCoro::waitFor(_service->searchTags(company, QStringLiteral("ba"))))
            tags.append(tag.text("name"));
        QCOMPARE(tags, QStringList({QStringLiteral("backend")}));
        tags.clear();
        for (const PlantrailMap &tag : QCoro::waitFor(_service->searchTags(company, QStringLiteral("g"))))
            tags.append(tag.text("name"));
        // None of these names starts with g, so all four match inside the word and show the order
        // within that group: alphabetical without regard to case, which is why "Lieferung" stands
        // after "bug" and not before it.
        QCOMPARE(tags, QStringList({QStringLiteral("bug"), QStringLiteral("Lieferung"),
                                    QStringLiteral("Montage"), QStringLiteral("urgent")}));

        // Subtasks: seeded, created, ticked, renamed, reordered and deleted.
        const QString frontsId = fronts->trimmedId();
        // Loads the subtasks into the model first; the counts and the ids below are read from that
        // list.
        QCoro::waitFor(model.loadTaskSubtasks(frontsId, true));
        QCOMPARE(model.taskSubtasks().size(), 3);
        QCOMPARE(model.taskSubtasksDoneCount(), 1);
        QVERIFY(QCoro::waitFor(model.createTaskSubtask(QStringLiteral("Schleifen"), frontsId)));
        QCOMPARE(model.taskSubtasks().size(), 4);
        // Both ids are remembered now, because the reordering below changes which subtask is first
        // and which is last.
        const QString first = model.taskSubtasks().first().id;
        const QString added = model.taskSubtasks().last().id;
        // Two separate updates: the first sets only the done flag, the second passes nullopt for
        // it and sets only the name. The stored subtask must show both, so the rename may not
        // reset the flag.
        QVERIFY(QCoro::waitFor(model.updateTaskSubtask(added, frontsId, true)));
        QVERIFY(QCoro::waitFor(
            model.updateTaskSubtask(added, frontsId, std::nullopt, QStringLiteral("Fein schleifen"))));
        QStringList order;
        for (const auto &subtask : model.taskSubtasks())
            order.append(subtask.id);
        // With subtasks A, B, C and the added D, the order becomes B, C, D, A. Deleting the first
        // of it removes B and leaves C, D, A.
        order.move(0, order.size() - 1);
        QVERIFY(QCoro::waitFor(model.reorderTaskSubtasks(order, frontsId)));
        QVERIFY(QCoro::waitFor(model.deleteTaskSubtask(order.first(), frontsId)));
        // Reads the list back from the server. In the example above A is last, D with its new name
        // stands at index 1, done and with a completion time, and C leads with position 1.
        const auto stored = QCoro::waitFor(_service->listTaskSubtasks(company, project, frontsId));
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.last().id, first);
        QCOMPARE(stored.at(1).name, QStringLiteral("Fein schleifen"));
        QVERIFY(stored.at(1).isDone && stored.at(1).completedAt);
        QCOMPARE(stored.at(0).position, 1);

        // Attachments: the seeded PNG and PDF, an upload, its download and its removal.
        auto files = QCoro::waitFor(_service->listTaskAttachments(company, project, task));
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.first().text("content_type"), QStringLiteral("image/png"));
        const auto png = QCoro::waitFor(model.downloadTaskAttachment(files.first().trimmedId()));
        QVERIFY(png);
        // The first bytes identify the file as a PNG. The hex escape ends before the P, because P
        // is not a hex digit.
        QVERIFY(png->bytes.startsWith("\x89PNG"));
        QCOMPARE(png->fileName, QStringLiteral("Skizze Küche.png"));
        // The size in the listing has to equal the number of bytes delivered. The cast gives both
        // sides the same type, which QCOMPARE requires.
        QCOMPARE(qint64(png->bytes.size()), files.first().value("size_bytes").get<qint64>());
        const auto pdf = QCoro::waitFor(model.downloadTaskAttachment(files.last().trimmedId()));
        QVERIFY(pdf && pdf->bytes.startsWith("%PDF-"));

        // The file name contains a non-ASCII letter on purpose of the round trip: it has to come
        // back unchanged in the listing.
        QVERIFY(QCoro::waitFor(model.uploadTaskAttachment(QByteArray("a;b\n1;2\n"),
                                                          QStringLiteral("text/csv"),
                                                          QStringLiteral("Maße.csv"), task)));
        files = QCoro::waitFor(_service->listTaskAttachments(company, project, task));
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.last().text("filename"), QStringLiteral("Maße.csv"));
        // Two lines of three characters, each with a line feed: 4 + 4 = 8 bytes.
        QCOMPARE(files.last().value("size_bytes"), Json(8));
        const auto csv = QCoro::waitFor(model.downloadTaskAttachment(files.last().trimmedId()));
        QVERIFY(csv);
        QCOMPARE(csv->bytes, QByteArray("a;b\n1;2\n"));
        // The project's listing holds the same three files as the task, the two seeded ones and
        // the upload, and adds the task's name and id to each entry checked here.
        const auto byProject = QCoro::waitFor(_service->listProjectAttachments(company, project));
        QCOMPARE(byProject.size(), 3);
        QCOMPARE(byProject.first().text("task_name"), QStringLiteral("Zeichnung und Angebot"));
        QCOMPARE(byProject.first().text("task_id"), task);
        // One more than the project's three, so the space listing reaches beyond the selected
        // project. Both counts include the upload and would be one lower after the delete below.
        QCOMPARE(QCoro::waitFor(_service->listSpaceAttachments(company, *model.selectedSpaceId()))
                     .size(),
                 4);
        // The text contains a blank and an exclamation mark, which are not in the Base64 alphabet,
        // so the upload is refused with 400. The count after the delete also shows that nothing of
        // it was stored.
        const DevReply badBase64 = _server->call(
            "POST", QStringLiteral("plantrail/tasks/attachments/upload"),
            Json{{"company_id", str(company)}, {"project_id", str(project)}, {"task_id", str(task)},
                 {"filename", "x.bin"}, {"content_type", "application/octet-stream"},
                 {"bytes_base64", "no base64!"}},
            _token);
        QCOMPARE(badBase64.status, 400);
        QVERIFY(QCoro::waitFor(model.deleteTaskAttachment(files.last().trimmedId(), task)));
        QCOMPARE(QCoro::waitFor(_service->listTaskAttachments(company, project, task)).size(), 2);

        // An id that does not exist gives 404. An existing file in a space closed to the caller
        // gives 403 instead, as nonMembersReachNothingOfTheSpace checks.
        const DevReply unknown = _server->call(
            "GET", QStringLiteral("plantrail/tasks/attachments/unknown/download"), QByteArray(),
            _token);
        QCOMPARE(unknown.status, 404);
    }

    void spacesProjectsAndMembersOfTheMainScreen()
    {
        PlantrailViewModel model(_context->session(), *_service, _context->log());
        openSeededBoard(model);
        if (QTest::currentTestFailed())
            return;
        const QString orders = *model.selectedSpaceId();
        const QString kitchen = *model.selectedProjectId();
        // The workload is a nested lookup from project id to assignee to a number, with a fixed
        // key for tasks that have no assignee. A missing project or key would read as 0 through
        // value(), so the expected 1 also proves that the entry exists.
        QCoro::waitFor(model.loadWorkloadByProjectForSpace(orders));
        QCOMPARE(model.workloadByProjectForSpace(orders).value(kitchen).value(
                     QStringLiteral("__unassigned__")),
                 1);
        const PlantrailMap *office = named(model.spaces(), QStringLiteral("Verwaltung"));
        QVERIFY(office);
        const QString officeId = office->trimmedId();
        // This space has no projects. The empty list is expected after an explicit load for it,
        // without changing the selected space.
        QCoro::waitFor(model.loadProjectsForSpace(officeId));
        QVERIFY(model.projectsForSpace(officeId).isEmpty());

        // A space and a project made from the screen, then deleted: both disappear.
        QVERIFY(QCoro::waitFor(model.createSpace(std::nullopt, QStringLiteral("Montage"))));
        const PlantrailMap *created = named(model.spaces(), QStringLiteral("Montage"));
        QVERIFY(created);
        const QString spaceId = created->trimmedId();
        // Creating a space also selects it. The calls below depend on that: createProject and
        // addSpaceMember are given no space id and work on the selected one.
        QCOMPARE(*model.selectedSpaceId(), spaceId);
        QVERIFY(QCoro::waitFor(model.createProject(std::nullopt, QStringLiteral("Halle 2"),
                                                   QStringLiteral("H2"))));
        const PlantrailMap *project = named(model.projectsForSpace(spaceId), QStringLiteral("Halle 2"));
        QVERIFY(project);
        const QString projectId = project->trimmedId();
        QVERIFY(QCoro::waitFor(model.deleteProject(projectId, spaceId)));
        QVERIFY(model.projectsForSpace(spaceId).isEmpty());

        // Members: a company member joins once; a second add and a stranger are refused.
        QCoro::waitFor(model.refreshCompanyUsers());
        QString jonas;
        for (const PlantrailMap &user : model.companyUsers()) {
            // The record may carry the person's id under "id" or only under "user_id", so the
            // second is used when the first is empty.
            if (user.text("email").startsWith(u"jonas"))
                jonas = user.trimmedId().isEmpty() ? user.text("user_id") : user.trimmedId();
        }
        QVERIFY(!jonas.isEmpty());
        QVERIFY(QCoro::waitFor(model.addSpaceMember(QStringLiteral("editor"), jonas)));
        bool listed = false;
        // Looks for the person and the role in the same entry; finding each in a different entry
        // would not count.
        for (const PlantrailMap &member : model.spaceMembers())
            listed = listed || (member.text("user_id") == jonas &&
                                member.text("role") == QStringLiteral("editor"));
        QVERIFY(listed);
        const QString company = *_context->session().selectedCompanyId();
        // Sends the request raw, because the view model's answer does not tell a duplicate from an
        // unknown person.
        const auto add = [&](const QString &userId) {
            const Json body = {{"company_id", str(company)}, {"space_id", str(spaceId)},
                               {"user_id", str(userId)}, {"role", "viewer"}};
            return _server->call("POST", QStringLiteral("plantrail/spaces/members/add"),
                                 QByteArray::fromStdString(body.dump()), _token)
                .status;
        };
        // Already a member, so 409, even though the role asked for now is another one. An id
        // outside the company is an invalid request and gives 400.
        QCOMPARE(add(jonas), 409);
        QCOMPARE(add(QStringLiteral("not-a-colleague")), 400);

        QVERIFY(QCoro::waitFor(model.deleteSpace(spaceId)));
        QVERIFY(!named(model.spaces(), QStringLiteral("Montage")));
        // The server may answer a deleted space with a refusal or with an empty list; both count
        // as gone. The status has to be tested first, because a refusal need not have a "projects"
        // entry to look at.
        const DevReply gone = _server->call(
            "GET",
            QStringLiteral("plantrail/projects/list?company_id=%1&space_id=%2").arg(company, spaceId),
            QByteArray(), _token);
        QVERIFY(gone.status != 200 || gone.body["projects"].empty());
    }

    // What a task's page and dialogs make of the space's members as this backend lists them:
    // the three by name for "Assigned to" and the mention box, and "@Anna" stored with her id.
    void spaceMembersNameAssigneesAndMentions()
    {
        PlantrailViewModel model(_context->session(), *_service, _context->log());
        openSeededBoard(model);
        if (QTest::currentTestFailed())
            return;
        const PlantrailMap *drawing = named(model.tasks(), QStringLiteral("Zeichnung und Angebot"));
        QVERIFY(drawing);
        const QString task = drawing->trimmedId();
        // The assignee list below is made from the members and the task's details together, so the
        // details have to be loaded first.
        QCoro::waitFor(model.loadTaskDetails(task));
        QCOMPARE(model.spaceMembers().size(), 3);

        QStringList assignees;
        QString anna;
        // Writes each person as name and address in one string, so the comparison below covers the
        // fields and the alphabetical order at once. The admin's id is picked up on the way for
        // the mention checks.
        for (const plantrail_page::Member &member : plantrail_page::assigneeList(model.spaceMembers(), model.taskDetails())) {
            assignees << member.name() + QStringLiteral(" <") + member.email + u'>';
            if (member.firstname == u"Anna")
                anna = member.id;
        }
        QCOMPARE(assignees, (QStringList{"Anna Berger <anna.berger@demo.palvero.example>",
                                         "Jonas Keller <jonas.keller@demo.palvero.example>",
                                         "Miriam Hoffmann <inhaber@demo.palvero.example>"}));
        QStringList offered;
        // The typed letters match anywhere in the name and without regard to case: "an" begins the
        // admin's first name and sits inside the owner's surname, while the third member's name
        // does not contain it.
        for (const plantrail_page::Member &member : plantrail_page::mentionCandidates(model.spaceMembers(), QStringLiteral("an")))
            offered << member.name();
        QCOMPARE(offered, (QStringList{"Anna Berger", "Miriam Hoffmann"}));

        const QString body = QStringLiteral("Bitte @Anna prüfen");
        // The first name alone after the @ sign is enough to find the member, and the result holds
        // exactly one id.
        const QStringList mentioned = plantrail_page::extractMentionUserIds(body, model.spaceMembers());
        QCOMPARE(mentioned, QStringList{anna});
        QVERIFY(QCoro::waitFor(model.addTaskComment(body, mentioned, task)));
        const auto comments = QCoro::waitFor(_service->listTaskComments(
            *_context->session().selectedCompanyId(), *model.selectedProjectId(), task));
        // Taken as the last comment and not by count, since taskContentIsStoredAndServed has
        // already left one more on this task.
        QCOMPARE(comments.last().text("body"), body);
        QCOMPARE(comments.last().value("mention_user_ids"), Json::array({str(anna)}));
    }

    void otherCompaniesAreRefused()
    {
        // The owner needs the id of a real company he does not belong to. The member's own company
        // list supplies it: any entry other than the selected company will do, and the last one
        // found is kept.
        QString foreign;
        const QString memberToken =
            _server->login(QStringLiteral("jonas.keller@demo.palvero.example"), kPassword);
        const DevReply list =
            _server->call("GET", QStringLiteral("company/list"), QByteArray(), memberToken);
        for (const Json &entry : list.body["companies"]) {
            const QString id = QString::fromStdString(entry["company_id"].get<std::string>());
            if (!_context->session().selectedCompanyId() ||
                id != *_context->session().selectedCompanyId())
                foreign = id;
        }
        QVERIFY(!foreign.isEmpty());
        // Asked with the owner's token, not the member's, so the id is valid but the caller is a
        // stranger to that company.
        const DevReply refused =
            _server->call("GET", QStringLiteral("plantrail/spaces/list?company_id=") + foreign,
                          QByteArray(), _token);
        QCOMPARE(refused.status, 403);
        // The service turns the same refusal into an empty list, so callers of listSpaces cannot
        // tell it from a company without spaces.
        QVERIFY(QCoro::waitFor(_service->listSpaces(foreign)).isEmpty());
    }

    // Each caller tries what his role in the customer orders space does not allow; every refusal
    // is a 403 with its reason and leaves the store as it was.
    void spaceRolesLimitWhoChangesTheSpace_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("role");
        // Caller and target are the role names that tokenOf and userId understand. An empty target
        // or role means that the field is left out of the request.
        const auto row = [](const char *name, const char *caller, const char *path, const char *target,
                            const char *role) {
            QTest::newRow(name) << QString::fromLatin1(caller) << QStringLiteral("plantrail/spaces/") + QLatin1String(path)
                                << QString::fromLatin1(target) << QString::fromLatin1(role);
        };
        row("member renames the space", "member", "update", "", "");
        row("member deletes the space", "member", "delete", "", "");
        // The person to be added is already in the space, yet 403 is expected and not 409: the
        // caller's right is judged before the duplicate.
        row("member adds a member", "member", "members/add", "admin", "viewer");
        row("member demotes the owner", "member", "members/update", "owner", "member");
        row("member makes himself owner", "member", "members/update", "member", "owner");
        row("member makes himself manager", "member", "members/update", "member", "manager");
        row("member removes the owner", "member", "members/remove", "owner", "");
        row("admin makes himself owner", "admin", "members/update", "admin", "owner");
        row("admin demotes the owner", "admin", "members/update", "owner", "admin");
        row("admin removes the owner", "admin", "members/remove", "owner", "");
        // The owner may normally change members, but not so that the space is left without an
        // owner. ownersAndAdminsManageTheirSpace shows the same step succeeding once there is a
        // second one.
        row("last owner demotes himself", "owner", "members/update", "owner", "admin");
        row("last owner leaves", "owner", "members/remove", "owner", "");
    }
    void spaceRolesLimitWhoChangesTheSpace()
    {
        QFETCH(QString, caller);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QFETCH(QString, role);
        const QString space = seededSpace(QStringLiteral("Kundenaufträge"));
        // One body fits all the paths: the name is there for the rename rows, and user and role
        // are added only when the row names them.
        Json body = {{"company_id", str(company())}, {"space_id", str(space)}, {"name", "Umbenannt"}};
        if (!target.isEmpty())
            body["user_id"] = str(userId(target));
        if (!role.isEmpty())
            body["role"] = str(role);
        // The dump is taken after the ids have been looked up and right before the request.
        // Comparing it as a whole catches any side effect, also in tables the request should have
        // nothing to do with.
        const QString before = _server->dumpEveryTable();
        const DevReply reply = _server->call("POST", path, QByteArray::fromStdString(body.dump()), tokenOf(caller));
        QCOMPARE(reply.status, 403);
        QVERIFY(!jsonText(reply.body, "error").isEmpty());
        QCOMPARE(_server->dumpEveryTable(), before);
    }

    // What the members dialog of a plain member sends is refused without a message, as any
    // refusal of the server is; his delete of the space ends with the screen's own failure text.
    void refusedMemberChangeChangesNothingOnScreen()
    {
        // Puts the shared context under the member's token. Service and view model are unchanged
        // and simply act as another person until the token is put back.
        _context->setSessionToken(tokenOf(QStringLiteral("member")));
        {
            // The block ends this model before the owner's token returns, so none of its requests
            // can run under the wrong person.
            PlantrailViewModel model(_context->session(), *_service, _context->log());
            openSeededBoard(model);
            QCoro::waitFor(model.refreshSpaceMembers());
            // A copy, not a reference, because the refresh below may replace the model's own list
            // and the two are compared.
            const PlantrailMaps members = model.spaceMembers();
            QVERIFY(!members.isEmpty());
            QVERIFY(!QCoro::waitFor(model.updateSpaceMemberRole(QStringLiteral("manager"), userId(QStringLiteral("member")))));
            QVERIFY(!QCoro::waitFor(model.removeSpaceMember(userId(QStringLiteral("owner")))));
            // Both calls reported failure through their return value only. Checking it here
            // matters, because the delete below does set an error text.
            QVERIFY(!model.error());
            // Loads the members again from the server, so the comparison does not rest on a list
            // the model merely left alone.
            QCoro::waitFor(model.refreshSpaceMembers());
            QCOMPARE(model.spaceMembers().size(), members.size());
            const QString space = *model.selectedSpaceId();
            QVERIFY(!QCoro::waitFor(model.deleteSpace(space)));
            QCOMPARE(model.error().value_or(QString()), QStringLiteral("Space konnte nicht gelöscht werden."));
            QVERIFY(named(model.spaces(), QStringLiteral("Kundenaufträge")));
        }
        // The tests share this context, and the ones after this expect to act as the owner again.
        _context->setSessionToken(_token);
    }

    // The owner shares a new space: an admin of it manages its members below the owner, a second
    // owner lets the first one step down, and a member sees the space once he is in it.
    void ownersAndAdminsManageTheirSpace()
    {
        // The creator becomes the owner of the new space, which the later steps depend on.
        const Json created = call(QStringLiteral("owner"), "plantrail/spaces/create", {{"name", "Montageplanung"}});
        const QString space = jsonText(created["space"], "id");
        QVERIFY(!space.isEmpty());
        // Returns only the status code. An empty role string leaves the field out, which the
        // remove call uses; company_id is added further down, in call().
        const auto member = [&](const char *caller, const char *path, const char *target, const char *role) {
            Json body = {{"space_id", str(space)}, {"user_id", str(userId(QString::fromLatin1(target)))}};
            if (*role)
                body["role"] = role;
            return lastStatus(QString::fromLatin1(caller), path, body);
        };
        QVERIFY(!spaceIdsOf(QStringLiteral("member")).contains(space));
        QCOMPARE(member("owner", "plantrail/spaces/members/add", "admin", "admin"), 200);
        QCOMPARE(member("admin", "plantrail/spaces/members/add", "member", "viewer"), 200);
        QVERIFY(spaceIdsOf(QStringLiteral("member")).contains(space));
        QCOMPARE(member("admin", "plantrail/spaces/members/update", "member", "editor"), 200);
        // An admin may add members and change their roles, as the two calls before show, but may
        // not hand out ownership.
        QCOMPARE(member("admin", "plantrail/spaces/members/update", "member", "owner"), 403);
        // Even the owner gets 400 here: "chief" is not a known role, so this is an invalid request
        // and not a missing right.
        QCOMPARE(member("owner", "plantrail/spaces/members/update", "member", "chief"), 400);
        // The order of these two steps is essential. With the admin raised to owner, the first
        // owner is no longer the last and may become an editor; the other way round the server
        // would answer 403.
        QCOMPARE(member("owner", "plantrail/spaces/members/update", "admin", "owner"), 200);
        QCOMPARE(member("owner", "plantrail/spaces/members/update", "owner", "editor"), 200);
        // As an editor the former owner can no longer rename the space he created.
        QCOMPARE(lastStatus(QStringLiteral("owner"), "plantrail/spaces/update", {{"space_id", str(space)}, {"name", "X"}}), 403);
        QCOMPARE(member("admin", "plantrail/spaces/members/remove", "member", ""), 200);
        QVERIFY(!spaceIdsOf(QStringLiteral("member")).contains(space));
        // Done by the second owner, as the first no longer has the right. It also clears the space
        // away for the tests that follow.
        QCOMPARE(lastStatus(QStringLiteral("admin"), "plantrail/spaces/delete", {{"space_id", str(space)}}), 200);
    }

    // A company member outside a space reaches nothing of it: not its projects, tasks, comments,
    // files or tags, by any path, and the space list does not name it.
    void nonMembersReachNothingOfTheSpace_data()
    {
        // Paths and bodies contain placeholders such as {space}, because the ids are made by the
        // server at run time. The test function fills them in before it sends the request.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        const auto read = [](const char *name, const char *path) {
            QTest::newRow(name) << QByteArray("GET") << QString::fromLatin1(path) << QString();
        };
        const auto change = [](const char *name, const char *path, const char *fields) {
            QTest::newRow(name) << QByteArray("POST") << QString::fromLatin1(path) << QString::fromLatin1(fields);
        };
        read("members", "plantrail/spaces/members/list?company_id={company}&space_id={space}");
        read("projects", "plantrail/projects/list?company_id={company}&space_id={space}");
        read("columns", "plantrail/columns/list?company_id={company}&space_id={space}");
        read("workload", "plantrail/spaces/workload?company_id={company}&space_id={space}");
        read("board", "plantrail/board/tasks?company_id={company}&project_id={project}");
        read("task", "plantrail/tasks/get?company_id={company}&project_id={project}&task_id={task}");
        read("comments", "plantrail/tasks/comments/list?company_id={company}&project_id={project}&task_id={task}");
        read("task files", "plantrail/tasks/attachments/list?company_id={company}&project_id={project}&task_id={task}");
        read("space files", "plantrail/attachments/list_for_space?company_id={company}&space_id={space}");
        // This path and the file delete below name only the attachment. The server has to work out
        // by itself which space the file belongs to before it can refuse.
        read("download", "plantrail/tasks/attachments/{attachment}/download");
        change("new project", "plantrail/projects/create", R"({"company_id":"{company}","space_id":"{space}","name":"P"})");
        change("new task", "plantrail/tasks/create", R"({"company_id":"{company}","project_id":"{project}","name":"T"})");
        change("task update", "plantrail/tasks/update",
               R"({"company_id":"{company}","project_id":"{project}","task_id":"{task}","name":"T"})");
        change("comment", "plantrail/tasks/comments/create",
               R"({"company_id":"{company}","project_id":"{project}","task_id":"{task}","body":"x","mention_user_ids":[]})");
        change("file delete", "plantrail/tasks/attachments/delete", R"({"attachment_id":"{attachment}"})");
        change("space delete", "plantrail/spaces/delete", R"({"company_id":"{company}","space_id":"{space}"})");
        // The caller tries to let himself in, and as an owner at that; {me} stands for his own
        // user id.
        change("join", "plantrail/spaces/members/add",
               R"({"company_id":"{company}","space_id":"{space}","user_id":"{me}","role":"owner"})");
    }
    void nonMembersReachNothingOfTheSpace()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        // Has to come before the dump below: the first row creates the space here, and doing so
        // between the two dumps would look like a change made by the refused request. Later rows
        // get the stored ids.
        const QHash<QString, QString> &ids = secretSpace();
        QVERIFY(!ids.isEmpty());
        // Replaces a name only together with the braces directly around it, so the braces of the
        // JSON text itself are left alone. Placeholders that a row does not use are simply not
        // found.
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            path.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
            body.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        }
        const QString before = _server->dumpEveryTable();
        const DevReply reply = _server->call(method, path, body.toUtf8(), tokenOf(QStringLiteral("member")));
        QCOMPARE(reply.status, 403);
        QVERIFY(!jsonText(reply.body, "error").isEmpty());
        QCOMPARE(_server->dumpEveryTable(), before);
        QVERIFY(!spaceIdsOf(QStringLiteral("member")).contains(ids.value(QStringLiteral("space"))));
        // The tag search covers the whole company, so it is allowed and answers 200. What must not
        // happen is that the tag set on the hidden task turns up in the result.
        const DevReply tags = _server->call(
            "GET", QStringLiteral("plantrail/tags/search?company_id=%1&q=vertraulich").arg(company()), QByteArray(),
            tokenOf(QStringLiteral("member")));
        QCOMPARE(tags.status, 200);
        QVERIFY(tags.body["tags"].empty());
    }

private:
    // Valid only after initTestCase, which checks that a company is selected; the optional is read
    // here without a test.
    QString company() const { return *_context->session().selectedCompanyId(); }

    // The three people of the seeded company by the role each has in the seeded spaces.
    QString tokenOf(const QString &who)
    {
        static const QHash<QString, QString> emails = {
            {QStringLiteral("owner"), kOwner},
            {QStringLiteral("admin"), QStringLiteral("anna.berger@demo.palvero.example")},
            {QStringLiteral("member"), QStringLiteral("jonas.keller@demo.palvero.example")}};
        // Each person logs in once and the token is kept. The owner reuses the token from
        // initTestCase. Only the three names in the table are meant to be passed: for another one
        // the lookup gives an empty address.
        if (!_tokens.contains(who))
            _tokens.insert(who, who == QLatin1String("owner") ? _token : _server->login(emails.value(who), kPassword));
        return _tokens.value(who);
    }
    QString userId(const QString &who)
    {
        // Asks the server on every call who the token belongs to, so the id does not depend on any
        // list of members.
        return jsonText(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), tokenOf(who)).body, "id");
    }

    Json call(const QString &who, const char *path, Json body)
    {
        // The body is this function's own copy, so the caller's value is not touched. The company
        // is set here and replaces one that the caller may have put in.
        body["company_id"] = str(company());
        const DevReply reply = _server->call("POST", QString::fromLatin1(path), QByteArray::fromStdString(body.dump()), tokenOf(who));
        // Kept for lastStatus(), since the return value carries only the body. The next call
        // overwrites it.
        _lastStatus = reply.status;
        return reply.body;
    }
    int lastStatus(const QString &who, const char *path, Json body)
    {
        call(who, path, std::move(body));
        return _lastStatus;
    }

    QStringList spaceIdsOf(const QString &who)
    {
        const DevReply list = _server->call(
            "GET", QStringLiteral("plantrail/spaces/list?company_id=") + company(), QByteArray(), tokenOf(who));
        QStringList ids;
        for (const Json &space : list.body["spaces"])
            ids.append(jsonText(space, "id"));
        return ids;
    }
    QString seededSpace(const QString &name)
    {
        // Uses the owner's token whoever the test is about, so the space is found even if the
        // caller under test could not list it. An unknown name gives an empty string.
        const DevReply list = _server->call(
            "GET", QStringLiteral("plantrail/spaces/list?company_id=") + company(), QByteArray(), _token);
        for (const Json &space : list.body["spaces"])
            if (jsonText(space, "name") == name)
                return jsonText(space, "id");
        return {};
    }

    // A space of the owner alone, with a project, a tagged task, a comment and a file.
    const QHash<QString, QString> &secretSpace()
    {
        // An empty hash means not built yet. Once filled it is returned as it is, so the rows of
        // the data-driven test share one space instead of making one each.
        if (!_secret.isEmpty())
            return _secret;
        // Each step needs the id that the one before returned: space, project, task, and then what
        // hangs on the task.
        const QString space = jsonText(call(QStringLiteral("owner"), "plantrail/spaces/create", {{"name", "Geschäftsführung"}})["space"], "id");
        const QString project = jsonText(
            call(QStringLiteral("owner"), "plantrail/projects/create", {{"space_id", str(space)}, {"name", "Nachfolge"}})["project"], "id");
        const QString task = jsonText(
            call(QStringLiteral("owner"), "plantrail/tasks/create", {{"project_id", str(project)}, {"name", "Vertrag"}})["task"], "id");
        // Tags are set by an update after the task has been created. The tag is a word that only
        // this task carries, which makes the search at the end of the test conclusive.
        call(QStringLiteral("owner"), "plantrail/tasks/update",
             {{"project_id", str(project)}, {"task_id", str(task)}, {"name", "Vertrag"}, {"tags", {"vertraulich"}}});
        call(QStringLiteral("owner"), "plantrail/tasks/comments/create",
             {{"project_id", str(project)}, {"task_id", str(task)}, {"body", "Entwurf"}, {"mention_user_ids", Json::array()}});
        const QString attachment = jsonText(
            call(QStringLiteral("owner"), "plantrail/tasks/attachments/upload",
                 {{"project_id", str(project)}, {"task_id", str(task)}, {"filename", "vertrag.txt"},
                  {"content_type", "text/plain"}, {"bytes_base64", "VmVydHJhZw=="}})["attachment"],
            "id");
        // If an id is missing, nothing is stored and the caller gets the empty hash, which its own
        // check turns into a failure. The next row would then try again from the start.
        if (space.isEmpty() || project.isEmpty() || task.isEmpty() || attachment.isEmpty())
            return _secret;
        // The keys are the placeholder names used in the rows of
        // nonMembersReachNothingOfTheSpace_data, so a new placeholder there needs an entry here.
        _secret = {{QStringLiteral("company"), company()}, {QStringLiteral("space"), space},
                   {QStringLiteral("project"), project},   {QStringLiteral("task"), task},
                   {QStringLiteral("attachment"), attachment}, {QStringLiteral("me"), userId(QStringLiteral("member"))}};
        return _secret;
    }

    // Opens the seeded customer orders space and its kitchen project.
    void openSeededBoard(PlantrailViewModel &model)
    {
        // The order is fixed: refresh loads the spaces, selecting a space makes its projects
        // available, and only then can the project be found and selected. The checks in between
        // name the step that failed.
        QCoro::waitFor(model.refresh());
        QVERIFY2(!model.error(), qPrintable(model.error().value_or(QString())));
        // This space is not opened; finding it shows that the list holds more than the one space
        // used.
        QVERIFY(named(model.spaces(), QStringLiteral("Werkstatt")));
        const PlantrailMap *orders = named(model.spaces(), QStringLiteral("Kundenaufträge"));
        QVERIFY(orders);
        QCoro::waitFor(model.setSelectedSpaceId(orders->trimmedId()));
        QVERIFY(named(model.projects(), QStringLiteral("Einbauschrank Meyer")));
        const PlantrailMap *kitchen = named(model.projects(), QStringLiteral("Küche Schulz"));
        QVERIFY(kitchen);
        QCOMPARE(kitchen->text("project_key"), QStringLiteral("KS"));
        QCoro::waitFor(model.setSelectedProjectId(kitchen->trimmedId()));
    }

    // Members are destroyed in reverse order of declaration: service, context, the registrar the
    // context points to, the server, and at last its directory. Keep that order when adding or
    // moving one.
    QTemporaryDir _data;
    palvero::test::TestAppFolder _folder;
    std::unique_ptr<DevServerProcess> _server;
    QString _token;
    engine::PluginRegistrar _registrar;
    std::unique_ptr<EngineContext> _context;
    std::unique_ptr<PlantrailService> _service;
    // Session tokens by role name, filled by tokenOf on first use.
    QHash<QString, QString> _tokens;
    QHash<QString, QString> _secret;
    // Status of the latest request sent through call(); requests made directly on _server do not
    // change it.
    int _lastStatus = 0;
};

} // namespace tst_plantrail_devserver

// Needs no display, but does create a QCoreApplication, whose event handling QCoro::waitFor relies
// on while it waits for a reply. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_plantrail_devserver::TstPlantrailDevServer)
#include "tst_plantrail_devserver.moc"
