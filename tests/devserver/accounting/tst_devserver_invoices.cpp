/*
 * Starts the development server on a temporary data directory and checks its invoice endpoints by
 * real requests: listing, paging, totals, updates and access. The setup slot logs in two users and
 * stores their tokens and two company ids, which the later slots put into every path and body. Qt
 * Test runs the slots in the order they are declared, and that order matters: the first two count
 * the seeded invoices, while the creating slots after them add drafts that stay in the same
 * database. A slot with exact counts over the workshop's drafts or its whole list therefore
 * belongs before the first create.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_invoices {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// An absent key and a value that is not a string both give an empty QString, so callers can test
// with isEmpty() and a JSON null reads as empty instead of throwing.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

class TestDevServerInvoices final : public QObject {
    Q_OBJECT
private:
    // Declared before the server, so it is destroyed after it: the directory outlives the object
    // that was started on it.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    // The first two hold session tokens from login, the last two company ids. The owner belongs to
    // the workshop alone, the member to both companies.
    QString _owner, _member, _workshop, _assembly;

    DevReply get(const QString &path, const QString &token) { return _server->call("GET", path, QByteArray(), token); }
    QString listPath(const QString &query) const
    {
        // The company id already opens the query string, so the argument is either empty or starts
        // with '&', with special characters percent-encoded by the caller.
        return QStringLiteral("accounting/invoices/list?company_id=") + _workshop + query;
    }
    Json firstCustomer()
    {
        // Returned as a copy, since the reply is a temporary that ends with this statement. It is
        // read with the owner's token, whichever user the calling slot is testing.
        return get(QStringLiteral("accounting/customers/list?company_id=") + _workshop, _owner).body["customers"][0];
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in this slot makes Qt Test skip all the others, so they can rely on the
        // ids and tokens being set.
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        // The server's own output is the failure message, which shows why a start went wrong.
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        const DevReply companies = get(QStringLiteral("company/list"), _owner);
        _workshop = text(companies.body["companies"][0], "company_id");
        const DevReply theirs = get(QStringLiteral("company/list"), _member);
        // The member's list holds the workshop too; the company that is not the workshop is the
        // assembly firm.
        for (const Json &company : theirs.body["companies"]) {
            if (text(company, "company_id") != _workshop)
                _assembly = text(company, "company_id");
        }
        QVERIFY(!_owner.isEmpty() && !_workshop.isEmpty() && !_assembly.isEmpty());
    }
    // Lets go of the server before the fixture, and the data directory with it, is destroyed.
    void cleanupTestCase() { _server.reset(); }

    void seedHoldsEveryStatus()
    {
        const DevReply all = get(listPath(QStringLiteral("&limit=100")), _owner);
        QCOMPARE(all.status, 200);
        QStringList statuses;
        // Each counter adds a bool, so a matching invoice counts 1 and any other 0.
        int overdue = 0, stornos = 0, ownSeed = 0;
        for (const Json &invoice : all.body["invoices"]) {
            // The VAT seed adds its sales abroad beside this seed's invoices.
            ownSeed += !invoice.contains("buyer_country");
            statuses << text(invoice, "status");
            overdue += text(invoice, "status") == QLatin1String("overdue");
            stornos += invoice.value("has_storno", false);
        }
        QCOMPARE(ownSeed, 14); // two of them to firms in other member states
        for (const char *status : {"draft", "final", "sent", "paid", "overdue", "canceled"})
            QVERIFY2(statuses.contains(QLatin1String(status)), status);
        // Unlike ownSeed, these two counts run over every listed invoice, the sales abroad
        // included.
        QCOMPARE(overdue, 2);
        QCOMPARE(stornos, 1);
        // The whole list fits below the limit of 100, and its end is marked by a JSON null.
        QCOMPARE(all.body["next_cursor"], Json(nullptr));
        const DevReply units = get(QStringLiteral("accounting/units/list?company_id=%1&include_inactive=false").arg(_workshop), _owner);
        QCOMPARE(units.body["units"].size(), std::size_t(3));
        const DevReply templates = get(QStringLiteral("accounting/document-templates/list?company_id=") + _workshop, _owner);
        QCOMPARE(text(templates.body["document_templates"][0], "name"), QStringLiteral("Standard Rechnung"));
    }

    void pagesSortsAndFilters()
    {
        const DevReply first = get(listPath(QStringLiteral("&limit=5&sort_by=total_gross&sort_dir=asc")), _owner);
        QCOMPARE(first.body["invoices"].size(), std::size_t(5));
        // text() turns a null cursor into an empty string, so the next check proves that a second
        // page exists.
        const QString cursor = text(first.body, "next_cursor");
        QVERIFY(!cursor.isEmpty());
        // The cursor goes back with the same sort and limit. Index 4 is the last row of the first
        // page and may equal, but not exceed, the first row of the second.
        const DevReply second = get(listPath(QStringLiteral("&limit=5&sort_by=total_gross&sort_dir=asc&cursor=") + cursor), _owner);
        QVERIFY(first.body["invoices"][4]["total_gross"].get<double>() <= second.body["invoices"][0]["total_gross"].get<double>());
        // %2C is a comma, so two statuses are asked for at once: the two overdue invoices and two
        // drafts make four. A draft created earlier would break the count.
        const DevReply filtered = get(listPath(QStringLiteral("&status=overdue%2Cdraft")), _owner);
        QCOMPARE(filtered.body["invoices"].size(), std::size_t(4));
        // The term decodes to "krüGER", so a hit shows that the search ignores case. The size
        // check keeps the loop from passing on an empty result.
        const DevReply search = get(listPath(QStringLiteral("&q=kr%C3%BCGER")), _owner);
        QVERIFY(search.body["invoices"].size() >= 1);
        for (const Json &invoice : search.body["invoices"])
            QCOMPARE(text(invoice, "buyer_name"), QStringLiteral("Autohaus Krüger KG"));
        // An unknown sort column is refused, not ignored in favour of a default order.
        QCOMPARE(get(listPath(QStringLiteral("&sort_by=drop")), _owner).status, 400);
    }

    void createComputesExactTotals()
    {
        const Json customer = firstCustomer();
        // The status and number are sent on purpose: the server has to store a draft without a
        // number all the same, while the field it does not know is kept.
        const Json invoice = {{"customer_id", customer["id"]}, {"status", "final"}, {"number", "X-1"},
                              {"custom_note", "kept"},
                              {"items", Json::array({{{"name", "A"}, {"quantity", 1}, {"unit_price_net", 1.005}, {"vat_rate", 0}},
                                                     {{"name", "B"}, {"quantity", 2}, {"unit_price_net", 10},
                                                      {"discount_percent", 10}, {"vat_rate", 19}}})}};
        const DevReply created = _server->call("POST", QStringLiteral("accounting/invoices/create"),
                                               Json{{"company_id", _workshop.toStdString()}, {"invoice", invoice}}, _owner);
        QCOMPARE(created.status, 200);
        const Json &saved = created.body;
        QCOMPARE(text(saved, "status"), QStringLiteral("draft"));
        QVERIFY(!saved.contains("number"));
        QCOMPARE(text(saved, "buyer_name"), QStringLiteral("Bäckerei Schulze GmbH"));
        QCOMPARE(text(saved, "custom_note"), QStringLiteral("kept"));
        // The double nearest to 1.005 lies just below it, so multiplying by 100 and rounding would
        // give 1.00. The expected 1.01 needs decimal rounding.
        QCOMPARE(saved["items"][0]["line_net"], Json(1.01));
        // Line B is 2 x 10 less 10 percent, so 18.00, and with 1.01 the net is 19.01. The tax is
        // 19 percent of 18.00, so 3.42, and the gross 22.43.
        QCOMPARE(saved["total_net"], Json(19.01));
        QCOMPARE(saved["total_tax"], Json(3.42));
        QCOMPARE(saved["total_gross"], Json(22.43));
        QCOMPARE(saved["tax_breakdown"]["19"]["tax"], Json(3.42));
        const QString id = text(saved, "id");
        const DevReply fetched = get(QStringLiteral("accounting/invoices/get?company_id=%1&invoice_id=%2").arg(_workshop, id), _owner);
        // Compares the whole document, so the create reply must be exactly what a later read
        // returns.
        QCOMPARE(fetched.body, saved);

        // An update replaces what is sent and keeps what was never sent.
        const DevReply updated = _server->call(
            "PUT", QStringLiteral("accounting/invoices/update"),
            Json{{"company_id", _workshop.toStdString()}, {"invoice_id", id.toStdString()},
                 {"invoice", {{"customer_id", customer["id"]}, {"subject", "Neu"}, {"items", Json::array()}}}},
            _owner);
        QCOMPARE(updated.status, 200);
        QCOMPARE(text(updated.body, "subject"), QStringLiteral("Neu"));
        QCOMPARE(text(updated.body, "custom_note"), QStringLiteral("kept"));
        // The empty array counts as sent: it replaces both lines, and the totals are computed anew
        // from nothing.
        QCOMPARE(updated.body["total_gross"], Json(0.0));
    }

    void printedFiguresAddUp_data()
    {
        QTest::addColumn<Json>("items");
        QTest::addColumn<Json>("lineNets");
        QTest::addColumn<Json>("breakdown");
        QTest::addColumn<Json>("totals");
        const auto item = [](double price, double vat, double discount = 0) {
            return Json{{"name", "L"}, {"quantity", 1}, {"unit_price_net", price}, {"vat_rate", vat}, {"discount_percent", discount}};
        };
        // Lines are rounded before they are summed: 0.125 becomes 0.13 twice, which makes 0.26,
        // where rounding the sum would give 0.25.
        QTest::newRow("two half cents")
            << Json::array({item(0.125, 0), item(0.125, 0)}) << Json::array({0.13, 0.13})
            << Json{{"0", {{"net", 0.26}, {"tax", 0.0}, {"gross", 0.26}}}} << Json::array({0.26, 0.0, 0.26});
        // Tax is rounded per rate and then added: 479.446 becomes 479.45 and 176.6352 becomes
        // 176.64, together 656.09. Rounding only the sum of 656.0812 would give 656.08.
        QTest::newRow("whole cents at two rates")
            << Json::array({item(2523.40, 19), item(2523.36, 7)}) << Json::array({2523.40, 2523.36})
            << Json{{"19", {{"net", 2523.40}, {"tax", 479.45}, {"gross", 3002.85}}},
                    {"7", {{"net", 2523.36}, {"tax", 176.64}, {"gross", 2700.0}}}}
            << Json::array({5046.76, 656.09, 5702.85});
        // Half of 88.11 is 44.055, printed as 44.06. The tax is taken from the rounded lines: 19
        // percent of 176.24 is 33.4856, so 33.49, while the unrounded 176.235 would lead to 33.48.
        QTest::newRow("a discounted half cent")
            << Json::array({item(44.06, 19), item(44.06, 19), item(44.06, 19), item(88.11, 19, 50)})
            << Json::array({44.06, 44.06, 44.06, 44.06}) << Json{{"19", {{"net", 176.24}, {"tax", 33.49}, {"gross", 209.73}}}}
            << Json::array({176.24, 33.49, 209.73});
    }
    void printedFiguresAddUp()
    {
        QFETCH(Json, items);
        QFETCH(Json, lineNets);
        QFETCH(Json, breakdown);
        QFETCH(Json, totals);
        const Json invoice = {{"customer_id", firstCustomer()["id"]}, {"items", items}};
        const DevReply created = _server->call("POST", QStringLiteral("accounting/invoices/create"),
                                               Json{{"company_id", _workshop.toStdString()}, {"invoice", invoice}}, _owner);
        QCOMPARE(created.status, 200);
        const Json &saved = created.body;
        // Collected into one array, so that the comparison covers the number and order of the
        // lines as well.
        Json nets = Json::array();
        for (const Json &line : saved["items"])
            nets.push_back(line["line_net"]);
        QCOMPARE(nets, lineNets);
        QCOMPARE(saved["tax_breakdown"], breakdown);
        // The extra parentheses keep the macro from splitting its argument at the commas inside
        // the braces.
        QCOMPARE((Json::array({saved["total_net"], saved["total_tax"], saved["total_gross"]})), totals);
    }

    void rulesOfAccess()
    {
        QCOMPARE(get(QStringLiteral("accounting/invoices/get?company_id=%1&invoice_id=nope").arg(_workshop), _owner).status, 404);
        // The member may read the workshop's invoices but not write them.
        QCOMPARE(get(listPath(QString()), _member).status, 200);
        // The customer id is fetched as the owner and is valid, so the refusal comes from the
        // member's missing right and not from bad input.
        const DevReply denied = _server->call("POST", QStringLiteral("accounting/invoices/create"),
                                              Json{{"company_id", _workshop.toStdString()},
                                                   {"invoice", {{"customer_id", firstCustomer()["id"]}}}},
                                              _member);
        QCOMPARE(denied.status, 403);
        QVERIFY(denied.body.contains("error"));
        // The owner of the workshop is no member of the assembly firm.
        QCOMPARE(get(QStringLiteral("accounting/invoices/list?company_id=") + _assembly, _owner).status, 403);
        // The same list that was refused to the owner opens for a member of that firm.
        const DevReply theirs = get(QStringLiteral("accounting/invoices/list?company_id=") + _assembly, _member);
        QCOMPARE(theirs.body["invoices"].size(), std::size_t(2));
        // A final invoice is not changed.
        QString finalId;
        const DevReply finals = get(listPath(QStringLiteral("&status=final")), _owner);
        for (const Json &invoice : finals.body["invoices"])
            finalId = text(invoice, "id");
        // The update carries no field at all and still conflicts, so it is the invoice's state
        // that is refused, not its content.
        const DevReply conflict = _server->call(
            "PUT", QStringLiteral("accounting/invoices/update"),
            Json{{"company_id", _workshop.toStdString()}, {"invoice_id", finalId.toStdString()}, {"invoice", Json::object()}},
            _owner);
        QCOMPARE(conflict.status, 409);
        QVERIFY(conflict.body.contains("error"));
    }
};

} // namespace tst_devserver_invoices

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_devserver_invoices::TestDevServerInvoices)
#include "tst_devserver_invoices.moc"
