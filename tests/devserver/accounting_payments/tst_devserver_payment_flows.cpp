/*
 * Checks payments, their allocation to purchase documents and bank statement lines on a
 * development server with a temporary data directory. Setup finds the seeded house bank account,
 * one supplier and that supplier's documents, and keeps their ids for the tests. These send
 * requests as the owner and compare both the status and the stored result. The amounts build on
 * each other: the seeded invoice is 1428.00, of which 1000.00 is already allocated, so the
 * allocation test works with the remaining 428.00.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_payment_flows {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Missing keys, nulls and values that aren't text come back as an empty string.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns the first match as a pointer into the list, or null if there is none. The list must
// therefore outlive the pointer, which is why callers keep an answer in a variable first. An empty
// value would also match entries that lack the key.
const Json *withText(const Json &list, const char *key, const char *value)
{
    for (const Json &entry : list) {
        if (text(entry, key) == QString::fromUtf8(value))
            return &entry;
    }
    return nullptr;
}

} // namespace

class TestDevServerPaymentFlows final : public QObject {
    Q_OBJECT
    QTemporaryDir _data;
    // Comes after the directory, so that it is destroyed first.
    std::unique_ptr<DevServerProcess> _server;
    // Ids found by initTestCase. _steelOrder may stay empty, and the check that uses it is then
    // left out; the rest are required.
    QString _owner, _companyId, _house, _steel, _steelInvoice, _steelCredit, _steelOrder;

    DevReply get(const QString &path) { return _server->call("GET", path, QByteArray(), _owner); }
    DevReply send(const QByteArray &method, const QString &path, const Json &body)
    {
        return _server->call(method, path, body, _owner);
    }
    QString company() const { return _companyId; }
    // The direction is "in" or "out"; the server refuses a list without one, as a test below
    // shows.
    Json payments(const char *direction)
    {
        return get(QStringLiteral("accounting/payments/list?company_id=%1&direction=%2").arg(_companyId, QLatin1String(direction)))
            .body["payments"];
    }
    Json allocationsOf(const QString &paymentId)
    {
        return get(QStringLiteral("accounting/supplier-payment-allocations/list?company_id=%1&payment_id=%2").arg(_companyId, paymentId))
            .body["allocations"];
    }
    // Creates an outgoing payment from the house bank account to the seeded supplier. A refusal
    // gives an empty id, which the caller has to check before using it.
    QString newPayment(double amount)
    {
        const DevReply created = send("POST", QStringLiteral("accounting/payments/create"),
                                      {{"company_id", _companyId.toStdString()},
                                       {"payment", {{"direction", "out"}, {"amount", amount}, {"currency", "EUR"},
                                                    {"supplier_id", _steel.toStdString()},
                                                    {"payment_account_id", _house.toStdString()},
                                                    {"paid_at", "2026-03-01T00:00:00.000"}}}});
        return created.status == 200 ? text(created.body, "id") : QString();
    }
    // Payment and document together identify an allocation, so no id of its own is sent. A second
    // call with the same pair replaces the amount.
    DevReply upsert(const QString &paymentId, const QString &documentId, double amount)
    {
        return send("POST", QStringLiteral("accounting/supplier-payment-allocations/upsert"),
                    {{"company_id", _companyId.toStdString()},
                     {"allocation", {{"payment_id", paymentId.toStdString()}, {"purchase_document_id", documentId.toStdString()},
                                     {"amount", amount}}}});
    }

private Q_SLOTS:
    // Each step needs the one before: the token for the company, the company for accounts and
    // suppliers, and the supplier for its documents.
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _companyId = text(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        const Json accounts =
            get(QStringLiteral("accounting/payment-accounts/list?company_id=%1&include_inactive=true").arg(_companyId)).body["payment_accounts"];
        _house = text(*withText(accounts, "name", "Geschäftskonto Hausbank"), "id");
        const Json suppliers =
            get(QStringLiteral("accounting/suppliers/list?company_id=%1&include_inactive=true").arg(_companyId)).body["suppliers"];
        _steel = text(*withText(suppliers, "company_name", "Stahlhandel Nord GmbH"), "id");
        const Json documents = get(QStringLiteral("accounting/purchase-documents/list?company_id=%1&supplier_id=%2&limit=200")
                                       .arg(_companyId, _steel)).body["documents"];
        for (const Json &document : documents) {
            const QString type = text(document, "doc_type");
            // The reference picks the member to fill by document type. Whatever is neither an
            // invoice nor a credit note goes to _steelOrder.
            QString &slot = type == QLatin1String("supplier_invoice") ? _steelInvoice
                            : type == QLatin1String("supplier_credit_note") ? _steelCredit
                                                                             : _steelOrder;
            // The reporting seed's invoices of this supplier stand beside the one the payment is allocated to.
            if (slot.isEmpty() && (&slot != &_steelInvoice || document["total_gross"] == Json(1428.0)))
                slot = text(document, "id");
        }
        // _steelOrder is left out on purpose, since the seed may do without such a document.
        QVERIFY(!_house.isEmpty() && !_steel.isEmpty() && !_steelInvoice.isEmpty() && !_steelCredit.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // Follows the seeded links from both ends: the payment to its invoice through the allocation,
    // and the payment to its statement line through bank_transaction_id.
    void seedHasPaymentsAllocationAndStatementLines()
    {
        const Json incoming = payments("in");
        const Json *bakery = withText(incoming, "counterparty_name", "Bäckerei Schulze GmbH");
        QVERIFY(bakery);
        QCOMPARE((*bakery)["amount"], Json(1190.0));
        QCOMPARE(text(*bakery, "payment_account_id"), _house);

        const Json outgoing = payments("out");
        // The temporary bytes live until the end of this statement, which is long enough because
        // withText doesn't keep the value.
        const Json *steel = withText(outgoing, "supplier_id", _steel.toUtf8().constData());
        const Json *rent = withText(outgoing, "counterparty_name", "Immobilien Vogt");
        QVERIFY(steel && rent);
        // A payment without a supplier leaves the field out altogether; a null would fail here.
        QVERIFY(!rent->contains("supplier_id"));
        QCOMPARE((*rent)["amount"], Json(850.0));
        // Exactly one allocation of 1000.00, which leaves 1428.00 - 1000.00 = 428.00 open on the
        // invoice.
        const Json allocated = allocationsOf(text(*steel, "id"));
        QCOMPARE(allocated.size(), std::size_t(1));
        QCOMPARE(text(allocated[0], "purchase_document_id"), _steelInvoice);
        QCOMPARE(allocated[0]["amount"], Json(1000.0));

        const Json lines = get(QStringLiteral("accounting/bank-transactions/list?company_id=%1&limit=500").arg(_companyId))
                               .body["bank_transactions"];
        const Json *bakeryLine = withText(lines, "reference", "Rechnung RE-2026-0001");
        QVERIFY(bakeryLine);
        QCOMPARE(text(*bakeryLine, "source"), QStringLiteral("import"));
        QVERIFY(!text(*bakeryLine, "counterparty_iban").isEmpty());
        // The payment names the very statement line found by its reference, so both records
        // describe the same money.
        QCOMPARE(text(*bakery, "bank_transaction_id"), text(*bakeryLine, "id"));
        // Lines entered by hand stand in the same list as imported ones and differ in their
        // source.
        const Json *cash = withText(lines, "counterparty_name", "Tankstelle am Ring");
        QVERIFY(cash);
        QCOMPARE(text(*cash, "source"), QStringLiteral("manual"));
    }

    void paymentsAreCheckedAndEditsKeepTheirLink()
    {
        const QString base = QStringLiteral("accounting/payments/");
        // The direction is required; leaving it out is an error and doesn't mean both.
        QCOMPARE(get(QStringLiteral("accounting/payments/list?company_id=%1").arg(_companyId)).status, 400);
        // In each of the three refused payments one field has a value the server can't accept: the
        // direction, the supplier or the account.
        const Json badDirection = {{"company_id", _companyId.toStdString()}, {"payment", {{"direction", "transfer"}, {"amount", 1}}}};
        QCOMPARE(send("POST", base + QStringLiteral("create"), badDirection).status, 400);
        const Json strangeSupplier = {{"company_id", _companyId.toStdString()},
                                      {"payment", {{"direction", "out"}, {"amount", 1}, {"supplier_id", "nobody"}}}};
        QCOMPARE(send("POST", base + QStringLiteral("create"), strangeSupplier).status, 400);
        const Json strangeAccount = {{"company_id", _companyId.toStdString()},
                                     {"payment", {{"direction", "in"}, {"amount", 1}, {"payment_account_id", "nowhere"}}}};
        QCOMPARE(send("POST", base + QStringLiteral("create"), strangeAccount).status, 400);

        const Json incoming = payments("in");
        const Json *bakery = withText(incoming, "counterparty_name", "Bäckerei Schulze GmbH");
        QVERIFY(bakery);
        const QString id = text(*bakery, "id");
        const QString link = text(*bakery, "bank_transaction_id");
        // The update leaves out bank_transaction_id. The server must keep the stored link, or
        // editing a payment's reference would cut it off from its statement line.
        const DevReply updated = send("PUT", base + QStringLiteral("update"),
                                      {{"company_id", _companyId.toStdString()}, {"payment_id", id.toStdString()},
                                       {"payment", {{"direction", "in"}, {"amount", 1190.0}, {"currency", "EUR"},
                                                    {"counterparty_name", "Bäckerei Schulze GmbH"}, {"reference", "geändert"}}}});
        QVERIFY2(updated.status == 200, updated.body.dump().c_str());
        QCOMPARE(text(updated.body, "bank_transaction_id"), link);
        // The creation time wasn't sent either and has to survive the edit.
        QVERIFY(!text(updated.body, "created_at").isEmpty());
        QCOMPARE(text(updated.body, "reference"), QStringLiteral("geändert"));
    }

    // A payment of 428.00 settles the invoice's open 428.00; one cent more than the payment is refused.
    void allocationsStayWithinPaymentAndDocument()
    {
        const QString payment = newPayment(428.0);
        QVERIFY(!payment.isEmpty());
        QCOMPARE(upsert(payment, _steelInvoice, 428.0).status, 200);
        // The payment is already used up by the invoice, so even 1.00 more would make 429.00 out
        // of 428.00.
        const DevReply tooMuch = upsert(payment, _steelCredit, 1.0);
        QCOMPARE(tooMuch.status, 409);
        // Compares the whole body, so the wording of the message and the absence of other fields
        // are fixed too.
        QCOMPARE(tooMuch.body, Json({{"error", "Zuordnungen übersteigen den Betrag"}}));
        // One cent above the payment. The invoice's open amount is also 428.00, so both limits are
        // crossed.
        QCOMPARE(upsert(payment, _steelInvoice, 428.01).status, 409);
        // Saving again for the same document replaces its amount.
        QCOMPARE(upsert(payment, _steelInvoice, 400.0).status, 200);
        // Still one allocation, now at 400.00. Had the amounts been added, 828.00 would have gone
        // over the payment and been refused.
        QCOMPARE(allocationsOf(payment).size(), std::size_t(1));
        QCOMPARE(allocationsOf(payment)[0]["amount"], Json(400.0));
        if (!_steelOrder.isEmpty())
            QCOMPARE(upsert(payment, _steelOrder, 1.0).status, 400);
        // Money received can't be allocated to a supplier's document, so the wrong direction gives
        // 400, not the 409 of an amount that is too high.
        const QString incoming = text(payments("in")[0], "id");
        QCOMPARE(upsert(incoming, _steelInvoice, 1.0).status, 400);

        const QString path = QStringLiteral("accounting/supplier-payment-allocations/delete");
        // This path takes its ids from the body, while deleting a payment below takes them from
        // the query.
        const Json ids = {{"company_id", _companyId.toStdString()}, {"payment_id", payment.toStdString()},
                          {"purchase_document_id", _steelInvoice.toStdString()}};
        QCOMPARE(send("DELETE", path, ids).status, 200);
        QCOMPARE(send("DELETE", path, ids).status, 404);
        QVERIFY(allocationsOf(payment).empty());

        // Gives the payment an allocation again, so that deleting the payment has something to
        // take along.
        QCOMPARE(upsert(payment, _steelCredit, 10.0).status, 200);
        QCOMPARE(send("DELETE", QStringLiteral("accounting/payments/delete?company_id=%1&payment_id=%2").arg(_companyId, payment),
                      Json::object()).status, 200);
        // The allocations went with the payment, and asking for those of a deleted payment gives
        // an empty list.
        QVERIFY(allocationsOf(payment).empty());
    }

    // Starts from one valid line and changes a single field in each refused copy. The unchanged
    // line is accepted at the end, which shows that the changed field caused each 400.
    void statementLinesAreCheckedAndDeleted()
    {
        const QString path = QStringLiteral("accounting/bank-transactions/create");
        // The far-off booking date puts this line ahead of the seeded ones, so the list with
        // limit=1 further down returns it. The negative amount stands for money going out.
        Json line = {{"payment_account_id", _house.toStdString()}, {"booking_date", "2099-01-01T00:00:00.000"},
                     {"currency", "EUR"}, {"amount", -428.0}, {"source", "manual"}, {"raw_payload", Json::object()}};
        Json wrongSource = line;
        wrongSource["source"] = "bank";
        QCOMPARE(send("POST", path, {{"company_id", _companyId.toStdString()}, {"bank_transaction", wrongSource}}).status, 400);
        Json noPayload = line;
        // The field must be present, though an empty object is enough, as the accepted line shows.
        noPayload.erase("raw_payload");
        QCOMPARE(send("POST", path, {{"company_id", _companyId.toStdString()}, {"bank_transaction", noPayload}}).status, 400);
        Json otherAccount = line;
        otherAccount["payment_account_id"] = "nowhere";
        QCOMPARE(send("POST", path, {{"company_id", _companyId.toStdString()}, {"bank_transaction", otherAccount}}).status, 400);
        const DevReply created = send("POST", path, {{"company_id", _companyId.toStdString()}, {"bank_transaction", line}});
        QCOMPARE(created.status, 200);
        const QString id = text(created.body, "id");

        // Narrowed to the account and to one line, which must be the one just created, with the
        // sign of its amount kept.
        const Json newest = get(QStringLiteral("accounting/bank-transactions/list?company_id=%1&limit=1&payment_account_id=%2")
                                    .arg(_companyId, _house)).body["bank_transactions"];
        QCOMPARE(newest.size(), std::size_t(1));
        QCOMPARE(text(newest[0], "id"), id);
        QCOMPARE(newest[0]["amount"], Json(-428.0));

        const QString remove = QStringLiteral("accounting/bank-transactions/delete?company_id=%1&bank_transaction_id=%2").arg(_companyId, id);
        QCOMPARE(send("DELETE", remove, Json::object()).status, 200);
        // The line is gone after the first delete, so repeating it is answered with 404.
        QCOMPARE(send("DELETE", remove, Json::object()).status, 404);
    }
};

} // namespace tst_devserver_payment_flows

// Starts the slots with a QCoreApplication and no GUI; the moc output below belongs to the class
// defined above.
QTEST_GUILESS_MAIN(tst_devserver_payment_flows::TestDevServerPaymentFlows)
#include "tst_devserver_payment_flows.moc"
