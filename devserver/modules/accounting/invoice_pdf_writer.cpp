/*
 * Builds the PDF of an invoice by writing the PDF syntax itself. invoicePdfContext reads what the
 * invoice does not carry (company, customer, template and logo) from the store; invoicePdf then
 * works from that context alone. It draws through Layout, which keeps a cursor running down from
 * the top edge and collects one content stream per page, and hands the finished pages to
 * document(), which wraps them with fonts and logo into numbered objects. The same font set has to
 * serve the layout and the final writing, because the streams refer to its faces and glyphs.
 */
#include "devserver/modules/accounting/invoice_pdf_writer.h"

#include "devserver/api_kit.h"
#include "devserver/modules/accounting/document_store.h"
#include "devserver/modules/accounting/document_totals.h"
#include "devserver/modules/accounting/exact_amount.h"
#include "devserver/modules/accounting/pdf_fonts.h"
#include "devserver/modules/accounting/pdf_images.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>
#include <map>

namespace devserver::accounting_pdf {

using accounting_store::DocumentStore;
using accounting_store::ExactAmount;
using accounting_store::textOf;

namespace {

// A4 in points with 2 cm margins, as the client lays its invoices out.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 56.69;
// 595.28 less two margins of 56.69 leaves 481.90 points.
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
// Measured from the top edge like every Layout position: 841.89 - 56.69 - 60 = 725.20. Rows and
// totals have to end above it.
constexpr double kFooterTop = kPageHeight - kMargin - 60;

// Channels run from 0 to 1, as the PDF colour operators take them.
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
    // Eight digits start with alpha, which is dropped: "#FF37474F" becomes "37474F".
    if (hex.size() == 8)
        hex = hex.mid(2);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    // The length test also turns away short forms such as "FFF", which would parse as a number but
    // give wrong channels.
    if (!ok || hex.size() != 6)
        return fallback;
    // "37474F" gives 55, 71 and 79 of 255, about 0.22, 0.28 and 0.31.
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// Fixed notation on purpose: PDF numbers may not have an exponent, which other formats could
// produce for small values.
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

/// Pages of content streams, written top down.
class Layout final {
public:
    // Opens the first page at once, because page() takes the last entry and needs one to exist.
    explicit Layout(PdfFontSet &fonts) : _fonts(fonts) { newPage(); }

    double textWidth(const QString &text, double size, bool bold) const { return _fonts.width(text, size, bold); }
    // Draws one line with its top at the cursor and leaves the cursor where it is; callers move
    // down themselves. With `right`, the text ends at x + width.
    void text(const QString &line, double x, double size, bool bold, const Colour &colour, bool right = false,
              double width = kContentWidth)
    {
        // With x 56.69, the full width of 481.90 and a text 100 points wide, the line starts at
        // 438.59.
        const double left = right ? x + width - textWidth(line, size, bold) : x;
        QByteArray shown;
        for (const GlyphRun &run : _fonts.shape(line, bold)) {
            // A line may need several faces, so each run selects its own font. The runs need no
            // positions of their own, since each Tj continues where the last one ended.
            shown += '/' + PdfFontSet::resourceName(run.face) + ' ' + number(size) + " Tf <";
            // Glyphs are written as two-byte codes, so each takes exactly four hex digits: glyph
            // 42 becomes "002a". Without the padding the codes after it would be read shifted.
            for (const quint16 glyph : run.glyphs)
                shown += QByteArray::number(glyph, 16).rightJustified(4, '0');
            shown += "> Tj ";
        }
        if (shown.isEmpty())
            return;
        // PDF counts y from the bottom edge and places text by its baseline, so the baseline is
        // put one font size below the cursor: cursor 56.69 and size 18 give 841.89 - 56.69 - 18 =
        // 767.20.
        page() += colourOp(colour, false) + "BT " + number(left) + ' ' + number(kPageHeight - _y - size) + " Td " +
                  shown + "ET\n";
    }
    /// The image `name` scaled into a box `height` high at the left, moving down past it.
    void picture(const QByteArray &name, const PdfImage &image, double height)
    {
        // `height` is an upper limit. At height 42, an image of 400 x 100 becomes 168 x 42, while
        // one of 4000 x 100 is held to the content width and ends up about 12 high.
        const double scale = std::min(height / image.height, kContentWidth / image.width);
        const double w = image.width * scale, h = image.height * scale;
        // An image fills a unit square, which the matrix stretches to w by h. The q and Q around
        // it keep that scaling from reaching whatever is drawn next.
        page() += "q " + number(w) + " 0 0 " + number(h) + ' ' + number(kMargin) + ' ' + number(kPageHeight - _y - h) +
                  " cm /" + name + " Do Q\n";
        down(h);
    }
    /// Lines of text wrapped to `width`, moving down; the height they took.
    double paragraph(const QString &text, double x, double size, bool bold, const Colour &colour, double width,
                     bool right = false)
    {
        const double start = _y;
        // Line breaks in the text are kept, and an empty line still takes up its height.
        for (const QString &raw : text.split(u'\n')) {
            QString line;
            for (const QString &word : raw.split(u' ')) {
                const QString candidate = line.isEmpty() ? word : line + u' ' + word;
                // The test for an empty line lets a single word wider than `width` stand on a line
                // of its own, instead of printing a blank line before it.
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
    // Drawn at the cursor without moving it, as fill() is too.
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
        // Nothing else here starts a page by itself, so callers reserve before a block that must
        // stay whole. At 710 a row of 16 would end at 726, past 725.20, and goes to the next page.
        if (_y + height > kFooterTop)
            newPage();
    }
    void newPage()
    {
        // From here on all drawing goes to the new page; earlier pages cannot be reached again.
        _pages.append(QByteArray());
        _y = kMargin;
    }
    QList<QByteArray> &pages() { return _pages; }

private:
    static QByteArray colourOp(const Colour &colour, bool stroke)
    {
        // RG sets the colour for strokes, rg the one for fills and text.
        return number(colour.r) + ' ' + number(colour.g) + ' ' + number(colour.b) + (stroke ? " RG " : " rg ");
    }
    QByteArray &page() { return _pages.last(); }

    // Only a reference, so the font set has to outlive the layout.
    PdfFontSet &_fonts;
    QList<QByteArray> _pages;
    double _y = kMargin;
};

QByteArray document(const QList<QByteArray> &pages, const PdfFontSet &fonts, const std::optional<PdfImage> &logo)
{
    // Objects: 1 catalog, 2 page tree, then a page and its content per page, then the fonts and
    // the logo; numbered as they are asked for, written in number order.
    std::map<int, QByteArray> objects;
    // Ids 1 and 2 are taken by catalog and page tree, so the first one handed out is 3. With a
    // single page, the page is 3, its content 4, and the fonts follow from 5.
    int next = 2;
    const auto reserve = [&next] { return ++next; };
    const auto object = [&objects](int id, const QByteArray &body) { objects[id] = body; };
    QList<int> pageIds;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        pageIds.append(reserve());
        // The content's id is not kept: it is always the page's id plus one, which the page loop
        // below depends on. Nothing may be reserved between the two.
        reserve();
    }
    const QByteArray fontResources = fonts.write(reserve, object);
    QByteArray xObjects;
    if (logo) {
        int alpha = 0;
        if (!logo->alpha.isEmpty()) {
            // Transparency is an image of its own, in grey, which the logo refers to as its soft
            // mask; 0 stands for no mask.
            alpha = reserve();
            object(alpha, "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(logo->width) + " /Height " +
                              QByteArray::number(logo->height) + " /ColorSpace /DeviceGray /BitsPerComponent 8" +
                              " /Filter /FlateDecode /Length " + QByteArray::number(logo->alpha.size()) + " >>\nstream\n" +
                              logo->alpha + "\nendstream");
        }
        const int image = reserve();
        object(image, "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(logo->width) + " /Height " +
                          QByteArray::number(logo->height) + " /ColorSpace " + logo->colourSpace +
                          " /BitsPerComponent 8 /Filter " + logo->filter +
                          (alpha ? " /SMask " + QByteArray::number(alpha) + " 0 R" : QByteArray()) + " /Length " +
                          QByteArray::number(logo->data.size()) + " >>\nstream\n" + logo->data + "\nendstream");
        // "Im1" is the name picture() is called with in invoicePdf; the two have to match or the
        // logo is not found.
        xObjects = " /XObject << /Im1 " + QByteArray::number(image) + " 0 R >>";
    }
    QByteArray kids;
    for (const int id : pageIds)
        kids += QByteArray::number(id) + " 0 R ";
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size()) + " >>");
    for (qsizetype page = 0; page < pages.size(); ++page) {
        object(pageIds[page], "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(kPageWidth) + ' ' + number(kPageHeight) +
                                  "] /Resources << /Font " + fontResources + xObjects + " >> /Contents " +
                                  QByteArray::number(pageIds[page] + 1) + " 0 R >>");
        // qCompress puts four bytes with the unpacked length in front of the zlib data.
        // FlateDecode expects the zlib data alone, so they are cut off.
        const QByteArray packed = qCompress(pages[page]).mid(4);
        object(pageIds[page] + 1, "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                                      packed + "\nendstream");
    }

    // The second line is a comment of bytes above 127, which tells programs to treat the file as
    // binary.
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (const auto &[id, body] : objects) {
        // The map runs in id order and the ids have no gaps as long as each reserved one gets a
        // body, so the n-th offset belongs to object n. The table below has no ids and relies on
        // this.
        offsets.append(pdf.size());
        pdf += QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the fixed head of the free list, hence the one added to the count.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the position of the table, taken before it was written; readers start from
    // there.
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

/// An amount with two decimals, as the client prints it.
QString amount(const Json &value)
{
    // Anything that is not a number prints as a default amount instead of failing the whole PDF.
    const ExactAmount exact = value.is_number() ? ExactAmount::fromDouble(value.get<double>()).cents() : ExactAmount();
    QString text = QString::fromStdString(exact.text());
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text + QStringLiteral(".00");
    // Fills up to two decimals: in "12.5" the point is at 2, so the text is padded to five
    // characters, "12.50".
    return text.leftJustified(point + 3, u'0');
}

// "2024-03-05T10:00" becomes "05.03.2024", in this form for both languages; an empty or unreadable
// date becomes "-".
QString dateText(const QString &iso)
{
    const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
}

// labelsFor() fills these by position, and all are of the same type, so a changed order compiles
// but swaps labels. Any change here has to be made in both lists there.
struct Labels {
    QString email, phone, number, issued, due, customer, position, item, quantity, unitPrice, net, tax, total, title,
        paymentTerms, days, taxId, vatId;
};

Labels labelsFor(const QString &language)
{
    // German also covers an empty language and variants such as "de-AT"; everything else gets
    // English. " Tage" and "Steuernummer: " carry their own spaces because they are joined
    // directly to their values.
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
    // The name field may hold a whole address, one part per line. The first line that comes out is
    // printed in bold as the name.
    for (const QString &line : textOf(invoice, "buyer_name").split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    if (customer) {
        if (lines.isEmpty())
            lines.append(accounting_store::customerName(*customer));
        const QString street = textOf(*customer, "street").trimmed();
        // The outer trim removes the space left over when either zip or city is missing.
        const QString city = (textOf(*customer, "zip").trimmed() + u' ' + textOf(*customer, "city").trimmed()).trimmed();
        for (const QString &line : {street, city, textOf(*customer, "billing_address_extra").trimmed(),
                                    textOf(*customer, "country").trimmed()}) {
            // Skips parts the invoice's own text already gave, so that a street in "buyer_name"
            // does not appear twice. Only identical lines count as the same.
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

// Only reads. Whatever cannot be found stays empty in the context, and the PDF is printed without
// it.
InvoicePdfContext invoicePdfContext(Store &store, const QString &companyId, const Json &invoice)
{
    InvoicePdfContext context;
    Statement company =
        store.db().prepare("SELECT name, address, email, phone, tax_id, vat_id FROM companies WHERE id = ?1");
    company.bind(1, companyId);
    if (company.step()) {
        int column = 0;
        // The keys have to stand in the order of the columns in the SELECT, since they are matched
        // by position.
        for (const char *key : {"name", "address", "email", "phone", "tax_id", "vat_id"})
            context.company[key] = textOrNull(company.optionalText(column++));
    }
    context.customer = DocumentStore(store.db(), QStringLiteral("customers")).get(companyId, textOf(invoice, "customer_id"));

    // The company's active templates, the defaults first, then by name as the editor lists them.
    QList<Json> templates;
    for (const Json &entry : DocumentStore(store.db(), QStringLiteral("document-templates")).list(companyId)) {
        // A template without an "active" entry counts as active.
        if (entry.value("active", true) != false)
            templates.append(entry);
    }
    std::stable_sort(templates.begin(), templates.end(), [](const Json &a, const Json &b) {
        const bool aDefault = a.value("is_default", false) == true, bDefault = b.value("is_default", false) == true;
        if (aDefault != bDefault)
            return aDefault;
        // Compared by code point, because QString's own order goes by UTF-16 units and places
        // characters outside the basic plane differently. Equal names keep their stored order
        // through the stable sort.
        const QList<uint> left = textOf(a, "name").toLower().toUcs4(), right = textOf(b, "name").toLower().toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    const auto trimmedText = [](const Json &entry, const char *key) { return textOf(entry, key).trimmed(); };

    // The template named on the invoice wins, then the customer's assignment for invoices, and
    // only then the rules below.
    QString chosen = trimmedText(invoice, "document_template_id");
    if (chosen.isEmpty() && context.customer) {
        for (const Json &assignment : context.customer->value("document_template_assignments", Json::array())) {
            if (assignment.is_object() && trimmedText(assignment, "doc_type") == QLatin1String("invoice") &&
                !trimmedText(assignment, "document_template_id").isEmpty()) {
                chosen = trimmedText(assignment, "document_template_id");
                break;
            }
        }
    }
    if (chosen.isEmpty()) {
        QList<Json> fitting;
        // Templates without a doc type serve every type, so they count for invoices too. The
        // sorted order is kept, which decides among several hits of one rule.
        for (const Json &entry : templates) {
            const QString type = trimmedText(entry, "doc_type");
            if (type.isEmpty() || type == QLatin1String("invoice"))
                fitting.append(entry);
        }
        const QString language = trimmedText(invoice, "language");
        const auto isDefault = [](const Json &entry) { return entry.value("is_default", false) == true; };
        const auto forInvoices = [&](const Json &entry) { return trimmedText(entry, "doc_type") == QLatin1String("invoice"); };
        // From strictest to loosest. For a German invoice with a general default and an English
        // invoice default, the first rule finds nothing and the second takes the English one,
        // ahead of the general default.
        const std::function<bool(const Json &)> rules[] = {
            [&](const Json &entry) { return isDefault(entry) && forInvoices(entry) && trimmedText(entry, "language") == language; },
            [&](const Json &entry) { return isDefault(entry) && forInvoices(entry); },
            isDefault,
            [](const Json &) { return true; },
        };
        for (const auto &rule : rules) {
            const auto hit = std::find_if(fitting.cbegin(), fitting.cend(), rule);
            if (hit != fitting.cend()) {
                chosen = trimmedText(*hit, "id");
                break;
            }
        }
    }
    if (chosen.isEmpty())
        return context;
    const auto found = std::find_if(templates.cbegin(), templates.cend(),
                                    [&](const Json &entry) { return trimmedText(entry, "id") == chosen; });
    // A chosen template that is inactive or gone is not replaced by another; the invoice is then
    // printed with the built-in colours and titles.
    if (found == templates.cend())
        return context;
    context.documentTemplate = *found;
    if (const std::optional<Json> logo =
            DocumentStore(store.db(), QStringLiteral("document-template-logos")).get(companyId, textOf(*found, "id")))
        context.logo = QByteArray::fromBase64(textOf(*logo, "data_base64").toLatin1());
    return context;
}

// Draws from top to bottom with one cursor, so the order of the calls is the order on the page. It
// reads the totals as stored and does not work them out again.
QByteArray invoicePdf(const Json &invoice, const InvoicePdfContext &context)
{
    const Json style = context.documentTemplate ? context.documentTemplate->value("style_json", Json::object()) : Json::object();
    // A style that is not an object is treated as empty, which leaves the fallback colours below.
    const Json &styleObject = style.is_object() ? style : Json::object();
    const Colour primary = colourOf(styleObject, "primary_color", {0x37 / 255.0, 0x47 / 255.0, 0x4F / 255.0});
    const Colour secondary = colourOf(styleObject, "secondary_color", {0x60 / 255.0, 0x7D / 255.0, 0x8B / 255.0});
    const Colour accent = colourOf(styleObject, "accent_color", {0x45 / 255.0, 0x5A / 255.0, 0x64 / 255.0});
    const Colour ink{0.13, 0.13, 0.13};
    // The primary colour at 12 percent over white: a channel of 0.22 becomes about 0.91, light
    // enough for text on top.
    const Colour headerBackground{primary.r * 0.12 + 0.88, primary.g * 0.12 + 0.88, primary.b * 0.12 + 0.88};
    const Labels labels = labelsFor(textOf(invoice, "language"));
    const QString currency = textOf(invoice, "currency").isEmpty() ? QStringLiteral("EUR") : textOf(invoice, "currency");
    // The invoice's own text goes before the template's; the result is empty when neither has one.
    const auto templateText = [&](const char *key) {
        const QString own = textOf(invoice, key).trimmed();
        return own.isEmpty() && context.documentTemplate ? textOf(*context.documentTemplate, key).trimmed() : own;
    };

    PdfFontSet fonts;
    Layout page(fonts);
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
    page.down(10);
    // Without a usable logo nothing is drawn and no room is left for it.
    const std::optional<PdfImage> logo = pdfImage(context.logo);
    if (logo) {
        page.picture("Im1", *logo, 42);
        page.down(8);
    }
    page.down(6);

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
    // Each half is (481.90 - 24) / 2 = 228.95 wide, so the buyer's column starts at 309.64.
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
    // Goes on below the longer of the two columns, so neither is drawn over.
    page.setY(std::max(sellerBottom, page.y()) + 18);

    const QString header = templateText("header_text");
    if (!header.isEmpty()) {
        page.paragraph(header, kMargin, 10, false, ink, kContentWidth);
        page.down(8);
    }

    // The lines.
    const double columns[] = {32, kContentWidth - 32 - 60 - 80 - 80, 60, 80, 80};
    // Draws cells side by side without moving down. From the third cell on they are numbers and
    // align right, with 4 points of padding on either side.
    const auto row = [&](const QStringList &cells, bool bold, const Colour &colour) {
        double x = kMargin;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            page.text(cells[i], x + 4, 9, bold, colour, i >= 2, columns[i] - 8);
            x += columns[i];
        }
    };
    // The background has to come before the labels, since later drawing covers earlier. Its 18
    // points are the 5 and 13 moved down afterwards, so the rule lands on its lower edge.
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
        // 16 is the full height of a row, 13 for the text and 3 after the rule, so text and rule
        // stay on one page.
        page.reserve(16);
        QString name = textOf(item, "name");
        const QString description = textOf(item, "description").trimmed();
        if (!description.isEmpty())
            name += QStringLiteral(" - ") + description;
        // The counter goes up for every row, even when the item brings its own position, because
        // the default is worked out either way. A third item without one therefore gets 3.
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
            // For the rate "19" with net 100 and tax 19 in German this prints "MwSt. 19 % (100.00
            // EUR): 19.00 EUR". The lone percent sign is no placeholder and stays as it is.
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
    // Issued on 1 March and due on 15 March gives 14 days. A due date before the issue date, or a
    // missing date, gives 0.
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
    // Missing parts are left out before joining, so no separator stands alone.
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
    // Has to come last: the pages are packed as they are now, and the fonts are written for the
    // text drawn so far.
    return document(page.pages(), fonts, logo);
}

} // namespace devserver::accounting_pdf
