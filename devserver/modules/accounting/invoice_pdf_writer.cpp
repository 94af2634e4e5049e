#include "devserver/modules/accounting/invoice_pdf_writer.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <algorithm>

namespace devserver::accounting_pdf {

using accounting_store::DocumentStore;
using accounting_store::ExactAmount;
using accounting_store::textOf;

namespace {

// A4 in points with 2 cm margins, as the client lays its invoices out.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 56.69;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kFooterTop = kPageHeight - kMargin - 60;

struct Colour {
    double r = 0.2, g = 0.2, b = 0.2;
};

/// "#RRGGBB" (or "RRGGBB", "#AARRGGBB") of a template's style, else `fallback`.
Colour colourOf(const Json &style, const char *key, Colour fallback)
{
    const auto it = style.find(key);
    if (it == style.end() || !it->is_string())
        return fallback;
    QString hex = QString::fromStdString(it->get<std::string>()).trimmed();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    if (hex.size() == 8)
        hex = hex.mid(2);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 6)
        return fallback;
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// A PDF literal string in WinAnsi: Latin-1 bytes, the three special characters escaped.
QByteArray pdfLiteral(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'(' || code == u')' || code == u'\\') {
            out += '\\';
            out += char(code);
        } else if (code == u'\u20AC') {
            out += '\x80'; // the euro sign's place in WinAnsi
        } else if (code >= 32 && code < 256) {
            out += char(code);
        } else {
            out += '?';
        }
    }
    return out + ")";
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

/// Helvetica's advance widths are close to this share of the size on average; enough to right-
/// align short labels and to wrap text.
double textWidth(const QString &text, double size, bool bold)
{
    return text.size() * size * (bold ? 0.56 : 0.52);
}

/// Pages of content streams, written top down.
class Layout final {
public:
    Layout() { newPage(); }

    void text(const QString &line, double x, double size, bool bold, const Colour &colour, bool right = false,
              double width = kContentWidth)
    {
        const double left = right ? x + width - textWidth(line, size, bold) : x;
        page() += colourOp(colour, false) + "BT /" + QByteArray(bold ? "F2 " : "F1 ") + number(size) + " Tf " +
                  number(left) + ' ' + number(kPageHeight - _y - size) + " Td " + pdfLiteral(line) + " Tj ET\n";
    }
    /// Lines of text wrapped to `width`, moving down; the height they took.
    double paragraph(const QString &text, double x, double size, bool bold, const Colour &colour, double width,
                     bool right = false)
    {
        const double start = _y;
        for (const QString &raw : text.split(u'\n')) {
            QString line;
            for (const QString &word : raw.split(u' ')) {
                const QString candidate = line.isEmpty() ? word : line + u' ' + word;
                if (!line.isEmpty() && textWidth(candidate, size, bold) > width) {
                    this->text(line, x, size, bold, colour, right, width);
                    down(size * 1.3);
                    line = word;
                } else {
                    line = candidate;
                }
            }
            this->text(line, x, size, bold, colour, right, width);
            down(size * 1.3);
        }
        return _y - start;
    }
    void rule(double x, double width, double lineWidth, const Colour &colour)
    {
        page() += colourOp(colour, true) + number(lineWidth) + " w " + number(x) + ' ' + number(kPageHeight - _y) + " m " +
                  number(x + width) + ' ' + number(kPageHeight - _y) + " l S\n";
    }
    void fill(double x, double width, double height, const Colour &colour)
    {
        page() += colourOp(colour, false) + number(x) + ' ' + number(kPageHeight - _y - height) + ' ' + number(width) + ' ' +
                  number(height) + " re f\n";
    }
    void down(double height) { _y += height; }
    double y() const { return _y; }
    void setY(double y) { _y = y; }
    /// A new page when `height` no longer fits above the footer.
    void reserve(double height)
    {
        if (_y + height > kFooterTop)
            newPage();
    }
    void newPage()
    {
        _pages.append(QByteArray());
        _y = kMargin;
    }
    QList<QByteArray> &pages() { return _pages; }

private:
    static QByteArray colourOp(const Colour &colour, bool stroke)
    {
        return number(colour.r) + ' ' + number(colour.g) + ' ' + number(colour.b) + (stroke ? " RG " : " rg ");
    }
    QByteArray &page() { return _pages.last(); }

    QList<QByteArray> _pages;
    double _y = kMargin;
};

QByteArray document(const QList<QByteArray> &pages)
{
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    const auto object = [&pdf, &offsets](const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // Objects: 1 catalog, 2 page tree, 3 and 4 the fonts, then a page and its content per page.
    QByteArray kids;
    for (qsizetype page = 0; page < pages.size(); ++page)
        kids += QByteArray::number(5 + 2 * page) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (qsizetype page = 0; page < pages.size(); ++page) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(kPageWidth) + ' ' + number(kPageHeight) +
               "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " + QByteArray::number(6 + 2 * page) + " 0 R >>");
        object("<< /Length " + QByteArray::number(pages[page].size()) + " >>\nstream\n" + pages[page] + "\nendstream");
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

/// An amount with two decimals, as the client prints it.
QString amount(const Json &value)
{
    const ExactAmount exact = value.is_number() ? ExactAmount::fromDouble(value.get<double>()).cents() : ExactAmount();
    QString text = QString::fromStdString(exact.text());
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text + QStringLiteral(".00");
    return text.leftJustified(point + 3, u'0');
}

QString dateText(const QString &iso)
{
    const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
}

struct Labels {
    QString email, phone, number, issued, due, customer, position, item, quantity, unitPrice, net, tax, total, title,
        paymentTerms, days, taxId, vatId;
};

Labels labelsFor(const QString &language)
{
    if (language.isEmpty() || language.toLower().startsWith(QLatin1String("de")))
        return {QStringLiteral("E-Mail"),      QStringLiteral("Telefon"),  QStringLiteral("Nr."),
                QStringLiteral("Datum"),       QStringLiteral("Fällig"),   QStringLiteral("Kunde"),
                QStringLiteral("Pos"),         QStringLiteral("Position"), QStringLiteral("Menge"),
                QStringLiteral("Einzelpreis"), QStringLiteral("Netto"),    QStringLiteral("MwSt."),
                QStringLiteral("Gesamt"),      QStringLiteral("Rechnung"), QStringLiteral("Zahlungsziel"),
                QStringLiteral(" Tage"),       QStringLiteral("Steuernummer: "), QStringLiteral("USt-IdNr.: ")};
    return {QStringLiteral("Email"),      QStringLiteral("Phone"),   QStringLiteral("No"),
            QStringLiteral("Issued"),     QStringLiteral("Due"),     QStringLiteral("Customer"),
            QStringLiteral("Pos"),        QStringLiteral("Item"),    QStringLiteral("Qty"),
            QStringLiteral("Unit price"), QStringLiteral("Net"),     QStringLiteral("Tax"),
            QStringLiteral("Total"),      QStringLiteral("Invoice"), QStringLiteral("Payment terms"),
            QStringLiteral(" days"),      QStringLiteral("Tax ID: "), QStringLiteral("VAT ID: ")};
}

/// The buyer's lines: the name and address the invoice carries, else the customer's.
QStringList buyerLines(const Json &invoice, const std::optional<Json> &customer)
{
    QStringList lines;
    for (const QString &line : textOf(invoice, "buyer_name").split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    if (customer) {
        if (lines.isEmpty())
            lines.append(accounting_store::customerName(*customer));
        const QString street = textOf(*customer, "street").trimmed();
        const QString city = (textOf(*customer, "zip").trimmed() + u' ' + textOf(*customer, "city").trimmed()).trimmed();
        for (const QString &line : {street, city, textOf(*customer, "billing_address_extra").trimmed(),
                                    textOf(*customer, "country").trimmed()}) {
            if (!line.isEmpty() && !lines.contains(line))
                lines.append(line);
        }
        const QString vatId = textOf(*customer, "vat_id").trimmed();
        if (!vatId.isEmpty())
            lines.append(QStringLiteral("USt-IdNr.: ") + vatId);
    }
    return lines;
}

} // namespace

InvoicePdfContext invoicePdfContext(Store &store, const QString &companyId, const Json &invoice)
{
    InvoicePdfContext context;
    Statement company =
        store.db().prepare("SELECT name, address, email, phone, tax_id, vat_id FROM companies WHERE id = ?1");
    company.bind(1, companyId);
    if (company.step()) {
        int column = 0;
        for (const char *key : {"name", "address", "email", "phone", "tax_id", "vat_id"})
            context.company[key] = textOrNull(company.optionalText(column++));
    }
    context.customer = DocumentStore(store.db(), QStringLiteral("customers")).get(companyId, textOf(invoice, "customer_id"));
    const QList<Json> templates = DocumentStore(store.db(), QStringLiteral("document-templates")).list(companyId);
    QString assigned = textOf(invoice, "document_template_id");
    if (assigned.isEmpty() && context.customer) {
        for (const Json &assignment : context.customer->value("document_template_assignments", Json::array())) {
            if (assignment.is_object() && textOf(assignment, "doc_type") == QLatin1String("invoice"))
                assigned = textOf(assignment, "document_template_id");
        }
    }
    const QString language = textOf(invoice, "language");
    std::optional<Json> anyDefault;
    for (const Json &candidate : templates) {
        if (textOf(candidate, "doc_type") != QLatin1String("invoice"))
            continue;
        if (!assigned.isEmpty() && textOf(candidate, "id") == assigned) {
            context.documentTemplate = candidate;
            return context;
        }
        if (!candidate.value("is_default", false))
            continue;
        if (!context.documentTemplate && textOf(candidate, "language") == language)
            context.documentTemplate = candidate;
        if (!anyDefault)
            anyDefault = candidate;
    }
    if (!context.documentTemplate)
        context.documentTemplate = anyDefault;
    return context;
}

QByteArray invoicePdf(const Json &invoice, const InvoicePdfContext &context)
{
    const Json style = context.documentTemplate ? context.documentTemplate->value("style_json", Json::object()) : Json::object();
    const Json &styleObject = style.is_object() ? style : Json::object();
    const Colour primary = colourOf(styleObject, "primary_color", {0x37 / 255.0, 0x47 / 255.0, 0x4F / 255.0});
    const Colour secondary = colourOf(styleObject, "secondary_color", {0x60 / 255.0, 0x7D / 255.0, 0x8B / 255.0});
    const Colour accent = colourOf(styleObject, "accent_color", {0x45 / 255.0, 0x5A / 255.0, 0x64 / 255.0});
    const Colour ink{0.13, 0.13, 0.13};
    const Colour headerBackground{primary.r * 0.12 + 0.88, primary.g * 0.12 + 0.88, primary.b * 0.12 + 0.88};
    const Labels labels = labelsFor(textOf(invoice, "language"));
    const QString currency = textOf(invoice, "currency").isEmpty() ? QStringLiteral("EUR") : textOf(invoice, "currency");
    const auto templateText = [&](const char *key) {
        const QString own = textOf(invoice, key).trimmed();
        return own.isEmpty() && context.documentTemplate ? textOf(*context.documentTemplate, key).trimmed() : own;
    };

    Layout page;
    // Title, number and dates on the right.
    const double half = (kContentWidth - 24) / 2;
    const QString title = templateText("title").isEmpty() ? labels.title : templateText("title");
    page.text(title, kMargin, 18, true, accent, true);
    page.down(26);
    for (const auto &[label, value] : {std::pair{labels.number, textOf(invoice, "number").isEmpty() ? QStringLiteral("-") : textOf(invoice, "number")},
                                       std::pair{labels.issued, dateText(textOf(invoice, "issued_date"))},
                                       std::pair{labels.due, dateText(textOf(invoice, "due_date"))}}) {
        page.text(label + QStringLiteral(": ") + value, kMargin, 10, false, ink, true);
        page.down(13);
    }
    page.down(16);

    // Seller on the left, buyer on the right.
    const double partyTop = page.y();
    const Json &company = context.company;
    if (!textOf(company, "name").isEmpty()) {
        page.text(textOf(company, "name"), kMargin, 12, true, primary);
        page.down(16);
    }
    if (!textOf(company, "address").isEmpty())
        page.paragraph(textOf(company, "address"), kMargin, 9, false, ink, half);
    if (!textOf(company, "email").isEmpty())
        page.paragraph(labels.email + QStringLiteral(": ") + textOf(company, "email"), kMargin, 9, false, ink, half);
    if (!textOf(company, "phone").isEmpty())
        page.paragraph(labels.phone + QStringLiteral(": ") + textOf(company, "phone"), kMargin, 9, false, ink, half);
    const double sellerBottom = page.y();
    page.setY(partyTop);
    const double buyerX = kMargin + half + 24;
    page.text(labels.customer, buyerX, 10, true, primary, true, half);
    page.down(16);
    const QStringList buyer = buyerLines(invoice, context.customer);
    if (buyer.isEmpty()) {
        page.text(QStringLiteral("-"), buyerX, 10, false, ink, true, half);
        page.down(13);
    } else {
        page.text(buyer.first(), buyerX, 10.5, true, ink, true, half);
        page.down(15);
        if (buyer.size() > 1)
            page.paragraph(buyer.mid(1).join(u'\n'), buyerX, 10, false, ink, half, true);
    }
    page.setY(std::max(sellerBottom, page.y()) + 18);

    const QString header = templateText("header_text");
    if (!header.isEmpty()) {
        page.paragraph(header, kMargin, 10, false, ink, kContentWidth);
        page.down(8);
    }

    // The lines.
    const double columns[] = {32, kContentWidth - 32 - 60 - 80 - 80, 60, 80, 80};
    const auto row = [&](const QStringList &cells, bool bold, const Colour &colour) {
        double x = kMargin;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            page.text(cells[i], x + 4, 9, bold, colour, i >= 2, columns[i] - 8);
            x += columns[i];
        }
    };
    page.fill(kMargin, kContentWidth, 18, headerBackground);
    page.down(5);
    row({labels.position, labels.item, labels.quantity, labels.unitPrice, labels.net}, true, primary);
    page.down(13);
    page.rule(kMargin, kContentWidth, 0.8, secondary);
    page.down(4);
    int position = 0;
    for (const Json &item : invoice.value("items", Json::array())) {
        if (!item.is_object())
            continue;
        page.reserve(16);
        QString name = textOf(item, "name");
        const QString description = textOf(item, "description").trimmed();
        if (!description.isEmpty())
            name += QStringLiteral(" - ") + description;
        row({QString::number(item.value("position", ++position)), name, amount(item.value("quantity", Json(0))),
             amount(item.value("unit_price_net", Json(0))), amount(item.value("line_net", Json(0)))},
            false, ink);
        page.down(13);
        page.rule(kMargin, kContentWidth, 0.3, secondary);
        page.down(3);
    }
    page.down(12);

    // Totals: net, the tax of each rate, the sum of tax, the gross.
    page.reserve(120);
    const auto totalLine = [&](const QString &label, const Json &value, double size, bool bold, const Colour &colour) {
        page.text(label + QStringLiteral(": ") + amount(value) + u' ' + currency, kMargin, size, bold, colour, true);
        page.down(size + 4);
    };
    totalLine(labels.net, invoice.value("total_net", Json(0)), 10, false, ink);
    const Json breakdown = invoice.value("tax_breakdown", Json::object());
    if (breakdown.is_object()) {
        for (const auto &[rate, sums] : breakdown.items()) {
            if (sums.is_object())
                totalLine(QStringLiteral("%1 %2 % (%3 %4)").arg(labels.tax, QString::fromStdString(rate), amount(sums.value("net", Json(0))), currency),
                          sums.value("tax", Json(0)), 9, false, ink);
        }
    }
    totalLine(labels.tax, invoice.value("total_tax", Json(0)), 10, false, ink);
    page.rule(kMargin + kContentWidth - 180, 180, 0.5, secondary);
    page.down(6);
    totalLine(labels.total, invoice.value("total_gross", Json(0)), 12, true, accent);
    page.down(10);

    const QDate issued = QDate::fromString(textOf(invoice, "issued_date").left(10), Qt::ISODate);
    const QDate due = QDate::fromString(textOf(invoice, "due_date").left(10), Qt::ISODate);
    const qint64 days = issued.isValid() && due.isValid() ? std::max<qint64>(0, issued.daysTo(due)) : 0;
    page.text(labels.paymentTerms + QStringLiteral(": ") + QString::number(days) + labels.days, kMargin, 9, true, primary);
    page.down(18);

    // The footer of the last page: the footer text and the seller's identification.
    page.setY(std::max(page.y(), kFooterTop));
    page.rule(kMargin, kContentWidth, 0.5, secondary);
    page.down(6);
    const QString footer = templateText("footer_text");
    if (!footer.isEmpty())
        page.paragraph(footer, kMargin, 8.5, false, ink, kContentWidth);
    QStringList identity;
    for (const QString &part : {textOf(company, "name").trimmed(), textOf(company, "address").trimmed()}) {
        if (!part.isEmpty())
            identity.append(part);
    }
    if (!textOf(company, "tax_id").trimmed().isEmpty())
        identity.append(labels.taxId + textOf(company, "tax_id").trimmed());
    if (!textOf(company, "vat_id").trimmed().isEmpty())
        identity.append(labels.vatId + textOf(company, "vat_id").trimmed());
    if (!identity.isEmpty())
        page.paragraph(identity.join(QStringLiteral(" · ")), kMargin, 8.5, false, ink, kContentWidth);
    return document(page.pages());
}

} // namespace devserver::accounting_pdf
