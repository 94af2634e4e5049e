/*
 * Checks the accounting master data of a development server started on a temporary directory: cost
 * centres, cost units, products, currencies, units and number ranges. Setup logs in the owner and
 * takes the first company listed; the helpers list and send then put that company's id into their
 * requests. The tests share one store and run in the order they are declared. The seed test must
 * therefore stay first, because it counts records that later tests add to or change.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_master_data {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Gives an empty string for a missing key, a null or a value that isn't text, so a wrong answer
// shows up as a failed comparison.
QString textOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Keeps the order of the list and one item per record, with an empty string where the key is
// missing. Comparing the result therefore checks the order and the count as well.
QStringList valuesOf(const Json &list, const char *key)
{
    QStringList values;
    for (const Json &entry : list)
        values.append(textOf(entry, key));
    return values;
}

} // namespace

class TestDevServerMasterData final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after the directory so that it is destroyed before it.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _companyId;

    // The area is the part of the path and the key the field of the answer, and they can differ in
    // spelling: "cost-centers" in the path, "cost_centers" in the body. Inactive records are
    // included unless the caller says otherwise.
    Json list(const char *area, const char *key, bool inactive = true)
    {
        const QString path = QStringLiteral("accounting/%1/list?company_id=%2&include_inactive=%3")
                                 .arg(QLatin1String(area), _companyId, inactive ? QStringLiteral("true")
                                                                                 : QStringLiteral("false"));
        return _server->call("GET", path, QByteArray(), _owner).body[key];
    }
    // Takes the body by value because it adds the company id to it. The body must be a JSON
    // object, and a company id already in it is overwritten.
    DevReply send(const QByteArray &method, const char *area, const char *operation, Json body,
                  const QString &token = {})
    {
        body["company_id"] = _companyId.toStdString();
        return _server->call(method, QStringLiteral("accounting/%1/%2").arg(QLatin1String(area), QLatin1String(operation)),
                             body, token.isEmpty() ? _owner : token);
    }

private Q_SLOTS:
    // The server has to be up before the login, and the token has to be there before the companies
    // can be listed. A failure here makes Qt Test skip the other slots.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        const Json companies = _server->call("GET", QStringLiteral("company/list"), QByteArray(), _owner).body["companies"];
        _companyId = textOf(companies[0], "company_id");
        QVERIFY(!_companyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seedHoldsTheMasterData()
    {
        // Compares the whole list, so a further cost centre or another order fails too.
        QCOMPARE(valuesOf(list("cost-centers", "cost_centers"), "name"),
                 (QStringList{"Werkstatt", "Montage", "Verwaltung"}));
        QCOMPARE(list("cost-units", "cost_units").size(), std::size_t(2));
        const Json products = list("products", "products");
        QCOMPARE(products.size(), std::size_t(8));
        QStringList rates;
        // Rates are compared as text: 7.0 is written as "7" and 19.0 as "19". With eight products,
        // one at 7 and seven at 19 account for all of them.
        for (const Json &product : products)
            rates.append(QString::number(product["vat_rate"].get<double>()));
        QVERIFY(rates.contains("7") && rates.count("19") == 7);
        QVERIFY(valuesOf(products, "unit_code").contains("h"));
        // The invoices' currencies and units stay.
        QVERIFY(valuesOf(list("currencies", "currencies"), "code").contains("CHF"));
        QVERIFY(valuesOf(list("units", "units"), "code").contains("Stk"));
        QVERIFY(valuesOf(list("number-ranges", "number_ranges"), "series").contains("RE"));
    }

    // Finalising reads the company's range of the type; a type without one keeps its built-in series.
    void numberingReadsTheStoredRanges()
    {
        // Creates a document, finalizes it by the id from the first answer and returns the number
        // it got. The issue date matters, since its year appears in the number.
        const auto finalised = [this](const char *docType, const char *issued) {
            const DevReply created = send("POST", "documents", "create",
                                          {{"document", {{"doc_type", docType}, {"issued_date", issued}}}});
            const DevReply done = send("POST", "documents", "finalize", {{"document_id", created.body["id"]}});
            return textOf(done.body, "number");
        };
        // No range is stored for this type, so the built-in form applies: series, full year and
        // six digits, starting at 1.
        QCOMPARE(finalised("sales_order", "2033-02-01T00:00:00.000"), QStringLiteral("AB-2033-000001"));
        // For a document issued in 2033, {SERIES} becomes ANG, {YY} becomes 33, and the start
        // value 50 is padded to four digits, giving ANG/33/0050.
        QCOMPARE(send("POST", "number-ranges", "create",
                      {{"number_range", {{"doc_type", "estimate"}, {"series", "ANG"}, {"reset_policy", "never"},
                                         {"format", "{SERIES}/{YY}/{NNNN}"}, {"padding", 4}, {"start_value", 50},
                                         {"is_default", true}}}})
                     .status,
                 200);
        // An inactive range of the type is passed over.
        send("POST", "number-ranges", "create",
             {{"number_range", {{"doc_type", "estimate"}, {"series", "OLD"}, {"active", false}}}});
        QCOMPARE(finalised("estimate", "2033-05-04T00:00:00.000"), QStringLiteral("ANG/33/0050"));
        // Never reset: the count goes on into the next year.
        QCOMPARE(finalised("estimate", "2034-01-02T00:00:00.000"), QStringLiteral("ANG/34/0051"));
    }

    void codesAreUniquePerCompany()
    {
        DevReply created = send("POST", "cost-centers", "create", {{"cost_center", {{"code", "K9"}, {"name", "Lager"}}}});
        QCOMPARE(created.status, 200);
        const QString id = textOf(created.body["cost_center"], "id");
        // The code differs from the first just in case, so the 409 shows that k9 and K9 count as
        // the same code.
        DevReply twice = send("POST", "cost-centers", "create", {{"cost_center", {{"code", "k9"}, {"name", "Zwei"}}}});
        QCOMPARE(twice.status, 409);
        QVERIFY(twice.body.contains("error"));
        // Saving a record under its own code is no clash.
        QCOMPARE(send("PUT", "cost-centers", "update",
                      {{"cost_center_id", id.toStdString()}, {"cost_center", {{"code", "K9"}, {"name", "Lager 2"}}}})
                     .status,
                 200);
        // Switching a record off hides it from the plain list but doesn't delete it; the two lists
        // below differ just in whether inactive records are asked for.
        QCOMPARE(send("POST", "cost-centers", "set-active", {{"cost_center_id", id.toStdString()}, {"active", false}})
                     .status,
                 200);
        QVERIFY(!valuesOf(list("cost-centers", "cost_centers", false), "code").contains("K9"));
        QVERIFY(valuesOf(list("cost-centers", "cost_centers", true), "code").contains("K9"));
        const QString deletePath =
            QStringLiteral("accounting/cost-centers/delete?company_id=%1&cost_center_id=%2").arg(_companyId, id);
        QCOMPARE(_server->call("DELETE", deletePath, Json::object(), _owner).status, 200);
        // The second attempt finds nothing left to delete.
        QCOMPARE(_server->call("DELETE", deletePath, Json::object(), _owner).status, 404);
    }

    // One default per company; number ranges one per document type.
    void setDefaultLeavesOneDefaultPerScope()
    {
        const Json units = list("units", "units");
        // Takes the second unit, so the test needs at least two in the seed.
        const QString other = textOf(units[1], "id");
        QCOMPARE(send("POST", "units", "set-default", {{"unit_id", other.toStdString()}}).status, 200);
        QStringList defaults;
        for (const Json &unit : list("units", "units"))
            if (unit.value("is_default", false))
                defaults.append(textOf(unit, "id"));
        // Comparing the whole list catches both an old default that stayed and a new one that
        // wasn't set.
        QCOMPARE(defaults, QStringList{other});

        const Json range = {{"doc_type", "invoice"}, {"series", "RX"}, {"is_default", true}};
        // Here the default is set by creating a range, not by set-default. RX takes over for
        // invoices, RE must no longer be marked, and AN stays the default for offers because that
        // is another document type.
        QCOMPARE(send("POST", "number-ranges", "create", {{"number_range", range}}).status, 200);
        QStringList defaultSeries;
        for (const Json &entry : list("number-ranges", "number_ranges"))
            if (entry.value("is_default", false))
                defaultSeries.append(textOf(entry, "doc_type") + '/' + textOf(entry, "series"));
        QVERIFY(defaultSeries.contains("invoice/RX"));
        QVERIFY(!defaultSeries.contains("invoice/RE"));
        QVERIFY(defaultSeries.contains("offer/AN"));
    }

    // Tries a create, a list and a delete with a company id that doesn't exist. The answer is 403,
    // the same as for a company one isn't a member of.
    void everyPathChecksMembership()
    {
        // The owner of the workshop is no member of a company he is not in.
        const Json foreign = {{"company_id", "no-such-company"}, {"product", {{"name", "X"}}}};
        QCOMPARE(_server->call("POST", QStringLiteral("accounting/products/create"), foreign, _owner).status, 403);
        const QString path = QStringLiteral("accounting/number-ranges/list?company_id=no-such-company&include_inactive=false");
        QCOMPARE(_server->call("GET", path, QByteArray(), _owner).status, 403);
        QCOMPARE(_server->call("DELETE", QStringLiteral("accounting/units/delete?company_id=no-such-company&unit_id=u"),
                               Json::object(), _owner)
                     .status,
                 403);
    }
};

} // namespace tst_devserver_master_data

// The tests need no window system, so a main without GUI is enough.
QTEST_GUILESS_MAIN(tst_devserver_master_data::TestDevServerMasterData)
#include "tst_devserver_master_data.moc"
