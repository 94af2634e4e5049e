/*
 * Checks the Plantrail service against a fake backend: how its calls read good, refused and broken
 * answers, which keys and query values they send, and how downloads get their file name. A test
 * prepares replies by method and path, waits for the service call and then looks at the result and
 * at the recorded requests. Several replies prepared for one path are served in the order they
 * were added, which some tests depend on. The engine is rebuilt before each test row, so request
 * counts start at zero.
 */
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

// The company id also exists as a narrow constant, which the expected JSON bodies and queries use
// directly; both must stay the same value.
const QString kCompany = QString::fromLatin1(kCompanyA);
const QString kSpace = QStringLiteral("3f1e6c2a-8d4b-4a7e-b5c9-0e2d7f6a1b83");
const QString kProject = QStringLiteral("p-1");

// Raises means that the call throws, FailureResult that it returns an empty list without throwing,
// and Items that it returns the two objects of the prepared list.
enum class Outcome { Raises, FailureResult, Items };

// An error status with a body that is no JSON. It separates readings that look at the status first
// from those that parse the body first.
FakeReply html500()
{
    return replyRaw(500, "<html><body>Internal Server Error</body></html>",
                    {{"Content-Type", "text/html"}});
}

// Status and content type are fine and just the body is broken, so a failure can come from parsing
// alone.
FakeReply unreadable200()
{
    return replyRaw(200, "{not json", {{"Content-Type", "application/json"}});
}

} // namespace

// Needed to keep an Outcome in a test data column; it stands at global scope because the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(Outcome)

class TstPlantrailService final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row as well, so a reply left unused by one row cannot answer the next.
    void init() { _engine = std::make_unique<PlantrailTestEngine>(); }
    void cleanup() { _engine.reset(); }

    // Which answers raise and which give the failure result, for one call of each reading.
    void readingModes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<Outcome>("outcome");
        // The 7 between the two objects must be skipped, which moves s2 to index 1, where the test
        // looks for it.
        const FakeReply spaces =
            reply(200, Json{{"spaces", maps({{{"id", "s1"}}, 7, {{"id", "s2"}}})}});
        // This reading parses the body before it looks at the status: the HTML page raises despite
        // the 500, while the readable JSON of the 403 below gives the failure result.
        QTest::newRow("first: 500 html raises") << "spaces" << html500() << Outcome::Raises;
        QTest::newRow("first: unreadable 200 raises")
            << "spaces" << unreadable200() << Outcome::Raises;
        QTest::newRow("first: refused json object")
            << "spaces" << reply(403, Json{{"error", "no"}}) << Outcome::FailureResult;
        // A "spaces" value that is not a list raises here, whereas the guarded reading answers a
        // wrong kind with the failure result.
        QTest::newRow("first: wrong kind raises")
            << "spaces" << reply(200, Json{{"spaces", "x"}}) << Outcome::Raises;
        QTest::newRow("first: objects only") << "spaces" << spaces << Outcome::Items;
        // Here the status decides first, so the HTML body of the 500 is never a parsing error.
        QTest::newRow("status: 500 html") << "comments" << html500() << Outcome::FailureResult;
        QTest::newRow("status: unreadable 200 raises")
            << "comments" << unreadable200() << Outcome::Raises;
        QTest::newRow("status: missing key")
            << "comments" << reply(200, Json::object()) << Outcome::FailureResult;
        QTest::newRow("guarded: 500 html") << "attachments" << html500() << Outcome::FailureResult;
        QTest::newRow("guarded: unreadable 200 raises")
            << "attachments" << unreadable200() << Outcome::Raises;
        // The number 3 in place of a list gives an empty result; the same kind of mistake raises
        // in the first reading.
        QTest::newRow("guarded: wrong kind")
            << "attachments" << reply(200, Json{{"attachments", 3}}) << Outcome::FailureResult;
    }
    void readingModes()
    {
        QFETCH(QString, call);
        QFETCH(FakeReply, answer);
        QFETCH(Outcome, outcome);
        const QMap<QString, QByteArray> paths{
            {"spaces", api("plantrail/spaces/list")},
            {"comments", api("plantrail/tasks/comments/list")},
            {"attachments", api("plantrail/tasks/attachments/list")}};
        // The reply must be in place before the service is called, since a QCoro task starts
        // running as soon as it is created.
        _engine->backend.on("GET", paths.value(call), answer);
        PlantrailService &service = *_engine->service;
        // The conditional needs one common task type, which the three list calls share. A name
        // other than the first two falls through to the attachments.
        auto task = call == u"spaces" ? service.listSpaces(kCompany)
                    : call == u"comments"
                        ? service.listTaskComments(kCompany, kProject, QStringLiteral("t1"))
                        : service.listTaskAttachments(kCompany, kProject, QStringLiteral("t1"));
        QString error;
        const auto result = QCoro::waitFor(caught(std::move(task), &error));
        if (outcome == Outcome::Raises) {
            QVERIFY(!result);
            // Two texts are possible: one for a body that cannot be parsed and one for a value of
            // the wrong kind.
            QVERIFY(error.contains(u"Unreadable server answer") ||
                    error.contains(u"Unexpected value"));
            // The result is empty in this case, so the checks below must not dereference it.
            return;
        }
        // Shows the text of an unexpected exception as the failure message.
        QVERIFY2(result, qPrintable(error));
        if (outcome == Outcome::FailureResult) {
            QVERIFY(result->isEmpty());
        } else {
            QCOMPARE(result->size(), 2);
            QCOMPARE(result->at(1).text("id"), QStringLiteral("s2"));
        }
    }

    // Rows differ in which of the two single-object tests runs first.
    void singleObjectPrecedence()
    {
        // Holds an id at the top level and also an object under each key, so the id that comes
        // back tells which of the two places was read first.
        const Json both{
            {"id", "whole"}, {"space", {{"id", "keyed"}}}, {"column", {{"id", "keyed"}}}};
        _engine->backend.on("POST", api("plantrail/spaces/create"), reply(200, both));
        _engine->backend.on("POST", api("plantrail/columns/create"), reply(200, both));
        // The second reply for the same path, served to the second createColumn call. It has
        // neither an id nor a "column" object.
        _engine->backend.on("POST", api("plantrail/columns/create"),
                            reply(200, Json{{"name", "x"}}));
        _engine->backend.on("POST", api("plantrail/spaces/members/add"),
                            reply(200, Json{{"id", "whole"}}));
        PlantrailService &service = *_engine->service;

        const auto space =
            QCoro::waitFor(service.createSpace(kCompany, QStringLiteral("S"), std::nullopt));
        // A space is taken from the whole answer when that has an id, ahead of the "space" object
        // inside it.
        QCOMPARE(space->text("id"), QStringLiteral("whole"));
        const auto column = QCoro::waitFor(
            service.createColumn(kCompany, kSpace, QStringLiteral("C"), std::nullopt, 0, false));
        // A column is looked up the other way round: the "column" object wins over the answer's
        // own id.
        QCOMPARE(column->text("id"), QStringLiteral("keyed"));
        QVERIFY(!QCoro::waitFor(
            service.createColumn(kCompany, kSpace, QStringLiteral("C"), std::nullopt, 0, false)));
        // The member is only ever the "member" object.
        QVERIFY(!QCoro::waitFor(service.addSpaceMember(kCompany, kSpace, QStringLiteral("u"),
                                                       QStringLiteral("admin"))));
    }

    // Fixes when an empty value is sent as null, which clears the field, and when its key is left
    // out, which leaves the field alone. The two must not be mixed up, so whole bodies are
    // compared.
    void bodyRules()
    {
        const Json task{{"task", {{"id", "t1"}}}};
        _engine->backend.on("POST", api("plantrail/spaces/update"), reply(200, Json{{"id", "s"}}));
        _engine->backend.on("POST", api("plantrail/spaces/create"), reply(200, Json{{"id", "s"}}));
        // Repeated because updateTask is called twice below.
        _engine->backend.on("POST", api("plantrail/tasks/update"), reply(200, task).repeated());
        _engine->backend.on("POST", api("plantrail/tasks/move"), reply(200, task));
        PlantrailService &service = *_engine->service;

        // A blank description in an update is sent as null. The create call after it has no
        // description at all and must omit the key.
        QCoro::waitFor(service.updateSpace(kCompany, kSpace, QStringLiteral("Werkstatt"),
                                           QStringLiteral("  ")));
        QCoro::waitFor(service.createSpace(kCompany, QStringLiteral("Werkstatt"), std::nullopt));
        // Fields left as {} are unchanged and must not appear in the body, nor must the absent tag
        // list; name and description remain.
        PlantrailTaskUpdate plain{
            QStringLiteral("Fräsen"), QStringLiteral("Tür"), {}, {}, {}, {}, {}, std::nullopt};
        QCoro::waitFor(service.updateTask(kCompany, kProject, QStringLiteral("t1"), plain));
        // The counterpart: cleared fields are sent as null. The description has no clear() form;
        // leaving it absent sends null as well.
        PlantrailTaskUpdate cleared{QStringLiteral("Fräsen"),
                                    std::nullopt,
                                    FieldUpdate<QString>::clear(),
                                    FieldUpdate<QString>::clear(),
                                    QDateTime(QDate(2024, 3, 10), QTime(0, 0)),
                                    FieldUpdate<QDateTime>::clear(),
                                    FieldUpdate<double>::clear(),
                                    QStringList{QStringLiteral("holz")}};
        QCoro::waitFor(service.updateTask(kCompany, kProject, QStringLiteral("t1"), cleared));
        // Both optionals are absent, yet they are treated differently: column_id is sent as null,
        // the other one has no key in the body.
        QCoro::waitFor(
            service.moveTask(kCompany, kProject, QStringLiteral("t1"), std::nullopt, std::nullopt));

        // Each call was awaited before the next one began, so the indexes below follow the order
        // of the calls above.
        const auto requests = _engine->backend.requests();
        QCOMPARE(requests.size(), 5);
        QCOMPARE(requests[0].json(), (Json{{"company_id", kCompanyA},
                                           {"space_id", kSpace.toStdString()},
                                           {"name", "Werkstatt"},
                                           {"description", nullptr}}));
        QCOMPARE(requests[1].json(), (Json{{"company_id", kCompanyA}, {"name", "Werkstatt"}}));
        QCOMPARE(requests[2].json(), (Json{{"company_id", kCompanyA},
                                           {"project_id", "p-1"},
                                           {"task_id", "t1"},
                                           {"name", "Fräsen"},
                                           {"description", "Tür"}}));
        // The start date is a local midnight, written with milliseconds and without a zone mark.
        QCOMPARE(requests[3].json(), (Json{{"company_id", kCompanyA},
                                           {"project_id", "p-1"},
                                           {"task_id", "t1"},
                                           {"name", "Fräsen"},
                                           {"description", nullptr},
                                           {"priority", nullptr},
                                           {"assigned_to", nullptr},
                                           {"start_date", "2024-03-10T00:00:00.000"},
                                           {"due_date", nullptr},
                                           {"estimate_hours", nullptr},
                                           {"tags", {"holz"}}}));
        QCOMPARE(requests[4].json(), (Json{{"company_id", kCompanyA},
                                           {"project_id", "p-1"},
                                           {"task_id", "t1"},
                                           {"column_id", nullptr}}));
    }

    // Every query value is percent-encoded, the "plain" list reads included; a UUID stays as it is.
    void queryIsEncoded()
    {
        _engine->backend.on("GET", api("plantrail/projects/list"),
                            reply(200, Json{{"projects", Json::array()}}));
        _engine->backend.on("GET", api("plantrail/tags/search"),
                            reply(200, Json{{"tags", Json::array()}}));
        // Left as they are, & and = would split the value into further parameters; encoded, it
        // stays one space_id.
        QCoro::waitFor(_engine->service->listProjects(kCompany, QStringLiteral("a b&c=d/e")));
        QCoro::waitFor(_engine->service->searchTags(kCompany, QStringLiteral("Holz & Glas")));
        const auto requests = _engine->backend.requests();
        QCOMPARE(requests[0].query(),
                 QByteArray("company_id=") + kCompanyA + "&space_id=a%20b%26c%3Dd%2Fe");
        // The search adds a limit of 12 by itself; the caller passes only the text.
        QCOMPARE(requests[1].query(),
                 QByteArray("company_id=") + kCompanyA + "&q=Holz%20%26%20Glas&limit=12");
    }

    // Counts are read leniently: a value that cannot be used becomes 0 or an empty map and does
    // not fail the whole answer.
    void workloadAndCount()
    {
        // Whole numbers in text are accepted, so "7" gives 7, and 2.9 is cut to 2. "3.5" is text
        // but no whole number and gives 0, just like "x".
        _engine->backend.on(
            "GET", api("plantrail/spaces/workload"),
            reply(200,
                  Json{{"by_column", {{"c1", "7"}, {"c2", 2.9}, {"c3", "x"}, {"c4", "3.5"}}}}));
        // Project ids are trimmed and blank ones dropped, but the column key " c1" inside keeps
        // its blank. The 4 for p2 is no object, so p2 stays with an empty map.
        _engine->backend.on(
            "GET", api("plantrail/projects/workload"),
            reply(200,
                  Json{{"workloads", {{" p1 ", {{" c1", 3}}}, {"  ", {{"c", 1}}}, {"p2", 4}}}}));
        PlantrailService &service = *_engine->service;
        const auto space = QCoro::waitFor(service.getSpaceWorkload(kCompany, kSpace));
        QCOMPARE(space, (PlantrailWorkload{{"c1", 7}, {"c2", 2}, {"c3", 0}, {"c4", 0}}));
        const auto projects = QCoro::waitFor(service.getProjectsWorkload(kCompany, kSpace));
        QCOMPARE(projects, (PlantrailProjectsWorkload{{"p1", {{" c1", 3}}}, {"p2", {}}}));

        // Either key can carry the count, as a number or as text. A null in the first one is
        // passed over for "count": null and 9 give 9. A missing key or a true gives no count,
        // which is not the same as 0.
        const std::pair<Json, std::optional<int>> counts[] = {
            {Json{{"count", "15"}}, 15},
            {Json{{"members_count", 4.0}}, 4},
            {Json{{"unique_members_count", nullptr}, {"count", 9}}, 9},
            {Json::object(), std::nullopt},
            {Json{{"count", true}}, std::nullopt},
        };
        for (const auto &[answer, expected] : counts) {
            // Prepared anew in each round, so the call that follows gets this round's answer.
            _engine->backend.on("GET", api("plantrail/members/count"), reply(200, answer));
            QVERIFY(QCoro::waitFor(service.countUniqueMembersAllSpaces(kCompany)) == expected);
        }
    }

    // Sending an empty order would be pointless, so ids are trimmed and filtered first, and the
    // request is made only if some remain.
    void blankReordersSendNothing()
    {
        _engine->backend.on("POST", api("plantrail/tasks/subtasks/reorder"),
                            reply(200, Json{{"subtasks", maps({{{"id", "a"}, {"position", 0}}})}}));
        PlantrailService &service = *_engine->service;
        QVERIFY(QCoro::waitFor(
                    service.reorderColumns(kCompany, kSpace, {QStringLiteral(" "), QString()}))
                    .isEmpty());
        QVERIFY(QCoro::waitFor(service.reorderTaskSubtasks(kCompany, kProject, QStringLiteral("t"),
                                                           {QStringLiteral(" \t")}))
                    .isEmpty());
        // The reply for the subtasks was already prepared, so the empty results above do not come
        // from a refused request.
        QCOMPARE(_engine->backend.requests().size(), 0);
        // " b " is trimmed, the blank id dropped and the given order kept, so the body holds ["b",
        // "a"] and is not sorted.
        const auto subtasks = QCoro::waitFor(service.reorderTaskSubtasks(
            kCompany, kProject, QStringLiteral("t"),
            {QStringLiteral(" b "), QStringLiteral(" "), QStringLiteral("a")}));
        // The result comes from the answer, which has one subtask, and not from the two ids sent.
        QCOMPARE(subtasks.size(), 1);
        QCOMPARE(_engine->backend.lastRequest().json()["ids"], (Json{"b", "a"}));
        QVERIFY(!QCoro::waitFor(service.deleteTaskAttachment(QStringLiteral("  "))));
        // Still the one reorder request: the blank attachment id was turned down without asking
        // the server.
        QCOMPARE(_engine->backend.requests().size(), 1);
    }

    void attachmentFileName_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("name");
        // %20 becomes a blank and the UTF-8 pair %C3%A4 becomes ä.
        QTest::newRow("extended utf-8")
            << QByteArray("attachment; filename*=UTF-8''Bericht%20M%C3%A4rz.pdf")
            << QStringLiteral("Bericht März.pdf");
        QTest::newRow("plain") << QByteArray("attachment; filename=plan.png")
                               << QStringLiteral("plan.png");
        QTest::newRow("plain quoted")
            << QByteArray("attachment; filename=\"plan.png\"") << QStringLiteral("plan.png");
        QTest::newRow("no header") << QByteArray() << QStringLiteral("file");
        QTest::newRow("case ignored")
            << QByteArray("FILENAME=report.txt") << QStringLiteral("report.txt");
        // The extended name wins whichever of the two comes first; the next row swaps them.
        QTest::newRow("extended after plain")
            << QByteArray("attachment; filename=a.txt; filename*=UTF-8''b.txt")
            << QStringLiteral("b.txt");
        QTest::newRow("extended before plain")
            << QByteArray("attachment; filename*=UTF-8''b.txt; filename=a.txt")
            << QStringLiteral("b.txt");
        // A charset other than UTF-8 is not decoded; the value is kept whole, with its charset
        // prefix.
        QTest::newRow("other charset kept") << QByteArray("attachment; filename*=ISO-8859-1''x.txt")
                                            << QStringLiteral("ISO-8859-1''x.txt");
        // Only the part after the last separator is kept, so a name from the server cannot point
        // into another folder.
        QTest::newRow("path dropped")
            << QByteArray("attachment; filename=\"../../x.pdf\"") << QStringLiteral("x.pdf");
        // The backslashes arrive as %5C, so the path can be cut off only after the escapes are
        // decoded; the other order would keep "..\..\y.pdf".
        QTest::newRow("backslash path dropped")
            << QByteArray("attachment; filename*=UTF-8''..%5C..%5Cy.pdf")
            << QStringLiteral("y.pdf");
        // What is left is a folder step and not a name, so the fallback "file" is used, as with a
        // missing header.
        QTest::newRow("dot dot") << QByteArray("attachment; filename=\"..\"")
                                 << QStringLiteral("file");
    }
    void attachmentFileName()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, name);
        QCOMPARE(PlantrailService::attachmentFileName(header), name);
    }

    // A broken escape raises; it does not fall back to "file" as a missing header does.
    void badEscapeFailsTheDownload_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("truncated escape") << QByteArray("attachment; filename*=UTF-8''a%2");
        QTest::newRow("not hex") << QByteArray("attachment; filename*=UTF-8''a%zz.pdf");
        // %E4 is ä in Latin-1, but followed by "r" it is no valid UTF-8 sequence.
        QTest::newRow("not utf-8") << QByteArray("attachment; filename*=UTF-8''M%E4rz.pdf");
    }
    void badEscapeFailsTheDownload()
    {
        QFETCH(QByteArray, header);
        // The status is 200 and there is content, so the file name is the one thing that can fail
        // here.
        _engine->backend.on("GET", api("plantrail/tasks/attachments/a1/download"),
                            replyRaw(200, "%PDF", {{"Content-Disposition", header}}));
        QString error;
        QVERIFY(!QCoro::waitFor(
            caught(_engine->service->downloadTaskAttachment(QStringLiteral("a1")), &error)));
        QVERIFY(error.contains(u"file name"));
    }

    void downloadSendsTheTokenAlone()
    {
        // The length is given because the data holds a NUL byte as its ninth byte; a plain C
        // string would lose the last two.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\xff", 10);
        // The slash in the id "a/1" must be sent as %2F. As two path segments the request would
        // not match this reply.
        _engine->backend.on("GET", api("plantrail/tasks/attachments/a%2F1/download"),
                            replyRaw(200, bytes,
                                     {{"content-disposition", "inline; filename=\"bild.png\""},
                                      {"Content-Type", "image/png"}}));
        _engine->backend.on("GET", api("plantrail/tasks/attachments/gone/download"),
                            reply(404, Json{{"error", "x"}}));
        const auto file =
            QCoro::waitFor(_engine->service->downloadTaskAttachment(QStringLiteral("a/1")));
        QVERIFY(file);
        QCOMPARE(file->bytes, bytes);
        QCOMPARE(file->fileName, QStringLiteral("bild.png"));
        // Taken before the second download, so it is the request for the file that was found.
        const RecordedRequest request = _engine->backend.lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-plantrail"));
        QVERIFY(!request.hasHeader("Content-Type"));
        // A 404 gives no file and does not raise; there is no caught here, so an exception would
        // fail the test.
        QVERIFY(!QCoro::waitFor(_engine->service->downloadTaskAttachment(QStringLiteral("gone"))));
    }

private:
    std::unique_ptr<PlantrailTestEngine> _engine;
};

// A GUI-less application is enough, as the tests need just an event loop for waitFor.
QTEST_GUILESS_MAIN(TstPlantrailService)
#include "tst_plantrail_service.moc"
