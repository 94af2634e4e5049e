// Every path of the accounting and company modules, called by a member without the key or role
// it needs, and again by one who has it.
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_rights {

namespace {

// Three accounts for three levels of access. The owner also switches the member's keys in
// setKey(), the admin passes the routes marked kManager, and the member passes every other route
// once he holds its key.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");
// Goes out as plugin_id beside every permission_key, both in setKey() and in the shared body of
// request().
constexpr const char *kPluginId = "cc1f5164-c9b4-4f30-b478-17b102b3b435";
/// The roles that stand in for a key: owner or admin, and the owner alone.
constexpr const char *kManager = "admin";
// Both role words stand in the same column as the permission keys and are told apart by their text
// alone, so no permission key may be spelled like one of them.
constexpr const char *kOwnerOnly = "owner";

// One row of the table below, and one run of the test. The members point at string literals, so a
// row owns nothing and the table can be a plain constant array. A new route is covered by adding a
// row; the test itself needs no change.
struct RouteCase {
    // Also decides the form of the call: request() sends a JSON body with every method except GET.
    const char *method;
    // May carry a query of its own, as the documents list does with doc_type=offer; request() then
    // joins the company id with '&' instead of '?'.
    const char *path;
    /// The key that lets the member in, or the role (kManager, kOwnerOnly) that does.
    const char *key;
};

// clang-format off
const RouteCase kRoutes[] = {
    {"GET", "accounting/invoices/list", "accounting.invoices.read"},
    {"GET", "accounting/invoices/get", "accounting.invoices.read"},
    {"POST", "accounting/invoices/create", "accounting.invoices.write"},
    {"PUT", "accounting/invoices/update", "accounting.invoices.write"},
    {"POST", "accounting/invoices/finalize", "accounting.invoices.write"},
    {"GET", "accounting/invoices/pdf", "accounting.invoices.read"},
    {"POST", "accounting/invoices/mark-paid", "accounting.invoices.write"},
    {"DELETE", "accounting/invoices/delete", "accounting.invoices.write"},
    {"POST", "accounting/invoices/send-email", "accounting.invoices.send"},
    {"GET", "accounting/recurring-invoices/list", "accounting.invoices.read"},
    {"POST", "accounting/recurring-invoices/create", "accounting.invoices.write"},
    {"PUT", "accounting/recurring-invoices/update", "accounting.invoices.write"},
    {"DELETE", "accounting/recurring-invoices/delete", "accounting.invoices.write"},
    {"GET", "accounting/recurring-invoices/runs/list", "accounting.invoices.read"},
    {"GET", "accounting/document-templates/list", "accounting.invoices.read"},
    {"POST", "accounting/document-templates/create", "accounting.invoices.write"},
    {"PUT", "accounting/document-templates/update", "accounting.invoices.write"},
    {"DELETE", "accounting/document-templates/delete", "accounting.invoices.write"},
    {"POST", "accounting/document-templates/set-active", "accounting.invoices.write"},
    {"POST", "accounting/document-templates/set-default", "accounting.invoices.write"},
    {"GET", "accounting/document-templates/logo", "accounting.invoices.read"},
    {"POST", "accounting/document-templates/logo/upload", "accounting.invoices.write"},
    {"DELETE", "accounting/document-templates/logo/delete", "accounting.invoices.write"},
    {"GET", "accounting/documents/list?doc_type=offer", "accounting.offers.read"},
    {"POST", "accounting/documents/create", "accounting.offers.write"},
    {"GET", "accounting/customers/list", "accounting.customers.read"},
    {"GET", "accounting/customers/get", "accounting.customers.read"},
    {"POST", "accounting/customers/create", "accounting.customers.write"},
    {"PUT", "accounting/customers/update", "accounting.customers.write"},
    {"GET", "accounting/price-lists/list", "accounting.customers.read"},
    {"POST", "accounting/price-lists/create", "accounting.customers.write"},
    {"PUT", "accounting/price-lists/update", "accounting.customers.write"},
    {"POST", "accounting/price-lists/set-active", "accounting.customers.write"},
    {"DELETE", "accounting/price-lists/delete", "accounting.customers.write"},
    {"GET", "accounting/price-lists/items/list", "accounting.customers.read"},
    {"POST", "accounting/price-lists/items/create", "accounting.customers.write"},
    {"PUT", "accounting/price-lists/items/update", "accounting.customers.write"},
    {"DELETE", "accounting/price-lists/items/delete", "accounting.customers.write"},
    {"GET", "accounting/price-lists/customer/list", "accounting.customers.read"},
    {"POST", "accounting/price-lists/customer/assign", "accounting.customers.write"},
    {"POST", "accounting/price-lists/customer/set-default", "accounting.customers.write"},
    {"DELETE", "accounting/price-lists/customer/unassign", "accounting.customers.write"},
    {"GET", "accounting/products/list", "accounting.customers.read"},
    {"POST", "accounting/products/create", "accounting.settings.write"},
    {"PUT", "accounting/products/update", "accounting.settings.write"},
    {"DELETE", "accounting/products/delete", "accounting.settings.write"},
    {"POST", "accounting/units/create", "accounting.settings.write"},
    {"POST", "accounting/currencies/set-active", "accounting.settings.write"},
    {"POST", "accounting/number-ranges/create", "accounting.settings.write"},
    {"POST", "accounting/number-ranges/set-default", "accounting.settings.write"},
    {"DELETE", "accounting/cost-centers/delete", "accounting.settings.write"},
    {"PUT", "accounting/cost-units/update", "accounting.settings.write"},
    {"POST", "accounting/payment-terms/create", "accounting.settings.write"},
    {"PUT", "accounting/payment-terms/update", "accounting.settings.write"},
    {"DELETE", "accounting/payment-terms/delete", "accounting.settings.write"},
    {"POST", "accounting/payment-terms/set-active", "accounting.settings.write"},
    {"POST", "accounting/payment-terms/set-default", "accounting.settings.write"},
    {"GET", "accounting/suppliers/list", "accounting.purchases.read"},
    {"POST", "accounting/suppliers/create", "accounting.purchases.write"},
    {"PUT", "accounting/suppliers/update", "accounting.purchases.write"},
    {"GET", "accounting/purchase-documents/list", "accounting.purchases.read"},
    {"GET", "accounting/purchase-documents/get", "accounting.purchases.read"},
    {"POST", "accounting/purchase-documents/create", "accounting.purchases.write"},
    {"PUT", "accounting/purchase-documents/update", "accounting.purchases.write"},
    {"POST", "accounting/purchase-documents/finalize", "accounting.purchases.write"},
    {"GET", "accounting/supplier-payment-allocations/list", "accounting.purchases.read"},
    {"POST", "accounting/supplier-payment-allocations/upsert", "accounting.banking.write"},
    {"DELETE", "accounting/supplier-payment-allocations/delete", "accounting.banking.write"},
    {"GET", "accounting/ledger-accounts/list", "accounting.ledger.read"},
    {"POST", "accounting/ledger-accounts/create", "accounting.ledger.write"},
    {"PUT", "accounting/ledger-accounts/update", "accounting.ledger.write"},
    {"POST", "accounting/ledger-accounts/set-active", "accounting.ledger.write"},
    {"DELETE", "accounting/ledger-accounts/delete", "accounting.ledger.write"},
    {"GET", "accounting/journals/list", "accounting.ledger.read"},
    {"POST", "accounting/journals/create", "accounting.ledger.write"},
    {"PUT", "accounting/journals/update", "accounting.ledger.write"},
    {"POST", "accounting/journals/set-active", "accounting.ledger.write"},
    {"DELETE", "accounting/journals/delete", "accounting.ledger.write"},
    {"GET", "accounting/journal-entries/list", "accounting.ledger.read"},
    {"GET", "accounting/journal-entries/get", "accounting.ledger.read"},
    {"POST", "accounting/journal-entries/upsert", "accounting.ledger.write"},
    {"DELETE", "accounting/journal-entries/delete", "accounting.ledger.write"},
    {"GET", "accounting/journal-lines/list", "accounting.ledger.read"},
    {"GET", "accounting/opening-balances/list", "accounting.ledger.read"},
    {"GET", "accounting/opening-balances/get", "accounting.ledger.read"},
    {"POST", "accounting/opening-balances/upsert", "accounting.ledger.write"},
    {"DELETE", "accounting/opening-balances/delete", "accounting.ledger.write"},
    {"GET", "accounting/payment-accounts/list", "accounting.banking.read"},
    {"POST", "accounting/payment-accounts/create", "accounting.banking.write"},
    {"PUT", "accounting/payment-accounts/update", "accounting.banking.write"},
    {"POST", "accounting/payment-accounts/set-active", "accounting.banking.write"},
    {"POST", "accounting/payment-accounts/set-default", "accounting.banking.write"},
    {"GET", "accounting/payments/list", "accounting.banking.read"},
    {"POST", "accounting/payments/create", "accounting.banking.write"},
    {"PUT", "accounting/payments/update", "accounting.banking.write"},
    {"DELETE", "accounting/payments/delete", "accounting.banking.write"},
    {"GET", "accounting/transfers/list", "accounting.banking.read"},
    {"POST", "accounting/transfers/create", "accounting.banking.write"},
    {"PUT", "accounting/transfers/update", "accounting.banking.write"},
    {"DELETE", "accounting/transfers/delete", "accounting.banking.write"},
    {"GET", "accounting/bank-transactions/list", "accounting.reports.read"},
    {"POST", "accounting/bank-transactions/create", "accounting.banking.write"},
    {"DELETE", "accounting/bank-transactions/delete", "accounting.banking.write"},
    {"GET", "accounting/bank-reconciliations/list", "accounting.reports.read"},
    {"POST", "accounting/bank-reconciliations/create", "accounting.banking.write"},
    {"POST", "accounting/bank-reconciliations/close", "accounting.banking.write"},
    {"GET", "accounting/bank-reconciliations/matches/list", "accounting.banking.read"},
    {"POST", "accounting/bank-reconciliations/matches/create", "accounting.banking.write"},
    {"DELETE", "accounting/bank-reconciliations/matches/delete", "accounting.banking.write"},
    {"GET", "accounting/sepa-batches/list", "accounting.banking.read"},
    {"POST", "accounting/sepa-batches/create", "accounting.banking.write"},
    {"PUT", "accounting/sepa-batches/update", "accounting.banking.write"},
    {"DELETE", "accounting/sepa-batches/delete", "accounting.banking.write"},
    {"GET", "accounting/sepa-batches/items/list", "accounting.banking.read"},
    {"POST", "accounting/sepa-batches/items/create", "accounting.banking.write"},
    {"PUT", "accounting/sepa-batches/items/update", "accounting.banking.write"},
    {"DELETE", "accounting/sepa-batches/items/delete", "accounting.banking.write"},
    {"POST", "accounting/tax-rates/create", "accounting.taxes.write"},
    {"PUT", "accounting/tax-rates/update", "accounting.taxes.write"},
    {"POST", "accounting/tax-rates/set-active", "accounting.taxes.write"},
    {"POST", "accounting/tax-rates/set-default", "accounting.taxes.write"},
    {"DELETE", "accounting/tax-rates/delete", "accounting.taxes.write"},
    {"GET", "accounting/tax-codes/list", "accounting.taxes.read"},
    {"POST", "accounting/tax-codes/create", "accounting.taxes.write"},
    {"PUT", "accounting/tax-codes/update", "accounting.taxes.write"},
    {"POST", "accounting/tax-codes/set-active", "accounting.taxes.write"},
    {"DELETE", "accounting/tax-codes/delete", "accounting.taxes.write"},
    {"GET", "accounting/tax-periods/list", "accounting.reports.read"},
    {"POST", "accounting/tax-periods/create", "accounting.taxes.write"},
    {"PUT", "accounting/tax-periods/update", "accounting.taxes.write"},
    {"POST", "accounting/tax-periods/set-status", "accounting.taxes.write"},
    {"DELETE", "accounting/tax-periods/delete", "accounting.taxes.write"},
    {"GET", "accounting/vat-returns/list", "accounting.reports.read"},
    {"POST", "accounting/vat-returns/generate", "accounting.taxes.write"},
    {"POST", "accounting/vat-returns/submit", "accounting.taxes.write"},
    {"DELETE", "accounting/vat-returns/delete", "accounting.taxes.write"},
    {"POST", "accounting/oss/report", "accounting.reports.read"},
    {"POST", "accounting/vat/snapshot", "accounting.reports.read"},
    {"GET", "accounting/fixed-assets/list", "accounting.fixed_assets.read"},
    {"POST", "accounting/fixed-assets/create", "accounting.fixed_assets.write"},
    {"PUT", "accounting/fixed-assets/update", "accounting.fixed_assets.write"},
    {"POST", "accounting/fixed-assets/dispose", "accounting.fixed_assets.write"},
    {"DELETE", "accounting/fixed-assets/delete", "accounting.fixed_assets.write"},
    {"GET", "accounting/depreciation-schedules/list", "accounting.fixed_assets.read"},
    {"GET", "accounting/reporting/trial-balance", "accounting.reports.read"},
    {"GET", "accounting/reporting/general-ledger", "accounting.reports.read"},
    {"GET", "accounting/reporting/profit-loss", "accounting.reports.read"},
    {"GET", "accounting/reporting/balance-sheet", "accounting.reports.read"},
    {"GET", "accounting/reporting/cash-flow", "accounting.reports.read"},
    {"GET", "accounting/reporting/ec-sales-list", "accounting.reports.read"},
    {"GET", "accounting/reporting/intrastat", "accounting.reports.read"},
    {"GET", "accounting/reporting/aged-receivables", "accounting.reports.read"},
    {"GET", "accounting/reporting/aged-payables", "accounting.reports.read"},
    {"PUT", "company/user-plugin-permissions", kManager},
    {"POST", "company/users/invite", kManager},
    {"POST", "company/users/remove", kManager},
    {"PUT", "company/user-role", kManager},
    {"PUT", "company/user-note", kManager},
    {"PUT", "company/email-settings", kManager},
    {"PUT", "company/update", kOwnerOnly},
    {"POST", "company/locations/create", kManager},
    {"PUT", "company/locations/update", kManager},
    {"DELETE", "company/locations/delete", kManager},
    {"POST", "company/departments/create", kManager},
    {"PUT", "company/departments/update", kManager},
    {"POST", "company/departments/members/set", kManager},
    {"DELETE", "company/departments/delete", kManager},
};
// clang-format on

} // namespace

// The member starts without any key, and every row of the table follows the same path: refused
// without the key or role, let in with it, and back to no key at the end. The rows share one
// server and one database, so each has to leave the member as it found him, or the refusal
// expected by a later row would no longer happen.
class TestDevServerRights final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all rows. Server, tokens, ids and the bare member are set up here, and a
    // failure stops the whole class.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        // Started only after the directory is known to be valid, since the server is given its
        // path.
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        // Each account logs in once, and its token is used for all calls that follow. The member's
        // rights change many times under the same token, so the test also shows that a key takes
        // effect without a new login.
        _ownerToken = _server->login(kOwner, kPassword);
        _adminToken = _server->login(kAdmin, kPassword);
        _memberToken = _server->login(kMember, kPassword);
        QVERIFY(!_ownerToken.isEmpty() && !_adminToken.isEmpty() && !_memberToken.isEmpty());
        // Permission changes name a user by id, not by token, so the member's id is asked for with
        // his own token.
        _memberId = jsonText(_server->call("GET", QStringLiteral("auth/me"), QByteArray(), _memberToken).body, "id");
        // Asked as the owner: the first company in his list is the one in which all paths are
        // called and all keys are switched.
        const DevReply companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _ownerToken);
        _companyId = jsonText(companies.body["companies"][0], "company_id");
        // setKey() sends both ids, so they have to be known before the loop below withdraws the
        // seeded keys.
        QVERIFY(!_memberId.isEmpty() && !_companyId.isEmpty());
        // The seed lets the member read invoices, offers and customers: he starts without any key here.
        for (const char *key : {"accounting.invoices.read", "accounting.offers.read", "accounting.customers.read"})
            QVERIFY(setKey(key, false));
    }
    // Ends the server's lifetime here, while the data directory still exists.
    void cleanupTestCase() { _server.reset(); }

    void everyPathNeedsItsKeyOrRole_data()
    {
        // The column types must match both the values streamed in below and the types named in
        // QFETCH, or Qt Test aborts the run.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // The row's name is method and path, such as "GET accounting/payments/list", so a failure
        // names the route at once. The method is part of it because a path alone does not say
        // which call was made.
        for (const RouteCase &route : kRoutes)
            QTest::newRow((QByteArray(route.method) + ' ' + route.path).constData())
                << QByteArray(route.method) << QString::fromLatin1(route.path) << QString::fromLatin1(route.key);
    }
    // The order of the steps carries the proof. The refusal is checked first, while the member has
    // no key; then access is given, the same request is repeated, and the key is withdrawn again.
    // Since nothing but the key or the caller differs between the two calls, a changed answer can
    // only come from the rights.
    void everyPathNeedsItsKeyOrRole()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, key);

        // The contents of all tables before the forbidden call, kept for the comparison after it.
        const QString before = _server->dumpEveryTable();
        // The member is the caller for every row, also for the routes that ask for a role, which
        // he does not have.
        const DevReply refused = request(method, path, _memberToken);
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.body.contains("error"));
        // A 403 alone would not show a handler that writes first and checks afterwards; equal
        // dumps do. The comparison has to come before setKey(), whose own change to the
        // permissions is not what is being tested.
        QCOMPARE(_server->dumpEveryTable(), before);

        // A role cannot be switched on for the member as a key can, so for these rows another
        // caller takes his place in the second call.
        const bool byRole = key == QLatin1String(kManager) || key == QLatin1String(kOwnerOnly);
        // Grants exactly the one key in the row. A route that in truth asks for a different key
        // still answers 403 below, so a wrong entry in the table fails too.
        if (!byRole)
            QVERIFY(setKey(key.toLatin1().constData(), true));
        // Three cases: accounting/payments/list goes out as the member, company/users/invite as
        // the admin and company/update as the owner. All branches are members of the same type, so
        // the reference binds to one of them and no copy is made.
        const QString &token = !byRole ? _memberToken : key == QLatin1String(kManager) ? _adminToken : _ownerToken;
        // Success is not required here. A 400, 404 or 409 shows that the handler got past the
        // rights check and passes just like a 200; another 403 or any server error fails.
        const DevReply let = request(method, path, token);
        // Withdrawn before the verdict on the answer, because a failed check leaves the function
        // at once. If accounting.banking.write stayed on after payments/create, the member would
        // no longer be refused at payments/update, and one fault would show up as many.
        if (!byRole)
            QVERIFY(setKey(key.toLatin1().constData(), false));
        // Past the check the handler judges the (deliberately thin) request on its merits.
        QVERIFY2(let.status != 403 && let.status < 500, qPrintable(QString::number(let.status) + ' ' + QString::fromLatin1(let.raw)));
    }

    // The member's own keys answer for the lists the seeded invoice reader uses, and no more.
    void invoiceReaderSeesNoBooks()
    {
        // The only key he holds in this slot, so every refusal below shows a limit of this key.
        QVERIFY(setKey("accounting.invoices.read", true));
        QCOMPARE(request("GET", QStringLiteral("accounting/invoices/list"), _memberToken).status, 200);
        // By the table above, the first of these paths asks for the ledger key and the others for
        // the banking key. Reading invoices must open none of them.
        for (const char *path : {"accounting/journal-lines/list", "accounting/payment-accounts/list",
                                 "accounting/payments/list", "accounting/transfers/list", "accounting/sepa-batches/list"})
            QCOMPARE(request("GET", QString::fromLatin1(path), _memberToken).status, 403);
        // Taken after the key was granted, so that this change is already in the dump and does not
        // count as a difference later.
        const QString before = _server->dumpEveryTable();
        // The entry balances, with 50000 in debit and 50000 in credit, so it gives no reason for a
        // refusal in its amounts; what is left to refuse is the caller.
        const Json entry = {{"company_id", _companyId.toStdString()},
                            {"entry", {{"entry_date", "2026-03-01"},
                                       {"lines", Json::array({{{"account_no", "9777"}, {"debit", 50000}},
                                                              {{"account_no", "1200"}, {"credit", 50000}}})}}}};
        QCOMPARE(_server->call("POST", QStringLiteral("accounting/journal-entries/upsert"), entry, _memberToken).status, 403);
        // The refused entry must not have left a line, a number or any other trace in the tables.
        QCOMPARE(_server->dumpEveryTable(), before);
        // Back to no key, the state that every slot of this class expects to find and has to leave
        // behind.
        QVERIFY(setKey("accounting.invoices.read", false));
    }

private:
    // Builds the same request for any route, so that the refused and the permitted call differ in
    // the token alone. The company id is added here, and callers pass the path as it stands in the
    // table.
    DevReply request(const QByteArray &method, const QString &path, const QString &token)
    {
        // The company in the query and, but for GET, in the body: each path reads it from one of them.
        const QChar glue = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        // For example "accounting/payments/list" gets "?company_id=" and
        // "accounting/documents/list?doc_type=offer" gets "&company_id=", each followed by the id.
        const QString target = path + glue + QStringLiteral("company_id=") + _companyId;
        // A GET goes out with an empty body, so its handler has the query string alone to read
        // from.
        if (method == "GET")
            return _server->call(method, target, QByteArray(), token);
        // Enough for the handlers that read other fields before they ask for the caller's rights; the
        // target is nobody, so that the admin's pass changes no membership, except for the key change
        // that must name a member.
        const bool keyChange = path == QLatin1String("company/user-plugin-permissions");
        // One body for all writing routes, in which a handler finds the few fields it may read
        // before its check. On the permissions route it switches off a key that the member does
        // not hold at that point, so the admin's permitted call leaves his rights as they were.
        // The explicit std::string gives both branches of the conditional the same type.
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"request_id", "rights-check"},
                           {"document", {{"doc_type", "offer"}}},
                           {"plugin_id", kPluginId},
                           {"target_user_id", keyChange ? _memberId.toStdString() : std::string("no-such-user")},
                           {"permission_key", "accounting.invoices.read"},
                           {"enabled", false}};
        // Reached by POST, PUT and DELETE alike, so a DELETE carries the body too and has the
        // company in both places.
        return _server->call(method, target, body, token);
    }

    // Switches one key of the member on or off through the same route the table tests under
    // kManager. It always acts as the owner, whatever token the calling slot is using. Callers
    // wrap the result in QVERIFY: if a grant failed unnoticed, the next 403 would look like a
    // fault of the route.
    bool setKey(const char *key, bool enabled)
    {
        // The change names company, user, plugin and key, so it touches one key of one member and
        // leaves his others alone.
        const Json change = {{"company_id", _companyId.toStdString()}, {"target_user_id", _memberId.toStdString()},
                             {"plugin_id", kPluginId}, {"permission_key", key}, {"enabled", enabled}};
        // Anything but 200 is reported as false, with no detail of the server's answer.
        return _server->call("PUT", QStringLiteral("company/user-plugin-permissions"), change, _ownerToken).status == 200;
    }

    // Comes before the server on purpose: members are destroyed in reverse order of declaration,
    // so the directory is removed only after the server object is gone.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    // The three tokens are set once in initTestCase() and stay the same for all rows; request()
    // and setKey() pass them on as they are.
    QString _ownerToken;
    QString _adminToken;
    QString _memberToken;
    // The id of the user behind _memberToken. It is the target of every key change, while the
    // token makes him the caller.
    QString _memberId;
    // The company of every request here. Keys are granted for this company, so calls for another
    // one would not show their effect.
    QString _companyId;
};

} // namespace tst_devserver_rights

// No window is opened, so the application without a GUI is enough and the test also runs where
// there is no display. The moc output is included after it, as needed for a Q_OBJECT class defined
// in a source file.
QTEST_GUILESS_MAIN(tst_devserver_rights::TestDevServerRights)
#include "tst_devserver_rights.moc"
