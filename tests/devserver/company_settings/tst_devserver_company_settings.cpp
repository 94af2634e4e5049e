/*
 * Drives one development server, started on a temporary data folder, over HTTP and checks who may
 * read or change a company's mail settings, its master data and the roles of its members. The
 * setup signs in three accounts and sorts the member's companies by the role he holds in each; the
 * tests then work with those tokens and ids. Qt Test runs the slots in the order of their
 * declaration and they share one store, so a change made by one is visible to those after it. The
 * cleanup searches the whole server output for the mail password before the process goes away.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

namespace tst_devserver_company_settings {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");
// Sent as the SMTP password and then searched for in the store dump, the outgoing mail and the
// server output, so it must be a text that none of them would contain for another reason.
const QByteArray kSecret = "Klartext-Geheim-42";

// A missing key, a value of another type or a body that is no object gives an empty string, so a
// bad answer fails a comparison instead of throwing.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

class TestDevServerCompanySettings final : public QObject {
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
        // login() answers an empty token on failure, and call() sends no Authorization for one;
        // going on would only produce confusing refusals later.
        QVERIFY(!_owner.isEmpty() && !_admin.isEmpty() && !_member.isEmpty());
        // Listed with the member's token because the split below depends on his role: he owns one
        // company and merely belongs to the other.
        const Json companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _member).body["companies"];
        // The conditional picks one of the two strings as the target of the assignment: the role
        // "owner" fills _keller, any other role fills _workshop. The ids are not known in advance,
        // so every later test depends on this loop.
        for (const Json &company : companies)
            (text(company, "company_role") == u"owner" ? _keller : _workshop) = text(company, "company_id");
        QVERIFY(!_workshop.isEmpty() && !_keller.isEmpty());
    }
    void cleanupTestCase()
    {
        // Must come before reset(), which destroys the object that holds the collected output.
        QVERIFY(!_server->output().contains(kSecret));
        _server.reset();
    }

    void smtpReadTellsOnlyWhetherAPasswordIsStored()
    {
        // These are the seeded values. The next test stores port 465 and "ssl", so this one has to
        // run before it.
        const DevReply workshop = read(_workshop, _member);
        QCOMPARE(workshop.status, 200);
        QCOMPARE(workshop.body["enabled"], Json(true));
        QCOMPARE(workshop.body["smtp_port"], Json(587));
        QCOMPARE(workshop.body["smtp_security"], Json("starttls"));
        QCOMPARE(workshop.body["has_password"], Json(true));
        // Looks for the key itself: a null or empty smtp_password in the answer would fail as
        // well.
        QVERIFY(!workshop.body.contains("smtp_password"));
        const DevReply keller = read(_keller, _member);
        QCOMPARE(keller.body["enabled"], Json(false));
        QCOMPARE(keller.body["has_password"], Json(false));
        // The admin is refused here although the same token may write the workshop's settings in
        // the next test: rights are held per company.
        QCOMPARE(read(_keller, _admin).status, 403);
    }

    void smtpWriteKeepsDeletesAndSealsThePassword()
    {
        // Leaves out smtp_password on purpose. A missing key keeps the stored password, an empty
        // string deletes it and a text replaces it; the steps below go through the three cases in
        // that order.
        Json settings = {{"company_id", _workshop.toStdString()}, {"enabled", true},
                         {"from_email", "rechnung@demo.palvero.example"}, {"from_name", nullptr},
                         {"smtp_host", "smtp.demo.palvero.example"}, {"smtp_port", 465},
                         {"smtp_username", "rechnung"}, {"smtp_security", "ssl"}};
        QCOMPARE(write(settings, _member).status, 403);
        DevReply kept = write(settings, _admin);
        QCOMPARE(kept.status, 200);
        // Still true from the seed, since the request did not mention a password.
        QCOMPARE(kept.body["has_password"], Json(true));
        QCOMPARE(kept.body["smtp_port"], Json(465));
        settings["smtp_password"] = "";
        QCOMPARE(write(settings, _admin).body["has_password"], Json(false));
        settings["smtp_password"] = kSecret.toStdString();
        QCOMPARE(write(settings, _owner).body["has_password"], Json(true));
        QCOMPARE(read(_workshop, _owner).body["has_password"], Json(true));
        QVERIFY(!_server->dumpStore().contains(QString::fromLatin1(kSecret)));
        // Nothing else differs from the write accepted just before, so the 400 can only come from
        // this value; "starttls" and "ssl" are the ones seen to work.
        settings["smtp_security"] = "tls";
        QCOMPARE(write(settings, _owner).status, 400);
    }

    void testMailLandsInTheOutbox()
    {
        const Json missing = {{"company_id", _workshop.toStdString()}, {"to_email", "miriam@example.com"},
                              {"from_email", "rechnung@demo.palvero.example"}, {"smtp_host", nullptr}};
        const DevReply refused = _server->call("POST", QStringLiteral("company/email-settings/test"), missing, _member);
        QCOMPARE(refused.status, 400);
        QVERIFY(refused.body.contains("error") && refused.body.contains("detail"));

        // Starts from the refused request, so the host is what turns the 400 into a 200; the
        // password is added only to look for it in the mail.
        Json complete = missing;
        complete["smtp_host"] = "smtp.demo.palvero.example";
        complete["smtp_password"] = kSecret.toStdString();
        const DevReply sent = _server->call("POST", QStringLiteral("company/email-settings/test"), complete, _member);
        QCOMPARE(sent.status, 200);
        const QDir outbox(QDir(_data.path()).filePath(QStringLiteral("outbox")));
        const QStringList mails = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files);
        // Exactly one file also shows that the refused request before it left no mail behind.
        QCOMPARE(mails.size(), 1);
        QFile mail(outbox.filePath(mails.first()));
        QVERIFY(mail.open(QIODevice::ReadOnly));
        const QByteArray content = mail.readAll();
        QVERIFY(content.contains("To: miriam@example.com"));
        QVERIFY(!content.contains(kSecret));
        // The body lacks the host that cost the first request a 400, yet the answer is 403: access
        // is decided before the fields are looked at.
        QCOMPARE(_server->call("POST", QStringLiteral("company/email-settings/test"),
                               Json{{"company_id", _keller.toStdString()}}, _admin).status,
                 403);
    }

    void companyUpdateIsTheOwners()
    {
        // A single arg() replaces only the lowest marker, %1. The escapes %2B, %40 and %9F look
        // like markers too and survive for that reason; a second arg() call would damage them. In
        // the query "+" stands for a space and %2B for a real plus sign.
        const QString query = QStringLiteral("company/update?company_id=%1&company_name=M%C3%BCller+Bau"
                                             "&company_email=kontakt%40demo.palvero.example"
                                             "&company_address=Lindenstra%C3%9Fe+12&company_phone=%2B49+30+7654321"
                                             "&tax_id&vat_id&country_id=49")
                                  .arg(_workshop);
        // An admin may write the mail settings but not the company's own data.
        QCOMPARE(_server->call("PUT", query, Json::object(), _admin).status, 403);
        const DevReply saved = _server->call("PUT", query, Json::object(), _owner);
        QCOMPARE(saved.status, 200);
        QCOMPARE(text(saved.body, "company_name"), QStringLiteral("Müller Bau"));
        QCOMPARE(text(saved.body, "company_phone"), QStringLiteral("+49 30 7654321"));
        QCOMPARE(text(saved.body, "company_role"), QStringLiteral("owner"));
        QCOMPARE(saved.body["country_id"], Json(49));
        // The query names both without a value, which leaves the fields out of the answer instead
        // of returning them empty.
        QVERIFY(!saved.body.contains("tax_id") && !saved.body.contains("vat_id"));
        // The saved answer and the list entry must agree as whole objects, so a field added to
        // only one of them fails here.
        const Json listed = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _owner).body["companies"][0];
        QCOMPARE(listed, saved.body);
        // Cutting at the first "&" keeps just the path and company_id; the only other parameter is
        // then a country that is not a number.
        QCOMPARE(_server->call("PUT", query.left(query.indexOf(u'&')) + QStringLiteral("&country_id=neun"),
                               Json::object(), _owner).status,
                 400);
    }

    void rolesAndNotesOfMembers()
    {
        const QString ownerId = idOf(_owner);
        const QString memberId = idOf(_member);
        // Yields only the HTTP status, so each rule below is one line: target, new role, who asks.
        const auto role = [&](const QString &target, const char *value, const QString &token) {
            return _server->call("PUT", QStringLiteral("company/user-role"),
                                 Json{{"company_id", _workshop.toStdString()},
                                      {"target_user_id", target.toStdString()},
                                      {"role", value}},
                                 token).status;
        };
        // The role "owner" cannot be handed out (400), the owner cannot be demoted by an admin
        // (403) and a member cannot raise himself (403). None of these may change anything before
        // the real promotion below.
        QCOMPARE(role(memberId, "owner", _admin), 400);
        QCOMPARE(role(ownerId, "user", _admin), 403);
        QCOMPARE(role(memberId, "admin", _member), 403);
        QCOMPARE(role(memberId, "admin", _admin), 200);
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-note"),
                               Json{{"company_id", _workshop.toStdString()},
                                    {"target_user_id", memberId.toStdString()},
                                    {"note", " Montage und Lager "}},
                               _owner).status,
                 200);
        const Json users = _server->call("GET", QStringLiteral("company/users?company_id=") + _workshop, QByteArray(),
                                         _owner).body["users"];
        // Without this flag a list that lacks the member would skip every comparison and still
        // pass.
        bool found = false;
        for (const Json &user : users) {
            if (text(user, "id") != memberId)
                continue;
            found = true;
            QCOMPARE(text(user, "company_role"), QStringLiteral("admin"));
            // The spaces at both ends must come back: the note is stored as sent, not trimmed.
            QCOMPARE(text(user, "note"), QStringLiteral(" Montage und Lager "));
        }
        QVERIFY(found);
        // The note belongs to the membership: not in the member's own record, not in his other company.
        const DevReply me = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _member);
        QVERIFY(!me.body.contains("note"));
        // Counts the companies really looked at; with none, the loop would prove nothing about the
        // note.
        int others = 0;
        const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _member);
        for (const Json &company : companies.body["companies"]) {
            const QString other = text(company, "company_id");
            if (other == _workshop)
                continue;
            ++others;
            const QString users = QStringLiteral("company/users?company_id=") + other;
            const DevReply listed = _server->call("GET", users, QByteArray(), _member);
            for (const Json &user : listed.body["users"])
                QVERIFY2(text(user, "id") != memberId || !user.contains("note"), "a note of another company");
        }
        QCOMPARE(others, 1);
        // Takes back the promotion to admin made above, so the shared store ends with the member
        // in his former role.
        QCOMPARE(role(memberId, "user", _owner), 200);
    }

private:
    // The explicit QByteArray() selects the raw-body overload of call(); a bare {} would fit the
    // Json overload as well.
    DevReply read(const QString &companyId, const QString &token)
    {
        return _server->call("GET", QStringLiteral("company/email-settings?company_id=") + companyId, QByteArray(), token);
    }
    DevReply write(const Json &settings, const QString &token)
    {
        return _server->call("PUT", QStringLiteral("company/email-settings"), settings, token);
    }
    QString idOf(const QString &token)
    {
        return text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), token).body, "id");
    }

    // Declared before _server, so it is destroyed after it and the folder outlives the process
    // that writes into it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _admin, _member, _workshop, _keller;
};

} // namespace tst_devserver_company_settings

// Runs under a QCoreApplication without a GUI; QProcess and the network classes need its event
// loop.
QTEST_GUILESS_MAIN(tst_devserver_company_settings::TestDevServerCompanySettings)
#include "tst_devserver_company_settings.moc"
