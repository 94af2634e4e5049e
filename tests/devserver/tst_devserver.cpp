/*
 * Tests the development server from outside, as a separate process reached over HTTP, WebSocket
 * and raw TCP. Most tests share one server with ordinary limits; those on time-outs, sign-in locks
 * and a full disk use a second one started with short limits and a flag file that makes writes
 * fail. Ordinary requests go through DevServerProcess, and RawConnection sends what a proper
 * client would not: endless bodies, huge heads, heads that never end. Many tests also compare
 * dumps of the store, so that an answer is checked against what was really written. The tests
 * share accounts, tokens and data, so their order and what they leave behind matter.
 */
#include "devserver_process.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebSockets/QWebSocket>

#include <algorithm>
#include <functional>
#include <vector>

namespace tst_devserver {

namespace {

// The seeded accounts of the workshop, with the roles owner, admin and user there. The member also
// belongs to a second company, which the other two do not, and the tests for foreign companies
// build on that.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
// Set-up and clean-up both check that this text does not turn up in the main server's output.
const QString kPassword = QStringLiteral("demo-werkstatt");
// The shortened limits of the second server.
constexpr int kHeadTimeoutMs = 1'000;
// Twice the head time-out, so that a test can tell which of the two limits closed a connection.
constexpr int kIdleTimeoutMs = 2'000;
// Long enough that eight password checks on a loaded two-core machine fall into one lock period.
constexpr int kSignInLockMs = 4'000;
// AddressSanitizer's shadow memory and its quarantine of freed blocks make the server's resident
// memory grow by more for what it holds; half as much again covers them.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 kResidentGrowthPercent = 150;
#else
constexpr qint64 kResidentGrowthPercent = 100;
#endif

// A missing key, a value of another type or a frame that was no JSON all give an empty string, so
// callers can compare without checking the shape first.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A valid entry of three and a half hours. Tests take it as it is or spoil a single field, so that
// a refusal can be put down to that field. For an update, the caller adds "entry_id".
Json booking(const QString &userId, const QString &companyId)
{
    return {{"user_id", userId.toStdString()},      {"company_id", companyId.toStdString()},
            {"description", "Aufmaß beim Kunden"},  {"billable", true},
            {"start", "2024-03-04T08:00:00.000Z"}, {"end", "2024-03-04T11:30:00.000Z"}};
}

/// The text frames a socket received, kept for later checks.
struct FrameLog {
    // The handler keeps the address of this log, so a log must stay where it was built. A frame
    // that is no JSON is stored as a discarded value instead of throwing inside the slot, and the
    // matchers then simply pass over it.
    explicit FrameLog(QWebSocket &socket)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString &frame) { frames.append(Json::parse(frame.toStdString(), nullptr, false)); });
    }
    // Looks through the frames received so far as well as new ones, so a frame that came before
    // the call also counts. It runs the event loop while it waits and gives false when the time is
    // up.
    bool waitFor(const std::function<bool(const Json &)> &match, int timeoutMs = 10'000)
    {
        return QTest::qWaitFor([&] { return std::any_of(frames.cbegin(), frames.cend(), match); }, timeoutMs);
    }
    QList<Json> frames;
};

/// A raw HTTP connection, for what a well-behaved client never sends.
class RawConnection final {
public:
    // Only starts connecting; callers go on with waitConnected(). What arrives is gathered in
    // _received, from which reply() cuts whole answers.
    explicit RawConnection(quint16 port)
    {
        QObject::connect(&_socket, &QTcpSocket::readyRead, &_socket, [this] { _received += _socket.readAll(); });
        _socket.connectToHost(QHostAddress::LocalHost, port);
    }

    QTcpSocket &socket() { return _socket; }
    // Blocks on this one socket without running the event loop, so other sockets of the test make
    // no progress meanwhile.
    bool waitConnected() { return _socket.waitForConnected(30'000); }
    // Only queues the bytes. They go out once the event loop runs, for instance inside reply(),
    // which lets a test queue several requests and release them together.
    void send(const QByteArray &bytes) { _socket.write(bytes); }
    /// Sends without waiting for the event loop.
    void sendNow(const QByteArray &bytes)
    {
        // The write alone would leave the bytes in the buffer while the test goes on to open
        // further connections, and the server's head time-out would already be running.
        _socket.write(bytes);
        (void)_socket.waitForBytesWritten(30'000);
    }
    // Counts bytes the socket holds but has not yet handed over to _received, so an answer is
    // noticed as soon as the socket has read it.
    bool hasReceived() const { return !_received.isEmpty() || _socket.bytesAvailable() > 0; }
    // Runs the event loop until the socket is fully disconnected; false when it is still open
    // after the given time.
    bool waitClosed(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return _socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }

    /// The next whole answer; status 0 when none came in time. The sanitizer build of the server
    /// on a loaded machine may take many seconds for one.
    DevReply reply(int timeoutMs = 60'000)
    {
        DevReply reply;
        // Remembers a success, because take() removes the answer from the buffer: a second call
        // would cut off the next pipelined answer and overwrite this one.
        bool taken = false;
        // Data may still be buffered once the server has closed.
        (void)QTest::qWaitFor(
            [&] { return (taken = take(reply)) || _socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        // One more try for an answer whose last bytes came together with the close.
        return taken || take(reply) ? reply : DevReply{};
    }

private:
    // Cuts one whole answer from the front of the buffer, or leaves the buffer untouched and gives
    // false while head or body is incomplete. With the head's end at 100 and a length of 20, it
    // waits for 124 bytes: the head, four bytes of blank line, and the body.
    bool take(DevReply &reply)
    {
        const qsizetype headEnd = _received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QList<QByteArray> lines = _received.left(headEnd).split('\n');
        // An answer without a Content-Length counts as having no body.
        qsizetype length = 0;
        // The header name is matched in any case. Its name and colon are 15 characters long;
        // trimming then removes the blank and the carriage return that splitting at line feeds
        // leaves behind.
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (_received.size() < headEnd + 4 + length)
            return false;
        const QByteArray body = _received.mid(headEnd + 4, length);
        // The status is the second word of the first line: "HTTP/1.1 200 OK" gives 200. A body
        // that is no JSON becomes a discarded value, so the test fails on its own checks and not
        // on an exception.
        reply = {lines.first().split(' ').value(1).toInt(), Json::parse(body.toStdString(), nullptr, false)};
        // Bytes behind this answer stay, as they are the start of the next one on a kept-alive
        // connection.
        _received.remove(0, headEnd + 4 + length);
        return true;
    }

    QTcpSocket _socket;
    QByteArray _received;
};

// A small request with a known good answer, used to see whether the server still serves a
// connection.
QByteArray meRequest(const QString &token)
{
    return "GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8() + "\r\n\r\n";
}

// The length is taken from the encoded body, since Content-Length counts bytes and not characters.
QByteArray loginRequest(const QString &email, const QString &password)
{
    const QByteArray body = QByteArray::fromStdString(Json{{"email", email.toStdString()}, {"password", password.toStdString()}}.dump());
    return "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Unlike DevServerProcess::login(), which hands back a token, this keeps the whole answer, so that
// a test can tell 401 from 429.
DevReply signIn(DevServerProcess &server, const QString &email, const QString &password)
{
    return server.call("POST", QStringLiteral("auth/login"), Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
}

// Sorts its own copy and leaves the caller's list in order. With six values it takes index 3, the
// upper of the two middle ones. The list must not be empty.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Builds a matcher for the frames in which the given user goes online or offline. It copies its
// arguments, so it may outlive the caller's strings.
std::function<bool(const Json &)> presenceOf(const QString &userId, bool online)
{
    return [userId, online](const Json &frame) {
        if (text(frame, "request_id") != QLatin1String("chat.presence.update") || !frame.contains("payload"))
            return false;
        // The user id is compared first, so value() is reached only for a payload that is an
        // object. Its default is the opposite of what is sought, so a frame without "online" does
        // not match.
        const Json &payload = frame["payload"];
        return text(payload, "user_id") == userId && payload.value("online", !online) == online
            && text(payload, "ui_status") == (online ? QLatin1String("online") : QLatin1String("offline"));
    };
}

} // namespace

// Holds both servers and what the set-up learned from them. Qt Test runs initTestCase first, then
// the tests in the order of their declaration, each _data function ahead of its test, and
// cleanupTestCase last.
class TestDevServer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // Must stay ahead of preferencesMergeTopLevelKeysAndOnboardingCompletes: it expects the
    // owner's onboarding to be open, and that test completes it for good.
    void signInAnswersTheUserAndHisCompanies();
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void timeEntryIsCreatedChangedAndDeleted();
    void ownerBooksForMemberButMemberNotForOwner();
    void preferencesMergeTopLevelKeysAndOnboardingCompletes();
    void defaultCompanyMovesToTheChosenOne();
    void presenceReachesTheSocketsOfCompanions();
    void refusedSocketIsNeverOpened_data();
    void refusedSocketIsNeverOpened();
    void deepBodyIsRefusedBeforeParsing_data();
    void deepBodyIsRefusedBeforeParsing();
    void oversizedBodyIsRefusedUnread_data();
    void oversizedBodyIsRefusedUnread();
    void oversizedHeadIsRefused_data();
    void oversizedHeadIsRefused();
    void idleSocketsGiveWayToRealClients();
    void concurrentCorrectSignInsAreAllAccepted();
    void otherRequestsAreAnsweredDuringSignIns();
    void signInTakesAsLongForUnknownAddresses();
    void expiredTokenIsRefused();
    void quietConnectionIsClosed_data();
    void quietConnectionIsClosed();
    void repeatedFailuresLockTheAddress_data();
    void repeatedFailuresLockTheAddress();
    void restartKeepsTheData();
    void closeRequestEndsTheConnection_data();
    void closeRequestEndsTheConnection();
    void onlyDecodedKnownPathsAreRouted_data();
    void onlyDecodedKnownPathsAreRouted();
    void fullDiskIsAnsweredWithItsReason();

private:
    // Addresses the main server; an empty token or client id is left out of the query altogether.
    QUrl socketUrl(const QString &token, const QString &clientId, const QString &path = QStringLiteral("/ws")) const;
    // The second server is given this path at its start. The file's mere existence makes its
    // writes fail, so a test switches the fault on by creating it and off by removing it.
    QString diskFullFlag() const { return _flags.filePath(QStringLiteral("disk-full")); }
    // Asks the main server, so it takes only tokens that server issued.
    QString idOf(const QString &token) { return text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), token).body, "id"); }

    // The folders are declared ahead of the servers that use them. Members are destroyed in
    // reverse order, so a server is gone before its folder is deleted.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QTemporaryDir _shortData;
    // Kept apart from the data folders, so the flag file does not lie among the second server's
    // own data.
    QTemporaryDir _flags;
    /// A second server with shortened time limits.
    std::unique_ptr<DevServerProcess> _short;
    // Issued by the second server; the three tokens after it belong to the main one. The servers
    // have separate stores, so a token or id of one must not be used with the other.
    QString _shortToken;
    QString _ownerToken;
    QString _adminToken;
    QString _memberToken;
    QString _ownerId;
    QString _memberId;
    // The member's two companies in the order the server lists them. The owner and the admin
    // belong to the first, not to the second.
    QString _workshopId;
    QString _assemblyId;
};

// Starts both servers, signs in and collects the ids. If a check here fails, Qt Test skips the
// tests, so they can rely on tokens and ids being filled.
void TestDevServer::initTestCase()
{
    QVERIFY(_data.isValid() && _shortData.isValid() && _flags.isValid());
    _server = std::make_unique<DevServerProcess>(_data.path());
    _short = std::make_unique<DevServerProcess>(
        _shortData.path(), QStringList{QStringLiteral("--head-timeout-ms"), QString::number(kHeadTimeoutMs),
                                       QStringLiteral("--idle-timeout-ms"), QString::number(kIdleTimeoutMs),
                                       QStringLiteral("--sign-in-lock-ms"), QString::number(kSignInLockMs),
                                       QStringLiteral("--fail-writes-while"), diskFullFlag()});
    // Seeding hashes passwords; both servers do it side by side.
    _server->launch();
    _short->launch();
    QVERIFY2(_server->start(), _server->output().constData());
    // The server announces which address to sign in with, but must not print the password itself.
    QVERIFY(_server->output().contains("demo sign-in: inhaber@demo.palvero.example with the password"));
    QVERIFY(!_server->output().contains(kPassword.toUtf8()));
    _ownerToken = _server->login(kOwner, kPassword);
    _adminToken = _server->login(kAdmin, kPassword);
    _memberToken = _server->login(kMember, kPassword);
    QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
    _ownerId = idOf(_ownerToken);
    _memberId = idOf(_memberToken);

    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _memberToken);
    QCOMPARE(companies.status, 200);
    // Two companies are a precondition for the tests that ask for a foreign one. Which of the two
    // is the workshop is confirmed later, when the owner's only company is compared with it.
    QCOMPARE(companies.body["companies"].size(), 2u);
    _workshopId = text(companies.body["companies"][0], "company_id");
    _assemblyId = text(companies.body["companies"][1], "company_id");
    QVERIFY(!_workshopId.isEmpty() && !_assemblyId.isEmpty());

    // Awaited last, so that it could go on seeding while the first server was being questioned.
    QVERIFY2(_short->start(), _short->output().constData());
    _shortToken = _short->login(kOwner, kPassword);
    QVERIFY(!_shortToken.isEmpty());
}

// Runs after all tests, so the output it searches covers everything the main server printed for
// them, failed sign-ins included.
void TestDevServer::cleanupTestCase()
{
    // Request lines included.
    QVERIFY(!_server->output().contains(kPassword.toUtf8()));
    // Ends both processes while their folders still exist.
    _server.reset();
    _short.reset();
}

QUrl TestDevServer::socketUrl(const QString &token, const QString &clientId, const QString &path) const
{
    QUrl url(QStringLiteral("ws://127.0.0.1:%1%2").arg(_server->port()).arg(path));
    QUrlQuery query;
    if (!token.isEmpty())
        query.addQueryItem(QStringLiteral("token"), token);
    if (!clientId.isEmpty())
        query.addQueryItem(QStringLiteral("client_id"), clientId);
    url.setQuery(query);
    return url;
}

// Signs in with capitals in the address and follows the new token through profile, companies and
// colleagues, comparing the answers with the ids found by the set-up.
void TestDevServer::signInAnswersTheUserAndHisCompanies()
{
    const DevReply login = _server->call("POST", QStringLiteral("auth/login"),
                                         Json{{"email", "Inhaber@Demo.Palvero.Example"}, {"password", kPassword.toStdString()}});
    QCOMPARE(login.status, 200);
    QCOMPARE(text(login.body, "email"), kOwner);
    const QString token = text(login.body, "token");
    QCOMPARE(token.size(), 64);
    // Every sign-in has to bring a token of its own. The earlier one goes on working, and later
    // tests still use it.
    QVERIFY(token != _ownerToken);
    QCOMPARE(login.body["onboarding_completed"], Json(false));
    QCOMPARE(text(login.body["preferences"], "user_id"), _ownerId);

    const DevReply me = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(text(me.body, "id"), _ownerId);
    QCOMPARE(text(me.body, "firstname"), QStringLiteral("Miriam"));

    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), token);
    QCOMPARE(companies.status, 200);
    // The owner is in one company and the member in two, so the list must depend on who asks.
    QCOMPARE(companies.body["companies"].size(), 1u);
    const Json &company = companies.body["companies"][0];
    QCOMPARE(text(company, "company_id"), _workshopId);
    QCOMPARE(text(company, "company_name"), QStringLiteral("Hoffmann Werkstatt GmbH"));
    QCOMPARE(text(company, "company_role"), QStringLiteral("owner"));
    QCOMPARE(company["is_default"], Json(true));

    const DevReply users = _server->call("GET", QStringLiteral("company/users?company_id=") + _workshopId, QByteArray(), token);
    QCOMPARE(users.status, 200);
    QStringList roles;
    for (const Json &user : users.body["users"]) {
        QVERIFY(!text(user, "id").isEmpty());
        roles << text(user, "email") + QLatin1Char('=') + text(user, "company_role");
    }
    // Joins address and role, as in "address=owner", so that one comparison covers members, roles
    // and their order.
    QCOMPARE(roles, (QStringList{kOwner + QStringLiteral("=owner"), kAdmin + QStringLiteral("=admin"),
                                 kMember + QStringLiteral("=user")}));
}

// Says whose token a row uses; the test turns it into the token itself, so the table shows the
// caller by name.
enum class Caller { Nobody, Bogus, Owner, Member };
} // namespace tst_devserver
// Has to stand at global scope, hence the closed and reopened namespace, and before
// addColumn<Caller>() is used.
Q_DECLARE_METATYPE(tst_devserver::Caller)
namespace tst_devserver {

// Each row is a request the server must turn down and the status it must give. The ids come from
// the set-up, which has run by the time the table is filled.
void TestDevServer::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    auto json = [](const Json &value) { return QByteArray::fromStdString(value.dump()); };
    // Valid in itself: with the owner's token it would be accepted, so in the rows that use it the
    // token alone is the reason for the 401.
    const QByteArray ownBooking = json(booking(_ownerId, _workshopId));

    // A wrong password and an unknown address give the same status, so it does not tell which
    // addresses have accounts.
    QTest::newRow("wrong password") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                    << json({{"email", kOwner.toStdString()}, {"password", "wrong-password"}}) << 401;
    QTest::newRow("unknown e-mail") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                    << json({{"email", "niemand@demo.palvero.example"}, {"password", kPassword.toStdString()}}) << 401;
    QTest::newRow("missing token") << Caller::Nobody << QByteArray("POST") << QStringLiteral("timetracking/create") << ownBooking << 401;
    QTest::newRow("wrong token") << Caller::Bogus << QByteArray("POST") << QStringLiteral("timetracking/create") << ownBooking << 401;
    QTest::newRow("wrong token, read") << Caller::Bogus << QByteArray("GET") << QStringLiteral("company/list") << QByteArray() << 401;
    // The owner is signed in but does not belong to the second company, so the answer is 403 and
    // not 401.
    QTest::newRow("another company's members") << Caller::Owner << QByteArray("GET")
                                               << QStringLiteral("company/users?company_id=") + _assemblyId << QByteArray() << 403;
    QTest::newRow("booking in another company") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                << json(booking(_ownerId, _assemblyId)) << 403;
    QTest::newRow("another company as default") << Caller::Owner << QByteArray("PUT") << QStringLiteral("company/default")
                                                << json({{"company_id", _assemblyId.toStdString()}}) << 403;
    // The company is the member's own; what is refused is booking for somebody else with the plain
    // role of a user.
    QTest::newRow("member booking for the owner") << Caller::Member << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                  << json(booking(_ownerId, _workshopId)) << 403;
    // Written as raw bytes, because the json helper can only produce well-formed text.
    QTest::newRow("malformed JSON body") << Caller::Owner << QByteArray("PUT") << QStringLiteral("user/preferences/update")
                                         << QByteArray("{\"prefs\": {\"a\": ") << 400;
    QTest::newRow("malformed sign-in body") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                            << QByteArray("{\"email\": ") << 400;
    QTest::newRow("body that is no object") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                            << QByteArray("[1, 2]") << 400;
    // The body parses and is an object; only the type of "prefs" is wrong.
    QTest::newRow("prefs that are no object") << Caller::Owner << QByteArray("PUT") << QStringLiteral("user/preferences/update")
                                              << json({{"prefs", "dark"}}) << 400;
    Json noStart = booking(_ownerId, _workshopId);
    noStart.erase("start");
    QTest::newRow("booking without start") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                           << json(noStart) << 400;
    Json badEnd = booking(_ownerId, _workshopId);
    badEnd["end"] = "morgen";
    QTest::newRow("booking with an unreadable end") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                    << json(badEnd) << 400;
    // The entry starts at 08:00:00.000 and ends one millisecond earlier, the narrowest case of a
    // backwards entry.
    Json backwards = booking(_ownerId, _workshopId);
    backwards["end"] = "2024-03-04T07:59:59.999Z";
    QTest::newRow("booking that ends before it starts") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                        << json(backwards) << 400;
    // The id is unknown too, yet 400 is expected: the times are judged before the entry is looked
    // up. The next row sends the same id with good times and gets 404.
    backwards["entry_id"] = "nope";
    QTest::newRow("change that ends before it starts") << Caller::Owner << QByteArray("PUT") << QStringLiteral("timetracking/update")
                                                       << json(backwards) << 400;
    QTest::newRow("update of an unknown entry") << Caller::Owner << QByteArray("PUT") << QStringLiteral("timetracking/update")
                                                << json([&] { Json b = booking(_ownerId, _workshopId); b["entry_id"] = "nope"; return b; }())
                                                << 404;
    QTest::newRow("unknown path") << Caller::Owner << QByteArray("GET") << QStringLiteral("invoices/list") << QByteArray() << 404;
    // The path exists for POST, so the answer is 405, unlike the 404 for a path the server does
    // not know.
    QTest::newRow("wrong method") << Caller::Owner << QByteArray("GET") << QStringLiteral("timetracking/create") << QByteArray() << 405;
}

// Sends one row's request and checks the status, a readable reason in the answer, and a store that
// is the same as before.
void TestDevServer::refusedRequestsChangeNothing()
{
    QFETCH(Caller, caller);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    // The bogus token has 64 characters like a real one, so its length does not give it away. For
    // Nobody the token is empty.
    const QString token = caller == Caller::Owner    ? _ownerToken
                          : caller == Caller::Member ? _memberToken
                          : caller == Caller::Bogus  ? QString(64, QLatin1Char('a'))
                                                     : QString();
    // The dump is taken right before the request, as earlier tests leave entries behind. Comparing
    // it whole means that a failed sign-in, too, must write nothing to it.
    const QString before = _server->dumpStore();
    const DevReply reply = _server->call(method, path, body, token);
    QCOMPARE(reply.status, status);
    QVERIFY2(!text(reply.body, "error").isEmpty(), reply.body.dump().c_str());
    QCOMPARE(_server->dumpStore(), before);
}

// Follows one entry through its life and looks into the store after each step, since an answer
// alone could echo the request without anything being saved.
void TestDevServer::timeEntryIsCreatedChangedAndDeleted()
{
    const DevReply created = _server->call("POST", QStringLiteral("timetracking/create"), booking(_ownerId, _workshopId), _ownerToken);
    QCOMPARE(created.status, 200);
    const QString entryId = text(created.body, "id");
    QVERIFY(!entryId.isEmpty());
    QCOMPARE(text(created.body, "start"), QStringLiteral("2024-03-04T08:00:00.000Z"));
    // In the dump the entry's id stands directly before its user's, with a bar between them, so
    // this also checks whom the entry was stored for.
    QVERIFY(_server->dumpStore().contains(entryId + QStringLiteral("|") + _ownerId));

    // The update sends the complete entry with its id, not just the two changed fields.
    Json change = booking(_ownerId, _workshopId);
    change["entry_id"] = entryId.toStdString();
    change["description"] = "Aufmaß und Beratung";
    change["billable"] = false;
    const DevReply updated = _server->call("PUT", QStringLiteral("timetracking/update"), change, _ownerToken);
    QCOMPARE(updated.status, 200);
    QCOMPARE(text(updated.body, "id"), entryId);
    QCOMPARE(text(updated.body, "description"), QStringLiteral("Aufmaß und Beratung"));
    QCOMPARE(updated.body["billable"], Json(false));
    QVERIFY(_server->dumpStore().contains(QStringLiteral("Aufmaß und Beratung")));

    // A plain member may not delete the owner's entry.
    const Json removal = {{"user_id", _ownerId.toStdString()}, {"entry_id", entryId.toStdString()}};
    const QString before = _server->dumpStore();
    QCOMPARE(_server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _memberToken).status, 403);
    // The entry's id must occur as often as before, so the refused deletion has removed nothing.
    QCOMPARE(_server->dumpStore().count(entryId), before.count(entryId));

    const DevReply deleted = _server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _ownerToken);
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.body["ok"], Json(true));
    QVERIFY(!_server->dumpStore().contains(entryId));
    // The same deletion again finds nothing and says so with 404 instead of a second success.
    QCOMPARE(_server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _ownerToken).status, 404);
}

// Covers who may book for whom; the member's refused booking for the owner is a row of
// refusedRequestsChangeNothing.
void TestDevServer::ownerBooksForMemberButMemberNotForOwner()
{
    const DevReply forMember = _server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _workshopId), _ownerToken);
    QCOMPARE(forMember.status, 200);
    // The entry belongs to the user named in the body, not to the one whose token sent it.
    QCOMPARE(text(forMember.body, "user_id"), _memberId);
    const DevReply own = _server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _workshopId), _memberToken);
    QCOMPARE(own.status, 200);
    // The admin of the workshop is no member of the member's own company.
    QCOMPARE(_server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _assemblyId), _adminToken).status, 403);
}

// Sends two updates with different keys and reads them back in a third request, so that the merge
// is seen in what was stored.
void TestDevServer::preferencesMergeTopLevelKeysAndOnboardingCompletes()
{
    const DevReply first = _server->call("PUT", QStringLiteral("user/preferences/update"),
                                         Json{{"prefs", {{"profile.language", "de"}}}}, _adminToken);
    QCOMPARE(first.status, 200);
    // Names only "accounting". Were the stored preferences replaced and not merged, the language
    // set before would be lost.
    const DevReply second = _server->call("PUT", QStringLiteral("user/preferences/update"),
                                          Json{{"prefs", {{"accounting", {{"sidebar_hidden_items", {"bank"}}}}}}}, _adminToken);
    QCOMPARE(second.status, 200);
    const DevReply stored = _server->call("GET", QStringLiteral("user/preferences/get"), QByteArray(), _adminToken);
    QCOMPARE(stored.status, 200);
    const Json &prefs = stored.body["preferences"]["prefs"];
    // The dot is part of the key: "profile.language" is one top-level entry and no path into a
    // nested object.
    QCOMPARE(prefs["profile.language"], Json("de"));
    QCOMPARE(prefs["accounting"]["sidebar_hidden_items"][0], Json("bank"));
    QCOMPARE(stored.body["preferences"]["last_state"], Json::object());

    // The owner starts with the onboarding open.
    const DevReply done = _server->call("PUT", QStringLiteral("user/onboarding/complete"), QByteArray("{}"), _ownerToken);
    QCOMPARE(done.status, 200);
    QCOMPARE(done.body["onboarding_completed"], Json(true));
    QVERIFY(!text(done.body, "onboarding_completed_at").isEmpty());
    // Read again through another request, so that the completion is known to be stored and not
    // just reported.
    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _ownerToken).body["onboarding_completed"], Json(true));
}

// Uses the member because he has two companies to choose between.
void TestDevServer::defaultCompanyMovesToTheChosenOne()
{
    const DevReply answer = _server->call("PUT", QStringLiteral("company/default"),
                                          Json{{"company_id", _workshopId.toStdString()}}, _memberToken);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body["ok"], Json(true));
    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _memberToken);
    // Gathers all companies marked as default. Comparing the list with a single id fails both when
    // the mark has not moved and when the old one was left in place.
    QStringList defaults;
    for (const Json &company : companies.body["companies"])
        if (company["is_default"] == Json(true))
            defaults << text(company, "company_id");
    QCOMPARE(defaults, QStringList{_workshopId});
}

// The owner listens while a colleague of the same company comes and goes, with two sockets
// overlapping in between.
void TestDevServer::presenceReachesTheSocketsOfCompanions()
{
    // Connected first, so that the owner's socket is already there when the admin's arrival is
    // announced.
    QWebSocket owner;
    FrameLog ownerFrames(owner);
    QSignalSpy ownerConnected(&owner, &QWebSocket::connected);
    owner.open(socketUrl(_ownerToken, QStringLiteral("client-owner")));
    QVERIFY(ownerConnected.wait(30000));

    // Held by pointer, so that the first socket can be destroyed in the middle of the test while
    // the second stays open.
    auto admin = std::make_unique<QWebSocket>();
    QSignalSpy adminConnected(admin.get(), &QWebSocket::connected);
    admin->open(socketUrl(_adminToken, QStringLiteral("client-admin")));
    QVERIFY(adminConnected.wait(30000));
    const QString adminId = idOf(_adminToken);
    QVERIFY(ownerFrames.waitFor(presenceOf(adminId, true)));

    // A second socket of the same user is no change of presence; closing the last one is.
    QWebSocket adminAgain;
    QSignalSpy againConnected(&adminAgain, &QWebSocket::connected);
    adminAgain.open(socketUrl(_adminToken, QStringLiteral("client-admin-2")));
    QVERIFY(againConnected.wait(30000));
    // The second socket is still connected here, so the admin remains online until that one closes
    // as well.
    admin->close();
    admin.reset();
    adminAgain.close();
    QVERIFY(ownerFrames.waitFor(presenceOf(adminId, false)));
    // Exactly one frame of each kind is allowed. An announcement for the second socket, for
    // example, would bring the online count to 2.
    QCOMPARE(std::count_if(ownerFrames.frames.cbegin(), ownerFrames.frames.cend(), presenceOf(adminId, true)), 1);
    QCOMPARE(std::count_if(ownerFrames.frames.cbegin(), ownerFrames.frames.cend(), presenceOf(adminId, false)), 1);
}

// The word "owner" in the token column stands for the owner's real token, filled in by the test.
// The last two rows have a valid token, so they are refused for the missing client id and for the
// path.
void TestDevServer::refusedSocketIsNeverOpened_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("path");
    QTest::newRow("wrong token") << QString(64, QLatin1Char('b')) << QStringLiteral("client") << QStringLiteral("/ws");
    QTest::newRow("no token") << QString() << QStringLiteral("client") << QStringLiteral("/ws");
    QTest::newRow("no client id") << QStringLiteral("owner") << QString() << QStringLiteral("/ws");
    QTest::newRow("other path") << QStringLiteral("owner") << QStringLiteral("client") << QStringLiteral("/api/ws");
}

void TestDevServer::refusedSocketIsNeverOpened()
{
    QFETCH(QString, token);
    QFETCH(QString, clientId);
    QFETCH(QString, path);
    if (token == QLatin1String("owner"))
        token = _ownerToken;

    // The admin shares the workshop with the owner and the member, so he would be told if either
    // came online.
    QWebSocket watcher;
    FrameLog watcherFrames(watcher);
    QSignalSpy watcherConnected(&watcher, &QWebSocket::connected);
    watcher.open(socketUrl(_adminToken, QStringLiteral("watcher")));
    QVERIFY(watcherConnected.wait(30000));

    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    // The overload has to be picked, because QWebSocket has both a signal and a getter named
    // error.
    QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    socket.open(socketUrl(token, clientId, path));
    QVERIFY(failed.wait(30000));
    // The handshake itself must fail; a socket that opens and is closed straight after would count
    // as connected.
    QCOMPARE(connected.count(), 0);
    // A companion who comes online afterwards is told to the watcher after anything the refused
    // attempt had brought it; then he leaves again.
    {
        QWebSocket member;
        QSignalSpy memberConnected(&member, &QWebSocket::connected);
        member.open(socketUrl(_memberToken, QStringLiteral("client-member-probe")));
        QVERIFY(memberConnected.wait(30000));
        QVERIFY(watcherFrames.waitFor(presenceOf(_memberId, true)));
        member.close();
    }
    // Waits for the member to be offline again. Otherwise he might still count as online in the
    // next row, and his arrival would not be announced there.
    QVERIFY(watcherFrames.waitFor(presenceOf(_memberId, false)));
    // The refused owner never came online.
    QVERIFY(!std::any_of(watcherFrames.frames.cbegin(), watcherFrames.frames.cend(), presenceOf(_ownerId, true)));
}

// Pins the depth limit from both sides: 510 arrays and the two outer levels make 512, which is
// accepted, and 511 make 513, which is refused.
void TestDevServer::deepBodyIsRefusedBeforeParsing_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // The body and "prefs" are two levels of their own.
    QTest::newRow("100,000 nested arrays") << nested(100'000) << 400;
    QTest::newRow("one level too deep") << nested(511) << 400;
    QTest::newRow("at the limit") << nested(510) << 200;
    // Brackets inside a string are text and open no level, so counting the bracket bytes alone
    // would wrongly refuse this row.
    QTest::newRow("brackets inside a text") << "\"" + QByteArray(100'000, '[') + "\"" << 200;
    // The string starts with an escaped quote. If the count took that for the end of the string,
    // the 1,000 braces behind it would pass the limit.
    QTest::newRow("brackets after an escaped quote") << "\"\\\"" + QByteArray(1'000, '{') + "\"" << 200;
}

// Builds the body by hand so that the nesting reaches the server as written, then asks for the
// profile to show that the process has outlived the deep input.
void TestDevServer::deepBodyIsRefusedBeforeParsing()
{
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    const DevReply reply = _server->call("PUT", QStringLiteral("user/preferences/update"),
                                         "{\"prefs\": {\"deep\": " + value + "}}", _memberToken);
    QCOMPARE(reply.status, status);
    if (status != 200)
        QVERIFY(!text(reply.body, "error").isEmpty());
    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _memberToken).status, 200);
}

// The two ways to announce a body: with its length, where the head alone is enough to refuse it,
// and in chunks, where the size shows only as data comes in.
void TestDevServer::oversizedBodyIsRefusedUnread_data()
{
    QTest::addColumn<QByteArray>("framing");
    QTest::addColumn<bool>("chunked");
    // How much the server's resident memory may grow over what it had before the request.
    QTest::addColumn<qint64>("maxGrowthKiB");
    QTest::newRow("declared 40 MiB") << QByteArray("Content-Length: 41943040\r\n") << false << qint64(75 * 1024);
    // Without a last chunk only a refusal while it streams can answer it. The HTTP server holds up
    // to the limit of it before (in its socket buffer and again as the body), never more.
    QTest::newRow("chunked, endless") << QByteArray("Transfer-Encoding: chunked\r\n") << true << qint64(135 * 1024);
}

// Sends far more than the server takes while watching its memory, and expects a 413 the client can
// actually read.
void TestDevServer::oversizedBodyIsRefusedUnread()
{
    QFETCH(QByteArray, framing);
    QFETCH(bool, chunked);
    QFETCH(qint64, maxGrowthKiB);
    const qint64 baselineKiB = _server->residentKiB();
    // A reading of zero would make the growth meaningless, so the test stops here if memory cannot
    // be measured.
    QVERIFY(baselineKiB > 0);
    RawConnection client(_server->port());
    QVERIFY(client.waitConnected());
    client.send("POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + framing + "\r\n");
    const QByteArray mebibyte(1 << 20, ' ');
    // The chunk size is hexadecimal: 100000 is 1,048,576, the length of one block. The chunked row
    // queues 64 MiB and no closing chunk of size zero; the other sends the 40 MiB it declared.
    for (int i = 0; i < (chunked ? 64 : 40); ++i)
        client.send(chunked ? "100000\r\n" + mebibyte + "\r\n" : mebibyte);

    qint64 peakKiB = baselineKiB;
    QTimer sampler;
    // Memory may be given back before the test ends, so the peak is sampled every 2 ms. The timer
    // fires only while the event loop runs, which reply() and the wait after it see to.
    connect(&sampler, &QTimer::timeout, this, [&] { peakKiB = std::max(peakKiB, _server->residentKiB()); });
    sampler.start(2);
    const DevReply reply = client.reply();
    // Until the client has sent it all or the server has closed.
    QVERIFY(QTest::qWaitFor(
        [&] { return client.socket().bytesToWrite() == 0 || client.socket().state() != QAbstractSocket::ConnectedState; }, 60'000));
    // Stopped only now, so that growth after the early answer, while the rest was still being
    // sent, is counted too.
    sampler.stop();
    QCOMPARE(reply.status, 413);
    QVERIFY(!text(reply.body, "error").isEmpty());
    const qint64 growthKiB = peakKiB - baselineKiB;
    // With the factor of 100 the first row may grow by less than 76,800 KiB; with 150 the bound is
    // 115,200 KiB.
    QVERIFY2(growthKiB < maxGrowthKiB * kResidentGrowthPercent / 100,
             QByteArray::number(growthKiB).constData());
    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _ownerToken).status, 200);
}

// The second row checks that the limit applies anew to each head and not just to the first one of
// a connection.
void TestDevServer::oversizedHeadIsRefused_data()
{
    QTest::addColumn<bool>("afterAnAnswer");
    QTest::newRow("first head") << false;
    QTest::newRow("second head on a kept-alive connection") << true;
}

// Expects status 431 with a reason, and a server that serves others afterwards.
void TestDevServer::oversizedHeadIsRefused()
{
    QFETCH(bool, afterAnAnswer);
    RawConnection client(_server->port());
    QVERIFY(client.waitConnected());
    if (afterAnAnswer) {
        client.send(meRequest(_ownerToken));
        // Takes the first answer out of the buffer, so that the next reply() reads the one to the
        // oversized head.
        QCOMPARE(client.reply().status, 200);
    }
    // A single header of 1 MiB. The head is complete and well formed, so its size is what is wrong
    // with it.
    client.send("GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + QByteArray(1 << 20, 'a') + "\r\n\r\n");
    const DevReply reply = client.reply();
    QCOMPARE(reply.status, 431);
    QVERIFY(!text(reply.body, "error").isEmpty());
    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _ownerToken).status, 200);
}

// Fills the server with half-open connections and checks that it gives up such sockets for new
// clients, and that its count returns to where it was.
void TestDevServer::idleSocketsGiveWayToRealClients()
{
    // Has to match the limit the server works with. The checks allow one more than this.
    constexpr int kCap = 256;
    RawConnection earlier(_server->port());
    QVERIFY(earlier.waitConnected());
    earlier.send(meRequest(_ownerToken));
    QCOMPARE(earlier.reply().status, 200);
    // Counted while one answered connection is open; the end of the test compares with this
    // number.
    const int before = _server->openSockets();

    // Half-open sockets that start a head and never end it, far more than the server holds.
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    // An attempt is settled once it is connected or already closed again. Both must count, because
    // the server closes some of these sockets to make room.
    auto settled = [&] {
        return std::all_of(flood.cbegin(), flood.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::ConnectedState || socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    // In batches inside the listen backlog: the kernel drops attempts beyond it, to be retried a second later.
    for (int batch = 0; batch < 12; ++batch) {
        for (int i = 0; i < 25; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = flood.back().get();
            // Sends a first line without the blank line that would end the head, so the server
            // goes on waiting for the rest.
            QObject::connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write("GET /api/auth/me HTTP/1.1\r\n"); });
            socket->connectToHost(QHostAddress::LocalHost, _server->port());
        }
        QVERIFY(QTest::qWaitFor(settled, 10'000));
    }
    QVERIFY(QTest::qWaitFor([&] { return _server->openSockets() <= kCap + 1; }, 10'000));

    // A real client is served at once, also after the idle ones have all just sent a byte, long
    // before their head time-out (10 s on this server) would free a place. Half of it is far
    // more than a loaded machine takes to answer.
    constexpr int kAtOnceMs = 5'000;
    // The first round meets sockets that have gone quiet, the second meets sockets that have just
    // been active, so being recently heard from must not protect an unfinished head.
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer served;
        served.start();
        RawConnection client(_server->port());
        QVERIFY(client.waitConnected());
        client.send(meRequest(_ownerToken));
        QCOMPARE(client.reply(kAtOnceMs).status, 200);
        // The clock started before the connection was made, so waiting for a place is included as
        // well as the answer.
        QVERIFY2(served.elapsed() < kAtOnceMs, qPrintable(QString::number(served.elapsed())));
        QVERIFY(_server->openSockets() <= kCap + 1);
        for (const auto &socket : flood)
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("H");
        // Sent, so that the next client comes after the bytes.
        QVERIFY(QTest::qWaitFor([&] {
            return std::all_of(flood.cbegin(), flood.cend(), [](const auto &socket) {
                return socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() == 0;
            });
        }, 10'000));
    }

    // Connections that end are counted out.
    flood.clear();
    // At most, not exactly, the old number: the connection opened first may have been given up in
    // the flood.
    QVERIFY(QTest::qWaitFor([&] { return _server->openSockets() <= before; }, 10'000));
    RawConnection later(_server->port());
    QVERIFY(later.waitConnected());
    later.send(meRequest(_ownerToken));
    QCOMPARE(later.reply().status, 200);
}

// Guards against a lock that takes sign-ins still being checked for failed ones and turns correct
// ones away.
void TestDevServer::concurrentCorrectSignInsAreAllAccepted()
{
    // More than the failures that lock an address, side by side: none of them fails. Each is
    // sent as its connection opens: this server closes a connection whose head is not in
    // within its short head time-out.
    std::vector<std::unique_ptr<RawConnection>> attempts;
    // Five failures lock an address, as repeatedFailuresLockTheAddress shows, so eight attempts
    // are well past that number.
    for (int i = 0; i < 8; ++i) {
        attempts.push_back(std::make_unique<RawConnection>(_short->port()));
        QVERIFY(attempts.back()->waitConnected());
        attempts.back()->sendNow(loginRequest(kAdmin, kPassword));
    }
    // Read only after all have been sent; otherwise the attempts would run one after another.
    for (const auto &attempt : attempts)
        QCOMPARE(attempt->reply().status, 200);
}

// Password checks are slow by design. This shows that a request needing none does not have to wait
// until they are done.
void TestDevServer::otherRequestsAreAnsweredDuringSignIns()
{
    // Measured against the password checks rather than a fixed time, which a loaded machine misses:
    // had the checks held the event loop, all four answers would have gone out first. A machine
    // short of CPU or memory may still finish every check off the loop before this answer once;
    // that does not repeat, a blocked loop would.
    for (int measurement = 0; measurement < 3; ++measurement) {
        std::vector<std::unique_ptr<RawConnection>> signIns;
        // All connections are opened beforehand, so that connecting does not spread the requests
        // out in time.
        for (int i = 0; i < 4; ++i) {
            signIns.push_back(std::make_unique<RawConnection>(_server->port()));
            QVERIFY(signIns.back()->waitConnected());
        }
        RawConnection other(_server->port());
        QVERIFY(other.waitConnected());

        // The sign-ins are queued ahead of the other request, and nothing leaves until
        // other.reply() runs the event loop.
        for (const auto &connection : signIns)
            connection->send(loginRequest(kMember, kPassword));
        other.send(meRequest(_ownerToken));
        QCOMPARE(other.reply().status, 200);
        // Has to be evaluated before the replies are read below. One sign-in still without an
        // answer is enough to show that the other request did not wait for them all.
        const bool answeredFirst =
            std::any_of(signIns.begin(), signIns.end(), [](const auto &connection) { return !connection->hasReceived(); });
        // Collects every answer, so that no password check of this measurement is still running in
        // the next.
        for (const auto &connection : signIns)
            QCOMPARE(connection->reply().status, 200);
        if (answeredFirst)
            return;
    }
    QFAIL("every sign-in was answered before the request beside them, three times over");
}

// Compares the time a refusal takes for addresses with and without an account; a clear gap would
// reveal which addresses exist.
void TestDevServer::signInTakesAsLongForUnknownAddresses()
{
    // On the server whose lock period is short. Attempts alternate
    // (known, unknown, unknown, known) against drifts in the machine's load; a set that still
    // misses is measured again, as noise does not repeat and a gap would. Everything goes over
    // one connection, which is thus never idle for that server's short idle time-out.
    RawConnection client(_short->port());
    QVERIFY(client.waitConnected());
    // Measures from sending until the whole answer is in and says whether it was the expected 401.
    // A 429 would come from the lock and not from a password check, so it must not enter the
    // times.
    auto attempt = [&](const QString &email, QList<qint64> &times) {
        QElapsedTimer clock;
        clock.start();
        client.send(loginRequest(email, QStringLiteral("falsches-passwort")));
        const int status = client.reply().status;
        times.append(clock.nsecsElapsed());
        return status == 401;
    };
    // Taken in turn, so that each round uses two accounts: 0 and 1, then 1 and 2, then 2 and 0.
    const QString accounts[] = {kOwner, kAdmin, kMember};
    QStringList sets;
    for (int set = 0; set < 3; ++set) {
        QList<qint64> known;
        QList<qint64> unknown;
        for (int round = 0; round < 3; ++round) {
            // New for each set and round, so no unknown address collects failures towards a lock.
            const QString stranger = QStringLiteral("niemand-%1-%2@demo.palvero.example").arg(set).arg(round);
            QVERIFY(attempt(accounts[round], known));
            QVERIFY(attempt(stranger, unknown));
            QVERIFY(attempt(QLatin1String("x") + stranger, unknown));
            QVERIFY(attempt(accounts[(round + 1) % 3], known));
            // A correct sign-in clears an account's failures, so that no set nears the lock
            // however fast the machine runs them.
            for (const QString &account : {accounts[round], accounts[(round + 1) % 3]}) {
                client.send(loginRequest(account, kPassword));
                QCOMPARE(client.reply().status, 200);
            }
            // What the server does after a sign-in (a token written) must not fall on the next
            // round's first attempt, which is a known one: one failure goes first, not timed.
            QList<qint64> untimed;
            // Its time goes into a list nobody reads; only the status is checked.
            QVERIFY(attempt(QStringLiteral("vorlauf-%1-%2@demo.palvero.example").arg(set).arg(round), untimed));
        }
        const qint64 knownNs = median(known);
        const qint64 unknownNs = median(unknown);
        sets << QStringLiteral("known %1 ms, unknown %2 ms").arg(knownNs / 1e6).arg(unknownNs / 1e6);
        // The gap may be a fifth of the larger median: 100 ms against 85 ms passes with 15 out of
        // 20, while 100 ms against 75 ms does not.
        if (std::abs(knownNs - unknownNs) <= std::max(knownNs, unknownNs) / 5)
            return;
    }
    // Lists the medians of all three sets, so that a failure shows how large the gap was and
    // whether it was steady.
    QFAIL(qPrintable(sets.join(QLatin1String("; "))));
}

// Tokens cannot be aged by waiting, so two fresh ones are backdated in the store, one to each side
// of the limit.
void TestDevServer::expiredTokenIsRefused()
{
    const QString young = _server->login(kAdmin, kPassword);
    const QString old = _server->login(kAdmin, kPassword);
    QVERIFY(!young.isEmpty() && !old.isEmpty());
    // The store knows a token by its SHA-256 hash in hexadecimal, so the row is looked up by that.
    // The new time is written in UTC with milliseconds and a closing Z.
    auto issuedBefore = [this](const QString &token, qint64 seconds) {
        const QString createdAt =
            QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
        const QByteArray hash = QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
        return _server->writeStore("UPDATE tokens SET created_at = '" + createdAt.toLatin1() + "' WHERE token_hash = '" + hash + "'");
    };
    // One token is 29 days old and must work, the other is a minute past 30 days and must not. The
    // spare minute keeps the result from depending on how long the test takes.
    constexpr qint64 kDay = 24 * 3600;
    QVERIFY(issuedBefore(young, 29 * kDay));
    QVERIFY(issuedBefore(old, 30 * kDay + 60));

    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), young).status, 200);
    const DevReply expired = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), old);
    QCOMPARE(expired.status, 401);
    QVERIFY(!text(expired.body, "error").isEmpty());
    // The same expired token must not open a WebSocket either, since the socket takes it from the
    // query and not from a header.
    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    socket.open(socketUrl(old, QStringLiteral("client-expired")));
    QVERIFY(failed.wait(30000));
    QCOMPARE(connected.count(), 0);
}

void TestDevServer::quietConnectionIsClosed_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<int>("limitMs");
    // The first two rows are bound by the head time-out, the third by the longer idle one, which
    // applies once a request has been answered.
    QTest::newRow("nothing sent") << QByteArray() << false << kHeadTimeoutMs;
    // The bytes keep the connection from being idle, but the head never ends.
    QTest::newRow("head trickling in") << QByteArray("GET /api/auth/me HTTP/1.1\r\nX-Slow: ") << true << kHeadTimeoutMs;
    // Carries no token, so the answer is a 401. Any complete answer will do to make the connection
    // an idle one.
    QTest::newRow("idle after an answer") << QByteArray("GET /api/auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << false
                                          << kIdleTimeoutMs;
}

// Measures when the server closes a connection that is not getting anywhere, and meanwhile sends
// requests on other connections to see that they are not held up.
void TestDevServer::quietConnectionIsClosed()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, trickle);
    QFETCH(int, limitMs);
    RawConnection client(_short->port());
    QVERIFY(client.waitConnected());
    QElapsedTimer clock;
    clock.start();
    client.send(request);
    // Only a request that ends its head is answered. The idle time starts with that answer, so the
    // clock starts again there.
    if (request.endsWith("\r\n\r\n")) {
        QCOMPARE(client.reply().status, 401);
        clock.restart();
    }
    QTimer trickler;
    // A byte every 100 ms is about ten within the head time-out. If each byte renewed the limit,
    // the connection would not close in time.
    connect(&trickler, &QTimer::timeout, this, [&] { client.send("a"); });
    if (trickle)
        trickler.start(100);

    // Meanwhile the server answers others: while the quiet connection is still open, and none of
    // them as late as a server waiting on that connection would (its limit); the time a loaded
    // machine takes for an answer is far below that.
    qint64 slowestMs = 0;
    int answeredWhileOpen = 0;
    // Waits up to 100 ms for the close, then has another client served, and so on. It gives up two
    // seconds past the limit, so a server that does not close ends in a failed check and not in an
    // endless loop.
    while (!client.waitClosed(100) && clock.elapsed() < limitMs + 2'000) {
        QElapsedTimer answer;
        answer.start();
        QCOMPARE(_short->call("GET", QStringLiteral("auth/me"), QByteArray(), _shortToken).status, 200);
        slowestMs = std::max(slowestMs, answer.elapsed());
        // Counts only answers that arrived while the quiet connection was still open; later ones
        // would say nothing about being held up by it.
        if (client.socket().state() == QAbstractSocket::ConnectedState)
            ++answeredWhileOpen;
    }
    const qint64 closedMs = clock.elapsed();
    QCOMPARE(client.socket().state(), QAbstractSocket::UnconnectedState);
    // Allows a tenth too early and a second too late: 900 to 2,000 ms for the head time-out, 1,800
    // to 3,000 ms for the idle one.
    QVERIFY2(closedMs >= limitMs * 9 / 10 && closedMs < limitMs + 1'000, QByteArray::number(closedMs).constData());
    QVERIFY(answeredWhileOpen > 0);
    QVERIFY2(slowestMs < limitMs / 2, QByteArray::number(slowestMs).constData());
}

void TestDevServer::repeatedFailuresLockTheAddress_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("statusAfterLock");
    // With the right password the known account gets in once the lock has passed. The unknown
    // address, having no account, then falls back to the ordinary 401.
    QTest::newRow("known account") << kMember << 200;
    // Locked alike, so that the lock does not tell which addresses have accounts.
    QTest::newRow("unknown address") << QStringLiteral("niemand@demo.palvero.example") << 401;
}

// Runs on the second server, whose lock lasts four seconds, and waits for it to pass at the end.
// The main server's accounts stay untouched.
void TestDevServer::repeatedFailuresLockTheAddress()
{
    QFETCH(QString, email);
    QFETCH(int, statusAfterLock);
    // At once, so that they fall into one lock period however slow the checks; those still under
    // way count as failures already. Each is sent as its connection opens (the short head
    // time-out).
    std::vector<std::unique_ptr<RawConnection>> attempts;
    for (int i = 0; i < 8; ++i) {
        attempts.push_back(std::make_unique<RawConnection>(_short->port()));
        QVERIFY(attempts.back()->waitConnected());
        attempts.back()->sendNow(loginRequest(email, QStringLiteral("falsches-passwort")));
    }
    // Counts answers by status, since it is not fixed which of the eight connections gets which
    // one.
    QMap<int, int> statuses;
    for (const auto &attempt : attempts)
        ++statuses[attempt->reply().status];
    // The first five are checked and fail; the remaining three are turned away by the lock.
    QCOMPARE(statuses, (QMap<int, int>{{401, 5}, {429, 3}}));

    // Right password, address in capitals: the lock holds against correct sign-ins too, and
    // another spelling of the address does not get round it.
    const DevReply refused = signIn(*_short, email.toUpper(), kPassword);
    QCOMPARE(refused.status, 429);
    QVERIFY(!text(refused.body, "error").isEmpty());
    // Another account signs in from the same machine at that very moment, so the lock belongs to
    // the e-mail address and not to the client's network address.
    QVERIFY(!_short->login(kAdmin, kPassword).isEmpty());

    // Refused for the lock period, then taken as any sign-in. A refused attempt neither counts
    // nor prolongs the lock, so asking again and again is safe.
    QTRY_COMPARE_WITH_TIMEOUT(signIn(*_short, email, kPassword).status, statusAfterLock, kSignInLockMs + 20'000);
}

// Uses a folder of its own, because the shared servers have to keep running for the other tests.
void TestDevServer::restartKeepsTheData()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QString token;
    QString entryId;
    {
        // The block ends the first server completely before the second one opens the same folder.
        DevServerProcess first(data.path());
        QVERIFY2(first.start(), first.output().constData());
        token = first.login(kOwner, kPassword);
        QVERIFY(!token.isEmpty());
        const QString ownerId = text(first.call("GET", QStringLiteral("auth/me"), QByteArray(), token).body, "id");
        const QString companyId = text(first.call("GET", QStringLiteral("company/list"), QByteArray(), token).body["companies"][0], "company_id");
        entryId = text(first.call("POST", QStringLiteral("timetracking/create"), booking(ownerId, companyId), token).body, "id");
        QVERIFY(!entryId.isEmpty());
        QCOMPARE(first.call("PUT", QStringLiteral("user/preferences/update"), Json{{"prefs", {{"theme", "dark"}}}}, token).status, 200);
        first.stop();
    }

    // Another demo password does not reseed a folder that has data.
    DevServerProcess second(data.path(), {QStringLiteral("--demo-password"), QStringLiteral("anders-als-vorher")});
    QVERIFY2(second.start(), second.output().constData());
    // A server that seeded again would have replaced the entry, the token and the preferences
    // checked below.
    QVERIFY(!second.output().contains("demo data seeded"));
    QVERIFY(!second.output().contains("anders-als-vorher"));
    // With the option's value not in force, the server refers to the password of the first start
    // and shows neither of the two.
    QVERIFY(second.output().contains("with the password this data folder was seeded with"));
    QVERIFY(second.dumpStore().contains(entryId));
    // The token was issued by the first process, so sign-ins must survive a restart as well as the
    // data.
    const DevReply me = second.call("GET", QStringLiteral("auth/me"), QByteArray(), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.body["preferences"]["prefs"]["theme"], Json("dark"));
    // The password given at the second start opens nothing, and the one the folder was seeded with
    // is still valid.
    QVERIFY(second.login(kOwner, QStringLiteral("anders-als-vorher")).isEmpty());
    QVERIFY(!second.login(kOwner, kPassword).isEmpty());
}

void TestDevServer::closeRequestEndsTheConnection_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::newRow("close") << QByteArray("close");
    // The word has to be found inside a comma-separated list and in any case, even behind a
    // "keep-alive".
    QTest::newRow("close in a list") << QByteArray("keep-alive, Close");
}

// Closed right after the answer, long before the idle limit (60 s on this server) would close it;
// a request pipelined behind it is not answered.
void TestDevServer::closeRequestEndsTheConnection()
{
    QFETCH(QByteArray, connection);
    RawConnection client(_server->port());
    QVERIFY(client.waitConnected());
    QByteArray request = meRequest(_ownerToken);
    // The request ends with two line breaks. Inserting two bytes before its end puts the header
    // after the last one and ahead of the blank line.
    request.insert(request.size() - 2, "Connection: " + connection + "\r\n");
    // Both requests go out in one piece, so the second is already on its way when the first is
    // answered.
    client.send(request + meRequest(_ownerToken));
    QCOMPARE(client.reply().status, 200);
    QVERIFY(client.waitClosed(30'000));
    // Status 0 means that no further whole answer was found, neither in the buffer nor before the
    // close.
    QCOMPARE(client.reply(1'000).status, 0);
}

void TestDevServer::onlyDecodedKnownPathsAreRouted_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // An encoded slash is part of a name and no separator. Decoding it before splitting the path
    // would lead this target to "/api/auth/me".
    QTest::newRow("encoded slash") << QByteArray("/api/auth%2fme") << 404;
    QTest::newRow("encoded slash, upper case") << QByteArray("/api/auth%2Fme") << 404;
    QTest::newRow("encoded slash in a module path") << QByteArray("/api/plantrail%2Fspaces/list?company_id=x") << 404;
    // The code %74 is the letter t, so the path becomes "/api/auth/me" and must be served like the
    // plain one.
    QTest::newRow("encoded letter") << QByteArray("/api/au%74h/me") << 200;
    QTest::newRow("plain") << QByteArray("/api/auth/me") << 200;
}

void TestDevServer::onlyDecodedKnownPathsAreRouted()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    RawConnection client(_server->port());
    QVERIFY(client.waitConnected());
    // Written by hand, so that the target reaches the server with its percent codes exactly as the
    // row spells them.
    client.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + _ownerToken.toUtf8() + "\r\n\r\n");
    const DevReply answer = client.reply();
    QCOMPARE(answer.status, status);
    // The wording shows that no route was found; a handler answering 404 for a missing item would
    // give another reason.
    if (status == 404)
        QCOMPARE(text(answer.body, "error"), QStringLiteral("Unknown path"));
}

// Writes fail while the disk is full, with a reason the client can show; reads go on, and once
// there is room again so do writes.
void TestDevServer::fullDiskIsAnsweredWithItsReason()
{
    // Asked from the second server, because the ids kept from the set-up belong to the main one's
    // data.
    const QString ownerId = text(_short->call("GET", QStringLiteral("auth/me"), QByteArray(), _shortToken).body, "id");
    const QString company = text(_short->call("GET", QStringLiteral("company/list"), QByteArray(), _shortToken).body["companies"][0], "company_id");
    // Taken before the fault is switched on, for comparison once it is over.
    const QString before = _short->dumpStore();
    // An empty file is enough, as its existence is the signal.
    QFile flag(diskFullFlag());
    QVERIFY(flag.open(QIODevice::WriteOnly));
    flag.close();
    const DevReply full = _short->call("POST", QStringLiteral("timetracking/create"), booking(ownerId, company), _shortToken);
    QCOMPARE(full.status, 507);
    QVERIFY2(text(full.body, "error").contains(QLatin1String("disk is full")), full.body.dump().c_str());
    QCOMPARE(_short->call("GET", QStringLiteral("auth/me"), QByteArray(), _shortToken).status, 200);
    // Removed before the last checks, so that the final booking meets a working disk.
    QVERIFY(QFile::remove(diskFullFlag()));
    // The failed booking must have left nothing behind, not even a part of an entry.
    QCOMPARE(_short->dumpStore(), before);
    QCOMPARE(_short->call("POST", QStringLiteral("timetracking/create"), booking(ownerId, company), _shortToken).status, 200);
}

} // namespace tst_devserver

// Supplies a main function with a QCoreApplication: sockets and timers need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(tst_devserver::TestDevServer)
#include "tst_devserver.moc"
