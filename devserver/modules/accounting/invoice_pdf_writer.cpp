#include "devserver/modules/accounting/invoice_pdf_writer.h"

#include "devserver/modules/accounting/document_totals.h"

#include <QtCore/QList>

namespace devserver::accounting_pdf {

using accounting_store::textOf;

namespace {

constexpr int kLinesPerPage = 50;

// A PDF literal string in WinAnsi: Latin-1 bytes, the three special characters escaped.
QByteArray pdfLiteral(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'(' || code == u')' || code == u'\\') {
            out += '\\';
            out += char(code);
        } else if (code >= 32 && code < 256) {
            out += char(code);
        } else {
            out += '?';
        }
    }
    return out + ")";
}

QString amountText(const Json &document, const char *key)
{
    const auto it = document.find(key);
    const double value = it != document.end() && it->is_number() ? it->get<double>() : 0.0;
    return QString::number(value, 'f', 2);
}

} // namespace

QByteArray textPdf(const QStringList &lines)
{
    QList<QStringList> pages;
    for (qsizetype i = 0; i < lines.size() || pages.isEmpty(); i += kLinesPerPage)
        pages.append(lines.mid(i, kLinesPerPage));

    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    const auto object = [&pdf, &offsets](const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content stream per page.
    QByteArray kids;
    for (qsizetype page = 0; page < pages.size(); ++page)
        kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (qsizetype page = 0; page < pages.size(); ++page) {
        QByteArray content = "BT /F1 11 Tf 14 TL 56 785 Td\n";
        for (const QString &line : pages.at(page))
            content += pdfLiteral(line) + " Tj T*\n";
        content += "ET";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
               QByteArray::number(5 + 2 * page) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray invoicePdf(const Json &invoice)
{
    const QString currency = textOf(invoice, "currency");
    QStringList lines{QStringLiteral("Rechnung ") + textOf(invoice, "number"),
                      QStringLiteral("Rechnungsdatum: ") + textOf(invoice, "issued_date"),
                      QStringLiteral("Fällig am: ") + textOf(invoice, "due_date"),
                      QStringLiteral("Kunde: ") + textOf(invoice, "buyer_name"), QString()};
    const auto items = invoice.find("items");
    if (items != invoice.end() && items->is_array()) {
        int position = 0;
        for (const Json &item : *items) {
            if (!item.is_object())
                continue;
            lines.append(QStringLiteral("%1. %2  %3 %4 x %5 = %6")
                             .arg(++position)
                             .arg(textOf(item, "name"), amountText(item, "quantity"), textOf(item, "unit"),
                                  amountText(item, "unit_price_net"), amountText(item, "line_net")));
        }
    }
    lines << QString() << QStringLiteral("Netto: %1 %2").arg(amountText(invoice, "total_net"), currency)
          << QStringLiteral("USt: %1 %2").arg(amountText(invoice, "total_tax"), currency)
          << QStringLiteral("Brutto: %1 %2").arg(amountText(invoice, "total_gross"), currency);
    return textPdf(lines);
}

} // namespace devserver::accounting_pdf
