// From the end of the preview's wait to the first page on screen, for a 30-line invoice: the
// PDF build, its load and the render of the pages. Prints the median of the runs.

#include "tests/viewmodels/accounting_templates/templates_fixture.h"
#include "utils/pdf/invoice_pdf.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "views/desktop/shared/pdf_preview_view.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

using namespace palvero;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::TemplatesFixture fixture;
    mervane_shared::DocumentTemplate draft;
    draft.name = QStringLiteral("Bench");
    draft.language = QStringLiteral("de-DE");
    mervane_shared::Invoice invoice = _sampleInvoiceForTemplate(draft, QDate(2026, 10, 20));
    // The sample's own items give way to 30 generated ones, so the length of the PDF depends on
    // this loop and not on what the sample holds.
    invoice.items.clear();
    for (int i = 1; i <= 30; ++i) {
        mervane_shared::InvoiceItem item;
        item.position = i;
        item.name = QStringLiteral("Leistung %1").arg(i);
        item.description = QStringLiteral("Beschreibung der Position %1").arg(i);
        // Quantities cycle through 2, 3, 4, 1: position 4 gives 4 % 4 + 1 = 1, so none is ever
        // zero.
        item.quantity = i % 4 + 1;
        item.unitPriceNet = 10.5 * i;
        invoice.items.append(item);
    }
    invoice.totalNet = invoice.totalTax = invoice.totalGross = 0;
    const std::optional<mervane_shared::Company> company = fixture.first;
    const QString payment = samplePaymentText(invoice.language);

    PdfPreviewView view(fixture.engine.context->log());
    view.resize(760, 980);
    view.setMaxPageWidth(736);
    view.show();
    QList<qint64> runs;
    for (int run = 0; run < 15; ++run) {
        // A new spy for each run counts only this run's signal. The view itself is reused, so
        // later runs replace a document already on screen.
        QSignalSpy shown(&view, &PdfPreviewView::pagesShown);
        QElapsedTimer timer;
        timer.start();
        view.setDocument([invoice, company, payment, draft](PdfPageFormat format) {
            return buildInvoicePdfBytes(invoice, company, {}, format, payment, draft);
        });
        // The signal may have come before this line, and wait() returns true only for a new one,
        // so the spy's list is looked at first.
        if (shown.isEmpty() && !shown.wait(5000)) {
            std::printf("no pages shown: %s building=%d pages=%d\n", qPrintable(view.errorText()), int(view.isBuilding()), view.pageCount());
            return 1;
        }
        runs.append(timer.elapsed());
    }
    // Sorting puts the median in the middle: with 15 runs, index 15 / 2 = 7 has seven runs on each
    // side. The largest is last.
    std::sort(runs.begin(), runs.end());
    std::printf("30-line invoice, wait end to pages shown: median %lld ms, max %lld ms (%d pages)\n",
                static_cast<long long>(runs.at(runs.size() / 2)), static_cast<long long>(runs.last()), view.pageCount());
    return 0;
}
