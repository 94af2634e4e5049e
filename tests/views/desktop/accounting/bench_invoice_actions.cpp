// Figures of the invoice actions, run by hand:
//   bench_invoice_actions
// 1. a 10-page stored PDF: from the moment its request reaches the server until the preview has
//    painted its first page (an upper bound: the loader's three small lookups are inside it);
// 2. the storno document of a 500-line invoice.

#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "tests/views/desktop/accounting/invoice_pdf_fixture.h"
#include "viewmodels/accounting/invoices/invoice_storno.h"
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"

#include <QtCore/QElapsedTimer>
#include <QtPdf/QPdfDocument>
#include <QtPdfWidgets/QPdfView>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace palvero;
using namespace palvero::test;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InvoiceFixture fixture;
    // Written once before the rounds, so producing the file is not measured. The ten pages are
    // checked against the loaded document below.
    const QByteArray pdf = writerPdf(10);
    FakeBackend &backend = fixture.backend();
    // Requests without a reply of their own get a 404, so each round needs to register only the
    // invoice and its PDF.
    backend.setDefaultReply(reply(404, {{"error", "none"}}));
    std::vector<double> previewMs;
    for (int round = 0; round < 5; ++round) {
        backend.on("GET", "/api/accounting/invoices/get", reply(200, {{"id", "inv-1"}, {"status", "final"}}));
        backend.on("GET", "/api/accounting/invoices/pdf", replyRaw(200, pdf, {{"Content-Type", "application/pdf"}}));
        QElapsedTimer timer;
        // The clock starts when the request for the PDF path comes in; requests for other paths
        // leave it alone. The lambda refers to this round's timer, so the connection must not
        // outlive the round.
        QObject::connect(&backend, &FakeBackend::requestReceived, &backend, [&backend, &timer] {
            if (backend.lastRequest().path() == "/api/accounting/invoices/pdf")
                timer.start();
        });
        InvoicePreviewDialog dialog(*fixture.engine.context, std::make_shared<FakeAccountingUi>(), QStringLiteral("inv-1"),
                                    QStringLiteral("c1"), fixture.first, QStringLiteral("RE-1"));
        dialog.resize(1200, 900);
        // wait() below runs the event loop until the dialog reports that it has settled, or for
        // ten seconds at most.
        QSignalSpy settled(&dialog, &InvoicePreviewDialog::settled);
        dialog.show();
        settled.wait(10'000);
        auto *view = dialog.findChild<QPdfView *>(QStringLiteral("invoicePreviewPdf"));
        // grab() renders the viewport into a pixmap before it returns, so the first page is really
        // painted when the clock is read on the next line.
        view->viewport()->grab();
        previewMs.push_back(timer.nsecsElapsed() / 1e6);
        // Comes after the time was taken, so the check costs nothing in the figure. A missing
        // document or another page count is reported without ending the run.
        if (!dialog.document() || dialog.document()->pageCount() != 10)
            std::printf("the preview did not show 10 pages\n");
        // Null for receiver and slot drops every connection to this signal. Without it, the
        // handler of this round would write to a timer that no longer exists when the next round
        // sends its requests.
        QObject::disconnect(&backend, &FakeBackend::requestReceived, nullptr, nullptr);
        backend.clear();
        // Set again after clear(), so that the next round starts under the same conditions as the
        // first.
        backend.setDefaultReply(reply(404, {{"error", "none"}}));
    }
    std::sort(previewMs.begin(), previewMs.end());
    std::printf("10-page stored PDF, request to first page painted: median %.1f ms, worst %.1f ms (PDF %lld bytes)\n",
                previewMs[previewMs.size() / 2], previewMs.back(), static_cast<long long>(pdf.size()));

    mervane_shared::Invoice invoice;
    invoice.id = QStringLiteral("inv-1");
    invoice.number = QStringLiteral("RE-2026-000001");
    // The totals agree with the lines below: 500 lines of 85 net make 42,500, and 500 times 16.15
    // tax makes 8,075, which is 19 % of the net sum.
    invoice.taxBreakdown = {{"19", {{"net", 42500.0}, {"tax", 8075.0}}}, {"count", 500}};
    for (int i = 0; i < 500; ++i) {
        mervane_shared::InvoiceItem item;
        item.position = i;
        item.name = QStringLiteral("Position %1").arg(i);
        item.description = QStringLiteral("Wartung und Prüfung");
        item.quantity = 2;
        item.unitPriceNet = 42.5;
        item.lineNet = 85;
        item.lineTax = 16.15;
        item.lineGross = 101.15;
        invoice.items.append(item);
    }
    std::vector<double> stornoMs;
    // One build is short, so it is repeated 200 times with a fresh timer each. The value printed
    // as the median is index 100 of the sorted times.
    for (int round = 0; round < 200; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The time is stored before the item count is checked, so that only the building itself is
        // measured.
        const auto storno = buildStornoDocumentFromInvoice(invoice, QDate(2026, 3, 1), true);
        stornoMs.push_back(timer.nsecsElapsed() / 1e6);
        if (storno.items.size() != 500)
            std::printf("wrong storno\n");
    }
    std::sort(stornoMs.begin(), stornoMs.end());
    std::printf("storno of a 500-line invoice: median %.3f ms, worst %.3f ms\n", stornoMs[stornoMs.size() / 2],
                stornoMs.back());
    return 0;
}
