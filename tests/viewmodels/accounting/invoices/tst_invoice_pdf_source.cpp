/*
 * Checks how an invoice's PDF and the data around it (template, logo, customer e-mail, payment
 * text) are collected over HTTP, and how that PDF is named, saved and mailed. A fake backend plays
 * scripted replies, and the tests compare the loaded result as well as the requests the backend
 * recorded. Replies must be registered before the load runs, because a route without one falls to
 * the 404 set in init. Plain test slots drive the coroutines by waiting on them, with a thrown
 * error turned into an empty result and a message. The last test covers the logo cache by itself.
 */
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_pdf_source.h"

#include <QCoro/QCoroTimer>

namespace tst_invoice_pdf_source {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Invoice;
using mervane_shared::PaymentAccount;

namespace {

// Not text: NUL, bytes that are no UTF-8 and a lone CR.
const QByteArray kBinaryPdf = QByteArray("%PDF-1.4\n\x00\xff\xfe\x80\r\xc3(binary)\n%%EOF", 30);

// The blanks around the customer id are deliberate: a later query check expects
// "customer_id=cu-1", so the loader has to trim the id before it asks for the customer.
Json invoiceJson(const char *status, bool locked = false)
{
    return {{"id", "inv-1"}, {"status", status}, {"locked", locked}, {"number", "RE 2024/17"},
            {"customer_id", " cu-1 "}, {"language", "de-DE"}, {"payment_account_id", "acc-1"},
            {"items", Json::array({{{"name", "Wartung"}, {"quantity", 2}, {"unit_price_net", 85}}})}};
}

// The default language equals the one in invoiceJson, so a template built with the defaults fits
// the invoice and the is_default flag decides.
Json templateJson(const char *id, const char *name, bool isDefault, bool active = true, const char *language = "de-DE")
{
    return {{"id", id}, {"name", name}, {"doc_type", "invoice"}, {"language", language}, {"is_default", isDefault},
            {"active", active}};
}

// The BIC is always blank. paymentText relies on that to show that a blank value gives no line in
// the text.
PaymentAccount account(std::optional<QString> iban, std::optional<QString> reference = {})
{
    PaymentAccount result;
    result.id = QStringLiteral("acc-1");
    result.method = mervane_shared::PaymentMethodType::bankTransfer;
    result.iban = iban;
    result.bic = QStringLiteral("  ");
    result.referenceTemplate = reference;
    return result;
}

// Two levels of optional keep two questions apart: the outer one is empty until the fetch has
// finished, the inner one is the cache's own answer, where nullopt means no logo. Both pointers
// are used after a suspension, so the cache and the target must outlive the task.
QCoro::Task<> fetchInto(TemplateLogoCache *cache, std::optional<std::optional<QByteArray>> *into)
{
    auto fetching = cache->getOrFetch(QStringLiteral("c1"), QStringLiteral("t-1"));
    *into = co_await std::move(fetching);
}

} // namespace

// Runs every load against a backend that is rebuilt for each test and each data row, so queued
// replies and recorded requests never carry over from one row to the next.
class TestInvoicePdfSource final : public QObject {
    Q_OBJECT
private:
    // Set between init and cleanup only; backend(), api() and load() dereference it without a
    // check.
    std::unique_ptr<InvoiceFixture> _fixture;

    FakeBackend &backend() { return _fixture->backend(); }
    Api &api() { return _fixture->engine.context->api(); }
    // Blocks until the load has ended. A load that throws comes back as nullopt with its message
    // in error. The true passed to the loader selects the German labels, which is why tests that
    // use load expect "Methode:" and not "Method:".
    std::optional<InvoicePreviewData> load(QString *error = nullptr)
    {
        return QCoro::waitFor(caught(InvoicePdfLoader(api(), true).load(QStringLiteral("c1"), QStringLiteral("inv-1")), error));
    }
    QStringList requestedPaths()
    {
        QStringList paths;
        // Dropping five characters removes the leading "/api/": "/api/accounting/invoices/get"
        // becomes "accounting/invoices/get". Paths stay in the order of arrival, so a comparison
        // also checks the sequence.
        for (const RecordedRequest &request : backend().requests())
            paths.append(QString::fromUtf8(request.path()).mid(5));
        return paths;
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // A request no test prepared for is answered with an error instead of hanging, and it
        // still shows up in requestedPaths().
        backend().setDefaultReply(reply(404, {{"error", "nothing"}}));
    }
    void cleanup() { _fixture.reset(); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("blank and slash") << "RE 2024/17" << "RE_2024_17.pdf";
        QTest::newRow("run of two") << "2024/07 A" << "2024_07_A.pdf";
        QTest::newRow("kept characters") << " RE-2024.17_a " << "RE-2024.17_a.pdf";
        // The umlaut and the blank after it are both replaced, but two neighbours give a single
        // underscore: "Rä 1" becomes "R_1", not "R__1".
        QTest::newRow("umlaut") << "Rä 1" << "R_1.pdf";
        QTest::newRow("none") << "<none>" << "invoice.pdf";
        QTest::newRow("blank") << "   " << "invoice.pdf";
    }
    void fileNames()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QCOMPARE(invoicePdfFileName(number == u"<none>" ? std::nullopt : std::optional(number)), name);
    }

    // Only an unlocked draft has no canonical PDF. The lock alone is enough to turn a draft over
    // to the backend's file, and any of the other statuses listed here is enough without a lock.
    void sourceRule_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("canonical");
        QTest::newRow("draft") << "draft" << false << false;
        QTest::newRow("locked draft") << "draft" << true << true;
        QTest::newRow("final") << "final" << false << true;
        QTest::newRow("sent") << "sent" << true << true;
        QTest::newRow("canceled") << "canceled" << false << true;
    }
    void sourceRule()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        QFETCH(bool, canonical);
        Invoice invoice;
        invoice.status = mervane_shared::accountingDocumentStatusFromDb(status);
        invoice.locked = locked;
        QCOMPARE(usesCanonicalPdf(invoice), canonical);
    }

    void paymentText()
    {
        Invoice invoice;
        invoice.paymentAccountId = QStringLiteral("acc-1");
        // The reference template loses its outer blanks, but its {no} placeholder stays unfilled,
        // since the text describes the template and not one payment. The blank BIC leaves no line
        // behind.
        QCOMPARE(paymentMethodText({account(QStringLiteral("DE02 1203"), QStringLiteral("  RE-{no} "))}, invoice, true),
                 std::optional<QString>(QStringLiteral("Methode: bank_transfer\nIBAN: DE02 1203\nReferenzvorlage: RE-{no}")));
        QCOMPARE(paymentMethodText({account(std::nullopt)}, invoice, false),
                 std::optional<QString>(QStringLiteral("Method: bank_transfer")));
        // An account that matches but has nothing to show gives nullopt, not an empty string, so
        // callers can test for presence alone.
        PaymentAccount empty;
        empty.id = QStringLiteral("acc-1");
        QCOMPARE(paymentMethodText({empty}, invoice, true), std::nullopt);
        // The list holds an account, but not the one the invoice names. There is no falling back
        // to whatever account happens to be there.
        invoice.paymentAccountId = QStringLiteral("other");
        QCOMPARE(paymentMethodText({account(QStringLiteral("DE"))}, invoice, true), std::nullopt);
    }

    // A final invoice's PDF is the backend's, byte for byte; the rest is gathered one by one.
    void finalInvoiceKeepsTheBackendsBytes()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson("final")));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, kBinaryPdf, {{"Content-Type", "application/pdf"}}));
        // The default template is listed second, so expecting t-a shows that the flag decides and
        // not the position. The customer reply has no assignments, which is what lets the default
        // apply.
        backend().on("GET", "/api/accounting/document-templates/list",
                     reply(200, {{"document_templates", Json::array({templateJson("t-b", "B", false),
                                                                     templateJson("t-a", "A", true)})}}));
        // The address keeps its blanks on the way through the loader; unlike ids it is handed on
        // as received.
        backend().on("GET", "/api/accounting/customers/get",
                     reply(200, {{"id", "cu-1"}, {"email", " kunde@example.com "}}));
        backend().on("GET", "/api/accounting/document-templates/logo", replyRaw(200, QByteArray("\x89PNG", 4)));
        backend().on("GET", "/api/accounting/payment-accounts/list",
                     reply(200, {{"payment_accounts", Json::array({{{"id", "acc-1"}, {"method", "cash"}}})}}));
        const auto data = load();
        QVERIFY(data);
        QCOMPARE(data->canonicalPdfBytes, std::optional(kBinaryPdf));
        QCOMPARE(data->documentTemplate->id, std::optional<QString>(QStringLiteral("t-a")));
        QCOMPARE(data->logoBytes, std::optional(QByteArray("\x89PNG", 4)));
        QCOMPARE(data->customerEmail, std::optional<QString>(QStringLiteral(" kunde@example.com ")));
        QCOMPARE(data->paymentMethodText, std::optional<QString>(QStringLiteral("Methode: cash")));
        // The order follows from what each step needs: the customer may assign a template, so it
        // is read before the logo, and the logo request needs the id of the template finally
        // chosen.
        QCOMPARE(requestedPaths(), (QStringList{"accounting/invoices/get", "accounting/invoices/pdf",
                                                "accounting/document-templates/list", "accounting/customers/get",
                                                "accounting/document-templates/logo", "accounting/payment-accounts/list"}));
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests[3].query(), QByteArray("company_id=c1&customer_id=cu-1"));
        QCOMPARE(requests[4].query(), QByteArray("company_id=c1&document_template_id=t-a"));
        // Inactive accounts are requested too, so an account that has since been switched off can
        // still be found by the invoice's id.
        QCOMPARE(requests[5].query(), QByteArray("company_id=c1&include_inactive=true"));
        // Saving goes through invoicePdfBytes, which must return the stored bytes unchanged and
        // not a newly drawn document.
        const auto bytes = QCoro::waitFor(caught(invoicePdfBytes(*data, _fixture->first)));
        QCOMPARE(bytes, std::optional(kBinaryPdf));
    }

    // Real files are far larger than JSON answers: a 20 MiB PDF and a 6 MiB logo arrive whole.
    // Past the file limit (small here) the PDF fails the load with its message and the logo is
    // left out; the next load goes through.
    void largeFilesAndTheirLimit_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        // Shifting by 20 turns MiB into bytes: 20 << 20 is 20,971,520. The first two rows run with
        // the regular file limit, the last two with 1 MiB against a 2 MiB file.
        QTest::newRow("20 MiB PDF") << "pdf" << (qint64(20) << 20) << Api::kMaxFileBytes;
        QTest::newRow("6 MiB logo") << "logo" << (qint64(6) << 20) << Api::kMaxFileBytes;
        QTest::newRow("PDF past the limit") << "pdf" << (qint64(2) << 20) << (qint64(1) << 20);
        QTest::newRow("logo past the limit") << "logo" << (qint64(2) << 20) << (qint64(1) << 20);
    }
    void largeFilesAndTheirLimit()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        // Only the file limit changes. JSON answers keep their own limit, so a small file limit
        // cannot make the invoice or template requests fail.
        api().setReplyLimits({Api::kMaxReplyBytes, limit});
        const bool pdf = file == u"pdf";
        QByteArray bytes(qsizetype(size), '\x1f');
        bytes.replace(0, 4, pdf ? QByteArray("%PDF") : QByteArray("\x89PNG", 4));
        // A final invoice makes the loader fetch the PDF. The logo rows use a draft, which skips
        // that request, so the logo is the one file that can hit the limit.
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson(pdf ? "final" : "draft")));
        if (pdf)
            backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, bytes, {{"Content-Type", "application/pdf"}}));
        backend().on("GET", "/api/accounting/document-templates/list",
                     reply(200, {{"document_templates", Json::array({templateJson("t-a", "A", true)})}}));
        backend().on("GET", "/api/accounting/customers/get", reply(200, {{"id", "cu-1"}}));
        if (!pdf)
            backend().on("GET", "/api/accounting/document-templates/logo", replyRaw(200, bytes, {{"Content-Type", "image/png"}}));
        backend().on("GET", "/api/accounting/payment-accounts/list", reply(200, {{"payment_accounts", Json::array()}}));

        QString error;
        const auto data = load(&error);
        // A file of exactly the limit counts as fitting.
        const bool fits = size <= limit;
        if (pdf && !fits) {
            QVERIFY(!data);
            QCOMPARE(error, QStringLiteral("The file is too large to download (more than 1 MiB)"));
            // The first load has used up its replies, so the invoice and PDF are registered again,
            // this time with a small file. The same Api object is used, which shows that an
            // aborted download leaves it working.
            backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson("final")));
            backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, kBinaryPdf));
            const auto again = load();
            QVERIFY(again);
            QCOMPARE(again->canonicalPdfBytes, std::optional(kBinaryPdf));
            return;
        }
        QVERIFY2(data, qPrintable(error));
        if (pdf) {
            // The sizes are compared first, so a cut-off transfer fails with two readable numbers.
            // The content check after it is a plain QVERIFY and prints no megabytes of data.
            QCOMPARE(data->canonicalPdfBytes->size(), bytes.size());
            QVERIFY(*data->canonicalPdfBytes == bytes);
            // What the save offers is the same file.
            const auto saved = QCoro::waitFor(caught(invoicePdfBytes(*data, _fixture->first)));
            QVERIFY(saved && saved->size() == bytes.size());
        } else if (fits) {
            QVERIFY(data->logoBytes && *data->logoBytes == bytes);
        } else {
            // The template has to survive the loss of its logo; otherwise an oversized image would
            // change the whole layout.
            QVERIFY(!data->logoBytes);
            QVERIFY(data->documentTemplate);
        }
    }

    void failuresOfTheLoad_data()
    {
        QTest::addColumn<int>("invoiceStatus");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("pdfStatus");
        QTest::addColumn<QByteArray>("pdfBody");
        QTest::addColumn<QString>("error");
        // The message is the status followed by the raw body, so the JSON error appears as sent
        // and is not unpacked.
        QTest::newRow("invoice refused") << 500 << "final" << 200 << QByteArray("%PDF") << "HTTP 500: {\"error\":\"x\"}";
        // A successful status is not enough: a canonical PDF of zero bytes fails the load, so no
        // empty file can be shown or saved.
        QTest::newRow("empty PDF") << 200 << "final" << 200 << QByteArray() << "Empty PDF response";
        QTest::newRow("PDF refused") << 200 << "sent" << 409 << QByteArray("no") << "HTTP 409: no";
    }
    void failuresOfTheLoad()
    {
        QFETCH(int, invoiceStatus);
        QFETCH(QString, status);
        QFETCH(int, pdfStatus);
        QFETCH(QByteArray, pdfBody);
        QFETCH(QString, error);
        // The pointer from constData() belongs to a temporary that lives until the end of this
        // statement. That is long enough, as invoiceJson copies the text into its Json.
        backend().on("GET", "/api/accounting/invoices/get",
                     invoiceStatus == 200 ? reply(200, invoiceJson(status.toLatin1().constData())) : reply(invoiceStatus, {{"error", "x"}}));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(pdfStatus, pdfBody));
        QString text;
        QVERIFY(!load(&text));
        QCOMPARE(text, error);
        // The invoice and its PDF are required, so a failure in either stops the load before the
        // optional parts are requested.
        QVERIFY(!requestedPaths().contains(QStringLiteral("accounting/document-templates/list")));
    }

    // Templates that cannot be fetched leave a draft without template, logo and e-mail line.
    void laterFailuresAreSwallowed()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson("draft")));
        backend().on("GET", "/api/accounting/document-templates/list", reply(500, {{"error", "down"}}));
        // A 200 whose body is not JSON counts as a failure here as well, and it must leave the
        // payment text empty without failing the load.
        backend().on("GET", "/api/accounting/payment-accounts/list", replyRaw(200, "not json"));
        const auto data = load();
        QVERIFY(data);
        QVERIFY(!data->canonicalPdfBytes && !data->documentTemplate && !data->logoBytes && !data->customerEmail &&
                !data->paymentMethodText);
        // Without templates the customer is not asked for, which is why the e-mail is missing too.
        // The payment accounts are still requested, as they do not depend on that step.
        QCOMPARE(requestedPaths(), (QStringList{"accounting/invoices/get", "accounting/document-templates/list",
                                                "accounting/payment-accounts/list"}));
    }

    // The customer's invoice template is inactive (not listed): no template, no company default.
    void inactiveAssignedTemplateGivesNone()
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson("draft")));
        backend().on("GET", "/api/accounting/document-templates/list",
                     reply(200, {{"document_templates", Json::array({templateJson("t-a", "A", true)})}}));
        // Two traps in one reply: the offer assignment names the listed t-a but must not be used
        // for an invoice, and " invoice " matches only after trimming. Without the trim no
        // assignment would be found and the company default t-a would be chosen.
        backend().on("GET", "/api/accounting/customers/get",
                     reply(200, {{"id", "cu-1"},
                                 {"document_template_assignments",
                                  Json::array({{{"doc_type", "offer"}, {"document_template_id", "t-a"}},
                                               {{"doc_type", " invoice "}, {"document_template_id", " t-gone "}}})}}));
        const auto data = load();
        QVERIFY(data);
        QVERIFY(!data->documentTemplate);
        QVERIFY(!requestedPaths().contains(QStringLiteral("accounting/document-templates/logo")));
    }

    // The mail follows the same rule as usesCanonicalPdf: where the backend owns the PDF the
    // request leaves it out, and for an unlocked draft the client has to send one.
    void emailCarriesAPdfOnlyForADraft_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("withPdf");
        QTest::newRow("draft") << "draft" << false << true;
        QTest::newRow("locked draft") << "draft" << true << false;
        QTest::newRow("final") << "final" << false << false;
    }
    void emailCarriesAPdfOnlyForADraft()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        QFETCH(bool, withPdf);
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson(status.toLatin1().constData(), locked)));
        backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, kBinaryPdf));
        backend().on("POST", "/api/accounting/invoices/send-email", reply(200, {{"invoice", {{"id", "inv-1"}, {"status", "sent"}}}}));
        // The number passed here differs from the "RE 2024/17" in the invoice reply, so the file
        // name checked below must come from this argument.
        const auto sent = QCoro::waitFor(caught(InvoicePdfLoader(api(), true).sendEmail(
            _fixture->first, QStringLiteral("c1"), QStringLiteral("inv-1"), QStringLiteral("2024/07 A"))));
        QVERIFY(sent);
        QCOMPARE(sent->status, mervane_shared::AccountingDocumentStatus::sent);
        const Json body = backend().lastRequest().json();
        QCOMPARE(body["filename"], Json("2024_07_A.pdf"));
        // The key has to be absent, not null or empty. Indexing a const Json with a missing key is
        // not allowed, so pdf_base64 is read only in the rows where this check has found it.
        QCOMPARE(body.contains("pdf_base64"), withPdf);
        if (withPdf)
            QVERIFY(QByteArray::fromBase64(QByteArray::fromStdString(body["pdf_base64"].get<std::string>())).startsWith("%PDF-"));
    }

    // A nested invoice object wins over the outer one. If "invoice" is no object, the reply itself
    // is read as the invoice, and a reply that is an array gives an invoice without id instead of
    // an error.
    void emailReplyNamesTheInvoice()
    {
        QCOMPARE(invoiceOfEmailReply({{"invoice", {{"id", "in"}}}, {"id", "out"}}).id, std::optional<QString>(QStringLiteral("in")));
        QCOMPARE(invoiceOfEmailReply({{"invoice", "text"}, {"id", "out"}}).id, std::optional<QString>(QStringLiteral("out")));
        QVERIFY(!invoiceOfEmailReply(Json::array()).id);
    }

    // Concurrent callers share one request; an empty or failed outcome is not fetched again.
    void logoFetchesAreShared()
    {
        // Replies for one route are used up in the order they are registered: the held PNG goes to
        // t-1, the empty body to t-2 and the 500 to t-3.
        ReplyHandle held = backend().on("GET", "/api/accounting/document-templates/logo",
                                        replyRaw(200, QByteArray("\x89PNG", 4)).held());
        backend().on("GET", "/api/accounting/document-templates/logo", replyRaw(200, QByteArray()));
        backend().on("GET", "/api/accounting/document-templates/logo", reply(500));
        TemplateLogoCache cache(api());
        std::optional<std::optional<QByteArray>> first, second;
        // Both callers start while the reply is held back, so the second finds the first one's
        // request still open. Releasing earlier would test a finished cache entry instead of a
        // shared fetch.
        QCoro::Task<> a = fetchInto(&cache, &first);
        QCoro::Task<> b = fetchInto(&cache, &second);
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QTRY_VERIFY(first && second);
        QCOMPARE(*first, std::optional(QByteArray("\x89PNG", 4)));
        QCOMPARE(*second, *first);
        QCOMPARE(_fixture->requestsTo("accounting/document-templates/logo").size(), 1);

        // An empty body is kept as an empty array, distinct from the nullopt of a refused request.
        // A second fetch for t-2 would take the 500 meant for t-3 and no longer equal the first
        // answer.
        const auto empty = QCoro::waitFor(caught(cache.getOrFetch(QStringLiteral("c1"), QStringLiteral("t-2"))));
        QCOMPARE(*empty, std::optional(QByteArray()));
        QCOMPARE(*QCoro::waitFor(caught(cache.getOrFetch(QStringLiteral("c1"), QStringLiteral("t-2")))), *empty);
        const auto refused = QCoro::waitFor(caught(cache.getOrFetch(QStringLiteral("c1"), QStringLiteral("t-3"))));
        QCOMPARE(*refused, std::nullopt);
        QCOMPARE(*QCoro::waitFor(caught(cache.getOrFetch(QStringLiteral("c1"), QStringLiteral("t-3")))), std::nullopt);
        // Seven...
        QCOMPARE(_fixture->requestsTo("accounting/document-templates/logo").size(), 3);
        QCOMPARE(cache.fetchesStarted(), 3);
    }
};

} // namespace tst_invoice_pdf_source

// QTEST_MAIN creates the application object whose event loop the waits above depend on. The moc
// output is included after the class because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code compiled in the same place.
QTEST_MAIN(tst_invoice_pdf_source::TestInvoicePdfSource)
#include "tst_invoice_pdf_source.moc"
