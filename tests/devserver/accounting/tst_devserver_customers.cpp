/*
 * Starts one dev server process on a temporary directory and checks its customer and price-list
 * endpoints through real calls. Before the first test, three accounts log in and two company ids
 * are looked up; the tests build their requests from these. Requests go through small helpers that
 * use the owner's token unless another is passed, and replies are read as JSON. The server keeps
 * running between tests, so what one test writes is still there for the next. Customers and price
 * lists of the seed are looked up by name, because their ids are not known beforehand.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_customers {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
// Serves as the outsider: the refusal test needs an account that can log in but does not belong to
// _otherCompanyId.
const QString kAdmin = QStringLiteral("anna.berger@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string for a missing key, a null or a number instead of throwing, so a wrong
// reply shows up as a failed comparison in the test.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns a pointer into list, or nullptr when no entry matches; with duplicate names the first
// one wins. The caller must keep the list alive while it uses the pointer, which is why the tests
// copy the reply into a local before searching it. An entry without the key counts as an empty
// name.
const Json *byName(const Json &list, const char *key, const char *name)
{
    for (const Json &entry : list) {
        if (entry.value(key, std::string()) == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDevServerCustomers final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data and so destroyed before it: the process is gone by the time the
    // directory it works in is removed, even if cleanupTestCase did not reset it.
    std::unique_ptr<DevServerProcess> _server;
    // Login tokens of the three accounts, then the owner's first company and a different company
    // that the member belongs to.
    QString _owner, _member, _outsider, _companyId, _otherCompanyId;

    // An empty token stands for the owner, so a call made without a valid token has to go to
    // _server directly.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    DevReply send(const QByteArray &method, const char *path, const Json &body, const QString &token = {})
    {
        return _server->call(method, QString::fromLatin1(path), body, token.isEmpty() ? _owner : token);
    }
    Json customers()
    {
        return get(QStringLiteral("accounting/customers/list?company_id=") + _companyId).body["customers"];
    }
    Json assignmentsOf(const QString &customerId)
    {
        return get(QStringLiteral("accounting/price-lists/customer/list?company_id=%1&customer_id=%2").arg(_companyId, customerId))
            .body["assignments"];
    }
    // Asks for inactive lists too, since the tests also look up a list that is switched off.
    Json priceLists()
    {
        return get(QStringLiteral("accounting/price-lists/list?company_id=%1&include_inactive=true").arg(_companyId))
            .body["price_lists"];
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // On failure the server's own output becomes the test message, which tells why it did not
        // come up.
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _outsider = _server->login(kAdmin, kPassword);
        const Json companies = get(QStringLiteral("company/list")).body["companies"];
        _companyId = text(companies[0], "company_id");
        // The second company is found through the member's list: whichever company there differs
        // from the owner's first one, the last if there are several. It is the target for the
        // non-member refusal.
        const Json memberCompanies = get(QStringLiteral("company/list"), _member).body["companies"];
        for (const Json &company : memberCompanies) {
            if (text(company, "company_id") != _companyId)
                _otherCompanyId = text(company, "company_id");
        }
        // With an empty id the requests would name no company, and a refusal could then come from
        // that instead of the case under test.
        QVERIFY(!_companyId.isEmpty() && !_otherCompanyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seedHasPriceListsAndTheRegularsDefault()
    {
        const Json lists = priceLists();
        QVERIFY(byName(lists, "name", "Standard 2026"));
        const Json *spring = byName(lists, "name", "Aktion Frühjahr");
        QVERIFY(spring);
        QCOMPARE((*spring)["active"], Json(false));
        // Same request without include_inactive: the switched-off list must be absent. The
        // searched reply is a temporary, which is fine here because the pointer is tested for null
        // within the same expression and then dropped.
        QVERIFY(!byName(get(QStringLiteral("accounting/price-lists/list?company_id=") + _companyId).body["price_lists"],
                        "name", "Aktion Frühjahr"));
        const Json all = customers();
        const Json *bakery = byName(all, "company_name", "Bäckerei Schulze GmbH");
        QVERIFY(bakery);
        QVERIFY((*bakery)["customer_no"].is_number_integer());
        const Json assigned = assignmentsOf(text(*bakery, "id"));
        QCOMPARE(assigned.size(), std::size_t(1));
        // Assignments refer to a price list by id, so the expected id is resolved from the list's
        // name first.
        QCOMPARE(text(assigned[0], "price_list_id"), text(*byName(lists, "name", "Stammkunden"), "id"));
        QCOMPARE(assigned[0]["is_default"], Json(true));
    }

    void createNumbersAndUpdateKeepsWhatIsNotSent()
    {
        // Two fields are there to probe the server: customer_no 1 must be replaced by a number of
        // its own, and x_unknown must be stored and returned although it is no known field. The
        // billing address is sent beside the customer object, not inside it.
        const Json body = {{"company_id", _companyId.toStdString()},
                           {"customer", {{"customer_type", "company"}, {"company_name", "Metallbau Brandt GmbH"},
                                         {"customer_no", 1}, {"x_unknown", "kept"}}},
                           {"billing_address_extra", "Hafenstraße 3\n20457 Hamburg"}};
        const DevReply created = send("POST", "accounting/customers/create", body);
        QCOMPARE(created.status, 200);
        // Any number above 10001 passes, which rules out the 1 that was sent without tying the
        // test to the exact count of seeded customers.
        QVERIFY(created.body["customer_no"].get<qint64>() > 10001);
        QCOMPARE(text(created.body, "x_unknown"), QStringLiteral("kept"));
        const QString id = text(created.body, "id");

        // Leaves out customer_no, created_at and x_unknown and sends an empty billing address. The
        // update must merge: the name changes, the omitted fields stay, and the empty address
        // keeps the stored one instead of clearing it.
        const DevReply updated = send("PUT", "accounting/customers/update",
                                      {{"company_id", _companyId.toStdString()},
                                       {"customer_id", id.toStdString()},
                                       {"customer", {{"id", id.toStdString()}, {"company_name", "Metallbau Brandt"},
                                                     {"active", true}}},
                                       {"billing_address_extra", ""}});
        QCOMPARE(updated.status, 200);
        QCOMPARE(text(updated.body, "company_name"), QStringLiteral("Metallbau Brandt"));
        QCOMPARE(updated.body["customer_no"], created.body["customer_no"]);
        QCOMPARE(updated.body["created_at"], created.body["created_at"]);
        QCOMPARE(text(updated.body, "billing_address_extra"), QStringLiteral("Hafenstraße 3\n20457 Hamburg"));
        QCOMPARE(text(updated.body, "x_unknown"), QStringLiteral("kept"));

        // Counterpart to the empty address above: a non-empty one does replace the stored text,
        // even when the customer object brings nothing but its id.
        const DevReply moved = send("PUT", "accounting/customers/update",
                                    {{"company_id", _companyId.toStdString()},
                                     {"customer_id", id.toStdString()},
                                     {"customer", {{"id", id.toStdString()}}},
                                     {"billing_address_extra", "Kaistraße 1"}});
        QCOMPARE(text(moved.body, "billing_address_extra"), QStringLiteral("Kaistraße 1"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        // QtTest stores a plain string literal streamed into a row as QString, so this column has
        // that type; the other two text columns need the explicit QByteArray. $C and $O are
        // placeholders for the two company ids, filled in by refusals().
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("who"); // 0 owner, 1 read-only member, 2 non-member
        QTest::addColumn<int>("status");
        QTest::newRow("unknown customer") << QByteArray("PUT") << QByteArray("accounting/customers/update")
                                          << R"({"company_id":"$C","customer_id":"nope","customer":{}})" << 0 << 404;
        // A bad id inside the body gives 400, whereas the row above expects 404 because there the
        // customer being addressed is missing.
        QTest::newRow("unknown template") << QByteArray("POST") << QByteArray("accounting/customers/create")
                                          << R"({"company_id":"$C","customer":{"company_name":"X","document_template_assignments":[{"doc_type":"invoice","document_template_id":"nope"}]}})"
                                          << 0 << 400;
        QTest::newRow("read-only member") << QByteArray("POST") << QByteArray("accounting/customers/create")
                                          << R"({"company_id":"$C","customer":{"company_name":"X"}})" << 1 << 403;
        // Aimed at $O, the member's other company; the account in use is valid but has no place in
        // it.
        QTest::newRow("non-member") << QByteArray("POST") << QByteArray("accounting/customers/create")
                                    << R"({"company_id":"$O","customer":{"company_name":"X"}})" << 2 << 403;
        QTest::newRow("unassign absent") << QByteArray("DELETE")
                                         << QByteArray("accounting/price-lists/customer/unassign?company_id=$C&customer_id=nope&price_list_id=nope")
                                         << "{}" << 0 << 404;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, body);
        QFETCH(int, who);
        QFETCH(int, status);
        const QString token = who == 0 ? _owner : who == 1 ? _member : _outsider;
        // Takes its text by value because replace() changes the string in place. Path and body
        // both pass through it, since the unassign row carries its ids in the query.
        const auto fill = [this](QString text) {
            return text.replace(QStringLiteral("$C"), _companyId).replace(QStringLiteral("$O"), _otherCompanyId);
        };
        const DevReply reply = _server->call(method, fill(QString::fromLatin1(path)), fill(body).toUtf8(), token);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.body.contains("error"));
    }

    void assignIsAnUpsertWithOneDefault()
    {
        const Json lists = priceLists();
        const std::string standard = text(*byName(lists, "name", "Standard 2026"), "id").toStdString();
        const std::string regulars = text(*byName(lists, "name", "Stammkunden"), "id").toStdString();
        const Json all = customers();
        const QString customer = text(*byName(all, "company_name", "Praxis Dr. Weber"), "id");
        // The dates are Json rather than strings so that nullptr can be passed and goes out as a
        // JSON null, meaning no limit on that side.
        const auto assign = [&](const std::string &list, bool isDefault, Json from, Json to) {
            return send("POST", "accounting/price-lists/customer/assign",
                        {{"company_id", _companyId.toStdString()},
                         {"assignment", {{"customer_id", customer.toStdString()}, {"price_list_id", list},
                                         {"is_default", isDefault}, {"valid_from", from}, {"valid_to", to}}}});
        };
        // The standard list becomes default with no dates. The second call is refused because its
        // end, 2026-02-01, lies before its start, 2026-03-01. The third makes the regulars list
        // the default, and the fourth sends the same pair with new dates, which must overwrite the
        // entry rather than add another.
        QCOMPARE(assign(standard, true, nullptr, nullptr).status, 200);
        QCOMPARE(assign(regulars, false, "2026-03-01", "2026-02-01").status, 400);
        QCOMPARE(assign(regulars, true, "2026-01-01", nullptr).status, 200);
        QCOMPARE(assign(regulars, true, "2026-02-01", "2026-12-31").status, 200);
        Json assigned = assignmentsOf(customer);
        // Four calls leave two entries: the standard list first, its default flag taken away by
        // the later assignment, then the regulars list with the dates of the last call. The checks
        // by index rely on that order.
        QCOMPARE(assigned.size(), std::size_t(2));
        QCOMPARE(assigned[0]["is_default"], Json(false));
        QCOMPARE(assigned[1]["valid_from"], Json("2026-02-01"));

        // Moves the flag back to the first list; the second must lose it in the same step, so that
        // one default remains.
        const DevReply made = send("POST", "accounting/price-lists/customer/set-default",
                                   {{"company_id", _companyId.toStdString()}, {"customer_id", customer.toStdString()},
                                    {"price_list_id", standard}});
        QCOMPARE(made.status, 200);
        assigned = assignmentsOf(customer);
        QCOMPARE(assigned[0]["is_default"], Json(true));
        QCOMPARE(assigned[1]["is_default"], Json(false));

        // Calls the server directly because the ids belong in the query string, while send() takes
        // a fixed path.
        const DevReply removed = _server->call(
            "DELETE",
            QStringLiteral("accounting/price-lists/customer/unassign?company_id=%1&customer_id=%2&price_list_id=%3")
                .arg(_companyId, customer, QString::fromStdString(standard)),
            QByteArray("{}"), _owner);
        QCOMPARE(removed.status, 200);
        QCOMPARE(assignmentsOf(customer).size(), std::size_t(1));
    }
};

} // namespace tst_devserver_customers

// Runs with a QCoreApplication, so no display is needed. The class is declared in a .cpp file,
// hence the moc output included below.
QTEST_GUILESS_MAIN(tst_devserver_customers::TestDevServerCustomers)
#include "tst_devserver_customers.moc"
