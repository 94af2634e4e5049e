/*
 * Takes invoices through their life on a running dev server: draft, final, sent and paid, with the
 * steps that each status permits or refuses. Fresh drafts come from a helper with fixed contents,
 * while invoices in later states are picked from the server's list by status. One process and one
 * data directory serve all tests, so a status changed in one test is seen by those after it. Calls
 * name their account explicitly, which lets the tests set the owner's rights against those of a
 * member.
 */
#include "tests/devserver/devserver_process.h"

#include <QtCore/QDate>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tst_devserver_invoice_actions {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kMember = QStringLiteral("jonas.keller@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");

// Yields an empty string when the key is absent or holds something other than a string, so an
// error reply leads to a failed check and not to an exception.
QString textAt(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

class TestDevServerInvoiceActions final : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _data;
    // Placed after _data so that it is destroyed first and the process does not outlive its
    // directory.
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _member, _workshop;

    DevReply get(const QString &path, const QString &token) { return _server->call("GET", path, QByteArray(), token); }
    // Takes the body by value because it adds the company id to it; callers pass just the fields
    // of their endpoint. The PUT and DELETE calls do not come through here and must supply the
    // company themselves.
    DevReply post(const char *path, Json body, const QString &token)
    {
        body["company_id"] = _workshop.toStdString();
        return _server->call("POST", QString::fromLatin1(path), body, token);
    }
    QList<Json> invoices(const char *status)
    {
        const DevReply all = get(QStringLiteral("accounting/invoices/list?limit=100&status=%1&company_id=%2")
                                     .arg(QLatin1String(status), _workshop), _owner);
        QList<Json> found;
        for (const Json &invoice : all.body["invoices"])
            found.append(invoice);
        return found;
    }
    QString invoicePath(const char *path, const QString &id) const
    {
        return QStringLiteral("accounting/invoices/%1?company_id=%2&invoice_id=%3").arg(QLatin1String(path), _workshop, id);
    }
    // Creates a draft of 2 × 85 net at 19 % for the first customer, dated 2019 so that its number
    // comes from a range of its own. The result is empty if the reply holds no id.
    QString newDraft()
    {
        const Json customer = get(QStringLiteral("accounting/customers/list?company_id=") + _workshop, _owner).body["customers"][0];
        const DevReply created = post("accounting/invoices/create",
                                      {{"invoice", {{"customer_id", customer["id"]}, {"issued_date", "2019-06-30"},
                                                    {"items", Json::array({{{"name", "Wartung"}, {"quantity", 2},
                                                                            {"unit_price_net", 85}, {"vat_rate", 19}}})}}}},
                                      _owner);
        return textAt(created.body, "id");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        _owner = _server->login(kOwner, kPassword);
        _member = _server->login(kMember, kPassword);
        _workshop = textAt(get(QStringLiteral("company/list"), _owner).body["companies"][0], "company_id");
        QVERIFY(!_owner.isEmpty() && !_member.isEmpty() && !_workshop.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // The range counts per issued year; the seed's numbers come first in the current year.
    void finalizeNumbersAndStoresAPdf()
    {
        // Both drafts exist before the first is finalized, and the numbers follow the order of the
        // finalize calls. No other test finalizes an invoice from 2019, so starting at 000001 does
        // not depend on the order of the tests.
        const QString first = newDraft(), second = newDraft();
        const DevReply a = post("accounting/invoices/finalize", {{"invoice_id", first.toStdString()}}, _owner);
        const DevReply b = post("accounting/invoices/finalize", {{"invoice_id", second.toStdString()}}, _owner);
        QCOMPARE(a.status, 200);
        QCOMPARE(textAt(a.body, "number"), QStringLiteral("RE-2019-000001"));
        QCOMPARE(textAt(b.body, "number"), QStringLiteral("RE-2019-000002"));
        QCOMPARE(textAt(a.body, "status"), QStringLiteral("final"));
        QVERIFY(a.body.value("locked", false));
        QCOMPARE(post("accounting/invoices/finalize", {{"invoice_id", first.toStdString()}}, _owner).status, 409);

        // Fetched with the member's token: reading the PDF is allowed to an account that may not
        // send the invoice.
        const DevReply pdf = get(invoicePath("pdf", first), _member);
        QCOMPARE(pdf.status, 200);
        // A PDF begins with its version header and closes with an end marker; trimmed() allows for
        // a line break after that marker.
        QVERIFY(pdf.raw.startsWith("%PDF-") && pdf.raw.trimmed().endsWith("%%EOF"));
        // A second fetch under another account must give the same bytes, as expected of a file
        // stored at finalizing.
        QCOMPARE(get(invoicePath("pdf", first), _owner).raw, pdf.raw);

        const QString fresh = newDraft();
        const int year = QDate::currentDate().year();
        // A draft has no PDF yet, so the request conflicts with its status and gives 409, not 404.
        QCOMPARE(get(invoicePath("pdf", fresh), _owner).status, 409);
        // Moves the 2019 draft into the current year before finalizing, to reach the range that
        // already holds seeded numbers. The company id is added by hand because this is a PUT.
        Json change = {{"invoice_id", fresh.toStdString()}, {"invoice", {{"issued_date", QDate::currentDate().toString(Qt::ISODate).toStdString()}}}};
        change["company_id"] = _workshop.toStdString();
        QCOMPARE(_server->call("PUT", QStringLiteral("accounting/invoices/update"), change, _owner).status, 200);
        const DevReply current = post("accounting/invoices/finalize", {{"invoice_id", fresh.toStdString()}}, _owner);
        // The seed's numbers of this year end at 000902, past the series counter: the next comes after them.
        QCOMPARE(textAt(current.body, "number"), QStringLiteral("RE-%1-000903").arg(year));
    }

    void seededFinalInvoicesHaveTheirPdf()
    {
        const QList<Json> finals = invoices("final");
        QVERIFY(!finals.isEmpty());
        const DevReply pdf = get(invoicePath("pdf", textAt(finals.first(), "id")), _owner);
        QCOMPARE(pdf.status, 200);
        QVERIFY(pdf.raw.startsWith("%PDF-"));
        const DevReply accounts = get(QStringLiteral("accounting/payment-accounts/list?include_inactive=true&company_id=") + _workshop, _owner);
        const DevReply active = get(QStringLiteral("accounting/payment-accounts/list?company_id=") + _workshop, _owner);
        // The seeded inactive account is listed only on request.
        QVERIFY(accounts.body["payment_accounts"].size() > active.body["payment_accounts"].size());
        // Follows the customer id stored in the invoice, so the check covers the link between the
        // two as well as the customer endpoint.
        const QString customerId = textAt(finals.first(), "customer_id");
        const DevReply customer = get(QStringLiteral("accounting/customers/get?company_id=%1&customer_id=%2").arg(_workshop, customerId), _owner);
        QCOMPARE(textAt(customer.body, "id"), customerId);
        QCOMPARE(get(QStringLiteral("accounting/customers/get?company_id=%1&customer_id=none").arg(_workshop), _owner).status, 404);
    }

    // The refusals come first because a successful send changes the status: 409 for a draft, 400
    // for an attachment that is not a PDF, 403 for the member.
    void sendEmailChecksTheAttachment()
    {
        const QString draft = newDraft();
        QCOMPARE(post("accounting/invoices/send-email", {{"invoice_id", draft.toStdString()}}, _owner).status, 409);
        const QString id = textAt(invoices("final").first(), "id");
        const Json notPdf = {{"invoice_id", id.toStdString()}, {"pdf_base64", QByteArray("hello").toBase64().toStdString()}};
        QCOMPARE(post("accounting/invoices/send-email", notPdf, _owner).status, 400);
        QCOMPARE(post("accounting/invoices/send-email", {{"invoice_id", id.toStdString()}}, _member).status, 403);
        // Ten bytes with a PDF header are enough to be accepted, while the plain "hello" above was
        // not.
        const DevReply sent = post("accounting/invoices/send-email",
                                   {{"invoice_id", id.toStdString()}, {"filename", "RE.pdf"},
                                    {"pdf_base64", QByteArray("%PDF-1.4 x").toBase64().toStdString()}},
                                   _owner);
        QCOMPARE(sent.status, 200);
        QCOMPARE(textAt(sent.body["invoice"], "status"), QStringLiteral("sent"));
        // An invoice already sent may be sent again, and the attachment can be left out.
        QCOMPARE(post("accounting/invoices/send-email", {{"invoice_id", id.toStdString()}}, _owner).status, 200);
    }

    void markPaidAndDeleteFollowTheStatus()
    {
        // At least one sent invoice exists by now, since the test before this one leaves its
        // invoice in that status.
        const QString sent = textAt(invoices("sent").first(), "id");
        // Tried before the owner's call, while the invoice can still be marked; the 403 is then
        // due to the account and not to the status.
        QCOMPARE(post("accounting/invoices/mark-paid", {{"invoice_id", sent.toStdString()}}, _member).status, 403);
        const DevReply paid = post("accounting/invoices/mark-paid", {{"invoice_id", sent.toStdString()}}, _owner);
        QCOMPARE(textAt(paid.body, "status"), QStringLiteral("paid"));
        QCOMPARE(post("accounting/invoices/mark-paid", {{"invoice_id", sent.toStdString()}}, _owner).status, 409);

        const QString draft = newDraft();
        // The invoice held in sent is paid by this point and must not be deleted. The draft may
        // be, and is then gone for good: fetching it gives 404.
        QCOMPARE(_server->call("DELETE", invoicePath("delete", sent), Json::object(), _owner).status, 409);
        const DevReply deleted = _server->call("DELETE", invoicePath("delete", draft), Json::object(), _owner);
        QCOMPARE(deleted.body, Json({{"deleted", true}}));
        QCOMPARE(get(invoicePath("get", draft), _owner).status, 404);
    }
};

} // namespace tst_devserver_invoice_actions

// QTEST_MAIN supplies main(); the include after it brings in the moc code for the class declared
// above.
QTEST_MAIN(tst_devserver_invoice_actions::TestDevServerInvoiceActions)
#include "tst_devserver_invoice_actions.moc"
