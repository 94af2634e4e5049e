/*
 * Starts a dev server on an empty temporary folder, logs in an owner, an admin and a plain member,
 * and checks through its replies who may see and switch the accounting plugin's permission keys.
 * Qt Test runs initTestCase first and then the slots in the order they are declared, so tokens and
 * ids are ready before a test uses them. The tests share one server and its store: what one test
 * switches stays switched for the next, so the grant given to the member has to be taken back
 * before that test ends.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_accounting {

namespace {

// These accounts and their common password have to exist in the data the server creates for a
// fresh folder, because the tests only log in and never register a user.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");
constexpr const char *kPluginId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";

// Gives an empty string when the key is absent or holds something other than a string, so a reply
// without the field fails the caller's check instead of throwing.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString permissionsQuery(const QString &companyId, const QString &userId)
{
    // The three-argument form of arg() replaces all markers in one pass, so a percent sign inside
    // an id is not taken for another marker.
    return QStringLiteral("company/user-plugin-permissions?company_id=%1&user_id=%2&plugin_id=%3")
        .arg(companyId, userId, QLatin1String(kPluginId));
}

// target_user_id says whose key changes; who is asking is decided by the token given to the call.
// That lets the tests pair any target with any caller.
Json change(const QString &companyId, const QString &userId, const char *key, bool enabled)
{
    return {{"company_id", companyId.toStdString()}, {"target_user_id", userId.toStdString()},
            {"plugin_id", kPluginId}, {"permission_key", key}, {"enabled", enabled}};
}

} // namespace

class TestDevServerAccounting final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // When a check fails in here, Qt Test skips the test slots, so they can use the server,
        // the tokens and the ids without checking them again.
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _ownerToken = _server->login(kOwner, kPassword);
        _adminToken = _server->login(kAdmin, kPassword);
        _memberToken = _server->login(kMember, kPassword);
        QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
        const DevReply me = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _memberToken);
        _memberId = text(me.body, "id");
        const DevReply owner = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _ownerToken);
        _ownerId = text(owner.body, "id");
        const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _ownerToken);
        // In this company the member is only a member. His own default company is another one,
        // where he is owner, so its keys would prove nothing about restricted rights.
        _companyId = text(companies.body["companies"][0], "company_id");
        QVERIFY(!_memberId.isEmpty() && !_ownerId.isEmpty() && !_companyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void catalogueListsEveryActionWithItsGrant()
    {
        const DevReply details = _server->call("GET", QStringLiteral("plugin/details"), QByteArray(), _memberToken);
        QCOMPARE(details.status, 200);
        const Json &plugin = details.body["plugins"][0];
        QCOMPARE(text(plugin, "plugin_id"), QString::fromLatin1(kPluginId));
        const Json &keys = plugin["permissions"];
        // Only a sample of the names is looked up, with the unusual actions storno and
        // convert_to_invoice among them. The size check after the loop covers the rest.
        for (const char *key : {"accounting.invoices.storno", "accounting.grant.invoices.storno",
                                "accounting.offers.convert_to_invoice", "accounting.reports.write",
                                "accounting.grant.proforma_invoices.read", "accounting.ledger.write",
                                "accounting.banking.read", "accounting.taxes.write", "accounting.fixed_assets.read",
                                "accounting.purchases.write", "accounting.grant.settings.write"})
            QVERIFY2(keys.contains(key), key);
        // Invoices with five actions, offers with three, fourteen domains with read and write.
        QCOMPARE(keys.size(), std::size_t(2 * (5 + 3 + 14 * 2)));
    }

    // The seed: nobody has configured the module; the member reads invoices, offers, customers.
    void userRecordCarriesTheModuleEntry()
    {
        const DevReply member = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _memberToken);
        QVERIFY(member.body["plugin_configs"].empty());
        // His default company is his own, where he is owner: every key.
        const Json &own = member.body["plugins"][0];
        QCOMPARE(text(own, "id"), QString::fromLatin1(kPluginId));
        QCOMPARE(own["permissions"]["accounting.grant.reports.write"], Json(true));

        const DevReply keys = _server->call("GET", permissionsQuery(_companyId, _memberId), QByteArray(), _memberToken);
        QCOMPARE(keys.status, 200);
        // The reply also carries keys that are switched off, so only those with the value true are
        // collected.
        QStringList held;
        for (const auto &[key, value] : keys.body["permissions"].items())
            if (value.get<bool>())
                held << QString::fromStdString(key);
        // The lists are compared in order, and this order is not alphabetical: the keys must
        // arrive as the server sends them, and a Json type that sorted its keys would fail here.
        QCOMPARE(held, (QStringList{"accounting.invoices.read", "accounting.offers.read", "accounting.customers.read"}));
        QCOMPARE(keys.body["can_edit_grants"], Json(false));
    }

    void membersSeeOnlyTheirOwnKeys()
    {
        // This relies on the member holding no grant key yet; once he holds one, the same request
        // answers 200, as changesFollowTheGrantRule shows.
        QCOMPARE(_server->call("GET", permissionsQuery(_companyId, _ownerId), QByteArray(), _memberToken).status, 403);
        const DevReply byOwner = _server->call("GET", permissionsQuery(_companyId, _memberId), QByteArray(), _ownerToken);
        QCOMPARE(byOwner.status, 200);
        QCOMPARE(byOwner.body["can_edit_grants"], Json(true));
        const DevReply ownerKeys = _server->call("GET", permissionsQuery(_companyId, _ownerId), QByteArray(), _adminToken);
        // Nobody has switched this key on for the owner; it reads true because of his role.
        QCOMPARE(ownerKeys.body["permissions"]["accounting.grant.invoices.read"], Json(true));
        // An unknown user is bad input and answers 400, even to a caller who may look at
        // everyone's keys.
        QCOMPARE(_server->call("GET", permissionsQuery(_companyId, QStringLiteral("nobody")), QByteArray(), _ownerToken).status,
                 400);
    }

    // The steps build on each other: refused without a grant, grant given, grant used within its
    // limits, grant taken back. Reordering them changes the expected statuses.
    void changesFollowTheGrantRule()
    {
        // A member holds no grant: he may change nothing, not even his own read key.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.invoices.read", false), _memberToken).status,
                 403);
        // The owner may change keys, so what is refused here is the unknown key name, hence 400
        // and not 403.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.nothing.read", true), _ownerToken).status,
                 400);
        // The owner gives him the grant of invoice reading.
        const DevReply granted = _server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                                               change(_companyId, _memberId, "accounting.grant.invoices.read", true),
                                               _ownerToken);
        QCOMPARE(granted.status, 200);
        QCOMPARE(granted.body["ok"], Json(true));
        // Now he may hand on invoice reading, but no grant key and no action he lacks.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.invoices.read", true), _memberToken).status,
                 200);
        // Grant keys cannot be passed on by someone who merely holds a grant; the same kind of
        // change was accepted from the owner above.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.grant.invoices.write", true), _memberToken).status,
                 403);
        // A grant covers exactly one action: the one for invoices.read does not reach
        // invoices.write.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.invoices.write", true), _memberToken).status,
                 403);
        // Holding a grant lets him look at the others' keys.
        QCOMPARE(_server->call("GET", permissionsQuery(_companyId, _ownerId), QByteArray(), _memberToken).status, 200);
        // Puts the member back to holding no grant, as the server seeded him.
        QCOMPARE(_server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                               change(_companyId, _memberId, "accounting.grant.invoices.read", false), _ownerToken).status,
                 200);
    }

    // An admin's rights come from his role: the owner cannot switch them off, and they stay whole.
    void managersKeysCannotBeSwitched()
    {
        const QString adminId = text(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _adminToken).body, "id");
        for (const QString &target : {adminId, _ownerId}) {
            const DevReply refused = _server->call("PUT", QStringLiteral("company/user-plugin-permissions"),
                                                   change(_companyId, target, "accounting.banking.read", false), _ownerToken);
            // Key and target are both valid, so the answer is 403 and not 400. The error text is
            // compared word for word and has to change together with the server's.
            QCOMPARE(refused.status, 403);
            QCOMPARE(refused.body["error"], Json("Owners and admins hold every accounting right through their role"));
        }
        // Reads the keys back after the refused change, to show that banking.read was not switched
        // off all the same.
        const DevReply keys = _server->call("GET", permissionsQuery(_companyId, adminId), QByteArray(), _ownerToken);
        QCOMPARE(keys.body["permissions"]["accounting.banking.read"], Json(true));
        QCOMPARE(keys.body["permissions"]["accounting.purchases.write"], Json(true));
    }

    void configuredMarkIsStored()
    {
        const DevReply marked = _server->call("PUT", QStringLiteral("user/plugins/configured"),
                                              Json{{"plugin_id", kPluginId}}, _adminToken);
        QCOMPARE(marked.status, 200);
        QCOMPARE(text(marked.body["plugin_config"], "plugin_id"), QString::fromLatin1(kPluginId));
        QCOMPARE(marked.body["plugin_config"]["is_configured"], Json(true));
        // A fresh read of the user record shows that the mark was kept and not just echoed in the
        // reply to the PUT.
        const DevReply me = _server->call("GET", QStringLiteral("auth/me"), QByteArray(), _adminToken);
        QCOMPARE(text(me.body["plugin_configs"][0], "plugin_id"), QString::fromLatin1(kPluginId));
        QCOMPARE(_server->call("PUT", QStringLiteral("user/plugins/configured"), Json{{"plugin_id", "other"}}, _adminToken)
                     .status,
                 400);
    }

private:
    // Declared before _server and therefore destroyed after it, so the folder outlives the object
    // that runs the server in it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _ownerToken, _adminToken, _memberToken;
    QString _ownerId, _memberId, _companyId;
};

} // namespace tst_devserver_accounting

QTEST_GUILESS_MAIN(tst_devserver_accounting::TestDevServerAccounting)
#include "tst_devserver_accounting.moc"
