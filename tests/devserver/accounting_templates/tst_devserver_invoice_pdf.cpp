/*
 * Creates invoices on a dev server, finalizes them and inspects the PDFs it returns, both as
 * extracted text and as a rendered first page. A test usually makes a draft with newDraft(),
 * finalizes it through send(), fetches the bytes with get() and invoicePath(), and hands them to
 * readPdf(). What was mailed is read directly from the server's SQLite file. The server, company
 * and customer are set up once in initTestCase and shared, while each test creates the invoices
 * and templates it needs.
 */
#include "tests/devserver/devserver_process.h"

#include <sqlite3.h>

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>
#include <QtTest/QTest>

namespace tst_devserver_invoice_pdf {

namespace {

const QString kOwner = QStringLiteral("inhaber@demo.palvero.example");
const QString kPassword = QStringLiteral("demo-werkstatt");
// A colour no other part of the page has, to find the logo on the rendered page.
const QColor kLogoColour(255, 0, 255);

// The fill is opaque in both formats; withAlpha only decides whether the image has an alpha
// channel. The page should therefore show the plain logo colour either way.
QByteArray logoPng(bool withAlpha)
{
    QImage image(60, 20, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(kLogoColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct LoadedPdf {
    QString text;
    QImage firstPage;
};

// Gives the text of all pages and a picture of the first one. If the document is not ready within
// 10 seconds, the text is empty and the image null.
LoadedPdf readPdf(const QByteArray &bytes)
{
    // Declared before the document so that it is destroyed after it: QPdfDocument reads from the
    // device and does not take ownership of it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    LoadedPdf loaded;
    // Loading from a device may finish later, so the event loop has to run until the status is
    // Ready; pages are not available before that.
    if (!QTest::qWaitFor([&] { return document.status() == QPdfDocument::Status::Ready; }, 10000))
        return loaded;
    // The line break after each page keeps the last word of one page from running into the first
    // word of the next.
    for (int page = 0; page < document.pageCount(); ++page)
        loaded.text += document.getAllText(page).text() + u'\n';
    loaded.firstPage = document.render(0, QSize(595, 842));
    return loaded;
}

// One matching pixel is enough. Each channel may be off by up to 7, since rendering can shift
// colours slightly: for (255, 0, 255) a pixel of (250, 7, 255) matches, (255, 8, 255) does not. A
// null image has no pixels and gives false.
bool showsColour(const QImage &page, const QColor &colour)
{
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor seen = page.pixelColor(x, y);
            if (qAbs(seen.red() - colour.red()) < 8 && qAbs(seen.green() - colour.green()) < 8 &&
                qAbs(seen.blue() - colour.blue()) < 8)
                return true;
        }
    }
    return false;
}

} // namespace

class TestDevServerInvoicePdf final : public QObject {
    Q_OBJECT
private:
    // Also holds the server's database, which mailedChecksums() opens by its path. It must outlive
    // _server, hence the order of the members.
    QTemporaryDir _data;
    std::unique_ptr<DevServerProcess> _server;
    QString _owner, _workshop, _customerId;

    DevReply get(const QString &path) { return _server->call("GET", path, QByteArray(), _owner); }
    // Takes the body by value because it adds the company id to it; callers leave that key out,
    // and one they passed would be overwritten.
    DevReply send(const char *method, const char *path, Json body)
    {
        body["company_id"] = _workshop.toStdString();
        return _server->call(method, QString::fromLatin1(path), body, _owner);
    }
    QString invoicePath(const char *path, const QString &id) const
    {
        return QStringLiteral("accounting/invoices/%1?company_id=%2&invoice_id=%3").arg(QLatin1String(path), _workshop, id);
    }
    // Returns the new template's id. The replies are not compared here, so a failed call shows up
    // only in the test that uses the template, for example as a logo colour that is not found.
    QString newTemplate(const char *name, const char *docType, bool withLogo)
    {
        const DevReply created = send("POST", "accounting/document-templates/create",
                                      {{"document_template", {{"name", name}, {"doc_type", docType}, {"language", "de-DE"},
                                                              {"style_json", {{"accent_color", "#0050A0"}}}}}});
        const QString id = jsonText(created.body, "id");
        if (withLogo)
            send("POST", "accounting/document-templates/logo/upload",
                 {{"document_template_id", id.toStdString()}, {"filename", "logo.png"},
                  {"data_base64", logoPng(true).toBase64().toStdString()}});
        return id;
    }
    // Without extras the draft has one line of 1 x 100 net at 19 %. Keys in extra replace those of
    // the same name as a whole: passing "items" drops the default line instead of adding to it.
    DevReply newDraft(Json extra)
    {
        Json invoice = {{"customer_id", _customerId.toStdString()}, {"issued_date", "2020-03-02"},
                        {"items", Json::array({{{"name", "Wartung"}, {"quantity", 1}, {"unit_price_net", 100}, {"vat_rate", 19}}})}};
        invoice.update(extra);
        return send("POST", "accounting/invoices/create", {{"invoice", invoice}});
    }
    /// The checksums of the attachments the outbox holds for the invoice.
    QStringList mailedChecksums(const QString &invoiceId) const
    {
        QStringList sums;
        sqlite3 *db = nullptr;
        const QByteArray file = QDir(_data.path()).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
        // Opened read-only, as the server is still running on this file. If opening or preparing
        // fails, the list stays empty and the caller's comparison fails.
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT body FROM accounting_json_documents WHERE collection = 'invoice-email-outbox'",
                                   -1, &stmt, nullptr) == SQLITE_OK) {
                // The query sets no order, so the sums may come in any sequence. The caller
                // expects equal values and does not depend on it.
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    // SQLite's text pointer is valid only until the next step; parsing it at once
                    // copies what is needed.
                    const Json mail = Json::parse(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                    if (jsonText(mail, "invoice_id") == invoiceId)
                        sums << jsonText(mail, "sha256");
                }
            }
            // The statement has to be finalized before the connection is closed, or
            // sqlite3_close() refuses with a busy error. A null statement, left by a failed
            // prepare, is accepted.
            sqlite3_finalize(stmt);
        }
        // Runs after a failed open too, because SQLite usually hands out a handle even then and it
        // must be released.
        sqlite3_close(db);
        return sums;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_data.isValid());
        _server = std::make_unique<DevServerProcess>(_data.path());
        QVERIFY2(_server->start(), _server->output().constData());
        // The order matters: get() sends _owner, and the customer list is requested for _workshop.
        _owner = _server->login(kOwner, kPassword);
        _workshop = jsonText(get(QStringLiteral("company/list")).body["companies"][0], "company_id");
        _customerId = jsonText(get(QStringLiteral("accounting/customers/list?company_id=") + _workshop).body["customers"][0], "id");
        QVERIFY(!_owner.isEmpty() && !_workshop.isEmpty() && !_customerId.isEmpty());
    }
    void cleanupTestCase() { _server.reset(); }

    // Qt Test runs invoiceKeepsItsTemplate once for each row. "update" names what the request says
    // about the template, "kept" whether the first choice must still be stored afterwards.
    void invoiceKeepsItsTemplate_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("sent again") << "same" << 200 << true;
        QTest::newRow("automatic again") << "absent" << 200 << false;
        QTest::newRow("null") << "null" << 200 << false;
        QTest::newRow("unknown template") << "unknown" << 400 << true;
        QTest::newRow("template of offers") << "offer" << 400 << true;
    }
    // An update that leaves the key out clears the choice just as null does, so a client has to
    // send the id again to keep it. A refused update, status 400, must leave the stored choice as
    // it was.
    void invoiceKeepsItsTemplate()
    {
        QFETCH(QString, update);
        QFETCH(int, status);
        QFETCH(bool, kept);
        // Every row adds another template of this name; the tests tell them apart by id.
        const QString chosen = newTemplate("Gewählt", "invoice", false);
        const DevReply created = newDraft({{"document_template_id", chosen.toStdString()}});
        QCOMPARE(created.status, 200);
        const QString id = jsonText(created.body, "id");
        QCOMPARE(jsonText(get(invoicePath("get", id)).body, "document_template_id"), chosen);

        // The value "absent" matches none of the branches below, so that request carries the title
        // alone.
        Json changes = {{"title", "Rechnung"}};
        if (update == u"same")
            changes["document_template_id"] = chosen.toStdString();
        else if (update == u"null")
            changes["document_template_id"] = nullptr;
        else if (update == u"unknown")
            changes["document_template_id"] = "no-such-template";
        else if (update == u"offer")
            changes["document_template_id"] = newTemplate("Angebot neu", "offer", false).toStdString();
        QCOMPARE(send("PUT", "accounting/invoices/update", {{"invoice_id", id.toStdString()}, {"invoice", changes}}).status, status);
        QCOMPARE(jsonText(get(invoicePath("get", id)).body, "document_template_id"), kept ? chosen : QString());
    }

    // Finalize stores the PDF; the download, the page's second look and the mail (even one that
    // brings a PDF of its own) all give those bytes, with the chosen template's logo on them.
    void finalInvoiceHasOnePdfWithItsTemplatesLogo()
    {
        // The document type is empty, and the template is still expected to work for an invoice,
        // whereas one of type "offer" is refused with 400.
        const QString chosen = newTemplate("Mit Logo", "", true);
        const QString id = jsonText(newDraft({{"document_template_id", chosen.toStdString()}}).body, "id");
        QCOMPARE(send("POST", "accounting/invoices/finalize", {{"invoice_id", id.toStdString()}}).status, 200);
        const DevReply first = get(invoicePath("pdf", id));
        QCOMPARE(first.status, 200);
        QVERIFY(first.raw.startsWith("%PDF-"));
        QCOMPARE(get(invoicePath("pdf", id)).raw, first.raw);
        // This mail brings different PDF bytes. If they were used, its checksum in the outbox
        // would differ from that of the download.
        QCOMPARE(send("POST", "accounting/invoices/send-email",
                      {{"invoice_id", id.toStdString()}, {"filename", "RE.pdf"},
                       {"pdf_base64", QByteArray("%PDF-1.4 built elsewhere").toBase64().toStdString()}})
                     .status,
                 200);
        QCOMPARE(send("POST", "accounting/invoices/send-email", {{"invoice_id", id.toStdString()}}).status, 200);
        const QString sum = QString::fromLatin1(QCryptographicHash::hash(first.raw, QCryptographicHash::Sha256).toHex());
        // Two mails were sent, so two entries are expected, both with the checksum of the stored
        // PDF. The comparison is textual and needs the lower-case hex that toHex() writes.
        QCOMPARE(mailedChecksums(id), QStringList({sum, sum}));
        // Fetched once more after the mails, to show that sending did not replace the stored file.
        QCOMPARE(get(invoicePath("pdf", id)).raw, first.raw);

        const LoadedPdf pdf = readPdf(first.raw);
        // The year in the number matches the issue date 2020-03-02 that newDraft() sets.
        QVERIFY(pdf.text.contains(QStringLiteral("RE-2020-")));
        QVERIFY(showsColour(pdf.firstPage, kLogoColour));

        // Without a chosen template the invoice is printed with the customer's or company's
        // default, which has no such logo.
        const QString automatic = jsonText(newDraft(Json::object()).body, "id");
        QCOMPARE(send("POST", "accounting/invoices/finalize", {{"invoice_id", automatic.toStdString()}}).status, 200);
        QVERIFY(!showsColour(readPdf(get(invoicePath("pdf", automatic)).raw).firstPage, kLogoColour));
    }

    // The stored PDF is laid out as the client prints it: seller and buyer, the tax of each
    // rate and the totals, with the texts of the template the buyer is assigned for invoices.
    void finalInvoicePdfCarriesTheInvoice()
    {
        // The seeded bakery is assigned the English standard invoice template.
        const QString footer = QStringLiteral("Payable without deduction within the payment terms.");
        // Two rates, so that the tax must be split: 2 x 50 = 100.00 at 19 % gives 19.00, and 1 x
        // 10 = 10.00 at 7 % gives 0.70. The total is 110.00 + 19.70 = 129.70.
        const Json lines = Json::array({{{"name", "Wartung"}, {"quantity", 2}, {"unit_price_net", 50}, {"vat_rate", 19}},
                                        {{"name", "Porto"}, {"quantity", 1}, {"unit_price_net", 10}, {"vat_rate", 7}}});
        const QString id = jsonText(newDraft({{"items", lines}}).body, "id");
        const DevReply finalized = send("POST", "accounting/invoices/finalize", {{"invoice_id", id.toStdString()}});
        QCOMPARE(finalized.status, 200);
        const QString text = readPdf(get(invoicePath("pdf", id)).raw).text;
        // The number comes from the finalize reply, so the check does not depend on how many
        // invoices were finalized before. A failure prints the missing text and the whole
        // extracted page text.
        for (const QString &expected :
             {QStringLiteral("Nr.: ") + jsonText(finalized.body, "number"), QStringLiteral("Hoffmann Werkstatt GmbH"),
              QStringLiteral("Bäckerei Schulze GmbH"), QStringLiteral("MwSt. 19 % (100.00 EUR): 19.00 EUR"),
              QStringLiteral("MwSt. 7 % (10.00 EUR): 0.70 EUR"), QStringLiteral("Gesamt: 129.70 EUR"), footer})
            QVERIFY2(text.contains(expected), qPrintable(expected + u'\n' + text));
    }

    void pdfCarriesEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("umlauts and sharp s") << QStringLiteral("Größe Äpfel Übermaß");
        QTest::newRow("euro") << QStringLiteral("Pauschale 12 €");
        QTest::newRow("typographic quotes") << QStringLiteral("„Frühjahr“ – ‚klein‘ “quoted” …");
        // The emoji in this row and the next lie outside the basic plane and take two QChars each,
        // so they also test that surrogate pairs stay together.
        QTest::newRow("emoji of the text face") << QStringLiteral("Danke 😀");
        QTest::newRow("emoji of the symbol face") << QStringLiteral("Top 👍 🚀");
    }
    // Puts the sample into the header text and into the description of the only line, so it passes
    // through two places of the layout.
    void pdfCarriesEveryCharacter()
    {
        QFETCH(QString, text);
        const QString id = jsonText(newDraft({{"header_text", text.toStdString()},
                                              {"items", Json::array({{{"name", "Position"}, {"description", text.toStdString()},
                                                                      {"quantity", 1}, {"unit_price_net", 10}, {"vat_rate", 19}}})}})
                                        .body,
                                    "id");
        QCOMPARE(send("POST", "accounting/invoices/finalize", {{"invoice_id", id.toStdString()}}).status, 200);
        const QString printed = readPdf(get(invoicePath("pdf", id)).raw).text;
        // Both places must give the sample back unbroken; a line wrap or a changed character
        // inside it would lower the count.
        QVERIFY2(printed.count(text) >= 2, qPrintable(printed));
        // A question mark or U+FFFD is the usual substitute for a character that could not be
        // encoded. No sample contains either, but the whole page is searched, so the fixed texts
        // of the layout must do without them too.
        QVERIFY2(!printed.contains(u'?') && !printed.contains(QChar(0xFFFD)), qPrintable(printed));
    }
};

} // namespace tst_devserver_invoice_pdf

// Rendering pages and working with fonts needs a GUI application object, which this macro creates,
// unlike QTEST_GUILESS_MAIN.
QTEST_MAIN(tst_devserver_invoice_pdf::TestDevServerInvoicePdf)
#include "tst_devserver_invoice_pdf.moc"
