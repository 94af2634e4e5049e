/*
 * Exercises the queue that stores time entry changes in a local database and sends them to a
 * server, here a fake backend in the same process. A test typically registers the backend's
 * answers, stages a change through the sync service, and triggers a send by row id, by company and
 * user, or through the retry timer. It then checks both ends: the cached row's status, op, server
 * id and error, and the requests the backend recorded. Staging and sending are separate steps, so
 * a row can be inspected between them. The fixture rebuilds backend, folder and clock before each
 * run, and it can rebuild the program part alone to play a restart on the same data.
 */
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "timetracking_test_engine.h"

#include <QtCore/QTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Timestamp;
using palvero::test::FakeBackend;
using palvero::test::FakeReply;

namespace {

// All entry times fall on one fixed UTC day, so request bodies can be compared as literal text:
// at(9, 30) goes out as "2024-03-04T09:30:00.000Z".
Timestamp at(int hour, int minute = 0)
{
    return Timestamp::fromUtc(QDate(2024, 3, 4), QTime(hour, minute));
}

// A missing row becomes "(none)", which lets a data table expect a deleted row in the same column
// as a real status. Test functions that fetch a local variable named status have to call this one
// as ::status.
QString status(const std::optional<SqlRow> &row)
{
    return row ? row->value(QStringLiteral("status")).toString() : QStringLiteral("(none)");
}

// Keeps three cases apart: "(none)" when there is no row, "NULL" when the row holds no valid value
// in that column, and otherwise the text itself, which may be empty. A delete that succeeded
// therefore reads "(none)" for its error, while a confirmed create reads "NULL".
QString column(const std::optional<SqlRow> &row, const char *name)
{
    if (!row)
        return QStringLiteral("(none)");
    const QVariant value = row->value(QLatin1String(name));
    return value.isValid() ? value.toString() : QStringLiteral("NULL");
}

// One line per request in the order the backend recorded them, with the body as it was sent.
// Comparing these lines therefore also checks the order of the JSON keys, which a comparison of
// parsed objects would miss.
QStringList wire(const QList<test::RecordedRequest> &requests)
{
    QStringList lines;
    for (const test::RecordedRequest &request : requests)
        lines << QString::fromUtf8(request.method + ' ' + request.path() + ' ' + request.body);
    return lines;
}

// Selects the HTTP method and path in the data-driven tests, and decides which staging call
// prepares the row.
enum class Op { Create, Update, Delete };

} // namespace

// The data tables carry Op in a column, which passes through QVariant and needs the type declared
// as a metatype. The macro specialises a Qt template and so has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Op)

/// A queue on a temporary database, sending to the fake backend.
class TestTimetrackingSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again for each row of a data table, so no
    // row or recorded request leaks from one case into the next.
    void init()
    {
        // The backend and the folder are made here and not in startProgram(), because they stand
        // for the server and the disk, which outlive a restart of the program.
        _backend = std::make_unique<FakeBackend>();
        _dir = std::make_unique<QTemporaryDir>();
        // Every write a millisecond later than the one before, so "updated_at" orders them.
        _clock = QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC);
        // Has to come last: the engine takes the backend, the provider reads the folder's path,
        // and its clock callback advances _clock.
        startProgram();
    }
    // The engine, the local store and the queue, as a start of the program makes them.
    void startProgram()
    {
        _engine = std::make_unique<test::TimetrackingEngine>(*_backend);
        // The folder path is copied into the first callback, while the second steps the shared
        // _clock on each call: the first write is stamped 12:00:00.001, the next 12:00:00.002. A
        // restart does not set the clock back, so later writes still sort after earlier ones.
        _provider = std::make_unique<DatabaseProvider>([folder = _dir->path()] { return folder; },
                                                       [this] { return _clock = _clock.addMSecs(1); });
        // Waits until the switch to the user is done, because the tests use current() straight
        // after this function returns.
        QCoro::waitFor(_provider->switchToUser(QStringLiteral("u1")));
        _sync = std::make_unique<TimetrackingSyncService>(*_provider, _engine->api(), _engine->context->log());
    }
    void cleanup()
    {
        // Takes things down in the reverse order of their making: the service was built on the
        // provider and the engine, and the engine on the backend. The database is closed while the
        // provider still exists to hand it out. The folder goes later, when the next init()
        // replaces it, by which time nothing has a file open in it.
        _sync.reset();
        QCoro::waitFor(_provider->current()->close());
        _provider.reset();
        _engine.reset();
        _backend.reset();
    }

    // How staging leaves a row, before anything is sent.
    void stagingLeavesTheRow_data()
    {
        // "given" is the row's status before the change. "change" is read by the test through its
        // first and last words, so new rows have to keep to the pattern "update with id" or
        // "delete without id".
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("op");
        QTest::newRow("create") << "none" << "create" << "local" << "create";
        // Until the server has confirmed an entry there is nothing to update there, so an edited
        // create keeps the op "create". A pending row also keeps its status, as its request may be
        // on the wire; a rejected one becomes "local" again and so gets another chance to be sent.
        QTest::newRow("edit of a pending create") << "pending" << "update without id" << "pending" << "create";
        QTest::newRow("edit of a waiting create") << "local" << "update without id" << "local" << "create";
        QTest::newRow("edit of a rejected create") << "rejected" << "update without id" << "local" << "create";
        QTest::newRow("edit of a server entry") << "confirmed" << "update with id" << "local" << "update";
        QTest::newRow("delete of a server entry") << "confirmed" << "delete with id" << "local" << "delete";
        // The server never heard of this entry, so the row simply vanishes and no delete is
        // queued. The next case differs because its row already holds a server id: there the
        // delete has to be queued even though the caller passes none.
        QTest::newRow("delete of an unsent create") << "local" << "delete without id" << "(none)" << "(none)";
        QTest::newRow("delete of a confirmed create, id unknown to the caller")
            << "confirmed" << "delete without id" << "local" << "delete";
    }
    void stagingLeavesTheRow()
    {
        QFETCH(QString, given);
        QFETCH(QString, change);
        QFETCH(QString, status);
        QFETCH(QString, op);
        auto db = _provider->current();
        QString id = QStringLiteral("L1");
        if (given == u"none") {
            id = QCoro::waitFor(stageCreate(QStringLiteral("neu")));
        } else {
            // Writes the starting row straight into the database, because the service offers no
            // call here that leaves a chosen status. A confirmed row takes two steps: it is staged
            // as "pending" and then confirmed with S1, so that it gets its server id the way a
            // sent create does.
            QCoro::waitFor(db->cacheStageTimetrackingCreate(id, QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
                                                            std::nullopt, QStringLiteral("alt"), true, at(8), at(9),
                                                            given == u"confirmed" ? QStringLiteral("pending") : given));
            if (given == u"confirmed")
                QCoro::waitFor(db->cacheConfirm(id, QStringLiteral("S1")));
        }
        // The test on the ending tells both forms apart: "update with id" ends in "with id", while
        // the last seven characters of "update without id" are "hout id". The second form passes
        // no id, as a caller does who has not yet learned it.
        const std::optional<QString> serverId = change.endsWith(u"with id") ? std::optional(QStringLiteral("S1")) : std::nullopt;
        // The change "create" matches neither branch, so that row is checked just as stageCreate()
        // left it.
        if (change.startsWith(u"update"))
            QCoro::waitFor(_sync->updateEntry(id, serverId, QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("p1"),
                                              std::nullopt, QStringLiteral("neu"), false, at(8), at(10)));
        else if (change.startsWith(u"delete"))
            QCoro::waitFor(_sync->deleteEntry(id, serverId, QStringLiteral("u1"), QStringLiteral("c1"), false));

        const auto row = QCoro::waitFor(_sync->getCacheRow(id));
        QCOMPARE(::status(row), status);
        QCOMPARE(column(row, "op"), op);
        if (op == u"update")
            QCOMPARE(column(row, "description"), QStringLiteral("neu"));
        // Holds for both deletes and edits of a confirmed row, and for the case without an id from
        // the caller it proves that the stored server id survived the staging.
        if (given == u"confirmed")
            QCOMPARE(column(row, "id_server"), QStringLiteral("S1"));
        // Staging alone must not touch the network; whoever stages a change has to start the send
        // as well.
        QCOMPARE(_backend->requests().size(), 0);
    }

    // What each answer does to the row it sent.
    void answerDecidesTheRow_data()
    {
        // "status", "serverId" and "error" describe the row after one send. An error of "*" stands
        // for some non-empty text whose wording is left open, since it comes from a broken
        // connection and not from the server.
        QTest::addColumn<Op>("op");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<QString>("error");

        // A connection cut before the head is read may be retried by the network stack on a new one:
        // "without reply" answers every attempt so.
        QTest::newRow("create 201 with id") << Op::Create << test::reply(201, Json{{"id", "S9"}}) << "confirmed" << "S9" << "NULL";
        // Success without a usable string id can't confirm a create, because later updates and
        // deletes need that id as their entry_id. The row stays "local" and is sent again. A
        // numeric id such as 7 and a body that is no JSON count as the same case.
        QTest::newRow("create 2xx without id waits")
            << Op::Create << test::reply(200, Json::object()) << "local" << "NULL" << "Exception: Server did not return id";
        QTest::newRow("create 2xx with a number id")
            << Op::Create << test::reply(200, Json{{"id", 7}}) << "local" << "NULL" << "Exception: Server did not return id";
        QTest::newRow("create 2xx that is no JSON")
            << Op::Create << test::replyRaw(200, "angelegt") << "local" << "NULL" << "Exception: Server did not return id";
        QTest::newRow("create refused") << Op::Create << test::replyRaw(409, R"({"error":"Monat geschlossen"})") << "rejected"
                                        << "NULL" << R"(HTTP 409: {"error":"Monat geschlossen"})";
        QTest::newRow("create without reply") << Op::Create << test::reply(200).dropped().repeated() << "local" << "NULL" << "*";
        QTest::newRow("update 204") << Op::Update << test::reply(204) << "confirmed" << "S1" << "NULL";
        QTest::newRow("update refused") << Op::Update << test::replyRaw(409, "gesperrt") << "rejected" << "S1"
                                        << "HTTP 409: gesperrt";
        QTest::newRow("update without reply") << Op::Update << test::reply(200).dropped().repeated() << "local" << "S1" << "*";
        QTest::newRow("delete 200") << Op::Delete << test::reply(200, Json{{"ok", true}}) << "(none)" << "(none)" << "(none)";
        // A refusal such as 403 ends the attempts, a failure such as 500 leaves the row waiting.
        // With an empty body the message still ends in a colon and a space, so "HTTP 403: " is the
        // exact text to expect.
        QTest::newRow("delete refused") << Op::Delete << test::replyRaw(403, "") << "rejected" << "S1" << "HTTP 403: ";
        QTest::newRow("delete on a failing server") << Op::Delete << test::replyRaw(500, "") << "local" << "S1" << "HTTP 500: ";
        QTest::newRow("delete without reply") << Op::Delete << test::reply(200).dropped().repeated() << "local" << "S1" << "*";
    }
    void answerDecidesTheRow()
    {
        QFETCH(Op, op);
        QFETCH(FakeReply, answer);
        QFETCH(QString, status);
        QFETCH(QString, serverId);
        QFETCH(QString, error);
        const char *method = op == Op::Create ? "POST" : op == Op::Update ? "PUT" : "DELETE";
        const char *path = op == Op::Create ? "/api/timetracking/create" : op == Op::Update ? "/api/timetracking/update"
                                                                                           : "/api/timetracking/delete";
        // Registered before the send starts, as the backend has to know its answer when the
        // request arrives.
        _backend->on(method, path, answer);
        QString id;
        if (op == Op::Create) {
            id = QCoro::waitFor(stageCreate(QStringLiteral("neu")));
        } else {
            // No row L1 exists yet in this fresh database. Staging an update or delete for an
            // entry known only by its server id therefore has to make the row itself.
            id = QStringLiteral("L1");
            if (op == Op::Update)
                QCoro::waitFor(_sync->updateEntry(id, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"),
                                                  std::nullopt, std::nullopt, std::nullopt, true, at(8), at(9)));
            else
                QCoro::waitFor(_sync->deleteEntry(id, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"), false));
        }
        // failureOf() gives an empty string when the task ends without an exception. Refusals,
        // server errors and cut connections are all noted in the row and not thrown, so this holds
        // for each line of the table.
        QCOMPARE(test::failureOf(_sync->syncLocalId(id)), QString());
        const auto row = QCoro::waitFor(_sync->getCacheRow(id));
        QCOMPARE(::status(row), status);
        QCOMPARE(column(row, "id_server"), serverId);
        // The text must be there and must not be the "NULL" that column() returns for a row
        // without an error.
        if (error == u"*")
            QVERIFY(!column(row, "error").isEmpty() && column(row, "error") != u"NULL");
        else
            QCOMPARE(column(row, "error"), error);

        // Only waiting rows go out again: a confirmed or rejected one is never sent twice.
        const qsizetype sentBefore = _backend->requests().size();
        // syncAll() takes the company first and the user second, the other way round from
        // createEntry() and waitingRows(). Both are strings, so a swap would compile and simply
        // match no rows.
        QCOMPARE(test::failureOf(_sync->syncAll(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        // Asks for more requests and not for exactly one more, because a cut connection may be
        // tried again by the network stack and then count twice.
        if (status == u"local")
            QVERIFY(_backend->requests().size() > sentBefore);
        else
            QCOMPARE(_backend->requests().size(), sentBefore);
    }

    void bodiesKeepTheirKeyOrder()
    {
        // The fixed server id S1 ties the later steps together: the update and the delete below
        // pass it on as their entry_id.
        _backend->on("POST", "/api/timetracking/create", test::reply(200, Json{{"id", "S1"}}));
        _backend->on("PUT", "/api/timetracking/update", test::reply(200));
        _backend->on("DELETE", "/api/timetracking/delete", test::reply(200));
        const QString full = QCoro::waitFor(_sync->createEntry(QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("p1"),
                                                               QStringLiteral("t1"), QStringLiteral("Aufmaß"), true, at(8),
                                                               at(9, 30), false));
        // Leaves out project, task and description. Their keys must then be missing from the body,
        // not present with a null, as the second expected line shows.
        const QString bare = QCoro::waitFor(_sync->createEntry(QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
                                                               std::nullopt, std::nullopt, false, at(10), at(11), false));
        QCOMPARE(test::failureOf(_sync->syncLocalId(full)), QString());
        QCOMPARE(test::failureOf(_sync->syncLocalId(bare)), QString());
        // The create carried task t1 and this edit carries none, so the PUT body has no task_id at
        // all. The row's present values are sent, not a difference from the earlier ones.
        QCoro::waitFor(_sync->updateEntry(full, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"),
                                          QStringLiteral("p1"), std::nullopt, QStringLiteral("Aufmaß"), false, at(8), at(10)));
        QCOMPARE(test::failureOf(_sync->syncLocalId(full)), QString());
        // The company is passed for staging, but the DELETE body consists of user_id and entry_id
        // alone.
        QCoro::waitFor(_sync->deleteEntry(full, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"), false));
        QCOMPARE(test::failureOf(_sync->syncLocalId(full)), QString());

        // Only a create carries a key, its row's local id.
        QList<QByteArray> keys;
        for (const test::RecordedRequest &request : _backend->requests())
            keys << request.header("Idempotency-Key");
        // The requests come in the order create, create, update, delete. A missing header reads as
        // an empty byte array, hence the two empty entries at the end.
        QCOMPARE(keys, (QList<QByteArray>{full.toUtf8(), bare.toUtf8(), {}, {}}));
        QCOMPARE(wire(_backend->requests()),
                 (QStringList{
                     QString::fromUtf8(R"(POST /api/timetracking/create {"user_id":"u1","company_id":"c1","project_id":"p1","task_id":"t1","description":"Aufmaß","billable":true,"start":"2024-03-04T08:00:00.000Z","end":"2024-03-04T09:30:00.000Z"})"),
                     R"(POST /api/timetracking/create {"user_id":"u1","company_id":"c1","billable":false,"start":"2024-03-04T10:00:00.000Z","end":"2024-03-04T11:00:00.000Z"})",
                     QString::fromUtf8(R"(PUT /api/timetracking/update {"user_id":"u1","entry_id":"S1","company_id":"c1","project_id":"p1","description":"Aufmaß","billable":false,"start":"2024-03-04T08:00:00.000Z","end":"2024-03-04T10:00:00.000Z"})"),
                     R"(DELETE /api/timetracking/delete {"user_id":"u1","entry_id":"S1"})",
                 }));
    }

    void syncAllSendsByLastChangeAndARowWithoutReplyMovesLast()
    {
        // The stepping clock gives A, B and C rising change times, so without the failed send
        // below the order would be A, B, C.
        const QString a = QCoro::waitFor(stageCreate(QStringLiteral("A")));
        QCoro::waitFor(stageCreate(QStringLiteral("B")));
        QCoro::waitFor(stageCreate(QStringLiteral("C")));
        // Another user's and another company's rows stay queued.
        QCoro::waitFor(_sync->createEntry(QStringLiteral("u2"), QStringLiteral("c1"), std::nullopt, std::nullopt,
                                          QStringLiteral("fremd"), true, at(8), at(9), false));
        QCoro::waitFor(_sync->createEntry(QStringLiteral("u1"), QStringLiteral("c2"), std::nullopt, std::nullopt,
                                          QStringLiteral("fremd"), true, at(8), at(9), false));
        // Every attempt cut: the network stack may retry one on a new connection.
        _backend->on("POST", "/api/timetracking/create", test::reply(200).dropped().repeated());
        // The failed attempt writes A's error and status back, which also renews its change time.
        // A row that can't be delivered thus goes to the end of the queue and does not hold up the
        // others.
        QCOMPARE(test::failureOf(_sync->syncLocalId(a)), QString());
        QCOMPARE(column(QCoro::waitFor(_sync->getCacheRow(a)), "status"), QStringLiteral("local"));
        // Forgets the requests of the failed attempt, so that the list below starts with the first
        // request of syncAll().
        _backend->clear();

        int next = 0;
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S"}}).repeated());
        QCOMPARE(test::failureOf(_sync->syncAll(QStringLiteral("c1"), QStringLiteral("u1"))), QString());
        QStringList order;
        // Joins each description with its place in the sequence: B sent first gives "B1", then
        // "C2", and the postponed A gives "A3".
        for (const test::RecordedRequest &request : _backend->requests())
            order << mervane_shared::qtext(request.json()["description"]) + QString::number(++next);
        QCOMPARE(order, (QStringList{"B1", "C2", "A3"}));
        // The queue is empty for the user and company just sent, while the rows of u2 and of
        // company c2 are still waiting. The send has to filter by both values, as each of these
        // rows shares one of them with the sent ones.
        QCOMPARE(QCoro::waitFor(_sync->waitingRows(QStringLiteral("u1"), QStringLiteral("c1"))).size(), 0);
        QCOMPARE(QCoro::waitFor(_sync->waitingRows(QStringLiteral("u2"), QStringLiteral("c1"))).size(), 1);
        QCOMPARE(QCoro::waitFor(_sync->waitingRows(QStringLiteral("u1"), QStringLiteral("c2"))).size(), 1);
    }

    // A change staged while the row's create is on the wire reaches the server as its own request.
    void changeDuringTheCreateIsSentAfterIt_data()
    {
        // "askedAgain" adds a second send request for the same row while the first is still
        // running, which must neither send the create twice nor send the change ahead of it.
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("edited") << false << false;
        QTest::newRow("edited and sent again at once") << false << true;
        QTest::newRow("deleted") << true << false;
        QTest::newRow("deleted and sent again at once") << true << true;
    }
    void changeDuringTheCreateIsSentAfterIt()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, askedAgain);
        // A held answer keeps the request open until release() is called. This gives the test a
        // fixed moment at which the server has the create but the client does not yet know its id.
        test::ReplyHandle create = _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S7"}}).held());
        _backend->on("PUT", "/api/timetracking/update", test::reply(200));
        _backend->on("DELETE", "/api/timetracking/delete", test::reply(200));
        const QString id = QCoro::waitFor(stageCreate(QStringLiteral("erst")));
        // The task has to be kept in a variable: the send starts here and is awaited only at the
        // end, after the change has been staged in its middle.
        QCoro::Task<> send = _sync->syncLocalId(id);
        QVERIFY(QTest::qWaitFor([&] { return create.isWaiting(); }, 20'000));

        // No server id is passed, since none exists on this side until the answer arrives. The
        // change is found by its local id and gets S7 from the create's answer.
        if (deleted)
            QCoro::waitFor(_sync->deleteEntry(id, std::nullopt, QStringLiteral("u1"), QStringLiteral("c1"), false));
        else
            QCoro::waitFor(_sync->updateEntry(id, std::nullopt, QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
                                              std::nullopt, QStringLiteral("danach"), true, at(8), at(12)));
        if (askedAgain)
            QCOMPARE(test::failureOf(_sync->syncLocalId(id)), QString()); // returns at once: the send runs
        // The change may not overtake the create, as an update or delete without an entry_id would
        // have nothing to refer to.
        QCOMPARE(_backend->requests().size(), 1);
        create.release();
        // The one running send delivers the change too: after the create is confirmed it must
        // notice that the row was changed meanwhile and send again. No further sync is called, yet
        // two requests are expected.
        QCOMPARE(test::failureOf(std::move(send)), QString());

        const QStringList sent = wire(_backend->requests());
        QCOMPARE(sent.size(), 2);
        // The create still carries "erst", so the edit did not alter the request already under
        // way; "danach" may appear in the second request only.
        QVERIFY(sent[0].startsWith(u"POST /api/timetracking/create {\"user_id\":\"u1\",\"company_id\":\"c1\",\"description\":\"erst\""));
        const auto row = QCoro::waitFor(_sync->getCacheRow(id));
        if (deleted) {
            QCOMPARE(sent[1], QStringLiteral(R"(DELETE /api/timetracking/delete {"user_id":"u1","entry_id":"S7"})"));
            // The row stays until the server has confirmed the delete and is then removed. Had the
            // create's answer simply marked it confirmed, the deleted entry would have come back.
            QVERIFY(!row);
        } else {
            QVERIFY2(sent[1].startsWith(
                         u"PUT /api/timetracking/update {\"user_id\":\"u1\",\"entry_id\":\"S7\",\"company_id\":\"c1\",\"description\":\"danach\""),
                     qPrintable(sent[1]));
            QCOMPARE(::status(row), QStringLiteral("confirmed"));
            QCOMPARE(column(row, "op"), QStringLiteral("update"));
            QCOMPARE(column(row, "id_server"), QStringLiteral("S7"));
            QCOMPARE(column(row, "description"), QStringLiteral("danach"));
            QCOMPARE(column(row, "end"), QStringLiteral("2024-03-04T12:00:00.000Z"));
        }
    }

    // The program ends while a create's answer is on its way. At the next start the create goes
    // again under the same key; the backend's repeated answer holds what the first attempt sent,
    // so the row's values, edited meanwhile, follow as an update of that entry.
    void createWhoseAnswerWasLostGoesAgainUnderItsKeyAfterARestart()
    {
        test::ReplyHandle lost = _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S1"}}).held());
        const QString id = QCoro::waitFor(stageCreate(QStringLiteral("erst")));
        QCoro::Task<> send = _sync->syncLocalId(id);
        QVERIFY(QTest::qWaitFor([&] { return lost.isWaiting(); }, 20'000));
        // Killed: nothing more reaches the disk, and the answer never arrives.
        QCoro::waitFor(_provider->current()->close());
        _backend->setRefusing(true);
        QVERIFY(!test::failureOf(std::move(send)).isEmpty());
        // Resets the program's parts but leaves the backend, the folder and the clock alone, so
        // startProgram() finds the same files and the same server.
        _sync.reset();
        _provider.reset();
        _engine.reset();

        _backend->setRefusing(false);
        startProgram();
        // A "pending" row with no send behind it is the trace of the interrupted attempt. It has
        // to count as waiting, or syncAll() would pass it over and the entry would be stuck.
        QCOMPARE(::status(QCoro::waitFor(_sync->getCacheRow(id))), QStringLiteral("pending"));
        QCoro::waitFor(_sync->updateEntry(id, std::nullopt, QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt,
                                          std::nullopt, QStringLiteral("danach"), true, at(8), at(10)));
        // The replay header tells the service that the answer belongs to an earlier request with
        // the same key. The server then still holds "erst" although the repeated body says
        // "danach", so confirming the row alone would lose the edit.
        _backend->on("POST", "/api/timetracking/create",
                     test::reply(201, Json{{"id", "S1"}}).withHeader("Idempotent-Replayed", "true"));
        _backend->on("PUT", "/api/timetracking/update", test::reply(200));
        QCOMPARE(test::failureOf(_sync->syncAll(QStringLiteral("c1"), QStringLiteral("u1"))), QString());

        const QList<test::RecordedRequest> requests = _backend->requests();
        // Three requests in all: the create whose answer was lost, the same create again with the
        // edited values, and the update that brings the entry to those values.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].header("Idempotency-Key"), id.toUtf8());
        QCOMPARE(requests[1].header("Idempotency-Key"), id.toUtf8());
        QCOMPARE(mervane_shared::qtext(requests[1].json()["description"]), QStringLiteral("danach"));
        QCOMPARE(wire({requests[2]}),
                 QStringList{R"(PUT /api/timetracking/update {"user_id":"u1","entry_id":"S1","company_id":"c1","description":"danach","billable":true,"start":"2024-03-04T08:00:00.000Z","end":"2024-03-04T10:00:00.000Z"})"});
        const auto row = QCoro::waitFor(_sync->getCacheRow(id));
        QCOMPARE(::status(row), QStringLiteral("confirmed"));
        QCOMPARE(column(row, "id_server"), QStringLiteral("S1"));
    }

    void retryTicksOnePeriodAfterStartAndStopsWhenIdle()
    {
        // Declared before the retry object because the signal handlers keep a reference to it.
        // Locals are destroyed in reverse order, so the recorder is still there when the retry
        // goes.
        Recorder recorder;
        auto retry = makeRetry(recorder);
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S1"}}).repeated());
        QCoro::waitFor(stageCreate(QStringLiteral("A")));

        // A timer of the test's own, started first and shorter than the period even with a coarse
        // timer's 5 %: Qt fires timers in deadline order, so it fires before the first tick can.
        bool tickedEarly = true;
        // The flag starts as true and is cleared by the timer's own check, so a timer that never
        // fired would fail the test as well.
        QTimer beforeFirstTick;
        beforeFirstTick.setSingleShot(true);
        beforeFirstTick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beforeFirstTick, &QTimer::timeout, [&] {
            tickedEarly = retry->isTickInProgress() || !recorder.synced.isEmpty() || !_backend->requests().isEmpty();
        });
        // 40 ms against a period of 50 ms: even if a coarse timer fires 5 % early, at 47.5 ms,
        // this one is due first. It also has to be started before the retry timer for that
        // reasoning to hold.
        beforeFirstTick.start(40);
        retry->ensureRetryTimerRunning();
        QVERIFY(retry->isTimerRunning());
        QVERIFY(QTest::qWaitFor([&] { return !_backend->requests().isEmpty(); }, 20'000));
        QVERIFY(!beforeFirstTick.isActive());
        QVERIFY(!tickedEarly);
        QVERIFY(QTest::qWaitFor([&] { return recorder.synced == QList<bool>{true}; }, 20'000));
        // The next tick finds nothing waiting and stops the timer.
        QVERIFY(QTest::qWaitFor([&] { return !retry->isTimerRunning(); }, 20'000));
        QCOMPARE(_backend->requests().size(), 1);

        // A later change starts it again; its background send finds the queue empty and stops it.
        const QString b = QCoro::waitFor(stageCreate(QStringLiteral("B")));
        // The call starts the timer before it returns, which the next line checks without running
        // the event loop. If the send fails, a tick is thus already on its way.
        retry->syncLocalInBackground(b);
        QVERIFY(retry->isTimerRunning());
        // More than two signals are allowed, as the number of rounds depends on timing. What must
        // not vary is the number of requests, one for A and one for B.
        QVERIFY(QTest::qWaitFor([&] { return recorder.synced.size() >= 2 && !retry->isTimerRunning(); }, 20'000));
        QCOMPARE(_backend->requests().size(), 2);
        QVERIFY(recorder.messages.isEmpty());
    }

    void retryTicksDoNothingWithoutCompanyAndDoNotOverlap()
    {
        Recorder recorder;
        auto retry = makeRetry(recorder);
        SessionState &session = _engine->context->session();
        // makeRetry() has selected c1, so the selection is taken away again before the timer
        // starts.
        session.setSelectedCompany(std::nullopt);
        test::ReplyHandle held = _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S1"}}).held());
        QCoro::waitFor(stageCreate(QStringLiteral("A")));
        retry->ensureRetryTimerRunning();
        QVERIFY(passOwnTimerAfter(std::chrono::milliseconds(200))); // ticks of the 50 ms period ran meanwhile
        // A tick without a company leaves the timer running, since a row may still be waiting.
        // Otherwise the selection below would start no send.
        QVERIFY(retry->isTimerRunning());
        QCOMPARE(_backend->requests().size(), 0);

        session.setSelectedCompany(company("c1"));
        QVERIFY(QTest::qWaitFor([&] { return held.isWaiting(); }, 20'000));
        QVERIFY(retry->isTickInProgress());
        QVERIFY(passOwnTimerAfter(std::chrono::milliseconds(200))); // ticks while the first waits for its answer
        // 200 ms make room for about four periods of 50 ms. With the first answer held back, later
        // ticks must see that a send is running and do nothing, or the same create would be on the
        // wire twice.
        QCOMPARE(_engine->api().callsUnderWay(), 1);
        QCOMPARE(_backend->requests().size(), 1);
        held.release();
        QVERIFY(QTest::qWaitFor([&] { return !retry->isTimerRunning(); }, 20'000));
        QCOMPARE(_backend->requests().size(), 1);
        QCOMPARE(recorder.synced, QList<bool>{true});
    }

    // The retry belongs to no screen: it sends the company's rows of every user, also of a user
    // nobody views, and it ticks on through failed rounds until the server answers again.
    void retrySendsEveryUsersRowsOfTheCompanyOnceTheServerAnswers()
    {
        Recorder recorder;
        auto retry = makeRetry(recorder);
        _backend->setRefusing(true);
        const QString own = QCoro::waitFor(stageCreate(QStringLiteral("eigen")));
        const QString other = QCoro::waitFor(_sync->createEntry(QStringLiteral("u2"), QStringLiteral("c1"), std::nullopt,
                                                                std::nullopt, QStringLiteral("fuer Anna"), true, at(8),
                                                                at(9), false));
        const QString elsewhere = QCoro::waitFor(_sync->createEntry(QStringLiteral("u1"), QStringLiteral("c2"),
                                                                    std::nullopt, std::nullopt, QStringLiteral("fremd"),
                                                                    true, at(8), at(9), false));
        // Names just the first row. That the row of u2 is sent too shows that the ticks go by
        // company and not by the user signed in.
        retry->syncLocalInBackground(own);
        // Each round reports once, with false while the server can't be reached. Three such
        // signals prove that the ticks go on after a failure and that a failed connection doesn't
        // stop the timer.
        QVERIFY(QTest::qWaitFor([&] { return recorder.synced.size() >= 3; }, 20'000));
        QVERIFY(!recorder.synced.contains(true));
        QVERIFY(retry->isTimerRunning());
        // Between two rounds each row rests local with its error (a round may be sending it as we look).
        for (const QString &id : {own, other}) {
            QVERIFY(QTest::qWaitFor([&] {
                const auto row = QCoro::waitFor(_sync->getCacheRow(id));
                return ::status(row) == QStringLiteral("local") && column(row, "error") != u"NULL";
            }, 20'000));
        }

        // Both answers are registered before connections are accepted again, because a tick may
        // send at that very moment. Either row may get S1, so the server ids are not checked.
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S1"}}));
        _backend->on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S2"}}));
        _backend->setRefusing(false);
        QVERIFY(QTest::qWaitFor([&] { return recorder.synced.contains(true); }, 20'000));
        QVERIFY(QTest::qWaitFor([&] { return !retry->isTimerRunning(); }, 20'000));
        QStringList sent;
        for (const test::RecordedRequest &request : _backend->requests())
            sent << QString::fromUtf8(request.method + ' ' + request.path()) + u' '
                        + mervane_shared::qtext(request.json()["description"]);
        // Sorted because the order of the two rows depends on how the failed rounds renewed their
        // change times. The attempts made while connections were refused are not among the
        // recorded requests, hence exactly two lines.
        sent.sort();
        QCOMPARE(sent, (QStringList{"POST /api/timetracking/create eigen", "POST /api/timetracking/create fuer Anna"}));
        QCOMPARE(::status(QCoro::waitFor(_sync->getCacheRow(own))), QStringLiteral("confirmed"));
        QCOMPARE(::status(QCoro::waitFor(_sync->getCacheRow(other))), QStringLiteral("confirmed"));
        // Another company's row waits until that company is chosen.
        QCOMPARE(::status(QCoro::waitFor(_sync->getCacheRow(elsewhere))), QStringLiteral("local"));
    }

    // A server that fails, or answers a create without its id, has refused nothing: the row waits
    // with the reason, the next tick sends it again as it was (a create under the same key, so a
    // backend that made it the first time makes no second entry). Only a refusal drops the row.
    void failedSendsGoAgainAtTheNextTickRefusalsEndTheRow_data()
    {
        // "kept" is true where the row has to wait and go out again, and false where the server's
        // answer is final.
        QTest::addColumn<Op>("op");
        QTest::addColumn<FakeReply>("first");
        QTest::addColumn<QString>("error"); // of the row between the attempts, or the message of a refusal
        QTest::addColumn<bool>("kept");
        const QByteArray full = R"({"error":"disk full"})";
        const std::pair<Op, const char *> ops[] = {{Op::Create, "create"}, {Op::Update, "update"}, {Op::Delete, "delete"}};
        for (const auto &[op, name] : ops) {
            // Each of the three operations meets four server errors, which makes twelve rows.
            // "create answered 500", for example, expects the error HTTP 500: {"error":"disk
            // full"} on a row that stays.
            for (const int status : {500, 502, 503, 504})
                QTest::addRow("%s answered %d", name, status)
                    << op << test::replyRaw(status, full) << QStringLiteral("HTTP %1: %2").arg(status).arg(QString::fromUtf8(full))
                    << true;
        }
        QTest::newRow("create answered 201 without id")
            << Op::Create << test::reply(201, Json::object()) << "Exception: Server did not return id" << true;
        // 408 and 429 are in the 4xx range but ask for patience and refuse nothing, so they belong
        // with the server errors. A rule that treated every 4xx as final would drop these rows.
        QTest::newRow("create answered 408") << Op::Create << test::replyRaw(408, "") << "HTTP 408: " << true;
        QTest::newRow("update answered 429") << Op::Update << test::replyRaw(429, "später") << "HTTP 429: später" << true;
        for (const auto &[op, name] : ops) {
            QTest::addRow("%s refused 400", name) << op << test::replyRaw(400, R"({"error":"end before start"})")
                                                  << R"(HTTP 400: {"error":"end before start"})" << false;
            QTest::addRow("%s refused 403", name) << op << test::replyRaw(403, "gesperrt") << "HTTP 403: gesperrt" << false;
        }
    }
    void failedSendsGoAgainAtTheNextTickRefusalsEndTheRow()
    {
        QFETCH(Op, op);
        QFETCH(FakeReply, first);
        QFETCH(QString, error);
        QFETCH(bool, kept);
        const char *method = op == Op::Create ? "POST" : op == Op::Update ? "PUT" : "DELETE";
        const char *path = op == Op::Create ? "/api/timetracking/create" : op == Op::Update ? "/api/timetracking/update"
                                                                                           : "/api/timetracking/delete";
        // Two answers for the same path are used in the order of their registration: the first
        // attempt gets the one under test, the second gets a success. After a refusal the second
        // one stays unused.
        _backend->on(method, path, first);
        _backend->on(method, path, op == Op::Create ? test::reply(201, Json{{"id", "S9"}}) : test::reply(200));
        QString id = QStringLiteral("L1");
        if (op == Op::Create)
            id = QCoro::waitFor(stageCreate(QStringLiteral("Aufmaß")));
        else if (op == Op::Update)
            QCoro::waitFor(_sync->updateEntry(id, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"),
                                              std::nullopt, std::nullopt, QStringLiteral("Aufmaß"), true, at(8), at(9)));
        else
            QCoro::waitFor(_sync->deleteEntry(id, QStringLiteral("S1"), QStringLiteral("u1"), QStringLiteral("c1"), false));

        Recorder recorder;
        auto retry = makeRetry(recorder);
        // No tick sends while no company is chosen, so the row is seen between the two attempts.
        SessionState &session = _engine->context->session();
        session.setSelectedCompany(std::nullopt);
        // The background send goes by the row's id and needs no selected company, so it still runs
        // here while the ticks stand still.
        retry->syncLocalInBackground(id);
        // One attempt ends in exactly one signal: synced when the row is kept, rejected when the
        // server refused it.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.synced.size() + recorder.messages.size() == 1, 20'000);
        QCOMPARE(_backend->requests().size(), 1);
        const auto between = QCoro::waitFor(_sync->getCacheRow(id));
        if (kept) {
            QCOMPARE(recorder.messages, QStringList());
            QCOMPARE(::status(between), QStringLiteral("local"));
            QCOMPARE(column(between, "error"), error);
        } else {
            // A refusal through the retry removes the row and reports the message. Calling
            // syncLocalId() directly leaves the row in place as "rejected", as
            // answerDecidesTheRow() expects.
            QCOMPARE(recorder.messages, QStringList{error});
            QVERIFY(!between);
        }
        // Still running even after a refusal left the queue empty: without a company no tick gets
        // as far as finding that out.
        QVERIFY(retry->isTimerRunning());

        session.setSelectedCompany(company("c1"));
        QTRY_VERIFY_WITH_TIMEOUT(!retry->isTimerRunning(), 20'000);
        const QList<test::RecordedRequest> requests = _backend->requests();
        // Two requests for a kept row. A refused one stays at its single request, although the
        // ticks are active again and have come to rest.
        QCOMPARE(requests.size(), kept ? 2 : 1);
        if (!kept)
            return;
        // The body must be the same byte for byte: the failed attempt may change the row's status
        // and error but not the values it sends.
        QCOMPARE(requests[1].body, requests[0].body);
        // For a create both headers hold the local id; for an update or a delete both are empty,
        // so the comparison holds for each operation.
        QCOMPARE(requests[1].header("Idempotency-Key"), requests[0].header("Idempotency-Key"));
        if (op == Op::Create)
            QCOMPARE(requests[1].header("Idempotency-Key"), id.toUtf8());
        const auto row = QCoro::waitFor(_sync->getCacheRow(id));
        if (op == Op::Delete) {
            QVERIFY(!row);
        } else {
            QCOMPARE(::status(row), QStringLiteral("confirmed"));
            QCOMPARE(column(row, "id_server"), op == Op::Create ? QStringLiteral("S9") : QStringLiteral("S1"));
            // Success clears the reason that the failed attempt had noted.
            QCOMPARE(column(row, "error"), QStringLiteral("NULL"));
        }
        QCOMPARE(recorder.messages, QStringList());
    }

    void refusedBackgroundSendIsReportedOnceAndDropped()
    {
        Recorder recorder;
        auto retry = makeRetry(recorder);
        _backend->on("POST", "/api/timetracking/create", test::replyRaw(409, R"({"error":"Monat geschlossen"})"));
        const QString id = QCoro::waitFor(stageCreate(QStringLiteral("A")));
        retry->syncLocalInBackground(id);
        // Waits for the timer to stop as well as for the message. By then a tick could have
        // reported the refusal a second time, so the exact list and the single request below show
        // that none did.
        QVERIFY(QTest::qWaitFor([&] { return !recorder.messages.isEmpty() && !retry->isTimerRunning(); }, 20'000));
        QCOMPARE(recorder.messages, QStringList{QStringLiteral(R"(HTTP 409: {"error":"Monat geschlossen"})")});
        QCOMPARE(_backend->requests().size(), 1);
        QVERIFY(!QCoro::waitFor(_sync->getCacheRow(id)));
    }

private:
    // Keeps what the retry signals, in the order it came: one flag per finished round in "synced",
    // true when the server was reached, and one text per refusal in "messages".
    struct Recorder {
        QList<bool> synced;
        QStringList messages;
    };

    // Runs the event loop until a precise timer of the test's own, started now, has fired: a
    // program timer started before with an interval no longer than `interval` has fired by then
    // (Qt fires timers in deadline order), whatever the load.
    static bool passOwnTimerAfter(std::chrono::milliseconds interval)
    {
        QTimer own;
        own.setSingleShot(true);
        own.setTimerType(Qt::PreciseTimer);
        own.start(interval);
        // The 20 seconds are merely an upper limit for a stuck event loop. The function returns
        // false if the timer has not fired by then, so callers have to check the result.
        return QTest::qWaitFor([&] { return !own.isActive(); }, 20'000);
    }

    static mervane_shared::Company company(const QString &id)
    {
        mervane_shared::Company value;
        value.companyId = id;
        return value;
    }

    // Signs in u1 with companies c1 and c2, selects c1 and builds a retry with a period of 50 ms.
    // The timer is not started here. A test that wants no ticks has to clear the selected company
    // afterwards. The recorder has to outlive the returned object.
    std::unique_ptr<TimetrackingSyncRetry> makeRetry(Recorder &recorder)
    {
        SessionState &session = _engine->context->session();
        mervane_shared::User user;
        user.id = QStringLiteral("u1");
        session.setCompanies(QList{company("c1"), company("c2")});
        session.setSelectedCompany(company("c1"));
        session.setUser(user);
        // The retry works on the service and the session by reference. The tests hold it in a
        // local variable, so it is gone before cleanup() resets either of them.
        auto retry = std::make_unique<TimetrackingSyncRetry>(*_sync, session, _engine->context->log(),
                                                             std::chrono::milliseconds(50));
        QObject::connect(retry.get(), &TimetrackingSyncRetry::synced,
                         [&recorder](bool reachedServer) { recorder.synced << reachedServer; });
        QObject::connect(retry.get(), &TimetrackingSyncRetry::rejected,
                         [&recorder](const QString &message) { recorder.messages << message; });
        return retry;
    }

    // The shortest way to a waiting create for u1 in c1, from 8:00 to 9:00. Nothing runs until the
    // caller waits for or keeps the returned task's result, the new row's local id, which is also
    // its idempotency key.
    QCoro::Task<QString> stageCreate(QString description)
    {
        return _sync->createEntry(QStringLiteral("u1"), QStringLiteral("c1"), std::nullopt, std::nullopt,
                                  std::move(description), true, at(8), at(9), false);
    }

    std::unique_ptr<FakeBackend> _backend;
    std::unique_ptr<test::TimetrackingEngine> _engine;
    std::unique_ptr<QTemporaryDir> _dir;
    // Stands before the provider because the provider's callback reads and advances it. Members
    // are destroyed in reverse order, so the clock outlives the provider.
    QDateTime _clock;
    std::unique_ptr<DatabaseProvider> _provider;
    std::unique_ptr<TimetrackingSyncService> _sync;
};

// Supplies a main() with an application object but no GUI, which is enough for the timers, the
// network and the waiting coroutines.
QTEST_GUILESS_MAIN(TestTimetrackingSync)
#include "tst_timetracking_sync.moc"
