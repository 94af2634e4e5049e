// Writes sample invoice PDFs into a folder (the first argument, else "invoice_pdf_samples"), to
// look at by eye: pdftoppm -png -r 80 <file> <prefix>.

#include "invoice_pdf_fixtures.h"
#include "utils/pdf/invoice_pdf.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Command line arguments arrive in the local 8-bit encoding, so folder names with umlauts need
    // fromLocal8Bit.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("invoice_pdf_samples");
    // Creates missing parent folders as well, and an existing folder is no error.
    QDir().mkpath(folder);
    using namespace invoice_pdf_fixtures;
    // Takes invoice and logo by value so that they can be moved into the build; waitFor then runs
    // the coroutine to its end before the file is written.
    const auto write = [&](const QString &name, mervane_shared::Invoice invoice, QByteArray logo, const Json &style) {
        const QByteArray bytes = QCoro::waitFor(palvero::buildInvoicePdfBytes(
            std::move(invoice), company(), std::move(logo), palvero::PdfPageFormat::a4(),
            QStringLiteral("IBAN DE02 1203 0000 0000 2020 51\nBIC BYLADEM1001"), templateWithStyle(style)));
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        std::printf("%s\n", qPrintable(file.fileName()));
    };
    const Json watermark = {{"watermark_enabled", true}, {"watermark_scale", 1.0}};
    write(QStringLiteral("one_page_de.pdf"), invoice(6), logoPng(), watermark);
    write(QStringLiteral("two_pages_en.pdf"), invoice(34, QStringLiteral("en-GB")), logoPng(), watermark);
    // The empty braces mean no logo. With no watermark flag in the style, this sample shows the
    // plain page with changed colours and reduced table lines.
    write(QStringLiteral("minimal_borders_de.pdf"), invoice(3), {},
          {{"minimal_table_borders", true}, {"accent_color", "#c62828"}, {"primary_color", "#1565c0"}});
    return 0;
}
