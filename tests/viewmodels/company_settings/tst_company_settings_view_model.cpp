/*
 * Drives the company settings view model against a fake backend and a real session. A test
 * registers replies by method and path, builds the view model, runs one of its coroutines and
 * compares the request sent, the returned message and the state of form and session. An empty
 * optional means there is nothing to report. Construction already starts an SMTP load, so replies
 * for it must be registered first, and many tests clear the backend afterwards to count only their
 * own requests.
 */
#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/company_settings/company_settings_view_model.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

namespace tst_company_settings_view_model {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;
using test::reply;
using test::replyRaw;


namespace {

// Read with GET and written with PUT. The company id of a read travels in the query, which the
// tests compare separately.
const QByteArray kSmtpPath = "/api/company/email-settings";

// Phone and country are filled because a company save without them is refused before any request
// goes out.
Company fullCompany(const QString &id, const QString &name, CompanyRole role)
{
    Company company = test::company(id, name, true, role);
    company.companyAddress = QStringLiteral("Lindenstraße 12");
    company.companyEmail = QStringLiteral("kontakt@example.com");
    company.companyPhone = QStringLiteral("+49 30 1");
    company.taxId = QStringLiteral("29/123");
    company.vatId = QStringLiteral("DE1");
    company.countryId = 49;
    return company;
}

// Tells that a password exists but never carries one. "ssl" is chosen over "starttls", the value
// the form takes when a reply names no security, so the tests can tell the two apart.
Json storedSmtp()
{
    return {{"enabled", true},       {"smtp_security", "ssl"}, {"has_password", true},
            {"from_email", "a@b.de"}, {"from_name", "Werk"},   {"smtp_host", "smtp.b.de"},
            {"smtp_port", 465},       {"smtp_username", "user"}};
}

// Blocks until the task is done while the event loop keeps running. A task that waits for a held
// reply would never return from here, so such a reply has to be released first.
template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace

class TstCompanySettingsViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The user's address has blanks around it so that a test can see them trimmed. The first
    // company is selected, which lets a test that opens "c2" prove that the selection moves.
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        SessionState &session = _engine->context->session();
        session.setUser(test::person("u1", "Miriam", "Hoffmann", QStringLiteral(" miriam@example.com ")));
        session.setCompanies(QList{fullCompany("c1", "Hoffmann", CompanyRole::owner),
                                   fullCompany("c2", "Keller", CompanyRole::admin)});
        session.setSelectedCompany(session.companies()->at(0));
    }
    // Only the engine is dropped: the view models are locals of the tests and are gone by then.
    void cleanup() { _engine.reset(); }

    void constructionFillsTheFormAndLoadsSmtp()
    {
        _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()));
        // The blanks around the id are trimmed before the company is looked up.
        auto vm = makeVm(QStringLiteral(" c2 "));
        // The scope's company becomes the session's selected one.
        QCOMPARE(_engine->context->session().selectedCompanyId().value_or(QString()), QStringLiteral("c2"));
        QCOMPARE(vm->textControllerCompanyName.value(), QStringLiteral("Keller"));
        QCOMPARE(vm->textControllerCompanyCountry.value(), QStringLiteral("49"));
        QCOMPARE(vm->smtpTestToEmailCtrl.value(), QStringLiteral("miriam@example.com"));
        // Building the view model also changes the session's selection from c1 to c2. That change
        // must not start a second load.
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(_engine->backend.requests().at(0).query(), QByteArray("company_id=c2"));
        QVERIFY(vm->smtpEnabled() && vm->smtpHasPassword());
        QCOMPARE(vm->smtpSecurity(), QStringLiteral("ssl"));
        // The port arrives as a JSON number and is shown as text.
        QCOMPARE(vm->smtpPortCtrl.value(), QStringLiteral("465"));
        // The field stays empty although a password is stored; only the flag above shows that
        // there is one.
        QCOMPARE(vm->smtpPasswordCtrl.value(), QString());
    }

    void smtpReadEncodesTheCompanyId()
    {
        Company odd = test::company(QStringLiteral("a b/ü"), QStringLiteral("Odd"), true, CompanyRole::owner);
        _engine->context->session().setCompanies(QList{odd});
        _engine->context->session().setSelectedCompany(odd);
        auto vm = makeVm(QStringLiteral("a b/ü"));
        // A blank becomes %20, the slash %2F and "ü" its two UTF-8 bytes. The company save below
        // writes a blank as "+" instead, so the two queries are not built alike.
        QCOMPARE(_engine->backend.requests().at(0).query(), QByteArray("company_id=a%20b%2F%C3%BC"));
    }

    void companySaveSendsTheFormQueryAndMergesTheReply()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        // Drops the request of the SMTP load, leaving the save as the one recorded.
        _engine->backend.clear();
        vm->enterCompanyEditMode();
        vm->textControllerCompanyName.setValue(QStringLiteral(" Müller Bau "));
        // Tax id and VAT id are optional. Blanks here and the empty text below must lead to the
        // same query.
        vm->textControllerCompanyTaxId.setValue(QStringLiteral("  "));
        vm->textControllerCompanyVatId.setValue(QString());
        // The reply lacks the role and the default flag: the session keeps the old ones.
        _engine->backend.on("PUT", "/api/company/update",
                            reply(200, {{"company_id", "c1"}, {"company_name", "Müller Bau"}, {"country_id", 49}}));
        QCOMPARE(run(vm->saveCompanySectionUpdate()), std::optional<QString>());
        const test::RecordedRequest sent = _engine->backend.lastRequest();
        QCOMPARE(sent.method, QByteArray("PUT"));
        // The comparison covers the order of the keys too. Outer blanks of the name are gone,
        // inner ones become "+", and the real plus sign of the phone number becomes %2B. An empty
        // optional field is sent as a bare key without "=".
        QCOMPARE(sent.query(), QByteArray("company_id=c1&company_name=M%C3%BCller+Bau&company_email=kontakt%40example.com"
                                          "&company_address=Lindenstra%C3%9Fe+12&company_phone=%2B49+30+1&tax_id&vat_id"
                                          "&country_id=49"));
        // The values travel in the query alone; the body is an empty object.
        QCOMPARE(sent.json(), Json::object());
        const Company saved = _engine->context->session().companies()->at(0);
        QCOMPARE(saved.companyName.value_or(QString()), QStringLiteral("Müller Bau"));
        // Neither value was in the reply, so replacing the stored company with the parsed one
        // would lose both.
        QCOMPARE(saved.companyRole, std::optional(CompanyRole::owner));
        QCOMPARE(saved.isDefault, std::optional(true));
        // Only the company with the saved id is touched.
        QCOMPARE(_engine->context->session().companies()->at(1).companyName.value_or(QString()), QStringLiteral("Keller"));
        QVERIFY(!vm->isAwaitingResponse());
        QVERIFY(vm->isEditableCompanySection()); // the screen ends edit mode on success
    }

    // The first two rows fail in the form itself, the others after a request.
    void companySaveFailures_data()
    {
        QTest::addColumn<QString>("clearField");
        QTest::addColumn<int>("status"); // 0: no request expected
        QTest::addColumn<QString>("message");
        QTest::newRow("empty phone") << "phone" << 0 << "Bitte alle Pflichtfelder ausfüllen.";
        QTest::newRow("blank country") << "country" << 0 << "Bitte alle Pflichtfelder ausfüllen.";
        QTest::newRow("server error") << "" << 500 << "Fehler beim Speichern (500).";
        // Status 200 alone is no success: a reply that cannot be read as a company is reported
        // with the reason.
        QTest::newRow("unreadable reply") << "" << 200
                                          << "Fehler beim Aktualisieren: the reply holds no readable company";
    }
    void companySaveFailures()
    {
        QFETCH(QString, clearField);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        vm->enterCompanyEditMode();
        vm->textControllerCompanyName.setValue(QStringLiteral("Neu"));
        // The rows with an empty clearField match neither test and leave the form complete.
        if (clearField == u"phone")
            vm->textControllerCompanyPhone.setValue(QString());
        if (clearField == u"country")
            vm->textControllerCompanyCountry.setValue(QStringLiteral("  "));
        // A row with status 0 registers no reply, as the save must stop before sending.
        if (status == 200)
            _engine->backend.on("PUT", "/api/company/update", reply(200, {{"company_id", 5}}));
        else if (status)
            _engine->backend.on("PUT", "/api/company/update", reply(status, {{"error", "x"}}));
        QCOMPARE(run(vm->saveCompanySectionUpdate()), std::optional(message));
        QCOMPARE(_engine->backend.requests().size(), status ? 1 : 0);
        // A failed save loses nothing: edit mode stays on and the typed name stays in the form for
        // another try, while the session keeps the old name.
        QVERIFY(vm->isEditableCompanySection());
        QVERIFY(!vm->isAwaitingResponse());
        QCOMPARE(vm->textControllerCompanyName.value(), QStringLiteral("Neu"));
        QCOMPARE(_engine->context->session().companies()->at(0).companyName.value_or(QString()), QStringLiteral("Hoffmann"));
    }

    // Entering edit mode takes the snapshot, so it has to come before the typing. Cancelling
    // writes the snapshot back and ends edit mode.
    void cancelRestoresTheSnapshot()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        vm->enterCompanyEditMode();
        vm->textControllerCompanyPhone.setValue(QStringLiteral("0"));
        vm->cancelCompanyEditMode();
        QCOMPARE(vm->textControllerCompanyPhone.value(), QStringLiteral("+49 30 1"));
        QVERIFY(!vm->isEditableCompanySection());
    }

    // The password key has three meanings in the body: left out it keeps the stored password, with
    // text it sets a new one, and empty it deletes the old one.
    void smtpSaveBody_data()
    {
        QTest::addColumn<bool>("stored");   // the load said "has_password"
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("emptyFields");
        QTest::addColumn<QString>("refusal"); // empty: the save is sent
        QTest::addColumn<Json>("expected");
        // "ssl" has no column of its own; it comes from the loaded settings and must survive the
        // save.
        const Json filled = {{"company_id", "c1"},         {"enabled", true},       {"from_email", "a@b.de"},
                             {"from_name", "Werk"},        {"smtp_host", "smtp.b.de"}, {"smtp_port", 587},
                             {"smtp_username", "user"},    {"smtp_security", "ssl"}};
        // A stored password is enough to save with sending on. The port loses its blanks and is
        // sent as the number 587.
        QTest::newRow("stored password, none typed") << true << true << false << "" << " 587 " << false << "" << filled;
        Json typed = filled;
        typed["smtp_password"] = "  geheim ";
        // Blanks around a password may belong to it, so they are sent unchanged, unlike those in
        // the other fields.
        QTest::newRow("typed password as typed") << false << true << false << "  geheim " << "587" << false << "" << typed;
        // Deleting the stored password while sending stays on would leave no password, so the save
        // is refused even though one is stored now.
        QTest::newRow("delete box with sending on")
            << true << true << true << "" << "587" << false
            << "Bitte SMTP Host, Benutzername, Absender und Passwort konfigurieren." << Json();
        // A lone blank does not count as a password.
        QTest::newRow("no password at all") << false << true << false << " " << "587" << false
                                            << "Bitte SMTP Host, Benutzername, Absender und Passwort konfigurieren."
                                            << Json();
        // With sending off the settings may be incomplete: port "x" becomes null instead of an
        // error, and the empty password asks for the deletion.
        Json deleted = filled;
        deleted["enabled"] = false;
        deleted["smtp_port"] = nullptr;
        deleted["smtp_password"] = "";
        QTest::newRow("delete box, sending off, port x") << true << false << true << "" << "x" << false << "" << deleted;
        // Blank fields are sent as null, not as empty text. There is no password key because
        // nothing was typed and the delete box is off.
        const Json empty = {{"company_id", "c1"}, {"enabled", false},       {"from_email", nullptr},
                            {"from_name", nullptr}, {"smtp_host", nullptr}, {"smtp_port", nullptr},
                            {"smtp_username", nullptr}, {"smtp_security", "ssl"}};
        QTest::newRow("off with empty fields") << false << false << false << "" << "" << true << "" << empty;
    }
    void smtpSaveBody()
    {
        QFETCH(bool, stored);
        QFETCH(bool, enabled);
        QFETCH(bool, clear);
        QFETCH(QString, password);
        QFETCH(QString, port);
        QFETCH(bool, emptyFields);
        QFETCH(QString, refusal);
        QFETCH(Json, expected);
        Json loaded = storedSmtp();
        // Only this flag varies by row; the rest of the loaded settings stays the same.
        loaded["has_password"] = stored;
        _engine->backend.on("GET", kSmtpPath, reply(200, loaded));
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        // The form is changed after the load has finished, since the load writes the same fields.
        vm->setSmtpEnabled(enabled);
        vm->setSmtpClearPassword(clear);
        vm->smtpPasswordCtrl.setValue(password);
        vm->smtpPortCtrl.setValue(port);
        if (emptyFields) {
            for (TextField *field : {&vm->smtpFromEmailCtrl, &vm->smtpFromNameCtrl, &vm->smtpHostCtrl,
                                     &vm->smtpUsernameCtrl})
                field->setValue(QStringLiteral(" "));
        }
        // The reply names the two flags only. What the form shows for the security afterwards
        // comes from its absence here.
        _engine->backend.on("PUT", kSmtpPath, reply(200, {{"enabled", enabled}, {"has_password", !clear}}));
        const std::optional<QString> answer = run(vm->saveCompanyEmailSettings(QStringLiteral("c1")));
        // A refused save must not have reached the backend, so there is no body to compare.
        if (!refusal.isEmpty()) {
            QCOMPARE(answer, std::optional(refusal));
            QVERIFY(_engine->backend.requests().isEmpty());
            return;
        }
        QCOMPARE(answer, std::optional<QString>());
        QCOMPARE(_engine->backend.lastRequest().json(), expected);
        // The reply decides the flags; the password never stays in the form.
        QCOMPARE(vm->smtpHasPassword(), !clear);
        QVERIFY(!vm->smtpClearPassword());
        QCOMPARE(vm->smtpPasswordCtrl.value(), QString());
        // The form held "ssl", but the reply names no security. The form takes the default and
        // does not keep its old value.
        QCOMPARE(vm->smtpSecurity(), QStringLiteral("starttls"));
    }

    // A 200 that is no JSON brings no settings: the form keeps its switch and fields and says why.
    void smtpReplyThatIsNoJsonKeepsTheForm_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("message");
        QTest::newRow("load") << false << "Fehler beim Laden: Invalid JSON in reply";
        QTest::newRow("save") << true << "Fehler beim Speichern: Invalid JSON in reply";
    }
    void smtpReplyThatIsNoJsonKeepsTheForm()
    {
        QFETCH(bool, save);
        QFETCH(QString, message);
        // A good load comes first, so that there are settings to lose.
        _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()));
        auto vm = makeVm(QStringLiteral("c1"));
        const auto proxyPage = replyRaw(200, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}});
        // For the load this replaces the good reply registered above for the same method and path;
        // for the save it is the first PUT reply.
        _engine->backend.on(save ? "PUT" : "GET", kSmtpPath, proxyPage);
        const std::optional<QString> answer = run(save ? vm->saveCompanyEmailSettings(QStringLiteral("c1"))
                                                       : vm->loadCompanyEmailSettings(QStringLiteral("c1")));
        QCOMPARE(answer, std::optional(message));
        // These values come from the first load. Taking the unreadable reply for empty settings
        // would have switched sending off and cleared the host.
        QVERIFY(vm->smtpEnabled() && vm->smtpHasPassword());
        QCOMPARE(vm->smtpHostCtrl.value(), QStringLiteral("smtp.b.de"));
        QCOMPARE(vm->smtpSecurity(), QStringLiteral("ssl"));
        // The flag is released on failure too, otherwise later SMTP calls would be dropped.
        QVERIFY(!vm->emailSettingsLoading());
    }

    // With both parts the message is "error: detail". A detail alone gets a general text in front,
    // and an error alone stands as it is, a null detail counting as missing. Without JSON only the
    // status is left to report.
    void smtpTestAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("sent") << 200 << QByteArray("{}") << std::optional<QString>();
        QTest::newRow("error and detail") << 502 << QByteArray(R"({"error":"Verbindung fehlgeschlagen","detail":"timeout"})")
                                          << std::optional<QString>("Verbindung fehlgeschlagen: timeout");
        QTest::newRow("detail alone") << 502 << QByteArray(R"({"detail":"timeout"})")
                                      << std::optional<QString>("SMTP Test fehlgeschlagen: timeout");
        QTest::newRow("error alone") << 400 << QByteArray(R"({"error":"kein Host","detail":null})")
                                     << std::optional<QString>("kein Host");
        QTest::newRow("no json") << 502 << QByteArray("Bad Gateway")
                                 << std::optional<QString>("SMTP Test fehlgeschlagen (502).");
    }
    void smtpTestAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, message);
        _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()));
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        // An empty host would block a save with sending on. The test mail goes out anyway, with
        // the host as null.
        vm->smtpHostCtrl.setValue(QString());
        _engine->backend.on("POST", "/api/company/email-settings/test", replyRaw(status, body));
        QCOMPARE(run(vm->testCompanyEmailSettings(QStringLiteral("c1"))), message);
        // Exactly what the form holds, nothing required, no "enabled", the stored password kept.
        const Json expected = {{"company_id", "c1"},  {"to_email", "miriam@example.com"}, {"from_email", "a@b.de"},
                               {"from_name", "Werk"}, {"smtp_host", nullptr},             {"smtp_port", 465},
                               {"smtp_username", "user"}, {"smtp_security", "ssl"}};
        QCOMPARE(_engine->backend.lastRequest().json(), expected);
        QVERIFY(!vm->emailSettingsLoading());
    }

    // Unlike the other fields the recipient is checked before sending, and blanks do not count as
    // one.
    void smtpTestNeedsARecipient()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        vm->smtpTestToEmailCtrl.setValue(QStringLiteral("  "));
        QCOMPARE(run(vm->testCompanyEmailSettings(QStringLiteral("c1"))),
                 std::optional<QString>(QStringLiteral("Bitte eine Empfänger E-Mail angeben.")));
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    void oneSmtpOperationAtATime()
    {
        // The held reply keeps the load from the constructor running for as long as the test needs
        // it.
        test::ReplyHandle held = _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()).held());
        // Not waiting here matters: the load cannot finish before the release below.
        auto vm = makeVm(QStringLiteral("c1"), false);
        QVERIFY(vm->emailSettingsLoading());
        // Save and test return at once without a message, so a caller cannot tell a dropped call
        // from a finished one by the answer.
        QCOMPARE(run(vm->saveCompanyEmailSettings(QStringLiteral("c1"))), std::optional<QString>());
        QCOMPARE(run(vm->testCompanyEmailSettings(QStringLiteral("c1"))), std::optional<QString>());
        // Waits until the request has reached the backend; the count and the release below depend
        // on it.
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_engine->backend.requests().size(), 1);
        held.release();
        QTRY_VERIFY(!vm->emailSettingsLoading());
        QVERIFY(vm->smtpHasPassword());
    }

    void membersShareOneLoadAndFailuresAreNotCached()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        // Four entries, two members: the id may stand under "id" or "user_id", while an entry with
        // an empty id and one that is no object are skipped. The role is read without regard to
        // blanks or case, and the unknown "boss" leaves it unset without dropping the member.
        const Json users = {{"users", Json::array({{{"id", "u1"}, {"email", "m@x"}, {"company_role", " Owner "}},
                                                   {{"user_id", "u2"}, {"note", "Büro"}, {"company_role", "boss"}},
                                                   {{"id", ""}},
                                                   "nonsense"})}};
        test::ReplyHandle held = _engine->backend.on("GET", "/api/company/users", reply(200, users).held());
        std::optional<QList<User>> first, second;
        // Both loads start before either is waited for, so the second finds the first still
        // running and joins it. The wrapper turns a failing load into an empty optional and hands
        // out its error text.
        auto a = test::caught(vm->loadMembersFor(QStringLiteral("c1")));
        QString secondError;
        auto b = test::caught(vm->loadMembersFor(QStringLiteral("c1")), &secondError);
        QVERIFY(vm->isLoadingMembers(QStringLiteral("c1")));
        QTRY_VERIFY(held.isWaiting());
        held.release();
        first = QCoro::waitFor(std::move(a)).value_or(QList<User>{});
        second = QCoro::waitFor(std::move(b)).value_or(QList<User>{});
        // Two callers, one request, and each gets the full list.
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(first->size(), 2);
        QCOMPARE(first->at(0).companyRole, std::optional(CompanyRole::owner));
        QCOMPARE(first->at(1).id.value_or(QString()), QStringLiteral("u2"));
        QCOMPARE(first->at(1).note.value_or(QString()), QStringLiteral("Büro"));
        QCOMPARE(first->at(1).companyRole, std::optional<CompanyRole>());
        QVERIFY2(second->size() == 2, qPrintable(secondError));
        QVERIFY(!vm->isLoadingMembers(QStringLiteral("c1")));
        // Cached: no further request.
        QCOMPARE(QCoro::waitFor(vm->loadMembersFor(QStringLiteral("c1"))).size(), 2);
        QCOMPARE(_engine->backend.requests().size(), 1);

        // Refused or unreadable replies fail the load and leave nothing cached.
        const QList<std::pair<test::FakeReply, QString>> failures = {
            {reply(500, {{"error", "x"}}), QStringLiteral("Fehler beim Laden der Benutzer (500)")},
            {test::replyRaw(200, "<html>proxy</html>"),
             QStringLiteral("Fehler beim Laden der Benutzer (ungültige Antwort)")},
            {reply(200, Json::array()), QStringLiteral("Fehler beim Laden der Benutzer (ungültige Antwort)")},
            {reply(200, {{"users", "u1"}}), QStringLiteral("Fehler beim Laden der Benutzer (ungültige Antwort)")},
        };
        // All rounds ask for the same company. A cached failure would keep the next round from
        // sending its own request.
        for (const auto &[failure, text] : failures) {
            _engine->backend.on("GET", "/api/company/users", failure);
            QString error;
            QVERIFY(!QCoro::waitFor(test::caught(vm->loadMembersFor(QStringLiteral("c2")), &error)));
            QCOMPARE(error, text);
            QVERIFY(!vm->membersByCompany().contains(QStringLiteral("c2")));
        }
        // An empty list is a valid answer and no failure, and it succeeds right after the failed
        // loads.
        _engine->backend.on("GET", "/api/company/users", reply(200, {{"users", Json::array()}}));
        QCOMPARE(QCoro::waitFor(vm->loadMembersFor(QStringLiteral("c2"))).size(), 0);
        // One load for c1, one for each of the four failures and the last one for c2: six in all.
        QCOMPARE(_engine->backend.requests().size(), 2 + failures.size());
    }

    void roleChanges()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        _engine->backend.on("GET", "/api/company/users",
                            reply(200, {{"users", Json::array({{{"id", "u2"}, {"company_role", "user"}}})}}));
        const QList<User> members = QCoro::waitFor(vm->loadMembersFor(QStringLiteral("c1")));
        // The selected user is taken from the loaded list, so a role change has two places to
        // update.
        vm->setSelectedUser(members.at(0));
        QCOMPARE(run(vm->setCompanyUserRole(QStringLiteral("c1"), CompanyRole::owner, QStringLiteral("u2"))),
                 std::optional<QString>(QStringLiteral("Owner kann hier nicht gesetzt werden.")));
        QCOMPARE(run(vm->setCompanyUserRole(QStringLiteral(" "), CompanyRole::admin, QStringLiteral("u2"))),
                 std::optional<QString>(QStringLiteral("Ungültige Daten.")));
        // Both refusals came before any request; the one counted is the member load.
        QCOMPARE(_engine->backend.requests().size(), 1);

        test::ReplyHandle held = _engine->backend.on("PUT", "/api/company/user-role", reply(200, {{"ok", true}}).held());
        // The coroutine runs at once up to its first wait, so the user is already marked as busy
        // on the next line.
        auto first = vm->setCompanyUserRole(QStringLiteral("c1"), CompanyRole::admin, QStringLiteral("u2"));
        QVERIFY(vm->roleOpsInFlight().contains(QStringLiteral("u2")));
        // A second change for the same user is dropped while the first runs.
        QCOMPARE(run(vm->setCompanyUserRole(QStringLiteral("c1"), CompanyRole::user, QStringLiteral("u2"))),
                 std::optional<QString>());
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QCOMPARE(QCoro::waitFor(std::move(first)), std::optional<QString>());
        // The member load and the first role change; the dropped one sent nothing.
        QCOMPARE(_engine->backend.requests().size(), 2);
        QCOMPARE(_engine->backend.lastRequest().json(),
                 (Json{{"company_id", "c1"}, {"target_user_id", "u2"}, {"role", "admin"}}));
        // The cached list and the selected user must both show the new role without another load.
        QCOMPARE(vm->membersByCompany().value(QStringLiteral("c1")).at(0).companyRole, std::optional(CompanyRole::admin));
        QCOMPARE(vm->selectedUser()->companyRole, std::optional(CompanyRole::admin));
        QVERIFY(vm->roleOpsInFlight().isEmpty());

        // An error text from the server is shown unchanged. The note reply below has no readable
        // one, so its message is built from the status.
        _engine->backend.on("PUT", "/api/company/user-role", reply(403, {{"error", "Nur Inhaber"}}));
        QCOMPARE(run(vm->setCompanyUserRole(QStringLiteral("c1"), CompanyRole::user, QStringLiteral("u2"))),
                 std::optional<QString>(QStringLiteral("Nur Inhaber")));
        _engine->backend.on("PUT", "/api/company/user-note", replyRaw(500, "x"));
        QCOMPARE(run(vm->setCompanyUserNote(QStringLiteral("c1"), QStringLiteral(" Notiz "), QStringLiteral("u2"))),
                 std::optional<QString>(QStringLiteral("Notiz konnte nicht gespeichert werden (500).")));
        _engine->backend.on("PUT", "/api/company/user-note", reply(200, {{"ok", true}}));
        QCOMPARE(run(vm->setCompanyUserNote(QStringLiteral("c1"), QStringLiteral(" Notiz "), QStringLiteral("u2"))),
                 std::optional<QString>());
        // Notes keep their outer blanks, both in the request and in the cached member.
        QCOMPARE(_engine->backend.lastRequest().json()["note"], Json(" Notiz "));
        // Looks the selected user up again in the company's members and so returns the new note.
        // Without a company there is nobody to return.
        QCOMPARE(vm->rebindSelectedUser(QStringLiteral("c1"))->note.value_or(QString()), QStringLiteral(" Notiz "));
        QVERIFY(!vm->rebindSelectedUser(std::nullopt));
    }

    void anotherCompanyEndsEditModeAndRefills()
    {
        auto vm = makeVm(QStringLiteral("c1"));
        _engine->backend.clear();
        // A selected member belongs to the old company, so the switch has to drop the selection.
        vm->setSelectedUser(test::person("u2", "Anna", "Berger"));
        vm->enterCompanyEditMode();
        vm->textControllerCompanyName.setValue(QStringLiteral("halb getippt"));
        // The same company again changes nothing while editing.
        SessionState &session = _engine->context->session();
        // Sets the session's companies again without a change. Refilling the form at this point
        // would wipe out what the user is typing.
        session.setCompanies(session.companies());
        QVERIFY(vm->isEditableCompanySection());
        QCOMPARE(vm->textControllerCompanyName.value(), QStringLiteral("halb getippt"));

        // Registered before the switch, because the switch itself starts the SMTP load for the new
        // company.
        _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()));
        session.setSelectedCompany(session.companies()->at(1));
        // Checked without waiting: edit mode, selection and company fields change during the call,
        // only the SMTP settings arrive later.
        QVERIFY(!vm->isEditableCompanySection());
        QVERIFY(!vm->selectedUser());
        QCOMPARE(vm->textControllerCompanyName.value(), QStringLiteral("Keller"));
        QTRY_VERIFY(!vm->emailSettingsLoading());
        QCOMPARE(_engine->backend.lastRequest().query(), QByteArray("company_id=c2"));
        QCOMPARE(vm->smtpHostCtrl.value(), QStringLiteral("smtp.b.de"));
        // Cancelling now has no snapshot to bring back.
        vm->cancelCompanyEditMode();
        QCOMPARE(vm->textControllerCompanyName.value(), QStringLiteral("Keller"));
    }

private:
    // Sits outside the slots section so that Qt Test does not run it as a test. Pass false for
    // settle when the reply to the first load is held.
    std::unique_ptr<CompanySettingsViewModel> makeVm(const QString &companyId, bool settle = true)
    {
        auto vm = std::make_unique<CompanySettingsViewModel>(_engine->context->api(), _engine->context->session(),
                                                             companyId);
        // QTRY_VERIFY leaves its function with a bare return, which does not fit a function with a
        // result, so it runs in a lambda. If the wait fails, the failure is recorded but the view
        // model is still returned.
        if (settle)
            [&] { QTRY_VERIFY(!vm->emailSettingsLoading()); }();
        return vm;
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
};

} // namespace tst_company_settings_view_model

// The generated main creates no GUI application. The moc file is included after it because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_company_settings_view_model::TstCompanySettingsViewModel)
#include "tst_company_settings_view_model.moc"
