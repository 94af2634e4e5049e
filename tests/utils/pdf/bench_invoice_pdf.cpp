// Build time of whole invoice PDFs: a 30-line invoice and a 300-line one of several pages.
// Prints the median of several runs in milliseconds.

#include "invoice_pdf_fixtures.h"
#include "utils/pdf/invoice_pdf.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    using namespace invoice_pdf_fixtures;
    const Json style = {{"watermark_enabled", true}};
    for (const int lines : {30, 300}) {
        std::vector<double> times;
        int pages = 0;
        qsizetype size = 0;
        // Eleven runs, an odd number, so after sorting times[5] is the exact middle value.
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer timer;
            timer.start();
            // waitFor blocks until the coroutine has finished, so the time covers the whole build.
            // The sample invoice and logo are created inside the timed span too.
            const QByteArray bytes = QCoro::waitFor(palvero::buildInvoicePdfBytes(
                invoice(lines), company(), logoPng(), palvero::PdfPageFormat::a4(),
                QStringLiteral("IBAN DE02 1203 0000 0000 2020 51"), templateWithStyle(style)));
            // Nanoseconds divided by 1e6 keep fractions of a millisecond.
            times.push_back(timer.nsecsElapsed() / 1e6);
            size = bytes.size();
            // Requiring a line end after /Page keeps the page tree's "/Type /Pages" entry out of
            // the count.
            pages = static_cast<int>(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"));
        }
        // The median, minimum and maximum below are read by index and need sorted values.
        std::sort(times.begin(), times.end());
        std::printf("%d lines: median %.1f ms (min %.1f, max %.1f), %lld bytes, %d pages\n", lines,
                    times[times.size() / 2], times.front(), times.back(), static_cast<long long>(size), pages);
    }
    return 0;
}
