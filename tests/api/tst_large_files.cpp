// Files of their real size through the invoice preview: a stored PDF of 20 MiB shown and saved
// whole, a template logo of 6 MiB drawn into a draft's PDF, and each past the file limit: the PDF
// fails the preview with the limit's message and the next preview goes through, the logo is left
// out as one that cannot be had.
#include "api/api.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"

#include <QtCore/QBuffer>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>
#include <QtPdf/QPdfDocument>
#include <QtPdfWidgets/QPdfView>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <memory>

using namespace palvero;
using namespace palvero::test;

namespace tst_large_files {

// Shifted as qint64, so products such as 20 * kMiB stay in 64 bits: 20 * 1,048,576 = 20,971,520
// bytes.
constexpr qint64 kMiB = qint64(1) << 20;

// A PDF of one A4 page, a little over `size` bytes: the page's text, then
// comment lines as filler, as a scan or an embedded font makes a stored invoice large.
QByteArray pdfOfSize(qint64 size)
{
    const QByteArray text = "BT /F1 18 Tf 72 760 Td (Rechnung RE-2026-000017) Tj ET\n";
    QByteArray out = "%PDF-1.4\n";
    // Byte position of each object, with object n at index n - 1. The cross-reference table at the
    // end is written from this list.
    QList<qint64> offsets;
    const auto object = [&](const QByteArray &body) {
        // The position has to be taken before the body goes in, and the count after the append
        // gives the number: the first object starts at byte 9, right behind the header line, and
        // becomes object 1.
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // The order of these calls fixes the object numbers that the texts refer to: 1 catalog, 2 page
    // tree, 3 page, 4 content, 5 font. Moving a call means changing the "n 0 R" references too.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> >> >>");
    QByteArray content = text;
    // A content stream treats everything from % to the end of the line as a comment, so the filler
    // adds bytes but draws nothing. One line is 2 + 77 + 1 = 80 bytes.
    const QByteArray line = "% " + QByteArray(77, 'x') + '\n';
    // The loop stops at the first length of at least `size`, at most 79 bytes over it, so this one
    // reservation covers all appends.
    content.reserve(size + line.size());
    while (content.size() < size)
        content += line;
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Taken before the table is appended, because startxref must give the position where the table
    // begins.
    const qint64 xref = out.size();
    // The table has one entry more than there are objects, for the free entry 0. Each entry must
    // be exactly 20 bytes, since readers find entry n by multiplication; hence the ten padded
    // digits and the blank before each line end.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : std::as_const(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A PNG of noise, which no compression makes smaller: a photo-like logo of at least `size` bytes.
QByteArray pngOfAtLeast(qint64 size)
{
    // Three bytes a pixel, so side * side * 3 must reach `size`. For 6 MiB the root is 1448.15,
    // cut to 1448 and raised to 1456, which gives 6,359,808 raw bytes against 6,291,456 wanted;
    // the 8 makes up for the cut.
    const int side = int(std::sqrt(double(size) / 3.0)) + 8;
    QImage image(side, side, QImage::Format_RGB888);
    // The fixed seed gives the same image, and so the same file size, in each run.
    QRandomGenerator random(17);
    for (int y = 0; y < side; ++y) {
        // QImage aligns its rows to four bytes, so a row is fetched by its number instead of
        // counting on from the first one.
        uchar *row = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            row[x] = uchar(random.bounded(256));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks Qt for its strongest PNG compression, so the size rests on the noise and not
    // on a lenient setting.
    image.save(&buffer, "PNG", 0);
    return buffer.data();
}

Json invoiceJson(const char *status)
{
    return {{"id", "inv-1"}, {"status", status}, {"number", "RE-2026-000017"}, {"customer_id", "cu-1"},
            {"language", "de-DE"},
            {"items", Json::array({{{"name", "Wartung"}, {"quantity", 2}, {"unit_price_net", 85}}})}};
}

} // namespace tst_large_files

using namespace tst_large_files;

class TestLargeFiles final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Shared with the dialogs, so that a test can set the answer to the save question and read
    // afterwards what was saved and announced.
    std::shared_ptr<FakeAccountingUi> _ui;

    // Usable only between init() and cleanup(), as _fixture is null outside them; the same holds
    // for api().
    FakeBackend &backend() { return _fixture->backend(); }
    Api &api() { return _fixture->engine.context->api(); }

    // Sets the replies a preview may ask for. An empty `pdf` or `logo` gets no reply of its own,
    // so a request for it meets the 404 that init() sets as default.
    void serve(const char *status, const QByteArray &pdf, const QByteArray &logo)
    {
        backend().on("GET", "/api/accounting/invoices/get", reply(200, invoiceJson(status)));
        if (!pdf.isEmpty())
            backend().on("GET", "/api/accounting/invoices/pdf", replyRaw(200, pdf, {{"Content-Type", "application/pdf"}}));
        backend().on("GET", "/api/accounting/document-templates/list",
                     reply(200, {{"document_templates", Json::array({{{"id", "t-a"}, {"name", "Standard"},
                                                                       {"doc_type", "invoice"}, {"is_default", true},
                                                                       {"active", true}}})}}));
        backend().on("GET", "/api/accounting/customers/get", reply(200, {{"id", "cu-1"}, {"email", "kunde@example.com"}}));
        if (!logo.isEmpty())
            backend().on("GET", "/api/accounting/document-templates/logo", replyRaw(200, logo, {{"Content-Type", "image/png"}}));
        backend().on("GET", "/api/accounting/payment-accounts/list", reply(200, {{"payment_accounts", Json::array()}}));
    }

    // A preview opened as the invoice list opens it, once it shows its document or its failure.
    std::unique_ptr<InvoicePreviewDialog> shownPreview()
    {
        auto dialog = std::make_unique<InvoicePreviewDialog>(*_fixture->engine.context, _ui, QStringLiteral("inv-1"),
                                                             QStringLiteral("c1"), _fixture->first,
                                                             QStringLiteral("RE-2026-000017"));
        dialog->resize(InvoicePreviewDialog::sizeFor(QSize(1400, 900)));
        // wait() runs the event loop until the next settled signal, or for 60 seconds at most. A
        // timeout gives null, which the callers check before they use the dialog.
        QSignalSpy settled(dialog.get(), &InvoicePreviewDialog::settled);
        dialog->show();
        if (!settled.wait(60'000))
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    // QtTest calls this before each data row, so the reply limits a row sets on the Api end with
    // its fixture.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        backend().setDefaultReply(reply(404, {{"error", "nothing"}}));
        _ui = std::make_shared<FakeAccountingUi>();
    }
    void cleanup()
    {
        // The dialogs are locals of the test functions, so they are gone before the engine they
        // were built on.
        _ui.reset();
        _fixture.reset();
    }

    void storedPdfIsShownAndSavedWholeOrRefusedPastTheLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        // This row expects the constant to leave room for a file just over 20 MiB; the next one
        // puts the limit at 16 MiB, so the same file is refused.
        QTest::newRow("the real limit") << Api::kMaxFileBytes;
        QTest::newRow("a limit below the file") << 16 * kMiB;
    }
    void storedPdfIsShownAndSavedWholeOrRefusedPastTheLimit()
    {
        QFETCH(qint64, limit);
        api().setReplyLimits({Api::kMaxReplyBytes, limit});
        QByteArray pdf = pdfOfSize(20 * kMiB);
        QVERIFY(pdf.size() >= 20 * kMiB);
        serve("final", pdf, {});
        auto dialog = shownPreview();
        QVERIFY(dialog);
        auto *save = dialog->findChild<QToolButton *>(QStringLiteral("invoicePreviewSave"));

        if (pdf.size() > limit) {
            auto *failure = dialog->findChild<QLabel *>(QStringLiteral("invoicePreviewFailure"));
            QVERIFY(failure->isVisible());
            QCOMPARE(failure->text(), QStringLiteral("Preview failed: The file is too large to download (more than 16 MiB)"));
            QVERIFY(!save->isEnabled());
            // Destroying the dialog also destroys its buttons, so `save` is invalid from here
            // until it is looked up again in the new dialog.
            dialog.reset();
            // The next preview of a file within the limit goes through.
            pdf = pdfOfSize(4 * kMiB);
            serve("final", pdf, {});
            dialog = shownPreview();
            QVERIFY(dialog);
            save = dialog->findChild<QToolButton *>(QStringLiteral("invoicePreviewSave"));
        }
        // Both rows meet here, with `pdf` holding the file served last: 20 MiB under the real
        // limit, 4 MiB after a refusal.
        QVERIFY(dialog->document());
        QCOMPARE(dialog->document()->pageCount(), 1);
        QVERIFY(dialog->findChild<QPdfView *>(QStringLiteral("invoicePreviewPdf"))->isVisible());
        QVERIFY(save->isEnabled());
        _ui->saveAnswer = QStringLiteral("/tmp/RE-2026-000017.pdf");
        QTest::mouseClick(save, Qt::LeftButton);
        // Saving may finish after the click returns, so this polls with the event loop running.
        // The saved files are read only once the message is there.
        QTRY_COMPARE(_ui->snacks, QStringList{"Saved"});
        QCOMPARE(_ui->savedFiles.size(), 1);
        QCOMPARE(_ui->savedFiles.first().first, QStringLiteral("RE-2026-000017.pdf"));
        QCOMPARE(_ui->savedFiles.first().second.size(), pdf.size());
        // Compared with QVERIFY to keep megabytes of content out of a failure text; the size check
        // before it tells a shortened file from an altered one.
        QVERIFY(_ui->savedFiles.first().second == pdf);
    }

    void draftDrawsItsLogoOrGoesWithoutOnePastTheLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("the real limit") << Api::kMaxFileBytes;
        QTest::newRow("a limit below the logo") << 4 * kMiB;
    }
    void draftDrawsItsLogoOrGoesWithoutOnePastTheLimit()
    {
        QFETCH(qint64, limit);
        api().setReplyLimits({Api::kMaxReplyBytes, limit});
        const QByteArray logo = pngOfAtLeast(6 * kMiB);
        QVERIFY(logo.size() >= 6 * kMiB);
        serve("draft", {}, logo);
        auto dialog = shownPreview();
        QVERIFY(dialog);
        QVERIFY(dialog->data());
        QVERIFY(dialog->data()->documentTemplate);
        // With the limit at 4 MiB the logo of 6 MiB is refused and logoBytes stays empty, while
        // the template itself is still there.
        if (logo.size() <= limit)
            QVERIFY(dialog->data()->logoBytes && *dialog->data()->logoBytes == logo);
        else
            QVERIFY(!dialog->data()->logoBytes);
        // A draft never asks for a stored PDF, and its logo is requested once in both rows, so a
        // refused logo is not fetched again.
        QVERIFY(_fixture->requestsTo("accounting/invoices/pdf").isEmpty());
        QCOMPARE(_fixture->requestsTo("accounting/document-templates/logo").size(), 1);
        // The draft's own PDF is on screen either way.
        QVERIFY(dialog->document());
        QCOMPARE(dialog->document()->pageCount(), 1);
        QVERIFY(dialog->findChild<QPdfView *>(QStringLiteral("invoicePreviewPdf"))->isVisible());
    }
};

QTEST_MAIN(TestLargeFiles)
#include "tst_large_files.moc"
