/*
 * Runs the messenger and presence calls against a fake backend and checks both directions: the
 * request a call sends and the value it makes of a reply. A table of named operations starts calls
 * with fixed arguments and turns their different result types into Json, so data rows can pick a
 * call by text and compare its result in one way. A raised error becomes Json too, as an object
 * with the key "threw". The engine is built anew before a test row and holds the prepared replies
 * and the recorded requests. A reply has to be prepared before its call starts; the request is
 * read after the call has finished.
 */
#include "api/api_error.h"
#include "api/messenger/presence_api.h"
#include "global/app_settings.h"
#include "mervane_shared/models/timestamp.h"
#include "services/messenger/messenger_service.h"
#include "tests/services/messenger/messenger_test_engine.h"

#include <QCoro/QCoroTask>
#include <QtNetwork/QNetworkAccessManager>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Timestamp;

namespace {

// Lists and optionals in JSON form; the operations are started by plain functions, as a
// QStringLiteral inside a coroutine's await expression trips the compiler.
QCoro::Task<Json> listJson(QCoro::Task<QList<Json>> task)
{
    // The task is a by-value parameter, so it stays alive in this coroutine's frame while it is
    // awaited. QCoro tasks can be moved but not copied, hence the std::move here and in the
    // helpers below.
    const QList<Json> list = co_await std::move(task);
    // Started as an explicit array, so an empty list compares equal to [] and not to null, which a
    // default Json would be.
    Json array = Json::array();
    for (const Json &element : list)
        array.push_back(element);
    co_return array;
}

// Keeps an absent text apart from an empty one: no value becomes null, an empty string stays "".
// The rows "group: 403" and "group: no id" differ in just this.
QCoro::Task<Json> textJson(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> value = co_await std::move(task);
    co_return value ? Json(value->toStdString()) : Json();
}

// An absent object becomes null, which the rows expecting nullptr compare against. That null is
// still a result; a raised error shows up as a "threw" object instead.
QCoro::Task<Json> objectJson(QCoro::Task<std::optional<Json>> task)
{
    const std::optional<Json> value = co_await std::move(task);
    co_return value ? *value : Json();
}

// Wraps the flag in Json so that a call giving a bool fits the same Operation signature as the
// others.
QCoro::Task<Json> flagJson(QCoro::Task<bool> task)
{
    co_return Json(co_await std::move(task));
}

// QSet has no defined iteration order, so the ids are sorted before they become an array; without
// that the comparison with an expected array could fail from run to run.
QCoro::Task<Json> setJson(QCoro::Task<QSet<QString>> task)
{
    const QSet<QString> ids = co_await std::move(task);
    QStringList sorted(ids.cbegin(), ids.cend());
    // Plain string order puts digits before letters, so "7" comes before "u1", as the "online ids"
    // row expects.
    sorted.sort();
    Json list = Json::array();
    for (const QString &id : sorted)
        list.push_back(id.toStdString());
    co_return list;
}

// Serves both hash results: status texts are converted through std::string, other values are
// assigned to Json directly. The if constexpr compiles just the branch that fits Value, so the
// other one need not be valid for it.
template <typename Value>
QCoro::Task<Json> mapJson(QCoro::Task<QHash<QString, Value>> task)
{
    const QHash<QString, Value> map = co_await std::move(task);
    QStringList keys = map.keys();
    keys.sort();
    // An explicit object, so an empty hash gives {} and not null; the rows for a refused or
    // malformed reply rely on that.
    Json object = Json::object();
    for (const QString &key : keys) {
        if constexpr (std::is_same_v<Value, QString>)
            object[key.toStdString()] = map.value(key).toStdString();
        else
            object[key.toStdString()] = map.value(key);
    }
    co_return object;
}

using Operation = std::function<QCoro::Task<Json>(MessengerTestEngine &)>;

// Ties the text used in the data rows to the function that starts the call.
struct Op {
    const char *name;
    Operation run;
};

// The blank in "c 1" is deliberate input: the request row expects it percent-encoded as c%201.
QCoro::Task<Json> conversations(MessengerTestEngine &e) { return listJson(e.messengerApi().listConversations(QStringLiteral("c 1"))); }
// Passes no "before" time, so the expected query ends with limit=30. The variant with a time has
// its own test below.
QCoro::Task<Json> messages(MessengerTestEngine &e) { return listJson(e.messengerApi().listMessages(QStringLiteral("c1"), QStringLiteral("v1"))); }
QCoro::Task<Json> participants(MessengerTestEngine &e) { return listJson(e.messengerApi().listConversationParticipants(QStringLiteral("c1"), QStringLiteral("v1"))); }
// Passes a last message id, so the body has three keys. The call without it is checked in
// optionalKeysOnlyWhenGiven.
QCoro::Task<Json> markRead(MessengerTestEngine &e) { return flagJson(e.messengerApi().markRead(QStringLiteral("c1"), QStringLiteral("v1"), QStringLiteral("m9"))); }
QCoro::Task<Json> createGroup(MessengerTestEngine &e) { return textJson(e.messengerApi().createGroup(QStringLiteral("c1"), {QStringLiteral("u1"), QStringLiteral("u2")}, QStringLiteral("Team"))); }
QCoro::Task<Json> openDm(MessengerTestEngine &e) { return textJson(e.messengerApi().openDm(QStringLiteral("c1"), QStringLiteral("u2"))); }
// The blanks around "hi" must arrive unchanged in the body. The absent link and the empty
// attachment list must leave their keys out altogether.
QCoro::Task<Json> sendPlain(MessengerTestEngine &e) { return objectJson(e.messengerApi().sendMessage(QStringLiteral("c1"), QStringLiteral("v1"), QStringLiteral(" hi "), std::nullopt, {})); }
// The two bytes "ab" are 0x61 0x62, which is "YWI=" in base64, the text the request row expects.
QCoro::Task<Json> upload(MessengerTestEngine &e) { return objectJson(e.messengerApi().uploadAttachment(QByteArrayLiteral("ab"), QStringLiteral("c1"), QStringLiteral("v1"), QStringLiteral("a.png"), QStringLiteral("image/png"))); }
QCoro::Task<Json> settingsGet(MessengerTestEngine &e) { return objectJson(e.chatApi().fetchPresenceSettings()); }
QCoro::Task<Json> onlineIds(MessengerTestEngine &e) { return setJson(e.chatApi().fetchOnlineUserIds()); }
QCoro::Task<Json> onlineStatuses(MessengerTestEngine &e) { return mapJson(e.chatApi().fetchOnlineUserStatuses()); }
QCoro::Task<Json> onlinePresence(MessengerTestEngine &e) { return mapJson(e.chatApi().fetchOnlineUserPresence()); }

// A name here must also be a key in pathOf, and in methodOf when the call is not a GET; otherwise
// the reply test prepares its answer for the wrong request.
const Op kOps[] = {
    {"conversations", &conversations}, {"messages", &messages}, {"participants", &participants},
    {"markRead", &markRead},           {"createGroup", &createGroup}, {"openDm", &openDm},
    {"send", &sendPlain},              {"upload", &upload},           {"settings", &settingsGet},
    {"onlineIds", &onlineIds},         {"onlineStatuses", &onlineStatuses}, {"onlinePresence", &onlinePresence},
};

// An unknown name gives an empty std::function. Calling that throws std::bad_function_call while
// run is still building its arguments, so it ends the test and does not become a "threw" result.
Operation opNamed(const QString &name)
{
    for (const Op &op : kOps)
        if (name == QLatin1String(op.name))
            return op.run;
    return {};
}

// Paths without their query, as replies are prepared by method and path alone. An unknown name
// gives an empty path.
QByteArray pathOf(const QString &op)
{
    static const QHash<QString, QByteArray> paths = {
        {"conversations", "/api/messenger/conversations/list"},
        {"messages", "/api/messenger/messages/list"},
        {"participants", "/api/messenger/conversations/participants/list"},
        {"markRead", "/api/messenger/conversations/mark-read"},
        {"createGroup", "/api/messenger/groups/create"},
        {"openDm", "/api/messenger/dm/open"},
        {"send", "/api/messenger/messages/send"},
        {"upload", "/api/messenger/attachments/upload"},
        {"settings", "/api/presence/settings/get"},
        {"onlineIds", "/api/chat/online"},
        {"onlineStatuses", "/api/chat/online/details"},
        {"onlinePresence", "/api/chat/online/presence"},
    };
    return paths.value(op);
}

// Whatever is not listed counts as GET, so a new operation that sends a body needs an entry here.
QByteArray methodOf(const QString &op)
{
    if (op == QLatin1String("markRead"))
        return "PUT";
    if (op == QLatin1String("createGroup") || op == QLatin1String("openDm") || op == QLatin1String("send")
        || op == QLatin1String("upload"))
        return "POST";
    return "GET";
}

// Waits in a nested event loop until the call is done. If it raised, caught leaves the result
// empty and puts the text into error, which is returned as {"threw": text}; rows can thus expect a
// failure like any other value.
Json run(MessengerTestEngine &engine, const QString &op)
{
    QString error;
    const auto result = QCoro::waitFor(caught(opNamed(op)(engine), &error));
    return result ? *result : Json{{"threw", error.toStdString()}};
}

} // namespace

// Lets a Timestamp be stored in a test data column and fetched again. The macro specialises a Qt
// template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(mervane_shared::Timestamp)

class TestMessengerApi final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each of its data rows, so requests and
    // prepared replies never leak from one row into the next.
    void init() { _engine = std::make_unique<MessengerTestEngine>(); }
    void cleanup() { _engine.reset(); }

    // A null body in a row means that the request body is not compared; the GET rows use it.
    void requestsCarryTheirQueryAndBody_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<Json>("body");
        QTest::newRow("conversations") << "conversations" << QByteArray("/api/messenger/conversations/list?company_id=c%201") << Json();
        QTest::newRow("messages, always 30, no before")
            << "messages" << QByteArray("/api/messenger/messages/list?company_id=c1&conversation_id=v1&limit=30") << Json();
        QTest::newRow("participants")
            << "participants" << QByteArray("/api/messenger/conversations/participants/list?company_id=c1&conversation_id=v1") << Json();
        QTest::newRow("mark read") << "markRead" << QByteArray("/api/messenger/conversations/mark-read")
                                   << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"last_message_id", "m9"}};
        // The inner {"u1", "u2"} becomes an array: a brace list turns into an object only if its
        // elements are themselves pairs that begin with a string. The order is that of the call's
        // arguments.
        QTest::newRow("group") << "createGroup" << QByteArray("/api/messenger/groups/create")
                               << Json{{"company_id", "c1"}, {"title", "Team"}, {"participant_user_ids", {"u1", "u2"}}};
        QTest::newRow("dm") << "openDm" << QByteArray("/api/messenger/dm/open") << Json{{"company_id", "c1"}, {"other_user_id", "u2"}};
        QTest::newRow("send without extras") << "send" << QByteArray("/api/messenger/messages/send")
                                             << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", " hi "}};
        QTest::newRow("upload") << "upload" << QByteArray("/api/messenger/attachments/upload")
                                << Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"filename", "a.png"},
                                        {"content_type", "image/png"}, {"bytes_base64", "YWI="}};
    }
    void requestsCarryTheirQueryAndBody()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, target);
        QFETCH(Json, body);
        // The result is dropped and no reply was prepared: just the recorded request matters, and
        // an error raised by the answer would end up in the ignored Json.
        run(*_engine, op);
        const RecordedRequest request = _engine->backend.lastRequest();
        QCOMPARE(request.method, methodOf(op));
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-messenger"));
        // Without this check the GET rows would try to read a JSON body from a request that is not
        // expected to have one.
        if (!body.is_null())
            QCOMPARE(request.json(), body);
    }

    // The time is sent with the precision and zone it was built with; rounding it to milliseconds
    // would move the boundary of the requested page.
    void beforeKeepsMicrosecondsAndZone_data()
    {
        QTest::addColumn<Timestamp>("before");
        QTest::addColumn<QByteArray>("query");
        // 123 ms plus 456 further microseconds give the fraction .123456, and the Z marks UTC. The
        // colons have to be encoded as %3A.
        QTest::newRow("utc with micros") << Timestamp::fromUtc(QDate(2024, 3, 4), QTime(8, 0, 0, 123), 456)
                                         << QByteArray("before=2024-03-04T08%3A00%3A00.123456Z");
        // With no extra microseconds the fraction keeps three digits: .000, not .000000.
        QTest::newRow("utc, whole ms") << Timestamp::fromUtc(QDate(2024, 3, 4), QTime(8, 0)) << QByteArray("before=2024-03-04T08%3A00%3A00.000Z");
        // A local time carries no zone mark, so nothing follows the fraction.
        QTest::newRow("local time") << Timestamp::fromLocal(QDate(2024, 3, 4), QTime(8, 0, 0, 5))
                                    << QByteArray("before=2024-03-04T08%3A00%3A00.005");
    }
    void beforeKeepsMicrosecondsAndZone()
    {
        QFETCH(Timestamp, before);
        QFETCH(QByteArray, query);
        QCoro::waitFor(_engine->messengerApi().listMessages(QStringLiteral("c1"), QStringLiteral("v1"), before));
        // Comparing the end of the query also fixes the order: the time comes last, right after
        // the limit.
        QVERIFY(_engine->backend.lastRequest().query().endsWith("&limit=30&" + query));
    }

    // Compares whole bodies, so a key sent without need fails the test just as a missing one does.
    void optionalKeysOnlyWhenGiven()
    {
        const Json link = {{"type", "palvero_link"}, {"label", "L"}};
        // The text is a null QString here; the body key must still be sent, as "".
        QCoro::waitFor(_engine->messengerApi().sendMessage(QStringLiteral("c1"), QStringLiteral("v1"), QString(), link,
                                                           {Json{{"id", "a1"}}}));
        // The braces after "attachments" nest three deep: a pair, the object holding it, and the
        // array holding that object.
        QCOMPARE(_engine->backend.lastRequest().json(),
                 (Json{{"company_id", "c1"}, {"conversation_id", "v1"}, {"body", ""}, {"body_json", link},
                       {"attachments", {{{"id", "a1"}}}}}));
        QCoro::waitFor(_engine->messengerApi().markRead(QStringLiteral("c1"), QStringLiteral("v1")));
        QCOMPARE(_engine->backend.lastRequest().json(), (Json{{"company_id", "c1"}, {"conversation_id", "v1"}}));

        // The id is not a fixed text, so it is read from the settings first and then expected in
        // both presence bodies.
        const QString clientId = QCoro::waitFor(_engine->context->settings().getOrCreateClientInstanceId());
        // Neither a company nor a scope is given, so their keys must be missing instead of being
        // sent as null.
        QCoro::waitFor(_engine->chatApi().updatePresenceSettings(std::nullopt, std::nullopt, UiStatus::dnd));
        QCOMPARE(_engine->backend.lastRequest().method, QByteArray("PUT"));
        QCOMPARE(_engine->backend.lastRequest().json(), (Json{{"client_id", clientId.toStdString()}, {"ui_status", "dnd"}}));
        QCoro::waitFor(_engine->chatApi().updatePresenceSettings(QStringLiteral("c1"), VisibilityScope::selectedCompany));
        QCOMPARE(_engine->backend.lastRequest().json(),
                 (Json{{"client_id", clientId.toStdString()}, {"visibility_scope", "selected_company"}, {"selected_company_id", "c1"}}));
    }

    // The rows pair a raw reply with the value the caller gets. In the list and object calls an
    // error status gives the empty value even if the body holds good data, while a 200 that is not
    // JSON raises. Mark read differs: it answers such a 200 with true.
    void repliesGiveTheirValueOrTheEmptyOne_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Json>("expected");
        // The body is taken as a C string, so it ends at the first NUL byte; "" stands for an
        // empty body.
        auto row = [](const char *name, const char *op, int status, const char *body, const Json &expected) {
            QTest::newRow(name) << QString::fromLatin1(op) << status << QByteArray(body) << expected;
        };
        // Entries that are not objects are skipped: of 1, {"id": "a"} and "x" one is left.
        row("conversations: objects only", "conversations", 200, R"({"conversations": [1, {"id": "a"}, "x"]})", Json::array({{{"id", "a"}}}));
        row("conversations: no list", "conversations", 200, R"({"conversations": {"id": "a"}})", Json::array());
        row("conversations: 500", "conversations", 500, R"({"conversations": [{"id": "a"}]})", Json::array());
        row("conversations: no JSON", "conversations", 200, "oops", Json{{"threw", "Invalid JSON in reply"}});
        row("messages: 404", "messages", 404, "{}", Json::array());
        row("participants", "participants", 200, R"({"participants": [{"email": "a@b"}, null]})", Json::array({{{"email", "a@b"}}}));
        row("mark read: ok", "markRead", 200, R"({"ok": true})", true);
        row("mark read: ok false", "markRead", 200, R"({"ok": false})", false);
        row("mark read: no ok", "markRead", 200, R"({"done": true})", false);
        // Only a JSON true counts; the text "true" does not.
        row("mark read: ok as text", "markRead", 200, R"({"ok": "true"})", false);
        row("mark read: not JSON", "markRead", 200, "fine", true);
        row("mark read: 204", "markRead", 204, "", false);
        row("group: id", "createGroup", 200, R"({"conversation_id": "g1"})", "g1");
        // A 200 without an id gives an empty text, while the 403 in the next row gives no value at
        // all, even though its body has an id.
        row("group: no id", "createGroup", 200, R"({"other": 1})", "");
        row("group: 403", "createGroup", 403, R"({"conversation_id": "g1"})", nullptr);
        // A numeric id is turned into text: 42 becomes "42".
        row("dm: numeric id", "openDm", 200, R"({"conversation_id": 42})", "42");
        row("dm: not JSON", "openDm", 200, "<html>", Json{{"threw", "Invalid JSON in reply"}});
        row("send: message", "send", 200, R"({"message": {"id": "m1"}})", Json{{"id", "m1"}});
        row("send: no message", "send", 200, R"({"message": "m1"})", nullptr);
        row("upload: attachment", "upload", 200, R"({"attachment": {"id": "a1"}})", Json{{"id", "a1"}});
        row("upload: 413", "upload", 413, R"({"attachment": {"id": "a1"}})", nullptr);
        row("settings", "settings", 200, R"({"settings": {"ui_status": "dnd"}})", Json{{"ui_status", "dnd"}});
        row("settings: no object", "settings", 200, R"({"settings": "dnd"})", nullptr);
        row("settings: 500", "settings", 500, R"({"settings": {}})", nullptr);
        // Ids are trimmed, null and blank ones dropped and numbers turned into text, so four
        // entries leave "u1" and "7", which setJson sorts.
        row("online ids", "onlineIds", 200, R"({"online_user_ids": [" u1 ", null, "", 7]})", Json::array({"7", "u1"}));
        row("online ids: no list", "onlineIds", 200, R"({"online_user_ids": "u1"})", Json::array());
        // User ids and statuses are trimmed. An empty or null status counts as "online", and the
        // entry with the blank id is dropped although it has a status.
        row("statuses", "onlineStatuses", 200, R"({"online_user_statuses": {" u1 ": "", "u2": null, " ": "dnd", "u3": " away "}})",
            Json{{"u1", "online"}, {"u2", "online"}, {"u3", "away"}});
        row("statuses: 500", "onlineStatuses", 500, R"({"online_user_statuses": {"u1": "dnd"}})", Json::object());
        // Missing fields get defaults: online, global, no company, not afk. The entry for u2 is no
        // object and is dropped, and the text "true" for u3 does not count as afk.
        row("presence", "onlinePresence", 200,
            R"({"online_user_presence": {"u1": {}, "u2": "online", "u3": {"ui_status": "dnd", "visibility_scope": "selected_company", "selected_company_id": "c1", "afk": "true"}, "u4": {"afk": true}}})",
            Json{{"u1", {{"ui_status", "online"}, {"visibility_scope", "global"}, {"selected_company_id", nullptr}, {"afk", false}}},
                 {"u3", {{"ui_status", "dnd"}, {"visibility_scope", "selected_company"}, {"selected_company_id", "c1"}, {"afk", false}}},
                 {"u4", {{"ui_status", "online"}, {"visibility_scope", "global"}, {"selected_company_id", nullptr}, {"afk", true}}}});
        row("presence: no object", "onlinePresence", 200, R"({"online_user_presence": []})", Json::object());
        // A body that is no JSON at all raises, in the presence calls with their own text.
        row("settings: not JSON", "settings", 200, "oops", Json{{"threw", "Presence reply is not valid JSON"}});
        row("online ids: not JSON", "onlineIds", 200, "oops", Json{{"threw", "Presence reply is not valid JSON"}});
        row("presence: not JSON", "onlinePresence", 200, "{", Json{{"threw", "Presence reply is not valid JSON"}});
    }
    void repliesGiveTheirValueOrTheEmptyOne()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Json, expected);
        // Prepared before run starts the call. The replies are labelled as JSON even where the
        // body is not, so the outcome depends on the status and the body, not on the content type.
        _engine->backend.on(methodOf(op), pathOf(op), replyRaw(status, body, {{"Content-Type", "application/json"}}));
        QCOMPARE(run(*_engine, op), expected);
    }

    // A reply that breaks off must raise. An HTTP 500 gives an empty list, so without this
    // difference a caller could not tell a lost connection from a refusal.
    void transportFailureReachesTheCaller()
    {
        _engine->backend.on("GET", "/api/messenger/conversations/list", reply(200).dropped());
        QString error;
        QVERIFY(!QCoro::waitFor(caught(_engine->messengerApi().listConversations(QStringLiteral("c1")), &error)));
        QVERIFY(!error.isEmpty());
    }

    void downloadIsNamedFromItsHeaders_data()
    {
        QTest::addColumn<HttpHeaders>("headers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // The extended name wins over the plain "x", its key is matched without regard to case,
        // and %C3%BC and %C3%9F decode as UTF-8 to ü and ß.
        QTest::newRow("extended, UTF-8") << HttpHeaders{{"Content-Disposition", "attachment; filename=\"x\"; FILENAME*=utf-8''Gr%C3%BC%C3%9Fe.pdf"},
                                                        {"Content-Type", "application/pdf"}}
                                         << QStringLiteral("Grüße.pdf") << QStringLiteral("application/pdf");
        // The header name is found in lower case too. Without a Content-Type the type falls back
        // to application/octet-stream.
        QTest::newRow("plain, quoted with a blank") << HttpHeaders{{"content-disposition", "inline; filename=\"Mein Plan.png\""}}
                                                    << QStringLiteral("Mein Plan.png") << QStringLiteral("application/octet-stream");
        QTest::newRow("no header") << HttpHeaders{{"Content-Type", "image/png"}} << QStringLiteral("file") << QStringLiteral("image/png");
    }
    void downloadIsNamedFromItsHeaders()
    {
        QFETCH(HttpHeaders, headers);
        QFETCH(QString, name);
        QFETCH(QString, type);
        // The length is given because the data begins with a NUL byte, at which a plain C string
        // would already end.
        _engine->backend.on("GET", "/api/messenger/attachments/a1/download", replyRaw(200, QByteArray("\x00\x01", 2), headers));
        auto network = std::make_shared<QNetworkAccessManager>();
        const auto file = QCoro::waitFor(_engine->messengerApi().downloadAttachment(network, QStringLiteral("a1")));
        QVERIFY(file);
        QCOMPARE(file->bytes, QByteArray("\x00\x01", 2));
        QCOMPARE(file->fileName, name);
        QCOMPARE(file->contentType, type);
        const RecordedRequest request = _engine->backend.lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-messenger"));
        // A download sends no body, so the request must not declare a type for one.
        QVERIFY(!request.hasHeader("Content-Type"));
    }

    // An empty target means that the id must be refused before anything is sent.
    void downloadIdIsOneEncodedSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("blank inside") << QStringLiteral("a b") << QByteArray("/api/messenger/attachments/a%20b/download");
        // Unencoded, the question mark would end the path and turn the rest of the id into a
        // query.
        QTest::newRow("query mark") << QStringLiteral("a?x=1") << QByteArray("/api/messenger/attachments/a%3Fx%3D1/download");
        QTest::newRow("parent path") << QStringLiteral("../x") << QByteArray();
        QTest::newRow("slash") << QStringLiteral("a/b") << QByteArray();
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray();
        // "." and ".." hold no separator but are path steps in a URL, so encoding alone would not
        // keep them as plain names.
        QTest::newRow("dot") << QStringLiteral(".") << QByteArray();
        QTest::newRow("dots") << QStringLiteral("..") << QByteArray();
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void downloadIdIsOneEncodedSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        // Answers whatever path is asked for, so a wrongly built target shows up in the comparison
        // below and not as a failed download.
        _engine->backend.setDefaultReply(replyRaw(200, "x"));
        MessengerService service(_engine->messengerApi());
        const auto file = QCoro::waitFor(service.downloadAttachment(id));
        if (target.isEmpty()) {
            QVERIFY(!file);
            // An absent file alone could also come from an error status; the empty request list
            // shows that the id was turned down beforehand.
            QVERIFY(_engine->backend.requests().isEmpty());
        } else {
            QVERIFY(file);
            QCOMPARE(_engine->backend.lastRequest().target, target);
        }
    }

    void downloadOtherThan200GivesNone()
    {
        _engine->backend.on("GET", "/api/messenger/attachments/a1/download", replyRaw(404, "{}"));
        MessengerService service(_engine->messengerApi());
        // There is no caught here: a 404 has to come back as an absent file, and an exception
        // would fail the test.
        QVERIFY(!QCoro::waitFor(service.downloadAttachment(QStringLiteral("a1"))));
    }

    // Covers the three ways to an answer: accepted, refused by the server, and not sent because
    // there is no token.
    void afkNeedsTokenAndInstallationId()
    {
        PresenceApi presence(_engine->context->api(), _engine->context->token(), _engine->context->settings());
        _engine->backend.on("POST", "/api/presence/afk", reply(200, Json{{"ok", true}}));
        QVERIFY(QCoro::waitFor(presence.setAfk(true)));
        const QString clientId = QCoro::waitFor(_engine->context->settings().getOrCreateClientInstanceId());
        QCOMPARE(_engine->backend.lastRequest().json(), (Json{{"client_id", clientId.toStdString()}, {"afk", true}}));
        // Prepared after the first call has finished, so it answers the second one.
        _engine->backend.on("POST", "/api/presence/afk", reply(500, Json::object()));
        QVERIFY(!QCoro::waitFor(presence.setAfk(false)));

        // Forgets the requests of the first two calls; otherwise the check for an empty list could
        // not hold.
        _engine->backend.clear();
        // A token made of blanks counts as none: the call gives false without asking the server.
        _engine->context->setSessionToken(QStringLiteral("  "));
        QVERIFY(!QCoro::waitFor(presence.setAfk(true)));
        QVERIFY(_engine->backend.requests().isEmpty());
    }

private:
    std::unique_ptr<MessengerTestEngine> _engine;
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that waitFor
// needs. The moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMessengerApi)
#include "tst_messenger_api.moc"
