/*
 * Drives a real development server process over its HTTP API and checks the payment accounts,
 * payment terms and transfers it serves. One server and one temporary store serve the whole class:
 * initTestCase starts it, logs in twice and finds the company id that the later requests carry.
 * QtTest runs the slots in the order they are declared, and what one slot changes is still there
 * for the next, so the seed check has to come first. Each slot sends requests through small
 * helpers, then compares the status and JSON of the reply, often reading the list again to see
 * what was stored.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_payments {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string both for a missing key and for a value that is not a string, so callers
// can test isEmpty() instead of handling an exception.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The result points into the list passed in, so the list must outlive it. Keep the list in a local
// variable when the entry is used in a later statement. Null means no entry has that name.
const Json *byName(const Json &list, const char *name)
{
    for (const Json &entry : list) {
        if (entry.value("name", std::string()) == name)
            return &entry;
    }
    return nullptr;
}

// An entry without is_default counts as not default. Tests compare the sum with 1 or 0 to see that
// setting a new default has cleared the former one.
int defaults(const Json &list)
{
    int count = 0;
    for (const Json &entry : list)
        count += entry.value("is_default", false) ? 1 : 0;
    return count;
}

} // namespace

class TestDevServerPayments final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data, so it is destroyed first and the directory outlives the server object
    // that was given its path.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _member, _companyId;

    // An empty token stands for the owner. A test passes _member to act with fewer rights, and a
    // request with no token at all cannot be made through this helper.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    DevReply send(const QByteArray &method, const QString &path, const Json &body, const QString &token = {})
    {
        return _server->call(method, path, body, token.isEmpty() ? _owner : token);
    }
    // Fetches a fresh copy on each call, inactive accounts included. A copy taken before a change
    // does not show it, so tests call this again after each write they want to check.
    Json accounts()
    {
        return get(QStringLiteral("accounting/payment-accounts/list?company_id=%1&include_inactive=true").arg(_companyId))
            .body["payment_accounts"];
    }
    Json terms()
    {
        return get(QStringLiteral("accounting/payment-terms/list?company_id=%1&include_inactive=true").arg(_companyId))
            .body["payment_terms"];
    }
    // Looks in the list with inactive accounts, so it also finds one that is switched off. An
    // unknown name gives an empty id.
    QString accountId(const char *name)
    {
        const Json list = accounts();
        const Json *account = byName(list, name);
        return account ? text(*account, "id") : QString();
    }
    // Builds a request body that starts with the company id and adds the given pairs. An entry
    // keyed company_id would replace the one set here.
    Json body(std::initializer_list<std::pair<const char *, Json>> entries)
    {
        Json object = {{"company_id", _companyId.toStdString()}};
        for (const auto &[key, value] : entries)
            object[key] = value;
        return object;
    }

private Q_SLOTS:
    // QtTest calls this before the test slots and skips them if it fails. The order inside
    // matters: the server must run before the logins, and get() needs _owner before it can ask for
    // the company list.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_companyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // Relies on the untouched seed: the exact transfer count and the default account hold only
    // until later slots change them.
    void seedHasTheDemoAccountsTermsAndTransfers()
    {
        const Json all = accounts();
        for (const char *name : {"Geschäftskonto Hausbank", "Lastschriftkonto", "Barkasse Werkstatt", "Online-Zahlungen"})
            QVERIFY2(byName(all, name), name);
        QCOMPARE(defaults(all), 1);
        QVERIFY(byName(all, "Geschäftskonto Hausbank")->value("is_default", false));
        // Read with the member's token, which shows that a member may list accounts even though
        // changing them is refused further down.
        const Json active = get(QStringLiteral("accounting/payment-accounts/list?company_id=%1&include_inactive=false").arg(_companyId),
                                _member)
                                .body["payment_accounts"];
        // The seed holds at least one inactive account, which only the longer list contains.
        QVERIFY(active.size() < all.size());

        const Json termList = terms();
        QVERIFY(byName(termList, "Net 14")->value("is_default", false));
        QCOMPARE(defaults(termList), 1);
        QCOMPARE(byName(termList, "2 % Skonto 10 Tage, 30 netto")->at("discount_days"), Json(10));

        const Json transfers =
            get(QStringLiteral("accounting/transfers/list?company_id=%1&limit=200").arg(_companyId)).body["transfers"];
        QCOMPARE(transfers.size(), std::size_t(2));
        // Newest value date first.
        QCOMPARE(transfers[0]["amount"].dump(), std::string("1250.0"));
        QCOMPARE(transfers[1]["amount"].dump(), std::string("300.0"));
        QCOMPARE(get(QStringLiteral("accounting/transfers/list?company_id=%1&limit=1").arg(_companyId)).body["transfers"].size(),
                 std::size_t(1));
    }

    // Walks the default flag through its cases: moving it to another account, refusing it for an
    // inactive one with 409, and losing it when the default account is switched off. No other
    // account takes over, so the count drops from 1 to 0.
    void oneDefaultAccountNeverAnInactiveOne()
    {
        const QString till = accountId("Barkasse Werkstatt");
        const QString old = accountId("Altes Girokonto");
        QCOMPARE(send("POST", QStringLiteral("accounting/payment-accounts/set-default"),
                      body({{"payment_account_id", till.toStdString()}}))
                     .status,
                 200);
        Json all = accounts();
        QCOMPARE(defaults(all), 1);
        QVERIFY(byName(all, "Barkasse Werkstatt")->value("is_default", false));

        const DevReply inactive = send("POST", QStringLiteral("accounting/payment-accounts/set-default"),
                                       body({{"payment_account_id", old.toStdString()}}));
        QCOMPARE(inactive.status, 409);
        QVERIFY(inactive.body.contains("error"));

        QCOMPARE(send("POST", QStringLiteral("accounting/payment-accounts/set-active"),
                      body({{"payment_account_id", till.toStdString()}, {"active", false}}))
                     .status,
                 200);
        all = accounts();
        QCOMPARE(defaults(all), 0);
        // The member is refused with 403, so the till stays inactive for the slots that follow.
        QCOMPARE(send("POST", QStringLiteral("accounting/payment-accounts/set-active"),
                      body({{"payment_account_id", till.toStdString()}, {"active", true}}), _member)
                     .status,
                 403);
    }

    // An update replaces what it is sent and keeps the provider payload the clients never carry.
    void updateReplacesTheAccountButKeepsItsPayload()
    {
        // In a full run no account is the default at this point, so the count of 1 below comes
        // from this new account.
        const DevReply created = send("POST", QStringLiteral("accounting/payment-accounts/create"),
                                      body({{"payment_account", {{"method", "stripe"}, {"name", "Karte"}, {"currency", "EUR"},
                                                                 {"provider_ref", "acct_1"}, {"provider_payload", {{"k", 1}}},
                                                                 {"is_default", true}, {"active", true}}}}));
        QCOMPARE(created.status, 200);
        const QString id = text(created.body, "id");
        QCOMPARE(defaults(accounts()), 1);
        // Leaves out name, provider_ref and provider_payload. The first two must vanish from the
        // reply, while the payload must come back as it was created.
        const DevReply updated = send("PUT", QStringLiteral("accounting/payment-accounts/update"),
                                      body({{"payment_account_id", id.toStdString()},
                                            {"payment_account", {{"method", "stripe"}, {"currency", "EUR"}, {"is_default", false},
                                                                 {"active", true}}}}));
        QCOMPARE(updated.status, 200);
        QVERIFY(!updated.body.contains("name"));
        QVERIFY(!updated.body.contains("provider_ref"));
        QCOMPARE(updated.body["provider_payload"], (Json{{"k", 1}}));
        QCOMPARE(text(updated.body, "company_id"), _companyId);

        const DevReply unknown = send("POST", QStringLiteral("accounting/payment-accounts/create"),
                                      body({{"payment_account", {{"method", "crypto"}, {"currency", "EUR"}}}}));
        QCOMPARE(unknown.status, 400);
        QVERIFY(unknown.body.contains("error"));
    }

    // Creating a default term takes the flag from the seeded one, so the count stays 1. The update
    // then drops text_template because it was not sent, but keeps created_at, which the server
    // holds itself.
    void termsKeepOneDefaultAndDelete()
    {
        const DevReply created = send("POST", QStringLiteral("accounting/payment-terms/create"),
                                      body({{"payment_term", {{"name", "Net 30"}, {"days_net", 30}, {"text_template", "x"},
                                                              {"is_default", true}, {"active", true}}}}));
        QCOMPARE(created.status, 200);
        const QString id = text(created.body, "id");
        QCOMPARE(defaults(terms()), 1);
        const DevReply updated = send("PUT", QStringLiteral("accounting/payment-terms/update"),
                                      body({{"payment_term_id", id.toStdString()},
                                            {"payment_term", {{"name", "Net 30"}, {"days_net", 30}, {"is_default", true},
                                                              {"active", true}}}}));
        QVERIFY(!updated.body.contains("text_template"));
        QVERIFY(updated.body.contains("created_at"));
        QCOMPARE(send("POST", QStringLiteral("accounting/payment-terms/create"),
                      body({{"payment_term", {{"name", "Bad"}, {"days_net", 14.5}}}}))
                     .status,
                 400);
        // DELETE carries its ids in the query string, with an empty object as the body.
        QCOMPARE(send("DELETE", QStringLiteral("accounting/payment-terms/delete?company_id=%1&payment_term_id=%2").arg(_companyId, id),
                      Json::object())
                     .status,
                 200);
        QVERIFY(!byName(terms(), "Net 30"));
    }

    void transfersNeedTheCompanysAccountsAndANumber()
    {
        const std::string bank = accountId("Geschäftskonto Hausbank").toStdString();
        const std::string till = accountId("Barkasse Werkstatt").toStdString();
        // The valid transfer is the base for the cases below. Each copies it and changes one
        // field, so a 400 can be traced to that field.
        const Json good = {{"from_payment_account_id", bank}, {"to_payment_account_id", till}, {"currency", "EUR"},
                           {"amount", 500}, {"value_date", "2026-03-01T00:00:00.000"}, {"reference", "Wechselgeld"}};
        const DevReply created = send("POST", QStringLiteral("accounting/transfers/create"), body({{"transfer", good}}));
        QCOMPARE(created.status, 200);
        // The amount was sent as an integer and must come back as 500, not 500.0.
        QCOMPARE(created.body["amount"].dump(), std::string("500"));

        Json foreign = good;
        foreign["to_payment_account_id"] = "not-an-account";
        QCOMPARE(send("POST", QStringLiteral("accounting/transfers/create"), body({{"transfer", foreign}})).status, 400);
        // The trailing underscore keeps this variable from hiding the text() helper, which is
        // called further down in the same function.
        Json text_ = good;
        text_["amount"] = "500";
        const DevReply notANumber = send("POST", QStringLiteral("accounting/transfers/create"), body({{"transfer", text_}}));
        QCOMPARE(notANumber.status, 400);
        QVERIFY(notANumber.body.contains("error"));

        // Removing reference before the update shows that a transfer is replaced as a whole, while
        // created_at stays as it was.
        Json edited = good;
        edited.erase("reference");
        const QString id = text(created.body, "id");
        const DevReply updated = send("PUT", QStringLiteral("accounting/transfers/update"),
                                      body({{"transfer_id", id.toStdString()}, {"transfer", edited}}));
        QCOMPARE(updated.status, 200);
        QVERIFY(!updated.body.contains("reference"));
        QCOMPARE(text(updated.body, "created_at"), text(created.body, "created_at"));
        QCOMPARE(send("DELETE", QStringLiteral("accounting/transfers/delete?company_id=%1&transfer_id=%2").arg(_companyId, id),
                      Json::object())
                     .status,
                 200);
    }
};

} // namespace tst_devserver_payments

// Supplies main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_devserver_payments::TestDevServerPayments)
#include "tst_devserver_payments.moc"
