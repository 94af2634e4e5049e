/*
 * Checks a company's locations, departments and users against a dev server process on a temporary
 * directory. The slots share one server and run in order, so the seeded counts are compared before
 * later slots add and remove rows. Locations and departments answer directly in the HTTP reply,
 * while an accepted invitation or removal answers 202 and sends its result over the caller's
 * WebSocket, matched by request id. Invitation mails are read from the outbox folder in the data
 * directory, and the link found there is opened like a user would.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtTest/QtTest>
#include <QtWebSockets/QWebSocket>

namespace tst_devserver_company_organization {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing, null or non-string value gives an empty string.
std::string text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Points into the given list, so the list must outlive the pointer. Returns the first match, or
// null if there is none; callers check this before reading a field.
const Json *byName(const Json &list, const std::string &name)
{
    for (const Json &entry : list)
        if (text(entry, "name") == name)
            return &entry;
    return nullptr;
}

} // namespace

class TestDevServerCompanyOrganization final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _admin = _server->login(kAdmin, kPassword);
        _member = _server->login(kMember, kPassword);
        QVERIFY(!_owner.isEmpty() && !_admin.isEmpty() && !_member.isEmpty());
        const Json companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _owner).body["companies"];
        // The first company in the owner's list is the one that the seed checks and all changes
        // below work on.
        _company = text(companies.at(0), "company_id");
        QVERIFY(!_company.empty());
    }
    // Ends the server object while the data directory still exists.
    void cleanupTestCase() { _server.reset(); }

    // A plain member may read both lists. The counts hold only until the next slot, which leaves
    // an extra department behind.
    void seedListsForMembersOnly()
    {
        const Json locations = list("locations", _member);
        QCOMPARE(locations.size(), size_t(2));
        QCOMPARE(text(locations.at(0), "name"), std::string("Zentrale Berlin"));
        QCOMPARE(text(locations.at(0), "postal_code"), std::string("10969"));
        const Json departments = list("departments", _member);
        QCOMPARE(departments.size(), size_t(3));
        const Json *workshop = byName(departments, "Werkstatt");
        QVERIFY(workshop);
        QCOMPARE(text(*workshop, "location_id"), text(locations.at(0), "id"));
        QCOMPARE(workshop->at("user_ids").size(), size_t(1));
        // Sent without list(), which would fill in the real company and expect 200. An unknown
        // company answers 403, not 404.
        const Json other = {{"company_id", "no-such-company"}};
        QCOMPARE(_server->call("POST", QStringLiteral("company/locations/list"), other, _member).status, 403);
    }

    // Separates three refusals: 403 for a missing right, 409 for an outdated version and 400 for
    // invalid content. The administrator's and the owner's requests go through.
    void changesNeedAManagerAndAFreshVersion()
    {
        const Json location = {{"company_id", _company}, {"name", "Filiale Spandau"}, {"address", nullptr},
                               {"postal_code", nullptr}, {"city", "Berlin"}, {"phone", nullptr},
                               {"email", nullptr}, {"note", nullptr}, {"active", true}};
        QCOMPARE(_server->call("POST", QStringLiteral("company/locations/create"), location, _member).status, 403);
        const DevReply created = _server->call("POST", QStringLiteral("company/locations/create"), location, _admin);
        QCOMPARE(created.status, 200);
        const std::string locationId = text(created.body, "id");
        // Copies the entry out at once, since byName points into a temporary list that ends with
        // this statement. Its user ids are reused below as members known to be valid.
        const Json werkstatt = *byName(list("departments", _owner), "Werkstatt");
        const Json department = {{"company_id", _company}, {"name", "Lager"}, {"user_ids", werkstatt.at("user_ids")},
                                 {"location_id", locationId}};
        const DevReply made = _server->call("POST", QStringLiteral("company/departments/create"), department, _owner);
        QCOMPARE(made.status, 200);
        QCOMPARE(made.body.at("version"), Json(1));
        const std::string departmentId = text(made.body, "id");

        // The update carries the version the caller last saw. Sending 1 while the department is at
        // 1 succeeds and raises it to 2.
        Json rename = {{"company_id", _company}, {"department_id", departmentId}, {"name", "Lager Nord"},
                       {"location_id", locationId}, {"version", 1}};
        const DevReply renamed = _server->call("PUT", QStringLiteral("company/departments/update"), rename, _owner);
        QCOMPARE(renamed.status, 200);
        QCOMPARE(renamed.body.at("version"), Json(2));
        // The same version again is stale now.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/departments/update"), rename, _owner).status, 409);
        // Carries the current version 2, so the 400 is due to the unknown user and not to a stale
        // version.
        const Json members = {{"company_id", _company}, {"department_id", departmentId},
                              {"user_ids", {"not-a-member"}}, {"version", 2}};
        QCOMPARE(_server->call("POST", QStringLiteral("company/departments/members/set"), members, _owner).status, 400);

        // Deleting the location detaches its department.
        const Json remove = {{"company_id", _company}, {"location_id", locationId}};
        QCOMPARE(_server->call("DELETE", QStringLiteral("company/locations/delete"), remove, _admin).status, 200);
        // Kept in a local because the pointer from byName refers into it.
        const Json after = list("departments", _owner);
        const Json *detached = byName(after, "Lager Nord");
        QVERIFY(detached);
        QVERIFY(detached->at("location_id").is_null());
        // Creating gave 1, renaming 2 and detaching 3. The refused update and member change in
        // between did not raise the version.
        QCOMPARE(detached->at("version"), Json(3));
        QVERIFY(!byName(list("locations", _owner), "Filiale Spandau"));
    }

    // Invites and removes users, then lets the removed member join again through his invitation
    // link. The steps build on each other: he has to be removed before an invitation to him can
    // succeed.
    void invitationAndRemovalAnswerOnTheCallersSocket()
    {
        QWebSocket socket;
        QStringList frames;
        connect(&socket, &QWebSocket::textMessageReceived, &socket, [&frames](const QString &frame) { frames << frame; });
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(_server->port()));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), _owner);
        query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("owner-client"));
        url.setQuery(query);
        socket.open(url);
        // The requests below start once the socket is open, so their result frames have a
        // connection to arrive on.
        QVERIFY(connected.wait(30000));

        // Sends the request under a fresh id. Any status but 202 comes back at once as {"status":
        // n}; after a 202 it waits for the frame with the same id and returns its payload, so
        // callers compare both cases as plain JSON.
        const auto outcome = [&](const char *path, Json body, const QString &token) -> Json {
            const std::string id = "req-" + std::to_string(++_requests);
            body["company_id"] = _company;
            body["request_id"] = id;
            const DevReply answer = _server->call("POST", QString::fromLatin1(path), body, token);
            if (answer.status != 202)
                return {{"status", answer.status}};
            Json event;
            // QTRY_VERIFY returns without a value when it fails, which does not fit a lambda that
            // returns Json, so it sits in a void one. While it waits it runs the event loop, which
            // lets the frames come in.
            [&] {
                QTRY_VERIFY(std::any_of(frames.begin(), frames.end(), [&](const QString &frame) {
                    // Parsing without exceptions turns a malformed frame into a non-object, which
                    // is passed over. The search stops at the first match, leaving that frame in
                    // event.
                    event = Json::parse(frame.toStdString(), nullptr, false);
                    return event.is_object() && event.value("request_id", std::string()) == id;
                }));
            }();
            return event.value("payload", Json::object());
        };
        // Collects the users' email addresses, so the result is compared with kMember and not with
        // a user id.
        const auto memberIds = [&] {
            QStringList ids;
            const DevReply users = _server->call(
                "GET", QStringLiteral("company/users?company_id=") + QString::fromStdString(_company), QByteArray(), _owner);
            for (const Json &user : users.body.value("users", Json::array()))
                ids << QString::fromStdString(text(user, "email"));
            return ids;
        };

        QCOMPARE(outcome("company/users/invite", {{"email", "neu@example.com"}}, _member), Json({{"status", 403}}));
        QCOMPARE(outcome("company/users/invite", {{"email", "neu@example.com"}}, _owner), Json({{"ok", true}}));
        // Exactly one mail: the member's refused invitation must not have written any.
        const QStringList outbox = QDir(_data.filePath(QStringLiteral("outbox"))).entryList({QStringLiteral("*invite*")});
        QCOMPARE(outbox.size(), 1);
        // Inviting someone who already belongs to the company is accepted with 202 and fails in
        // the payload. The default true makes the check fail if ok is missing, as it is in a plain
        // status reply.
        QCOMPARE(outcome("company/users/invite", {{"email", str(kMember)}}, _owner).value("ok", true), false);

        const QString jonasId = QString::fromStdString(text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _member).body, "id"));
        const QString ownerId = QString::fromStdString(text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _owner).body, "id"));
        // The owner cannot remove himself; this too is reported in the payload.
        QCOMPARE(outcome("company/users/remove", {{"target_user_id", str(ownerId)}}, _owner).value("ok", true), false);
        QCOMPARE(outcome("company/users/remove", {{"target_user_id", str(jonasId)}}, _owner), Json({{"ok", true}}));
        QVERIFY(!memberIds().contains(kMember));
        // The removed member left his departments too.
        for (const Json &entry : list("departments", _owner))
            for (const Json &user : entry.value("user_ids", Json::array()))
                QVERIFY(user.get<std::string>() != jonasId.toStdString());
        // An invitation makes no member: it waits in the outbox until its link is opened.
        QCOMPARE(outcome("company/users/invite", {{"email", str(kMember)}}, _owner), Json({{"ok", true}}));
        QVERIFY(!memberIds().contains(kMember));
        const QString link = invitationLinkTo(kMember);
        QVERIFY2(link.startsWith(QStringLiteral("http://127.0.0.1:%1/api/").arg(_server->port())), qPrintable(link));
        // Drops everything up to and including /api/, five characters, because call() takes paths
        // relative to it: a link ending in /api/abc becomes abc.
        const QString acceptPath = link.mid(link.indexOf(QLatin1String("/api/")) + 5);
        // One extra character makes the link invalid. It is tried first, so the 200 below also
        // shows that a wrong attempt does not use up the real one.
        QCOMPARE(_server->call("GET", acceptPath + QLatin1Char('0')).status, 404);
        QCOMPARE(_server->call("GET", acceptPath).status, 200);
        // He joins as a plain user, and the link serves once.
        QVERIFY(memberIds().contains(kMember));
        QCOMPARE(_server->call("GET", acceptPath).status, 404);
        const DevReply users = _server->call(
            "GET", QStringLiteral("company/users?company_id=") + QString::fromStdString(_company), QByteArray(), _owner);
        // The check above already found him in the list, so this loop cannot pass by matching
        // nobody.
        for (const Json &user : users.body["users"])
            if (text(user, "email") == str(kMember))
                QCOMPARE(text(user, "company_role"), std::string("user"));
    }

private:
    static std::string str(const QString &text) { return text.toStdString(); }
    /// The accept link of the newest invitation mail to the address.
    QString invitationLinkTo(const QString &email) const
    {
        const QDir outbox(_data.filePath(QStringLiteral("outbox")));
        // Sorted by name and walked from the end, so the newest mail comes first as long as the
        // file names sort by time.
        QStringList mails = outbox.entryList({QStringLiteral("*invite*")}, QDir::Files, QDir::Name);
        for (auto it = mails.crbegin(); it != mails.crend(); ++it) {
            QFile mail(outbox.filePath(*it));
            if (!mail.open(QIODevice::ReadOnly))
                continue;
            const QString message = QString::fromUtf8(mail.readAll());
            if (!message.startsWith(QStringLiteral("To: ") + email))
                continue;
            // The link runs to the next whitespace. If the newest mail to the address has none,
            // the result is empty and older mails are not tried.
            const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("http://\\S+")).match(message);
            return link.hasMatch() ? link.captured(0) : QString();
        }
        return {};
    }
    // The same word names the path and the array in the reply: "locations" posts to
    // company/locations/list and reads the key locations.
    Json list(const char *what, const QString &token)
    {
        const Json body = {{"company_id", _company}};
        const DevReply reply = _server->call("POST", QStringLiteral("company/%1/list").arg(QLatin1String(what)), body, token);
        // QCOMPARE returns without a value on failure, so it needs a void lambda here. The failure
        // is recorded, and the function still returns a list.
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.body.value(what, Json::array());
    }

    // Declared before the server so that the directory is removed after the server object is gone.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _admin, _member;
    std::string _company;
    // Counted up before each use, so request ids run req-1, req-2 and so on, and a late frame of
    // an earlier request cannot be taken for the current one.
    int _requests = 0;
};

} // namespace tst_devserver_company_organization

QTEST_GUILESS_MAIN(tst_devserver_company_organization::TestDevServerCompanyOrganization)
#include "tst_devserver_company_organization.moc"
