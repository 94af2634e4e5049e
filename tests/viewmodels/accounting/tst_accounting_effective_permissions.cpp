/*
 * Checks how the loader fetches one user's accounting permissions for the selected company and
 * mirrors them into the session's user. Before a case runs, init builds a new engine with a
 * scripted backend, signs in u1 with one stored permission and puts the loader on that engine's
 * api and session. The cases script replies for the permissions path, run ensureLoaded to its end,
 * and compare the loader's own map and flags with what hasAccountingPermission reads from the
 * session. Counting change notices shows whether a load touched the session at all.
 */
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "viewmodels/accounting/accounting_effective_permissions.h"

#include <QtTest/QtTest>

namespace tst_accounting_effective_permissions {

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;

using Perms = QMap<QString, bool>;

namespace {

// Builds the body the permissions path answers with: one "permissions" object of key to bool. The
// loop uses iterators because a range-for over a QMap yields the values without their keys.
Json permissionsReply(const Perms &perms)
{
    Json map = Json::object();
    for (auto it = perms.begin(); it != perms.end(); ++it)
        map[it.key().toStdString()] = it.value();
    return {{"permissions", map}};
}

} // namespace

class TstAccountingEffectivePermissions final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // Both companies carry the plain user role, since owners and admins hold every permission
        // whatever the map says, which would hide what was mirrored. The second id has a space, a
        // slash and a non-ASCII letter to exercise the query encoding.
        _companies = {test::company("c1", "Alpha", false, CompanyRole::user),
                      test::company("c 2/ä", "Beta", false, CompanyRole::user)};
        test::signIn(session(), test::accountingUser(QStringLiteral("u1"), Perms{{"accounting.invoices.read", true}}),
                     _companies);
        _loader = std::make_unique<AccountingEffectivePermissions>(_engine->context->api(), session());
    }
    void cleanup()
    {
        // The loader was built on the engine's api and session, so it has to go before the engine.
        _loader.reset();
        _engine.reset();
    }

    void loadsWithEncodedQueryAndMirrorsIntoTheUser()
    {
        session().setSelectedCompany(_companies[1]);
        _engine->backend.on("GET", test::permissionsPath().toUtf8(),
                            reply(200, permissionsReply({{"accounting.offers.read", true}, {"accounting.x", false}})));
        QVERIFY(_loader->needsLoad());
        int notices = 0;
        // Connected after the company switch, so the counter sees nothing but the load itself.
        connect(&session(), &ChangeNotifier::changed, this, [&notices] { ++notices; });
        QVERIFY(QCoro::waitFor(test::finished(_loader->ensureLoaded())));
        // The id "c 2/ä" becomes c%202%2F%C3%A4: the space is %20, the slash %2F, and the ä its
        // two UTF-8 bytes C3 A4.
        QCOMPARE(_engine->backend.lastRequest().query(),
                 QByteArray("company_id=c%202%2F%C3%A4&user_id=u1&plugin_id=cc1f5164-c9b4-4f30-b478-17b102b3b435"));
        QVERIFY(_loader->isLoaded());
        QVERIFY(!_loader->isLoading());
        QCOMPARE(_loader->currentPermissions(),
                 (PermissionMap{{"accounting.offers.read", true}, {"accounting.x", false}}));
        // Two keys arrive and one goes away, yet the session reports a single change.
        QCOMPARE(notices, 1);
        QVERIFY(hasAccountingPermission(session(), QStringLiteral("accounting.offers.read")));
        // invoices.read was true in the map stored by init; the reply replaces that map and is not
        // merged into it.
        QVERIFY(!hasAccountingPermission(session(), QStringLiteral("accounting.invoices.read")));
        QVERIFY(!_loader->needsLoad());
    }

    // A failed load is a finished load with an empty map, not retried for the same pair; the
    // stored map stays as it was.
    void failedLoadIsLoadedAndEmpty_data()
    {
        QTest::addColumn<test::FakeReply>("answer");
        QTest::newRow("500") << reply(500, Json{{"error", "boom"}});
        QTest::newRow("dropped") << reply(200).dropped();
        // A 200 whose body is valid JSON of the wrong kind counts as a failure, just like an error
        // status.
        QTest::newRow("not an object") << test::replyRaw(200, "[1]");
    }
    void failedLoadIsLoadedAndEmpty()
    {
        QFETCH(test::FakeReply, answer);
        _engine->backend.on("GET", test::permissionsPath().toUtf8(), answer);
        int notices = 0;
        connect(&session(), &ChangeNotifier::changed, this, [&notices] { ++notices; });
        QVERIFY(QCoro::waitFor(test::finished(_loader->ensureLoaded())));
        QVERIFY(_loader->isLoaded());
        QVERIFY(_loader->currentPermissions().isEmpty());
        // The loader reports an empty map here while the session still answers from the one stored
        // by init.
        QVERIFY(hasAccountingPermission(session(), QStringLiteral("accounting.invoices.read")));
        QCOMPARE(notices, 0);
        QVERIFY(!_loader->needsLoad());
        // The second call finishes without a request, so the count stays at one; a new company
        // makes a new pair and needs a load again.
        QVERIFY(QCoro::waitFor(test::finished(_loader->ensureLoaded())));
        QCOMPARE(_engine->backend.requests().size(), 1);
        session().setSelectedCompany(_companies[1]);
        QVERIFY(_loader->needsLoad());
    }

    // The reply equals the map stored by init, so the load completes but the session's listeners
    // are not woken.
    void equalMapDoesNotNotifyTheSession()
    {
        _engine->backend.on("GET", test::permissionsPath().toUtf8(),
                            reply(200, permissionsReply({{"accounting.invoices.read", true}})));
        int notices = 0;
        connect(&session(), &ChangeNotifier::changed, this, [&notices] { ++notices; });
        QVERIFY(QCoro::waitFor(test::finished(_loader->ensureLoaded())));
        QVERIFY(_loader->isLoaded());
        QCOMPARE(notices, 0);
    }

    void replyForAnEarlierCompanyIsDroppedAndTheCurrentLoaded()
    {
        // Two replies wait for the same path and are used in the order they were registered: the
        // held one answers the first company, the next one the second.
        test::ReplyHandle first = _engine->backend.on(
            "GET", test::permissionsPath().toUtf8(), reply(200, permissionsReply({{"accounting.invoices.read", true}})).held());
        _engine->backend.on("GET", test::permissionsPath().toUtf8(),
                            reply(200, permissionsReply({{"accounting.offers.read", true}})));
        auto loading = test::finished(_loader->ensureLoaded());
        QTRY_VERIFY(first.isWaiting());
        QVERIFY(_loader->isLoading());
        session().setSelectedCompany(_companies[1]);
        QVERIFY(!_loader->needsLoad()); // one load at a time
        first.release();
        QVERIFY(QCoro::waitFor(std::move(loading)));
        const QList<test::RecordedRequest> requests = _engine->backend.requests();
        // ensureLoaded was called once, so the second request comes from the loader itself after
        // it saw that the company had changed.
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests.at(1).query().startsWith("company_id=c%202"));
        QCOMPARE(_loader->companyId().value_or(QString()), QStringLiteral("c 2/ä"));
        QCOMPARE(_loader->currentPermissions(), (PermissionMap{{"accounting.offers.read", true}}));
        // This key is both in the map from init and in the dropped reply, so its absence shows
        // that the second reply alone was mirrored.
        QVERIFY(!hasAccountingPermission(session(), QStringLiteral("accounting.invoices.read")));
    }

    // With no company selected there is no pair to load for: needsLoad is false, and ensureLoaded
    // finishes without touching the backend.
    void nothingWithoutUserOrCompany()
    {
        session().setSelectedCompany(std::nullopt);
        QVERIFY(!_loader->needsLoad());
        QVERIFY(QCoro::waitFor(test::finished(_loader->ensureLoaded())));
        QVERIFY(_engine->backend.requests().isEmpty());
        // Before a load the stored map is the current one.
        QCOMPARE(_loader->currentPermissions(), (PermissionMap{{"accounting.invoices.read", true}}));
    }

private:
    SessionState &session() { return _engine->context->session(); }

    std::unique_ptr<test::ShellTestEngine> _engine;
    QList<mervane_shared::Company> _companies;
    // Declared after _engine, so that it is destroyed first even when cleanup has not run.
    std::unique_ptr<AccountingEffectivePermissions> _loader;
};

} // namespace tst_accounting_effective_permissions

QTEST_GUILESS_MAIN(tst_accounting_effective_permissions::TstAccountingEffectivePermissions)
#include "tst_accounting_effective_permissions.moc"
