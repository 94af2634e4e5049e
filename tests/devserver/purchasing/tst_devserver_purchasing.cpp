/*
 * Runs a development server process on a temporary data directory and checks its supplier and
 * purchase document endpoints against the seeded demo data. One server serves the whole run:
 * initTestCase starts it, logs in and picks the company that the helpers put into list queries.
 * The test slots send requests through get and send and compare status codes and JSON replies.
 * Rows created by one slot stay for the later ones, so expected counts and numbers depend on the
 * seed plus whatever ran before.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_purchasing {

namespace {

// These accounts have to exist on a fresh data directory, because initTestCase logs in without
// creating them.
const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// A missing key, a null and a non-string value all give an empty string, so callers can test with
// isEmpty or join optional fields.
QString textOf(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns the first match as a pointer into list, or null. The list must outlive the pointer, so
// callers keep it in a local variable or finish within one expression.
const Json *named(const Json &list, const char *key, const char *name)
{
    for (const Json &entry : list) {
        // An absent key compares as an empty string, but a key that is present with null would
        // throw. Use this only on fields that hold a string or are left out.
        if (entry.value(key, std::string()) == name)
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDevServerPurchasing final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Declared after _data so that it is destroyed first, while the directory still exists.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _member, _companyId;

    // An empty token means the owner's, so this helper cannot send a request without a login.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    DevReply send(const QByteArray &method, const char *path, const Json &body)
    {
        return _server->call(method, QString::fromLatin1(path), body, _owner);
    }
    // Picks the array out of the reply and drops the status. An object reply without that key
    // yields null, which iterates as an empty list.
    Json suppliers(bool inactive)
    {
        return get(QStringLiteral("accounting/suppliers/list?company_id=%1&include_inactive=%2")
                       .arg(_companyId, inactive ? QStringLiteral("true") : QStringLiteral("false")))
            .body["suppliers"];
    }
    // The query is appended as it stands, so it must already be in key=value form joined with
    // ampersands.
    Json documents(const QString &query)
    {
        return get(QStringLiteral("accounting/purchase-documents/list?company_id=%1&%2").arg(_companyId, query))
            .body["documents"];
    }
    // Searches inactive suppliers too and needs a name that the list holds. The temporary list
    // lives until the end of the expression, long enough for textOf to copy the id.
    QString supplierId(const char *name) { return textOf(*named(suppliers(true), "company_name", name), "id"); }

private Q_SLOTS:
    // The order matters: logins need the running server, and the company list needs the owner's
    // token. A failed check here makes Qt Test skip the test slots.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _companyId = textOf(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_companyId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    void seededSuppliersAndDocuments()
    {
        const Json active = suppliers(false);
        QVERIFY(named(active, "company_name", "Stahlhandel Nord GmbH"));
        QVERIFY(named(active, "first_name", "Petra"));
        QVERIFY(!named(active, "company_name", "Altlieferant Schmitt"));
        QVERIFY(named(suppliers(true), "company_name", "Altlieferant Schmitt"));
        // The other seeds name their suppliers the way this one does: once each, by company name
        // or first and last name, so no list or picker shows a nameless one.
        QStringList names;
        for (const Json &supplier : suppliers(true)) {
            // Absent parts add nothing, so a company and a person both reduce to one comparable
            // string.
            const QString name = textOf(supplier, "company_name") + textOf(supplier, "first_name") + textOf(supplier, "last_name");
            QVERIFY2(!name.trimmed().isEmpty(), supplier.dump().c_str());
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;
        }

        const Json invoices = documents(QStringLiteral("doc_type=supplier_invoice"));
        // The reporting seed's invoices name the same suppliers; this one is the purchasing seed's.
        const auto steel = std::find_if(invoices.begin(), invoices.end(), [](const Json &d) {
            // Both keys must be present in each invoice, since reading a missing key from a const
            // object is undefined.
            return d["supplier_name"] == "Stahlhandel Nord GmbH" && d["total_gross"] == Json(1428.0);
        });
        QVERIFY(steel != invoices.end());
        const Json *invoice = &*steel;
        QCOMPARE((*invoice)["status"], "final");
        QVERIFY(textOf(*invoice, "number").startsWith(QStringLiteral("ER-")));
        // Lists give the bare date, ten characters as in 2026-03-07, whereas finalize replies with
        // a time part as well.
        QCOMPARE(textOf(*invoice, "issued_date").size(), 10);
        QCOMPARE(documents(QStringLiteral("doc_type=supplier_credit_note")).size(), 1u);
        QCOMPARE(documents(QStringLiteral("doc_type=purchase_order&status=draft")).size(), 1u);
        // The dashboard's seed adds expenses of its own; this one has no supplier.
        const Json expenses = documents(QStringLiteral("doc_type=expense"));
        // The key must be present with a null value, not left out.
        QVERIFY(std::any_of(expenses.begin(), expenses.end(),
                            [](const Json &expense) { return expense["supplier_name"].is_null(); }));
        QCOMPARE(get(QStringLiteral("accounting/suppliers/list?company_id=someone-else")).status, 403);
    }

    void supplierCreateAndUpdate()
    {
        const DevReply nameless =
            send("POST", "accounting/suppliers/create", {{"company_id", _companyId.toStdString()}, {"supplier", {{"email", "x@y"}}}});
        QCOMPARE(nameless.status, 400);
        // The sent supplier_no of 1 is not adopted: the server assigns 5. That value assumes no
        // other slot has created a supplier before.
        const DevReply created = send("POST", "accounting/suppliers/create",
                                      {{"company_id", _companyId.toStdString()},
                                       {"supplier", {{"company_name", "Elektro Wagner GmbH"}, {"supplier_no", 1}, {"active", true}}}});
        QCOMPARE(created.status, 200);
        QCOMPARE(created.body["supplier_no"], Json(5));
        const QString id = textOf(created.body, "id");
        // The update leaves out supplier_no, and the checks below require that number and the
        // creation time to survive.
        const DevReply updated = send("PUT", "accounting/suppliers/update",
                                      {{"company_id", _companyId.toStdString()},
                                       {"supplier_id", id.toStdString()},
                                       {"supplier", {{"id", id.toStdString()}, {"company_name", "Elektro Wagner"}}}});
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.body["company_name"], "Elektro Wagner");
        QCOMPARE(updated.body["supplier_no"], Json(5));
        QCOMPARE(updated.body["created_at"], created.body["created_at"]);
    }

    void documentCycle()
    {
        // Older than every seeded document, which are all of the last 60 days.
        const QDate older = QDate::currentDate().addDays(-90);
        const std::string olderText = older.toString(Qt::ISODate).toStdString();
        // Asks for status final on purpose, since create must answer with an unlocked draft
        // anyway. The supplier is added step by step below: missing, unknown, then valid.
        Json document = {{"doc_type", "supplier_invoice"},
                         {"status", "final"},
                         {"issued_date", "2026-03-07T00:00:00.000"},
                         {"service_from", "2026-03-01T00:00:00.000"},
                         {"total_gross", 21.42},
                         {"items", Json::array({{{"name", "A"}, {"line_gross", 21.42}, {"custom", "kept"}}})}};
        QCOMPARE(send("POST", "accounting/purchase-documents/create",
                      {{"company_id", _companyId.toStdString()}, {"document", document}})
                     .status,
                 400); // a supplier invoice needs a supplier
        document["supplier_id"] = "nobody";
        QCOMPARE(send("POST", "accounting/purchase-documents/create",
                      {{"company_id", _companyId.toStdString()}, {"document", document}})
                     .status,
                 400);
        document["supplier_id"] = supplierId("Schrauben Meier KG").toStdString();
        const DevReply created =
            send("POST", "accounting/purchase-documents/create", {{"company_id", _companyId.toStdString()}, {"document", document}});
        QCOMPARE(created.status, 200);
        QCOMPARE(created.body["status"], "draft");
        QCOMPARE(created.body["locked"], false);
        // Item fields such as this one must come back unchanged.
        QCOMPARE(created.body["items"][0]["custom"], "kept");
        QCOMPARE(created.body["service_from"], "2026-03-01T00:00:00.000");
        const std::string id = textOf(created.body, "id").toStdString();

        // A date that is not in ISO form is refused, and the document must stay a draft, because
        // the next call finalizes it.
        QCOMPARE(send("POST", "accounting/purchase-documents/finalize",
                      {{"company_id", _companyId.toStdString()}, {"document_id", id}, {"issue_date", "7.3.2026"}})
                     .status,
                 400);
        // The issue_date given here replaces the 2026-03-07 sent at creation.
        const DevReply finalized = send("POST", "accounting/purchase-documents/finalize",
                                        {{"company_id", _companyId.toStdString()}, {"document_id", id}, {"issue_date", olderText}});
        QCOMPARE(finalized.status, 200);
        QCOMPARE(finalized.body["status"], "final");
        QCOMPARE(finalized.body["locked"], true);
        QCOMPARE(finalized.body["issued_date"], olderText + "T00:00:00.000");
        // The year in the number comes from the issue date, not from today. Run on 2026-02-10,
        // older is 2025-11-12 and the number must start with ER-2025-.
        QVERIFY(QRegularExpression(QStringLiteral("^ER-%1-\\d{4}$").arg(older.year())).match(textOf(finalized.body, "number")).hasMatch());
        QCOMPARE(finalized.body["total_gross"], Json(21.42));

        // The body now has a valid supplier, so the 409 comes from the final state and not from
        // the supplier checks above.
        QCOMPARE(send("PUT", "accounting/purchase-documents/update",
                      {{"company_id", _companyId.toStdString()}, {"document_id", id}, {"document", document}})
                     .status,
                 409);
        QCOMPARE(send("POST", "accounting/purchase-documents/finalize", {{"company_id", _companyId.toStdString()}, {"document_id", id}})
                     .status,
                 409);
        QCOMPARE(get(QStringLiteral("accounting/purchase-documents/get?company_id=%1&document_id=missing").arg(_companyId)).status,
                 404);
        // Newest first: the seeded invoice before this older one.
        const Json all = documents(QStringLiteral("doc_type=supplier_invoice"));
        // Gives the position in the list, or the list size when the id is absent.
        const auto at = [&all](const std::string &documentId) {
            return std::find_if(all.begin(), all.end(), [&](const Json &d) { return d["id"] == documentId; }) - all.begin();
        };
        const Json *seeded = named(all, "supplier_name", "Stahlhandel Nord GmbH");
        // Must precede the lines below, which dereference seeded and use at(id) as an index.
        QVERIFY(seeded && at(id) < std::ptrdiff_t(all.size()));
        QVERIFY(at(textOf(*seeded, "id").toStdString()) < at(id));
        QCOMPARE(all[at(id)]["supplier_name"], "Schrauben Meier KG");
        QCOMPARE(all[at(id)]["issued_date"], olderText);
        // At least two supplier invoices exist by now, so a single result shows that the limit
        // applies.
        QCOMPARE(documents(QStringLiteral("doc_type=supplier_invoice&limit=1")).size(), 1u);
        // This one and the reporting seed's invoice of that supplier.
        QCOMPARE(documents(QStringLiteral("doc_type=supplier_invoice&supplier_id=") + supplierId("Schrauben Meier KG")).size(), 2u);
    }
};

} // namespace tst_devserver_purchasing

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_devserver_purchasing::TestDevServerPurchasing)
#include "tst_devserver_purchasing.moc"
