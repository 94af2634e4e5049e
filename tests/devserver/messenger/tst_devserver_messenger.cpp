/*
 * Checks the messenger and presence functions of one development server with three signed-in
 * accounts, over HTTP for requests and over WebSockets for the events they cause. The setup
 * fetches tokens, user ids and company ids; conversation ids are looked up by type when a test
 * needs them. The tests share one store and run in the order of their declaration: the seeded
 * state is checked first, and the paging test counts the team's three seeded messages before the
 * event test adds more. Event tests open sockets, send a request and then wait until the expected
 * frames have arrived.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebSockets/QWebSocket>

#include <algorithm>
#include <functional>
#include <memory>

namespace tst_devserver_messenger {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string for a missing key, another type or a value that is no object, so frames
// and answers can be searched without checking their shape first.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

/// An event socket of one user and the frames it got.
class Socket final {
public:
    // Blocks in an event loop for up to ten seconds until the connection stands. The outcome is
    // left in `opened`, which the test has to check, since a constructor cannot return it.
    Socket(quint16 port, const QString &token, const QString &clientId)
    {
        // Connected before open(), so a frame sent right after the handshake is not lost. A frame
        // that is not JSON is kept as a discarded value; of() finds no request_id in it and passes
        // over it.
        QObject::connect(&_socket, &QWebSocket::textMessageReceived, &_socket,
                         [this](const QString &frame) { frames.append(Json::parse(frame.toStdString(), nullptr, false)); });
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
        // The token travels in the query here, not in an Authorization header as with the HTTP
        // requests.
        url.setQuery(QUrlQuery{{QStringLiteral("token"), token}, {QStringLiteral("client_id"), clientId}});
        QSignalSpy connected(&_socket, &QWebSocket::connected);
        _socket.open(url);
        opened = connected.wait(10'000);
    }
    // Events carry their name in request_id. The matches come back as copies in the order of
    // arrival, so index 0 is the oldest.
    QList<Json> of(const char *requestId) const
    {
        QList<Json> found;
        for (const Json &frame : frames)
            if (text(frame, "request_id") == QLatin1String(requestId))
                found.append(frame);
        return found;
    }
    // Counts all frames since the socket was opened, not just new ones. After one match has
    // arrived, waitFor(id, 2) waits for a single further one; with enough already there it returns
    // true at once.
    bool waitFor(const char *requestId, int count = 1)
    {
        return QTest::qWaitFor([&] { return of(requestId).size() >= count; }, 10'000);
    }

    bool opened = false;
    QList<Json> frames;

private:
    // Declared last and so destroyed first: `frames` still exists while the connection goes down.
    QWebSocket _socket;
};

} // namespace

class TestDevServerMessenger final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { _server.reset(); }

    void seedShowsTheWorkshopConversations();
    void refusals_data();
    void refusals();
    void unreadFollowsSendAndMarkRead();
    void messagesPageNewestFirstBeforeIsExclusive();
    void newMessagesReachTheOtherParticipantsOnly();
    void downloadAnswersTheBytesWithTheirNames();
    void presenceSettingsAndAwayReachTheirListeners();

private:
    DevReply get(const QString &path, const QString &token) { return _server->call("GET", path, QByteArray(), token); }
    QString conversationOfType(const QString &token, const char *type);
    // The server's own record gives the id that belongs to a token; the messenger answers name
    // users by it.
    QString idOf(const QString &token) { return text(get(QStringLiteral("auth/me"), token).body, "id"); }
    int unreadOf(const QString &token, const QString &conversationId);

    // Declared before the server, so the folder is removed only after the process has ended.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _admin, _member;
    QString _ownerId, _adminId, _memberId;
    QString _workshop, _assembly;
};

void TestDevServerMessenger::initTestCase()
{
    QVERIFY(_data.isValid());
    _server = std::make_unique<DevServerProcess>(_data.path());
    QVERIFY2(_server->start(), _server->output().constData());
    _owner = _server->login(kOwner, kPassword);
    _admin = _server->login(kAdmin, kPassword);
    _member = _server->login(kMember, kPassword);
    QVERIFY(!_owner.isEmpty() && !_admin.isEmpty() && !_member.isEmpty());
    _ownerId = idOf(_owner);
    _adminId = idOf(_admin);
    _memberId = idOf(_member);
    const Json companies = get(QStringLiteral("company/list"), _member).body["companies"];
    // Relies on the order of the member's list. All three accounts belong to the first company; in
    // the second the member is without the owner and the admin, which the refusal rows build on.
    _workshop = text(companies[0], "company_id");
    _assembly = text(companies[1], "company_id");
}

// Searches the list as the token's user sees it and takes the first match, so the result depends
// on who asks. Without a match the id is empty.
QString TestDevServerMessenger::conversationOfType(const QString &token, const char *type)
{
    const DevReply list = get(QStringLiteral("messenger/conversations/list?company_id=") + _workshop, token);
    for (const Json &conversation : list.body["conversations"])
        if (text(conversation, "type") == QLatin1String(type))
            return text(conversation, "id");
    return {};
}

// Answers -1 for a conversation that is not listed as well as for a missing count, a value no real
// count equals, so both fail the comparisons.
int TestDevServerMessenger::unreadOf(const QString &token, const QString &conversationId)
{
    const DevReply list = get(QStringLiteral("messenger/conversations/list?company_id=") + _workshop, token);
    for (const Json &conversation : list.body["conversations"])
        if (text(conversation, "id") == conversationId)
            return conversation.value("unread_count", -1);
    return -1;
}

void TestDevServerMessenger::seedShowsTheWorkshopConversations()
{
    const DevReply list = get(QStringLiteral("messenger/conversations/list?company_id=") + _workshop, _owner);
    QCOMPARE(list.status, 200);
    QCOMPARE(list.body["conversations"].size(), 2u);
    const Json dm = *std::find_if(list.body["conversations"].begin(), list.body["conversations"].end(),
                                  [](const Json &c) { return text(c, "type") == QLatin1String("dm"); });
    // A direct conversation is described from the reader's side: the id and the title are those of
    // the other participant.
    QCOMPARE(text(dm, "other_user_id"), _adminId);
    QCOMPARE(text(dm, "title"), QStringLiteral("Anna Berger"));
    QCOMPARE(dm["unread_count"], Json(2));
    QVERIFY(!text(dm, "updated_at").isEmpty());
    // Anna wrote them: none is unread for her.
    QCOMPARE(unreadOf(_admin, text(dm, "id")), 0);

    // Looked up as the owner and read as the member below: a conversation has the same id for all
    // its participants.
    const QString team = conversationOfType(_owner, "group");
    const DevReply messages = get(QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2&limit=30").arg(_workshop, team), _member);
    QCOMPARE(messages.status, 200);
    const Json &list3 = messages.body["messages"];
    QCOMPARE(list3.size(), 3u);
    // The order is newest first, so the indices stand for fixed seeded messages: a location, a PDF
    // and a picture.
    QCOMPARE(list3[0]["body_json"]["location"], Json("/activity/appointments"));
    QCOMPARE(text(list3[1]["attachments"][0], "mime_type"), QStringLiteral("application/pdf"));
    QCOMPARE(text(list3[2]["attachments"][0], "mime_type"), QStringLiteral("image/png"));
    QCOMPARE(text(list3[2], "sender_name"), QStringLiteral("Jonas Keller"));
    QVERIFY(text(list3[0], "created_at").endsWith(QLatin1Char('Z')));
    // section() keeps what follows the dot: from "12:30:05.123456Z" that is "123456Z", seven
    // characters.
    QCOMPARE(text(list3[0], "created_at").section(QLatin1Char('.'), 1).size(), 7); // six digits and "Z"
    const DevReply participants =
        get(QStringLiteral("messenger/conversations/participants/list?company_id=%1&conversation_id=%2").arg(_workshop, team), _owner);
    QCOMPARE(participants.body["participants"].size(), 3u);
}

// A row names the account and not its token; refusals() looks the token up when it runs.
enum class Who { Owner, Admin, Member };
} // namespace tst_devserver_messenger
// QTest keeps column values in a QVariant, which needs the type declared as a metatype. The macro
// has to stand at global scope and before addColumn<Who>(), hence the closed and reopened
// namespace.
Q_DECLARE_METATYPE(tst_devserver_messenger::Who)
namespace tst_devserver_messenger {

// The rows contain ids that exist only once the server runs. That works because Qt Test calls a
// data function after initTestCase().
void TestDevServerMessenger::refusals_data()
{
    QTest::addColumn<Who>("who");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    const QString dm = conversationOfType(_owner, "dm");
    const QString team = conversationOfType(_owner, "group");
    // The column holds raw bytes, so every row has the same type, including those with an empty
    // body.
    auto json = [](const Json &value) { return QByteArray::fromStdString(value.dump()); };
    const std::string workshop = _workshop.toStdString();

    // Asking about a company one does not belong to gives 403.
    QTest::newRow("list in a company of others") << Who::Owner << QByteArray("GET")
                                                 << "messenger/conversations/list?company_id=" + _assembly << QByteArray() << 403;
    // The member does belong to this company but not to the conversation. The answer is 404, which
    // does not tell him that it exists.
    QTest::newRow("messages of a dm of others") << Who::Member << QByteArray("GET")
                                                << QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2").arg(_workshop, dm)
                                                << QByteArray() << 404;
    QTest::newRow("participants of a dm of others")
        << Who::Member << QByteArray("GET")
        << QStringLiteral("messenger/conversations/participants/list?company_id=%1&conversation_id=%2").arg(_workshop, dm) << QByteArray() << 404;
    // The member belongs to both the company and the conversation; only the pairing is wrong, so
    // the conversation must be looked up within the company.
    QTest::newRow("conversation of another company") << Who::Member << QByteArray("GET")
                                                     << QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2").arg(_assembly, team)
                                                     << QByteArray() << 404;
    // Zero is refused, while a limit far above the number of messages is accepted, as the paging
    // test shows.
    QTest::newRow("limit of zero") << Who::Owner << QByteArray("GET")
                                   << QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2&limit=0").arg(_workshop, dm)
                                   << QByteArray() << 400;
    QTest::newRow("send into a dm of others") << Who::Member << QByteArray("POST") << "messenger/messages/send"
                                              << json({{"company_id", workshop}, {"conversation_id", dm.toStdString()}, {"body", "x"}}) << 404;
    // The braces build an array with one object, whose id was never the result of an upload.
    QTest::newRow("send a foreign attachment") << Who::Owner << QByteArray("POST") << "messenger/messages/send"
                                               << json({{"company_id", workshop}, {"conversation_id", dm.toStdString()}, {"body", "x"},
                                                        {"attachments", {{{"id", "not-uploaded"}}}}})
                                               << 400;
    QTest::newRow("dm with oneself") << Who::Owner << QByteArray("POST") << "messenger/dm/open"
                                     << json({{"company_id", workshop}, {"other_user_id", _ownerId.toStdString()}}) << 400;
    // The caller is inside the company and the partner is not: 404. The next row swaps the two,
    // and a caller from outside gets 403.
    QTest::newRow("dm with a non-member") << Who::Member << QByteArray("POST") << "messenger/dm/open"
                                          << json({{"company_id", _assembly.toStdString()}, {"other_user_id", _ownerId.toStdString()}}) << 404;
    QTest::newRow("dm in a company of others") << Who::Owner << QByteArray("POST") << "messenger/dm/open"
                                               << json({{"company_id", _assembly.toStdString()}, {"other_user_id", _memberId.toStdString()}}) << 403;
    // Unlike a direct conversation, a group with a stranger among its participants is answered
    // with 400.
    QTest::newRow("group with a non-member") << Who::Member << QByteArray("POST") << "messenger/groups/create"
                                             << json({{"company_id", _assembly.toStdString()}, {"title", "T"},
                                                      {"participant_user_ids", {_adminId.toStdString()}}})
                                             << 400;
    QTest::newRow("mark read of an unknown message") << Who::Owner << QByteArray("PUT") << "messenger/conversations/mark-read"
                                                     << json({{"company_id", workshop}, {"conversation_id", dm.toStdString()},
                                                              {"last_message_id", "nope"}})
                                                     << 404;
    // 25 MiB are 26,214,400 bytes and this is one more. As Base64 the body grows to about 35
    // million characters, so the limit has to be meant for the decoded size if a full 25 MiB is to
    // fit.
    QTest::newRow("upload above 25 MiB")
        << Who::Owner << QByteArray("POST") << "messenger/attachments/upload"
        << json({{"company_id", workshop}, {"conversation_id", dm.toStdString()}, {"filename", "big.bin"},
                 {"content_type", "application/octet-stream"},
                 {"bytes_base64", QByteArray(25 * 1024 * 1024 + 1, 'x').toBase64().toStdString()}})
        << 413;
    // Stored as given, a content type would be sent to every downloader as header lines.
    for (const auto &[name, type] : {std::pair{"content type with CR LF", "text/plain\r\nSet-Cookie: sid=1"},
                                     std::pair{"content type with LF", "text/plain\nRefresh: 0"},
                                     std::pair{"content type without subtype", "text"}})
        QTest::newRow(name) << Who::Owner << QByteArray("POST") << "messenger/attachments/upload"
                            << json({{"company_id", workshop}, {"conversation_id", dm.toStdString()}, {"filename", "a.txt"},
                                     {"content_type", type}, {"bytes_base64", "YQ=="}})
                            << 400;
    QTest::newRow("presence company of others") << Who::Owner << QByteArray("PUT") << "presence/settings/update"
                                                << json({{"selected_company_id", _assembly.toStdString()}}) << 403;
    // "busy" is outside the accepted values; "dnd" is one that the presence test stores
    // successfully.
    QTest::newRow("unknown status") << Who::Owner << QByteArray("PUT") << "presence/settings/update"
                                    << json({{"ui_status", "busy"}}) << 400;
}

void TestDevServerMessenger::refusals()
{
    QFETCH(Who, who);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    // Whatever is neither owner nor admin falls through to the member's token.
    const QString token = who == Who::Owner ? _owner : who == Who::Admin ? _admin : _member;
    const DevReply answer = _server->call(method, path, body, token);
    QCOMPARE(answer.status, status);
    // A status alone is not enough: each refusal must also carry a text under "error".
    QVERIFY(!text(answer.body, "error").isEmpty());
}

// The count is followed from the reader's side while the other participant sends. With the two
// seeded messages still unread it goes 2, then 3 after the send, 1 after marking the second newest
// and 0 after marking without an id.
void TestDevServerMessenger::unreadFollowsSendAndMarkRead()
{
    const QString dm = conversationOfType(_owner, "dm");
    // The rise is measured against this value, so the test does not depend on how many messages
    // were unread before.
    const int before = unreadOf(_owner, dm);
    const DevReply sent = _server->call("POST", QStringLiteral("messenger/messages/send"),
                                        Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()}, {"body", "Noch eins"}},
                                        _admin);
    QCOMPARE(sent.status, 200);
    const QString sentId = text(sent.body["message"], "id");
    QCOMPARE(text(sent.body["message"], "from_user_id"), _adminId);
    QCOMPARE(unreadOf(_owner, dm), before + 1);

    const Json messages = get(QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2").arg(_workshop, dm), _owner).body["messages"];
    // Index 0 is the message just sent, index 1 the one before it. Marking that one also covers
    // everything older, which leaves exactly one unread.
    const QString secondNewest = text(messages[1], "id");
    QCOMPARE(_server->call("PUT", QStringLiteral("messenger/conversations/mark-read"),
                           Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()},
                                {"last_message_id", secondNewest.toStdString()}}, _owner).body["ok"], Json(true));
    QCOMPARE(unreadOf(_owner, dm), 1);
    // Without last_message_id the whole conversation counts as read.
    QCOMPARE(_server->call("PUT", QStringLiteral("messenger/conversations/mark-read"),
                           Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()}}, _owner).status, 200);
    QCOMPARE(unreadOf(_owner, dm), 0);
    QVERIFY(!sentId.isEmpty());
}

void TestDevServerMessenger::messagesPageNewestFirstBeforeIsExclusive()
{
    const QString team = conversationOfType(_owner, "group");
    const QString base = QStringLiteral("messenger/messages/list?company_id=%1&conversation_id=%2").arg(_workshop, team);
    const Json first = get(base + QStringLiteral("&limit=2"), _owner).body["messages"];
    QCOMPARE(first.size(), 2u);
    // Times in one fixed format and in UTC sort as text, so a string comparison is enough.
    QVERIFY(text(first[0], "created_at") > text(first[1], "created_at"));
    // The client sends the time back as it read it: milliseconds, and microseconds when not zero.
    const QString oldest = text(first[1], "created_at");
    // Three messages exist and the first page held two. An exclusive bound leaves one; an
    // inclusive one would return the message at the bound again and give two.
    const Json next = get(base + QStringLiteral("&limit=30&before=") + QString::fromLatin1(QUrl::toPercentEncoding(oldest)), _owner).body["messages"];
    QCOMPARE(next.size(), 1u);
    QVERIFY(text(next[0], "id") != text(first[1], "id"));
    // A limit beyond the number of messages is no error and returns all three.
    QCOMPARE(get(base + QStringLiteral("&limit=1000"), _owner).body["messages"].size(), 3u);
}

void TestDevServerMessenger::newMessagesReachTheOtherParticipantsOnly()
{
    // All three sockets stand before the first message, so each one's list covers everything sent
    // below.
    Socket owner(_server->port(), _owner, QStringLiteral("owner-1"));
    Socket admin(_server->port(), _admin, QStringLiteral("admin-1"));
    Socket member(_server->port(), _member, QStringLiteral("member-1"));
    QVERIFY(owner.opened && admin.opened && member.opened);

    const QString dm = conversationOfType(_owner, "dm");
    QCOMPARE(_server->call("POST", QStringLiteral("messenger/messages/send"),
                           Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()}, {"body", "Nur für Miriam"}},
                           _admin).status,
             200);
    // The event travels on its own connection and may arrive after the HTTP answer, so it has to
    // be waited for.
    QVERIFY(owner.waitFor("messenger.message.new"));
    const Json payload = owner.of("messenger.message.new")[0]["payload"];
    QCOMPARE(text(payload, "company_id"), _workshop);
    QCOMPARE(text(payload, "conversation_id"), dm);
    // As in the conversation list, the payload is written for its receiver: the owner sees the
    // admin as the other user.
    QCOMPARE(text(payload, "other_user_id"), _adminId);
    QCOMPARE(text(payload, "conversation_type"), QStringLiteral("dm"));
    QCOMPARE(text(payload, "sender_name"), QStringLiteral("Anna Berger"));
    QCOMPARE(text(payload["message"], "body"), QStringLiteral("Nur für Miriam"));

    const QString team = conversationOfType(_owner, "group");
    QCOMPARE(_server->call("POST", QStringLiteral("messenger/messages/send"),
                           Json{{"company_id", _workshop.toStdString()}, {"conversation_id", team.toStdString()}, {"body", "An alle"}},
                           _member).status,
             200);
    // The direct message was the owner's first event, so the team message makes two.
    QVERIFY(owner.waitFor("messenger.message.new", 2));
    QVERIFY(admin.waitFor("messenger.message.new"));
    // A group has no single partner; text() gives an empty string whether the field is absent or
    // null.
    QCOMPARE(text(admin.of("messenger.message.new")[0]["payload"], "other_user_id"), QString());
    QCOMPARE(text(admin.of("messenger.message.new")[0]["payload"], "conversation_title"), QStringLiteral("Werkstatt-Team"));

    // A last message reaches both; each socket gets its frames in order, so whatever else the two
    // messages before had brought them has come by then.
    QCOMPARE(_server->call("POST", QStringLiteral("messenger/messages/send"),
                           Json{{"company_id", _workshop.toStdString()}, {"conversation_id", team.toStdString()}, {"body", "Zuletzt"}},
                           _owner).status,
             200);
    QVERIFY(admin.waitFor("messenger.message.new", 2));
    QVERIFY(member.waitFor("messenger.message.new"));
    const QList<Json> toAdmin = admin.of("messenger.message.new");
    // The two are the member's team message and the last one; an echo of his own direct message
    // would make three.
    QCOMPARE(toAdmin.size(), 2); // not his own dm message
    QCOMPARE(text(toAdmin[1]["payload"]["message"], "body"), QStringLiteral("Zuletzt"));
    const QList<Json> toMember = member.of("messenger.message.new");
    QCOMPARE(toMember.size(), 1); // neither the dm nor his own message
    QCOMPARE(text(toMember[0]["payload"]["message"], "body"), QStringLiteral("Zuletzt"));
}

void TestDevServerMessenger::downloadAnswersTheBytesWithTheirNames()
{
    const QString dm = conversationOfType(_owner, "dm");
    // The umlauts and the space in the file name are there for the header check below; the content
    // has bytes beyond ASCII too, to show that it comes back unchanged.
    const QByteArray bytes("Grüße an alle\n");
    const DevReply uploaded = _server->call(
        "POST", QStringLiteral("messenger/attachments/upload"),
        Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()}, {"filename", "Grüße Plan.txt"},
             {"content_type", "text/plain"}, {"bytes_base64", bytes.toBase64().toStdString()}},
        _owner);
    QCOMPARE(uploaded.status, 200);
    const QString id = text(uploaded.body["attachment"], "id");
    // The stored record wins over what the client claims of it.
    const DevReply sent = _server->call("POST", QStringLiteral("messenger/messages/send"),
                                        Json{{"company_id", _workshop.toStdString()}, {"conversation_id", dm.toStdString()}, {"body", ""},
                                             {"attachments", {{{"id", id.toStdString()}, {"filename", "evil.exe"}}}}},
                                        _owner);
    // Only the id of the claimed attachment counts. The name sent along with it is ignored in
    // favour of the one given at upload.
    QCOMPARE(text(sent.body["message"]["attachments"][0], "filename"), QStringLiteral("Grüße Plan.txt"));

    // Owns the replies as their parent. It is declared before `reply` and `tainted`, so those
    // pointers delete their replies first and nothing is deleted twice.
    QNetworkAccessManager network;
    auto download = [&](const QString &token) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/messenger/attachments/%2/download").arg(_server->port()).arg(id)));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The result is not looked at here: a download that times out has no status attribute and
        // shows up as 0 in the comparison.
        finished.wait(10'000);
        return reply;
    };
    const auto reply = download(_admin);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), bytes);
    QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("text/plain"));
    // The plain name replaces each non-ASCII letter by one underscore, so "Grüße" becomes "Gr__e".
    // The second form carries the exact name as percent-encoded UTF-8, with the space as %20.
    QCOMPARE(reply->rawHeader("Content-Disposition"),
             QByteArray("attachment; filename=\"Gr__e Plan.txt\"; filename*=UTF-8''Gr%C3%BC%C3%9Fe%20Plan.txt"));
    // The member belongs to the company but not to this direct conversation, so the file does not
    // exist for him.
    QCOMPARE(download(_member)->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

    // A record an older server stored with header lines in its type is sent without them.
    QVERIFY(_server->writeStore("UPDATE messenger_attachments SET mime_type = 'text/plain' || char(13, 10) || "
                                "'Set-Cookie: sid=1' WHERE id = '" + id.toLatin1() + "'"));
    const auto tainted = download(_admin);
    QCOMPARE(tainted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // A type that contains line breaks is replaced as a whole by the general binary type, not cut
    // off at the break.
    QCOMPARE(tainted->rawHeader("Content-Type"), QByteArray("application/octet-stream"));
    QVERIFY(!tainted->hasRawHeader("Set-Cookie"));
}

void TestDevServerMessenger::presenceSettingsAndAwayReachTheirListeners()
{
    Socket owner(_server->port(), _owner, QStringLiteral("owner-2"));
    Socket admin(_server->port(), _admin, QStringLiteral("admin-2"));
    QVERIFY(owner.opened && admin.opened);
    // client_id names the admin's open socket, the same id it was connected with.
    const DevReply updated = _server->call("PUT", QStringLiteral("presence/settings/update"),
                                           Json{{"client_id", "admin-2"}, {"ui_status", "dnd"}, {"visibility_scope", "selected_company"},
                                                {"selected_company_id", _workshop.toStdString()}},
                                           _admin);
    QCOMPARE(updated.status, 200);
    QCOMPARE(updated.body["settings"]["ui_status"], Json("dnd"));
    QVERIFY(admin.waitFor("chat.presence.settings.updated"));
    QCOMPARE(admin.of("chat.presence.settings.updated")[0]["payload"]["settings"]["visibility_scope"], Json("selected_company"));
    // Other presence updates may come first, for instance from the sockets connecting. All frames
    // so far are searched again until one carries the three expected values.
    QVERIFY(QTest::qWaitFor([&] {
        const auto updates = owner.of("chat.presence.update");
        return std::any_of(updates.cbegin(), updates.cend(), [&](const Json &f) {
            return text(f["payload"], "user_id") == _adminId && text(f["payload"], "ui_status") == QLatin1String("dnd")
                && text(f["payload"], "selected_company_id") == _workshop;
        });
    }, 10'000));
    // The presence goes out after the settings: had they gone to the owner too, they would be here.
    QVERIFY(owner.of("chat.presence.settings.updated").isEmpty());

    QCOMPARE(_server->call("POST", QStringLiteral("presence/afk"), Json{{"client_id", "admin-2"}, {"afk", true}}, _admin).status, 200);
    // Away once every open client of his says so; the sockets of the test before may still be closing.
    Json presence;
    // Asks the server anew on each round. `presence` is declared outside so that the last answer,
    // the one that ended the wait, can be compared below.
    QVERIFY(QTest::qWaitFor([&] {
        presence = get(QStringLiteral("chat/online/presence"), _owner).body["online_user_presence"];
        return presence[_adminId.toStdString()].value("afk", false);
    }, 10'000));
    // Compared as a whole object, so a field more or less in the entry fails too.
    QCOMPARE(presence[_adminId.toStdString()],
             (Json{{"ui_status", "dnd"}, {"visibility_scope", "selected_company"}, {"selected_company_id", _workshop.toStdString()}, {"afk", true}}));
    QCOMPARE(get(QStringLiteral("chat/online/details"), _owner).body["online_user_statuses"][_adminId.toStdString()], Json("dnd"));
    const Json ids = get(QStringLiteral("chat/online"), _owner).body["online_user_ids"];
    // Searches for the admin instead of comparing the list, because others may be online at the
    // same time.
    QVERIFY(std::find(ids.begin(), ids.end(), Json(_adminId.toStdString())) != ids.end());
    // Being away is kept apart from the chosen status: the saved setting still says "dnd".
    QCOMPARE(get(QStringLiteral("presence/settings/get"), _admin).body["settings"]["ui_status"], Json("dnd"));
}

} // namespace tst_devserver_messenger

// Needs no GUI, but the sockets, the network requests and the process all depend on the
// QCoreApplication created here.
QTEST_GUILESS_MAIN(tst_devserver_messenger::TestDevServerMessenger)
#include "tst_devserver_messenger.moc"
