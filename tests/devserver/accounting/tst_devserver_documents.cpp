/*
 * Exercises the dev server's document endpoints, where offers, delivery notes, credit notes,
 * stornos and other kinds share the same paths and are told apart by doc_type. One server process
 * on a temporary directory serves the whole run, and its seed supplies the customers, invoices and
 * first documents. The tests follow a document from draft to final and check its sums, its number
 * and its lock, then the link between a storno and its invoice, and finally what a member may do.
 * They share the stored data, so the seed counts have to be checked before other tests add
 * documents.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_documents {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Missing keys and values that are not strings come back as an empty string. Several checks use
// this to test in one step that a field is present and filled.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

class TestDevServerDocuments final : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _data;
    // Must come after _data: members are destroyed in reverse order, so the process ends before
    // its directory is deleted.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _member, _workshop;

    // Without a token the call runs as the owner. An empty _member would therefore silently test
    // the owner's rights, which is what the token check in initTestCase prevents.
    DevReply get(const QString &path, const QString &token = {})
    {
        return _server->call("GET", path, QByteArray(), token.isEmpty() ? _owner : token);
    }
    DevReply send(const QByteArray &method, const QString &path, const Json &body, const QString &token = {})
    {
        return _server->call(method, path, body, token.isEmpty() ? _owner : token);
    }
    // Copies the rows out of the reply, so the result can be counted and indexed after the reply
    // is gone. The limit of 100 is sent so that the size checks see the full set of these small
    // lists.
    QList<Json> listOf(const char *type)
    {
        const DevReply reply = get(QStringLiteral("accounting/documents/list?company_id=%1&doc_type=%2&limit=100")
                                       .arg(_workshop, QLatin1String(type)));
        QList<Json> rows;
        for (const Json &row : reply.body["documents"])
            rows.append(row);
        return rows;
    }
    QString customerId(int index)
    {
        return text(get(QStringLiteral("accounting/customers/list?company_id=") + _workshop).body["customers"][index], "id");
    }
    Json createDocument(const Json &document)
    {
        const DevReply reply = send("POST", QStringLiteral("accounting/documents/create"),
                                    Json{{"company_id", _workshop.toStdString()}, {"document", document}});
        // QCOMPARE leaves the enclosing function with a plain return, which would not compile in a
        // function that returns Json. The lambda absorbs that return: a wrong status is recorded
        // as a failure, but createDocument still goes on and hands back the body.
        [&] { QCOMPARE(reply.status, 200); }();
        return reply.body;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _workshop = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        QVERIFY(!_owner.isEmpty() && !_member.isEmpty() && !_workshop.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // Has to stay the first test. QtTest runs the slots in the order of their declaration, and the
    // next test creates two more offers, after which the count of three would no longer hold.
    void seedHoldsEveryType()
    {
        const QList<Json> offers = listOf("offer");
        QCOMPARE(offers.size(), 3);
        QCOMPARE(std::count_if(offers.begin(), offers.end(), [](const Json &row) { return text(row, "status") == "final"; }), 1);
        for (const Json &row : offers)
            QVERIFY(!text(row, "customer_name").isEmpty());
        // Passing the type as the message shows which one failed, as the condition reads the same
        // on every round of the loop.
        for (const char *type : {"estimate", "sales_order", "delivery_note", "credit_note", "proforma_invoice"})
            QVERIFY2(listOf(type).size() == 1, type);
        const QList<Json> stornos = listOf("storno");
        QCOMPARE(stornos.size(), 1);
        QCOMPARE(text(stornos.first(), "status"), QStringLiteral("final"));
        QVERIFY(text(stornos.first(), "number").startsWith(QStringLiteral("ST-")));
        QCOMPARE(text(listOf("proforma_invoice").first(), "currency"), QStringLiteral("CHF"));
        QVERIFY(!text(listOf("credit_note").first(), "related_document_id").isEmpty());
        // The storno's page opens the invoice it cancels through the documents path.
        const DevReply invoice = get(QStringLiteral("accounting/documents/get?company_id=%1&document_id=%2")
                                         .arg(_workshop, text(stornos.first(), "related_document_id")));
        QCOMPARE(invoice.status, 200);
        QCOMPARE(text(invoice.body, "doc_type"), QStringLiteral("invoice"));

        // Three active currencies here against four with include_inactive below, so exactly one is
        // switched off. The default one is expected at the front.
        const DevReply active = get(QStringLiteral("accounting/currencies/list?company_id=%1&include_inactive=false").arg(_workshop));
        QCOMPARE(active.body["currencies"].size(), std::size_t(3));
        QCOMPARE(text(active.body["currencies"][0], "code"), QStringLiteral("EUR"));
        QVERIFY(active.body["currencies"][0].value("is_default", false));
        const DevReply all = get(QStringLiteral("accounting/currencies/list?company_id=%1&include_inactive=true").arg(_workshop));
        QCOMPARE(all.body["currencies"].size(), std::size_t(4));
    }

    void createUpdateFinalizeNumbersExactly()
    {
        // Status and locked are sent with values a client must not be able to set; the new
        // document has to come back as an unlocked draft all the same. The far-off year gives the
        // offer a number range that starts at 1.
        const Json created = createDocument(
            {{"doc_type", "offer"}, {"customer_id", customerId(0).toStdString()}, {"status", "final"}, {"locked", true},
             {"issued_date", "2031-05-04T00:00:00.000"},
             {"items", Json::array({{{"name", "A"}, {"quantity", 3}, {"unit_price_net", 0.1}, {"vat_rate", 19}},
                                    {{"name", "B"}, {"quantity", 1}, {"unit_price_net", 0.35}, {"vat_rate", 7},
                                     {"discount_percent", 10}}})}});
        QCOMPARE(text(created, "status"), QStringLiteral("draft"));
        QCOMPARE(created["locked"], Json(false));
        // Line A is 3 × 0.1 = 0.30; line B is 0.35 less 10 % = 0.315, rounded up to 0.32; together
        // 0.62. The tax is 0.057, rounded to 0.06, plus 0.0224, rounded to 0.02. Comparing the
        // dumped text instead of the number also catches a stray binary remainder such as
        // 0.6200000000000001.
        QCOMPARE(created["total_net"].dump(), std::string("0.62"));
        QCOMPARE(created["total_tax"].dump(), std::string("0.08"));
        // Each rate rounded once and the totals their sums: 0.30 + 0.06 at 19 %, 0.32 + 0.02 at 7 %.
        QCOMPARE(created["total_gross"].dump(), std::string("0.7"));
        const QString id = text(created, "id");
        // Sends a title alone, which is accepted while the document is still a draft; the same
        // call is refused once it is final.
        const DevReply updated = send("PUT", QStringLiteral("accounting/documents/update"),
                                      {{"company_id", _workshop.toStdString()}, {"document_id", id.toStdString()},
                                       {"document", {{"title", "Neu"}}}});
        QCOMPARE(updated.status, 200);
        QCOMPARE(text(updated.body, "title"), QStringLiteral("Neu"));

        const Json finalize = {{"company_id", _workshop.toStdString()}, {"document_id", id.toStdString()}};
        const DevReply first = send("POST", QStringLiteral("accounting/documents/finalize"), finalize);
        QCOMPARE(first.status, 200);
        // The year in the number comes from issued_date, not from today's date.
        QCOMPARE(text(first.body, "number"), QStringLiteral("AN-2031-000001"));
        QCOMPARE(text(first.body, "status"), QStringLiteral("final"));
        QCOMPARE(first.body["locked"], Json(true));
        // Finalizing works once. After it, even an update with an empty document object gets 409,
        // so the refusal depends on the state and not on what would change.
        QCOMPARE(send("POST", QStringLiteral("accounting/documents/finalize"), finalize).status, 409);
        QCOMPARE(send("PUT", QStringLiteral("accounting/documents/update"),
                      {{"company_id", _workshop.toStdString()}, {"document_id", id.toStdString()}, {"document", Json::object()}})
                     .status,
                 409);
        // Reads the document again, because the finalize reply alone would not show that the new
        // status was stored.
        const DevReply stored = get(QStringLiteral("accounting/documents/get?company_id=%1&document_id=%2").arg(_workshop, id));
        QCOMPARE(text(stored.body, "status"), QStringLiteral("final"));
        QCOMPARE(get(QStringLiteral("accounting/documents/get?company_id=%1&document_id=nope").arg(_workshop)).status, 404);
        // A second document of the type and year takes the next number.
        const Json second = createDocument({{"doc_type", "offer"}, {"issued_date", "2031-12-31T00:00:00.000"}});
        const DevReply next = send("POST", QStringLiteral("accounting/documents/finalize"),
                                   {{"company_id", _workshop.toStdString()}, {"document_id", text(second, "id").toStdString()}});
        // Getting 000002 also shows that the refused second finalize above did not use up a
        // number. The last day of the year still counts towards 2031.
        QCOMPARE(text(next.body, "number"), QStringLiteral("AN-2031-000002"));
    }

    void stornoMarksItsInvoiceOnce()
    {
        // Takes the first final invoice. It must not have a storno yet, or the creation below
        // would be answered with 409 instead of 200.
        const DevReply invoices = get(QStringLiteral("accounting/invoices/list?company_id=%1&status=final").arg(_workshop));
        const Json invoice = invoices.body["invoices"][0];
        const QString invoiceId = text(invoice, "id");
        const Json storno = createDocument({{"doc_type", "storno"}, {"related_document_id", invoiceId.toStdString()},
                                            {"customer_id", invoice["customer_id"]}});
        // Fetches the invoice anew on every call, since creating or deleting a storno changes the
        // invoice on the server and a kept copy would be stale.
        const auto invoiceNow = [&] {
            return get(QStringLiteral("accounting/invoices/get?company_id=%1&invoice_id=%2").arg(_workshop, invoiceId)).body;
        };
        // Creating the storno is enough to mark the invoice; no finalize call is needed.
        QCOMPARE(invoiceNow()["has_storno"], Json(true));
        QCOMPARE(text(invoiceNow(), "storno_document_id"), text(storno, "id"));
        // Sent directly because createDocument expects 200. The refusal must name the storno
        // already there, so that a client can open it. A related id that does not exist is a
        // different case and gives 400.
        const DevReply again = send("POST", QStringLiteral("accounting/documents/create"),
                                    {{"company_id", _workshop.toStdString()},
                                     {"document", {{"doc_type", "storno"}, {"related_document_id", invoiceId.toStdString()}}}});
        QCOMPARE(again.status, 409);
        QCOMPARE(text(again.body, "existing_document_id"), text(storno, "id"));
        QVERIFY(!text(again.body, "error").isEmpty());
        QCOMPARE(send("POST", QStringLiteral("accounting/documents/create"),
                      {{"company_id", _workshop.toStdString()}, {"document", {{"doc_type", "storno"}, {"related_document_id", "nope"}}}})
                     .status,
                 400);

        // The type in the query has to match the stored one. With the wrong type the document
        // counts as not found, and it must survive this call for the proper delete that follows.
        const QString wrongType = QStringLiteral("accounting/documents/delete?company_id=%1&document_id=%2&doc_type=offer")
                                      .arg(_workshop, text(storno, "id"));
        QCOMPARE(send("DELETE", wrongType, Json::object()).status, 404);
        const DevReply removed = send("DELETE", QStringLiteral("accounting/documents/delete?company_id=%1&document_id=%2&doc_type=storno")
                                                    .arg(_workshop, text(storno, "id")),
                                      Json::object());
        QCOMPARE(removed.status, 200);
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the braces.
        QCOMPARE(removed.body, (Json{{"deleted", true}}));
        QCOMPARE(invoiceNow()["has_storno"], Json(false));
        // Once the storno is gone, the flag stays as false but the id key must vanish. An empty
        // string would not do, hence contains() instead of text().
        QVERIFY(!invoiceNow().contains("storno_document_id"));
        // With the storno of this test deleted, the seeded one is left. It is final and must
        // therefore resist deletion.
        const QString finalStorno = text(listOf("storno").first(), "id");
        QCOMPARE(send("DELETE", QStringLiteral("accounting/documents/delete?company_id=%1&document_id=%2&doc_type=storno")
                                    .arg(_workshop, finalStorno),
                      Json::object())
                     .status,
                 409);
    }

    // Rights are checked per document type and per action: the same member may list offers but not
    // delivery notes, and may not create an offer. The unknown type is requested as the owner, so
    // that the 400 cannot be hidden by a missing right.
    void membersNeedTheTypesKey()
    {
        const QString offers = QStringLiteral("accounting/documents/list?company_id=%1&doc_type=offer").arg(_workshop);
        QCOMPARE(get(offers, _member).status, 200);
        QCOMPARE(get(QStringLiteral("accounting/documents/list?company_id=%1&doc_type=delivery_note").arg(_workshop), _member).status,
                 403);
        QCOMPARE(send("POST", QStringLiteral("accounting/documents/create"),
                      {{"company_id", _workshop.toStdString()}, {"document", {{"doc_type", "offer"}}}}, _member)
                     .status,
                 403);
        QCOMPARE(get(QStringLiteral("accounting/documents/list?company_id=%1&doc_type=bogus").arg(_workshop)).status, 400);
    }
};

} // namespace tst_devserver_documents

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file and not
// in a header.
QTEST_MAIN(tst_devserver_documents::TestDevServerDocuments)
#include "tst_devserver_documents.moc"
