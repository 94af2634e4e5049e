/*
 * Checks the view model behind the permissions page, on which an owner looks at a member's
 * accounting permissions and changes them. Starting the model first reads the plugin catalogue,
 * which supplies the domains and actions, and then the chosen member's permissions. Changes show
 * at once, go out as one PUT for a key, and are taken back unless the backend confirms them.
 * startModel merely begins the loading, so the cases wait on the model's flags before they look at
 * its state; loadedModel does that waiting for the cases about changes.
 */
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "viewmodels/accounting/accounting_permissions_view_model.h"

#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;

namespace {

const QByteArray kDetails = "/api/plugin/details";

// The details reply with one accounting entry. The string "junk" before it makes the reader skip
// entries that are not objects, and idKey selects the name under which the plugin id is given.
Json catalogue(const Json &permissions, const char *idKey = "plugin_id")
{
    return {{"plugins", Json::array({"junk", {{idKey, kAccountingPluginId}, {"permissions", permissions}}})}};
}

Json memberPermissions(Json perms, bool canEditGrants = true)
{
    return {{"permissions", std::move(perms)}, {"can_edit_grants", canEditGrants}};
}

// The three plain actions plus grant keys for read and write. The values are mere labels; the
// model takes the domains and actions from the key names.
const Json kInvoiceKeys = {{"accounting.invoices.read", "r"},       {"accounting.invoices.write", "w"},
                           {"accounting.invoices.send", "s"},       {"accounting.grant.invoices.read", "gr"},
                           {"accounting.grant.invoices.write", "gw"}};

} // namespace

class TstAccountingPermissionsViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        mervane_shared::Company company = test::company("c1", "Alpha", false, CompanyRole::owner);
        // The order matters: m1 is the member the model opens on when no other is asked for.
        company.member = QList{test::person("m1", "Anna", "Berger", QStringLiteral("anna@example.com")),
                               test::person("m2", "Jonas", "Keller")};
        test::signIn(_engine->context->session(), test::accountingUser(QStringLiteral("me")), {company});
    }
    void cleanup()
    {
        // The model was built on the engine's api, session and log, so it is released first.
        _model.reset();
        _engine.reset();
    }

    // From the sidebar: the first member, his permissions beside the key list.
    void opensOnTheFirstMemberAndReadsTheCatalogue_data()
    {
        QTest::addColumn<Json>("details");
        QTest::newRow("object under plugin_id") << catalogue(kInvoiceKeys);
        // dump() turns the permissions object into a string, since the catalogue may carry it as
        // JSON text inside the JSON reply.
        QTest::newRow("JSON text under id") << catalogue(kInvoiceKeys.dump(), "id");
    }
    void opensOnTheFirstMemberAndReadsTheCatalogue()
    {
        QFETCH(Json, details);
        _engine->backend.on("GET", kDetails, reply(200, details));
        // The entry "odd" has a value that is no bool; it must not appear in the effective
        // permissions below.
        _engine->backend.on("GET", test::permissionsPath().toUtf8(),
                            reply(200, memberPermissions({{"accounting.invoices.read", true}, {"odd", "x"}})).repeated());
        startModel(std::nullopt);
        // start returns before the replies are in. Both loading flags can be false before a load
        // has begun, so effectiveLoaded is needed as well.
        QTRY_VERIFY(!_model->loadingKeys() && !_model->loadingEffective() && _model->effectiveLoaded());
        QCOMPARE(_model->selectedUserId().value_or(QString()), QStringLiteral("m1"));
        QCOMPARE(_model->domains(), QStringList{"invoices"});
        // The grant keys for read and write fall together with the plain ones, and the actions
        // come in display order; by alphabet send would be second.
        QCOMPARE(_model->actionsForDomain(QStringLiteral("invoices")), (QStringList{"read", "write", "send"}));
        QCOMPARE(_model->effectivePermissions(), (PermissionMap{{"accounting.invoices.read", true}}));
        QVERIFY(_model->canEditGrants());
        QVERIFY(_model->domainEnabled(QStringLiteral("invoices")));
        QVERIFY(!_model->errorText());
    }

    // The status decides the text: 403 has its own, other error statuses show their number, and
    // the server's "no" is not displayed. A failure without a usable reply starts with "Fehler: "
    // and goes on with the reason.
    void loadFailuresSetTheirText_data()
    {
        QTest::addColumn<test::FakeReply>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("403") << reply(403, Json{{"error", "no"}}) << "Keine Berechtigung.";
        QTest::newRow("500") << reply(500, Json{{"error", "no"}}) << "Fehler beim Laden (500).";
        QTest::newRow("dropped") << reply(200).dropped() << "Fehler: ";
        QTest::newRow("200 OK, not JSON") << test::replyRaw(200, "OK") << "Fehler: Invalid JSON in reply";
    }
    void loadFailuresSetTheirText()
    {
        QFETCH(test::FakeReply, answer);
        QFETCH(QString, text);
        _engine->backend.on("GET", kDetails, reply(200, catalogue(kInvoiceKeys)));
        _engine->backend.on("GET", test::permissionsPath().toUtf8(), answer);
        // Any request beyond the two scripted ones meets the same failure, so the outcome does not
        // depend on how many are sent.
        _engine->backend.setDefaultReply(answer);
        startModel(QStringLiteral("m2"));
        QTRY_VERIFY(_model->errorText() && !_model->loadingEffective() && !_model->loadingKeys());
        // Compared by its beginning, because the rest of the text for a dropped connection comes
        // from the transport.
        QVERIFY2(_model->errorText()->startsWith(text), qPrintable(*_model->errorText()));
        QVERIFY(!_model->effectiveLoaded());
        QVERIFY(!_model->domainEnabled(QStringLiteral("invoices")));
    }

    // A change shows at once; it stays only when the backend confirms it.
    void changeIsKeptOnlyWhenConfirmed_data()
    {
        QTest::addColumn<test::FakeReply>("answer");
        QTest::addColumn<bool>("confirmed");
        // A change counts as confirmed when the status is a success, the body decodes and it
        // reports no error; an "ok" field is not required, as the next row shows.
        QTest::newRow("200 ok") << reply(200, Json{{"ok", true}}) << true;
        QTest::newRow("200 without error") << reply(200, Json{{"saved", 1}}) << true;
        QTest::newRow("200 ok false with error") << reply(200, Json{{"ok", false}, {"error", "nope"}}) << false;
        // A body that is no JSON at all fails its decode; JSON of another kind confirms.
        QTest::newRow("200 OK, not JSON") << test::replyRaw(200, "OK") << false;
        QTest::newRow("200 empty") << test::replyRaw(200, "") << false;
        QTest::newRow("200 JSON, not an object") << test::replyRaw(200, "[]") << true;
        QTest::newRow("403") << reply(403, Json{{"error", "forbidden"}}) << false;
        QTest::newRow("dropped") << reply(200).dropped() << false;
    }
    void changeIsKeptOnlyWhenConfirmed()
    {
        QFETCH(test::FakeReply, answer);
        QFETCH(bool, confirmed);
        loadedModel(memberPermissions({{"accounting.invoices.read", true}}));
        _engine->backend.on("PUT", test::permissionsPath().toUtf8(), answer);
        const QString key = QStringLiteral("accounting.invoices.write");
        // The task runs up to its first wait inside this call, so the lines below see the new
        // value and the saving token before any reply can arrive.
        auto changing = test::caught(_model->setPermission(key, true));
        QVERIFY(_model->effectivePermissions().value(key)); // shown at once
        // A token joins member and key, here m1::accounting.invoices.write, so changes to
        // different keys or members do not block one another.
        QVERIFY(_model->savingTokens().contains(QStringLiteral("m1::") + key));
        // Even a dropped connection comes back as the value false and does not leave the task as a
        // failure.
        QCOMPARE(QCoro::waitFor(std::move(changing)), std::optional(confirmed));
        QCOMPARE(_engine->backend.lastRequest().json(),
                 Json({{"company_id", "c1"}, {"target_user_id", "m1"}, {"plugin_id", kAccountingPluginId},
                       {"permission_key", "accounting.invoices.write"}, {"enabled", true}}));
        // The key was not in the loaded map, so after a refusal it must read as false again, while
        // the read permission beside it is untouched.
        QCOMPARE(_model->effectivePermissions().value(key, false), confirmed);
        QVERIFY(_model->effectivePermissions().value(QStringLiteral("accounting.invoices.read")));
        QVERIFY(_model->savingTokens().isEmpty());
        // A refused change is reported through the return value; the error text stays empty.
        QVERIFY(!_model->errorText());
    }

    // Two refusals happen before anything is sent: a second change of a token still being saved,
    // and a grant key when can_edit_grants is false. The first change is held open meanwhile and
    // still succeeds.
    void secondChangeOfOneTokenIsRefusedAndGrantsNeedTheFlag()
    {
        loadedModel(memberPermissions({{"accounting.invoices.read", true}}, false));
        test::ReplyHandle change =
            _engine->backend.on("PUT", test::permissionsPath().toUtf8(), reply(200, Json{{"ok", true}}).held());
        const QString key = QStringLiteral("accounting.invoices.write");
        auto first = test::caught(_model->setPermission(key, true));
        // Waits until the first PUT has reached the backend, so its token is certainly still in
        // use.
        QTRY_VERIFY(change.isWaiting());
        QCOMPARE(QCoro::waitFor(test::caught(_model->setPermission(key, false))), std::optional(false));
        // The grant key has a token of its own, so it is the flag that refuses it and not the
        // change under way.
        QCOMPARE(QCoro::waitFor(test::caught(_model->setPermission(QStringLiteral("accounting.grant.invoices.write"), true))),
                 std::optional(false));
        change.release();
        QCOMPARE(QCoro::waitFor(std::move(first)), std::optional(true));
        int changes = 0;
        // Loading the model left GET requests in the same record, so the methods have to be told
        // apart.
        for (const test::RecordedRequest &request : _engine->backend.requests())
            changes += request.method == "PUT";
        QCOMPARE(changes, 1);
    }

    // Switching a domain off sends a PUT for every plain action with read last, even for write,
    // which this member never had; the grant keys are left alone. Switching it on sends read
    // alone. A domain without keys is refused with false.
    void domainSwitchSendsItsKeysInOrder()
    {
        loadedModel(memberPermissions({{"accounting.invoices.read", true}, {"accounting.invoices.send", true}}));
        _engine->backend.on("PUT", test::permissionsPath().toUtf8(), reply(200, Json{{"ok", true}}).repeated());
        // Empties the record, so that the requests of the loading do not mix with those of the
        // switch.
        _engine->backend.takeRequests();
        QCOMPARE(QCoro::waitFor(test::caught(_model->setDomainEnabled(QStringLiteral("invoices"), false))),
                 std::optional(true));
        QStringList sent;
        for (const test::RecordedRequest &request : _engine->backend.takeRequests())
            sent << QString::fromStdString(request.json()["permission_key"].get<std::string>()) +
                        (request.json()["enabled"].get<bool>() ? "=on" : "=off");
        QCOMPARE(sent, (QStringList{"accounting.invoices.write=off", "accounting.invoices.send=off",
                                    "accounting.invoices.read=off"}));
        QVERIFY(!_model->domainEnabled(QStringLiteral("invoices")));
        QCOMPARE(QCoro::waitFor(test::caught(_model->setDomainEnabled(QStringLiteral("invoices"), true))),
                 std::optional(true));
        const QList<test::RecordedRequest> on = _engine->backend.takeRequests();
        QCOMPARE(on.size(), 1);
        QCOMPARE(on.first().json()["permission_key"], Json("accounting.invoices.read"));
        QCOMPARE(QCoro::waitFor(test::caught(_model->setDomainEnabled(QStringLiteral("none"), true))),
                 std::optional(false));
    }

    // A member chosen while the earlier member's permissions load never sees that reply.
    void lateReplyOfAnEarlierMemberIsNotShown()
    {
        _engine->backend.on("GET", kDetails, reply(200, catalogue(kInvoiceKeys)));
        // The held reply belongs to m1, the one registered after it to m2. They differ in key and
        // in the grants flag, so a mix-up would show in either.
        test::ReplyHandle earlier = _engine->backend.on(
            "GET", test::permissionsPath().toUtf8(), reply(200, memberPermissions({{"accounting.invoices.write", true}})).held());
        _engine->backend.on("GET", test::permissionsPath().toUtf8(),
                            reply(200, memberPermissions({{"accounting.invoices.send", true}}, false)));
        startModel(std::nullopt);
        QTRY_VERIFY(earlier.isWaiting());
        auto choosing = test::finished(_model->selectUser(QStringLiteral("m2")));
        // The choice takes effect before any reply: the new member is selected and the earlier
        // member's permissions are cleared at once.
        QCOMPARE(_model->selectedUserId().value_or(QString()), QStringLiteral("m2"));
        QVERIFY(_model->effectivePermissions().isEmpty());
        earlier.release();
        QVERIFY(QCoro::waitFor(std::move(choosing)));
        QTRY_VERIFY(!_model->loadingEffective() && _model->effectiveLoaded());
        QCOMPARE(_model->effectivePermissions(), (PermissionMap{{"accounting.invoices.send", true}}));
        QVERIFY(!_model->canEditGrants());
        const QList<test::RecordedRequest> requests = _engine->backend.requests();
        QVERIFY(requests.last().query().contains("user_id=m2"));
    }

    // A member passed in at the start is not replaced by the first of the list. Exactly two
    // requests, catalogue then permissions of m2, show that m1 was never loaded on the way.
    void initialMemberIsKeptAndLoadsAfterTheKeys()
    {
        _engine->backend.on("GET", kDetails, reply(200, catalogue(kInvoiceKeys)));
        _engine->backend.on("GET", test::permissionsPath().toUtf8(), reply(200, memberPermissions(Json::object())));
        startModel(QStringLiteral("m2"));
        QTRY_VERIFY(_model->effectiveLoaded());
        const QList<test::RecordedRequest> requests = _engine->backend.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).path(), kDetails);
        QVERIFY(requests.at(1).query().contains("user_id=m2"));
    }

private:
    // Replies must be scripted before this call, because start begins loading at once. It returns
    // while the loading is still under way.
    void startModel(std::optional<QString> initial)
    {
        EngineContext &context = *_engine->context;
        _model = std::make_unique<AccountingPermissionsViewModel>(context.api(), context.session(), context.log(),
                                                                  std::move(initial));
        _model->start();
    }

    void loadedModel(const Json &permissions)
    {
        _engine->backend.on("GET", kDetails, reply(200, catalogue(kInvoiceKeys)));
        // Repeated, so that a further read of the permissions during a case gets the same answer.
        _engine->backend.on("GET", test::permissionsPath().toUtf8(), reply(200, permissions).repeated());
        startModel(std::nullopt);
        QTRY_VERIFY(!_model->loadingKeys() && _model->effectiveLoaded() && !_model->loadingEffective());
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
    // Declared after _engine so that it is destroyed first, in the same order as in cleanup.
    std::unique_ptr<AccountingPermissionsViewModel> _model;
};

QTEST_GUILESS_MAIN(TstAccountingPermissionsViewModel)
#include "tst_accounting_permissions_view_model.moc"
