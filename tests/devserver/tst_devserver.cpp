#include "devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebSockets/QWebSocket>

#include <algorithm>
#include <functional>

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Json booking(const QString &userId, const QString &companyId)
{
    return {{"user_id", userId.toStdString()},      {"company_id", companyId.toStdString()},
            {"description", "Aufmaß beim Kunden"},  {"billable", true},
            {"start", "2024-03-04T08:00:00.000Z"}, {"end", "2024-03-04T11:30:00.000Z"}};
}

/// The text frames a socket received, kept for later checks.
struct FrameLog {
    explicit FrameLog(QWebSocket &socket)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString &frame) { frames.append(Json::parse(frame.toStdString(), nullptr, false)); });
    }
    bool waitFor(const std::function<bool(const Json &)> &match, int timeoutMs = 10'000)
    {
        return QTest::qWaitFor([&] { return std::any_of(frames.cbegin(), frames.cend(), match); }, timeoutMs);
    }
    QList<Json> frames;
};

std::function<bool(const Json &)> presenceOf(const QString &userId, bool online)
{
    return [userId, online](const Json &frame) {
        if (text(frame, "request_id") != QLatin1String("chat.presence.update") || !frame.contains("payload"))
            return false;
        const Json &payload = frame["payload"];
        return text(payload, "user_id") == userId && payload.value("online", !online) == online
            && text(payload, "ui_status") == (online ? QLatin1String("online") : QLatin1String("offline"));
    };
}

} // namespace

class TestDevServer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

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
    void restartKeepsTheData();

private:
    QUrl socketUrl(const QString &token, const QString &clientId, const QString &path = QStringLiteral("/ws")) const;
    QString idOf(const QString &token) { return text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), token).body, "id"); }

    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _ownerToken;
    QString _adminToken;
    QString _memberToken;
    QString _ownerId;
    QString _memberId;
    QString _workshopId;
    QString _assemblyId;
};

void TestDevServer::initTestCase()
{
    QVERIFY(_data.isValid());
    _server = std::make_unique<DevServerProcess>(_data.path());
    QVERIFY2(_server->start(), _server->output().constData());
    QVERIFY(_server->output().contains("demo sign-in: inhaber@demo.palvero.example / demo-werkstatt"));
    _ownerToken = _server->login(kOwner, kPassword);
    _adminToken = _server->login(kAdmin, kPassword);
    _memberToken = _server->login(kMember, kPassword);
    QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
    _ownerId = idOf(_ownerToken);
    _memberId = idOf(_memberToken);

    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _memberToken);
    QCOMPARE(companies.status, 200);
    QCOMPARE(companies.body["companies"].size(), 2u);
    _workshopId = text(companies.body["companies"][0], "company_id");
    _assemblyId = text(companies.body["companies"][1], "company_id");
    QVERIFY(!_workshopId.isEmpty() && !_assemblyId.isEmpty());
}

void TestDevServer::cleanupTestCase()
{
    _server.reset();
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

void TestDevServer::signInAnswersTheUserAndHisCompanies()
{
    const DevReply login = _server->call("POST", QStringLiteral("auth/login"),
                                         Json{{"email", "Inhaber@Demo.Palvero.Example"}, {"password", kPassword.toStdString()}});
    QCOMPARE(login.status, 200);
    QCOMPARE(text(login.body, "email"), kOwner);
    const QString token = text(login.body, "token");
    QCOMPARE(token.size(), 64);
    QVERIFY(token != _ownerToken);
    QCOMPARE(login.body["onboarding_completed"], Json(false));
    QCOMPARE(text(login.body["preferences"], "user_id"), _ownerId);

    const DevReply me = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(text(me.body, "id"), _ownerId);
    QCOMPARE(text(me.body, "firstname"), QStringLiteral("Miriam"));

    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), token);
    QCOMPARE(companies.status, 200);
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
    QCOMPARE(roles, (QStringList{kOwner + QStringLiteral("=owner"), kAdmin + QStringLiteral("=admin"),
                                 kMember + QStringLiteral("=user")}));
}

enum class Caller { Nobody, Bogus, Owner, Member };
Q_DECLARE_METATYPE(Caller)

void TestDevServer::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    auto json = [](const Json &value) { return QByteArray::fromStdString(value.dump()); };
    const QByteArray ownBooking = json(booking(_ownerId, _workshopId));

    QTest::newRow("wrong password") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                    << json({{"email", kOwner.toStdString()}, {"password", "wrong-password"}}) << 401;
    QTest::newRow("unknown e-mail") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                    << json({{"email", "niemand@demo.palvero.example"}, {"password", kPassword.toStdString()}}) << 401;
    QTest::newRow("missing token") << Caller::Nobody << QByteArray("POST") << QStringLiteral("timetracking/create") << ownBooking << 401;
    QTest::newRow("wrong token") << Caller::Bogus << QByteArray("POST") << QStringLiteral("timetracking/create") << ownBooking << 401;
    QTest::newRow("wrong token, read") << Caller::Bogus << QByteArray("GET") << QStringLiteral("company/list") << QByteArray() << 401;
    QTest::newRow("another company's members") << Caller::Owner << QByteArray("GET")
                                               << QStringLiteral("company/users?company_id=") + _assemblyId << QByteArray() << 403;
    QTest::newRow("booking in another company") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                << json(booking(_ownerId, _assemblyId)) << 403;
    QTest::newRow("another company as default") << Caller::Owner << QByteArray("PUT") << QStringLiteral("company/default")
                                                << json({{"company_id", _assemblyId.toStdString()}}) << 403;
    QTest::newRow("member booking for the owner") << Caller::Member << QByteArray("POST") << QStringLiteral("timetracking/create")
                                                  << json(booking(_ownerId, _workshopId)) << 403;
    QTest::newRow("malformed JSON body") << Caller::Owner << QByteArray("PUT") << QStringLiteral("user/preferences/update")
                                         << QByteArray("{\"prefs\": {\"a\": ") << 400;
    QTest::newRow("malformed sign-in body") << Caller::Nobody << QByteArray("POST") << QStringLiteral("auth/login")
                                            << QByteArray("{\"email\": ") << 400;
    QTest::newRow("body that is no object") << Caller::Owner << QByteArray("POST") << QStringLiteral("timetracking/create")
                                            << QByteArray("[1, 2]") << 400;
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
    QTest::newRow("update of an unknown entry") << Caller::Owner << QByteArray("PUT") << QStringLiteral("timetracking/update")
                                                << json([&] { Json b = booking(_ownerId, _workshopId); b["entry_id"] = "nope"; return b; }())
                                                << 404;
    QTest::newRow("unknown path") << Caller::Owner << QByteArray("GET") << QStringLiteral("invoices/list") << QByteArray() << 404;
    QTest::newRow("wrong method") << Caller::Owner << QByteArray("GET") << QStringLiteral("timetracking/create") << QByteArray() << 405;
}

void TestDevServer::refusedRequestsChangeNothing()
{
    QFETCH(Caller, caller);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const QString token = caller == Caller::Owner    ? _ownerToken
                          : caller == Caller::Member ? _memberToken
                          : caller == Caller::Bogus  ? QString(64, QLatin1Char('a'))
                                                     : QString();
    const QString before = _server->dumpStore();
    const DevReply reply = _server->call(method, path, body, token);
    QCOMPARE(reply.status, status);
    QVERIFY2(!text(reply.body, "error").isEmpty(), reply.body.dump().c_str());
    QCOMPARE(_server->dumpStore(), before);
}

void TestDevServer::timeEntryIsCreatedChangedAndDeleted()
{
    const DevReply created = _server->call("POST", QStringLiteral("timetracking/create"), booking(_ownerId, _workshopId), _ownerToken);
    QCOMPARE(created.status, 200);
    const QString entryId = text(created.body, "id");
    QVERIFY(!entryId.isEmpty());
    QCOMPARE(text(created.body, "start"), QStringLiteral("2024-03-04T08:00:00.000Z"));
    QVERIFY(_server->dumpStore().contains(entryId + QStringLiteral("|") + _ownerId));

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
    QCOMPARE(_server->dumpStore().count(entryId), before.count(entryId));

    const DevReply deleted = _server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _ownerToken);
    QCOMPARE(deleted.status, 200);
    QCOMPARE(deleted.body["ok"], Json(true));
    QVERIFY(!_server->dumpStore().contains(entryId));
    QCOMPARE(_server->call("DELETE", QStringLiteral("timetracking/delete"), removal, _ownerToken).status, 404);
}

void TestDevServer::ownerBooksForMemberButMemberNotForOwner()
{
    const DevReply forMember = _server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _workshopId), _ownerToken);
    QCOMPARE(forMember.status, 200);
    QCOMPARE(text(forMember.body, "user_id"), _memberId);
    const DevReply own = _server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _workshopId), _memberToken);
    QCOMPARE(own.status, 200);
    // The admin of the workshop is no member of the member's own company.
    QCOMPARE(_server->call("POST", QStringLiteral("timetracking/create"), booking(_memberId, _assemblyId), _adminToken).status, 403);
}

void TestDevServer::preferencesMergeTopLevelKeysAndOnboardingCompletes()
{
    const DevReply first = _server->call("PUT", QStringLiteral("user/preferences/update"),
                                         Json{{"prefs", {{"profile.language", "de"}}}}, _adminToken);
    QCOMPARE(first.status, 200);
    const DevReply second = _server->call("PUT", QStringLiteral("user/preferences/update"),
                                          Json{{"prefs", {{"accounting", {{"sidebar_hidden_items", {"bank"}}}}}}}, _adminToken);
    QCOMPARE(second.status, 200);
    const DevReply stored = _server->call("GET", QStringLiteral("user/preferences/get"), QByteArray(), _adminToken);
    QCOMPARE(stored.status, 200);
    const Json &prefs = stored.body["preferences"]["prefs"];
    QCOMPARE(prefs["profile.language"], Json("de"));
    QCOMPARE(prefs["accounting"]["sidebar_hidden_items"][0], Json("bank"));
    QCOMPARE(stored.body["preferences"]["last_state"], Json::object());

    // The owner starts with the onboarding open.
    const DevReply done = _server->call("PUT", QStringLiteral("user/onboarding/complete"), QByteArray("{}"), _ownerToken);
    QCOMPARE(done.status, 200);
    QCOMPARE(done.body["onboarding_completed"], Json(true));
    QVERIFY(!text(done.body, "onboarding_completed_at").isEmpty());
    QCOMPARE(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _ownerToken).body["onboarding_completed"], Json(true));
}

void TestDevServer::defaultCompanyMovesToTheChosenOne()
{
    const DevReply answer = _server->call("PUT", QStringLiteral("company/default"),
                                          Json{{"company_id", _workshopId.toStdString()}}, _memberToken);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body["ok"], Json(true));
    const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _memberToken);
    QStringList defaults;
    for (const Json &company : companies.body["companies"])
        if (company["is_default"] == Json(true))
            defaults << text(company, "company_id");
    QCOMPARE(defaults, QStringList{_workshopId});
}

void TestDevServer::presenceReachesTheSocketsOfCompanions()
{
    QWebSocket owner;
    FrameLog ownerFrames(owner);
    QSignalSpy ownerConnected(&owner, &QWebSocket::connected);
    owner.open(socketUrl(_ownerToken, QStringLiteral("client-owner")));
    QVERIFY(ownerConnected.wait());

    auto admin = std::make_unique<QWebSocket>();
    QSignalSpy adminConnected(admin.get(), &QWebSocket::connected);
    admin->open(socketUrl(_adminToken, QStringLiteral("client-admin")));
    QVERIFY(adminConnected.wait());
    const QString adminId = idOf(_adminToken);
    QVERIFY(ownerFrames.waitFor(presenceOf(adminId, true)));

    // A second socket of the same user is no change of presence; closing the last one is.
    QWebSocket adminAgain;
    QSignalSpy againConnected(&adminAgain, &QWebSocket::connected);
    adminAgain.open(socketUrl(_adminToken, QStringLiteral("client-admin-2")));
    QVERIFY(againConnected.wait());
    admin->close();
    admin.reset();
    adminAgain.close();
    QVERIFY(ownerFrames.waitFor(presenceOf(adminId, false)));
    QCOMPARE(std::count_if(ownerFrames.frames.cbegin(), ownerFrames.frames.cend(), presenceOf(adminId, true)), 1);
    QCOMPARE(std::count_if(ownerFrames.frames.cbegin(), ownerFrames.frames.cend(), presenceOf(adminId, false)), 1);
}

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

    QWebSocket watcher;
    FrameLog watcherFrames(watcher);
    QSignalSpy watcherConnected(&watcher, &QWebSocket::connected);
    watcher.open(socketUrl(_adminToken, QStringLiteral("watcher")));
    QVERIFY(watcherConnected.wait());

    QWebSocket socket;
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy failed(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
    socket.open(socketUrl(token, clientId, path));
    QVERIFY(failed.wait());
    QCOMPARE(connected.count(), 0);
    // The refused owner never came online.
    QVERIFY(!std::any_of(watcherFrames.frames.cbegin(), watcherFrames.frames.cend(), presenceOf(_ownerId, true)));
}

void TestDevServer::restartKeepsTheData()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QString token;
    QString entryId;
    {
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
    QVERIFY(!second.output().contains("demo data seeded"));
    QVERIFY(second.output().contains("with the password this data folder was seeded with"));
    QVERIFY(second.dumpStore().contains(entryId));
    const DevReply me = second.call("GET", QStringLiteral("auth/me"), QByteArray(), token);
    QCOMPARE(me.status, 200);
    QCOMPARE(me.body["preferences"]["prefs"]["theme"], Json("dark"));
    QVERIFY(second.login(kOwner, QStringLiteral("anders-als-vorher")).isEmpty());
    QVERIFY(!second.login(kOwner, kPassword).isEmpty());
}

QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_devserver.moc"
