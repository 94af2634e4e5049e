/*
 * Lays out an invoice as PDF pages and paints them into bytes. buildInvoicePdfBytes() bundles its
 * arguments and hands them to layoutInvoicePdf() together with the writer's text setter. There
 * prepare() first derives the texts, totals, style and logo; the block functions then turn these
 * into positioned blocks, which a PdfPageFlow takes from top to bottom. The footer goes in when
 * the flow is finished, and the watermark is set on the layout last. Block functions get the width
 * they may fill and place their content relative to their own top left corner.
 */
#include "utils/pdf/invoice_pdf.h"

#include "utils/pdf/invoice_pdf_content.h"

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>

#include <array>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

constexpr double kLogoHeight = 42;
constexpr double kPartyColumnGap = 18;
constexpr double kPaymentLabelWidth = 95;
constexpr double kCellPaddingX = 3;
constexpr double kCellPaddingY = 3;
constexpr double kGridWidth = 0.6;
constexpr double kHeaderLineWidth = 0.8;
constexpr double kWatermarkSize = 88;
constexpr double kWatermarkAngle = 0.52;
// Column 2 takes what the others leave.
constexpr std::array<double, 5> kFixedColumns = {28, 0, 40, 70, 60};

const QColor kTextColour(Qt::black);

// Absent and blank text count as the same. Callers dereference the optional only after this has
// answered true.
bool hasText(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

QString trimmedOf(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

// Everything the body and footer need, worked out once before anything is laid out.
struct InvoicePdfPrepared {
    InvoicePdfStyle style;
    InvoicePdfLabels labels;
    std::optional<QString> paymentDetails;
    QString paymentTerms;
    QString title;
    std::optional<QString> watermarkLine;
    QStringList customerLines;
    QList<InvoiceItem> items;
    InvoicePdfTotals totals;
    std::optional<QImage> logo;
};

// No bytes means an invoice without a logo. Bytes that cannot be decoded raise PdfBuildError and
// stop the whole document, so a supplied logo is not dropped silently.
std::optional<QImage> readLogo(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // The reader pulls its data from the buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        throw PdfBuildError(reader.errorString());
    return image;
}

InvoicePdfPrepared prepare(const InvoicePdfInput &input)
{
    const Invoice &invoice = input.invoice;
    InvoicePdfPrepared p;
    p.style = InvoicePdfStyle::fromStyleJson(input.documentTemplate ? input.documentTemplate->styleJson
                                                                     : Json::object());
    p.labels = InvoicePdfLabels::forLanguage(invoice.language);
    if (hasText(input.paymentDetails))
        p.paymentDetails = input.paymentDetails->trimmed();
    // The unit follows the number directly, so a space between them has to come from the label
    // itself.
    p.paymentTerms = QString::number(invoicePdfPaymentTermsDays(invoice.issuedDate, invoice.dueDate)) +
                     p.labels.daysUnit;
    // Only an absent title gets the default; one that is present but empty stays empty. The
    // watermark line below is derived from the result, so the title has to be settled first.
    p.title = invoice.title.value_or(p.labels.defaultTitle);
    p.watermarkLine = invoicePdfWatermarkLine(p.title);
    p.customerLines = invoicePdfCustomerLines(invoice.buyerName);
    p.items = invoicePdfSortedItems(invoice.items);
    p.totals = invoicePdfTotals(invoice);
    p.logo = readLogo(input.logoBytes);
    return p;
}

// Stacks blocks top to bottom within one column.
class Column {
public:
    // The block starts at the height reached so far. Stacking relies on PdfBlock::add() raising
    // that height, because nothing here does so.
    void add(const PdfBlock &block, double x = 0) { _block.add(block, QPointF(x, _block.height)); }
    void gap(double height) { _block.height += height; }
    const PdfBlock &block() const { return _block; }

private:
    PdfBlock _block;
};

// Sets the title and the number, issue and due lines right-aligned over the full width. A missing
// invoice number shows as "-", so the line is still there.
PdfBlock titleBlock(const InvoicePdfInput &input, const InvoicePdfPrepared &p, const PdfTextSetter &setter,
                    double width)
{
    const Invoice &invoice = input.invoice;
    const auto line = [&](const QString &label, const QString &value) {
        return setter.block(label + QStringLiteral(": ") + value, {10, false}, kTextColour, width, Qt::AlignRight);
    };
    Column column;
    column.add(setter.block(p.title, {18, true}, p.style.accent, width, Qt::AlignRight));
    column.gap(4);
    column.add(line(p.labels.number, invoice.number.value_or(QStringLiteral("-"))));
    column.add(line(p.labels.issued, invoicePdfDate(invoice.issuedDate)));
    column.add(line(p.labels.due, invoicePdfDate(invoice.dueDate)));
    return column.block();
}

PdfBlock logoBlock(const QImage &logo, double width)
{
    // The smaller factor fits the logo into both limits and keeps its proportions: 400 by 100 in a
    // width of 500 gives min(0.42, 1.25), hence 168 by 42. Small logos are enlarged by the same
    // rule. readLogo() lets no null image through, so neither divisor is zero.
    const double scale = std::min(kLogoHeight / logo.height(), width / logo.width());
    PdfBlock block;
    block.pictures.append({QRectF(0, 0, logo.width() * scale, logo.height() * scale), logo});
    // The picture is appended directly rather than through add(), so the height has to be set by
    // hand for the flow to leave room.
    block.height = logo.height() * scale;
    return block;
}

PdfBlock sellerColumn(const Company &company, const InvoicePdfPrepared &p, const PdfTextSetter &setter,
                      double width)
{
    Column column;
    const auto small = [&](const QString &text) { column.add(setter.block(text, {9, false}, kTextColour, width)); };
    // Blank company fields are left out together with their prefix, so the lines below move up
    // instead of leaving a hole.
    if (hasText(company.companyName))
        column.add(setter.block(*company.companyName, {12, true}, p.style.primary, width));
    if (hasText(company.companyAddress))
        small(*company.companyAddress);
    if (hasText(company.companyEmail))
        small(p.labels.emailPrefix + QStringLiteral(": ") + *company.companyEmail);
    if (hasText(company.companyPhone))
        small(p.labels.phonePrefix + QStringLiteral(": ") + *company.companyPhone);
    return column.block();
}

PdfBlock customerColumn(const InvoicePdfPrepared &p, const PdfTextSetter &setter, double width)
{
    Column column;
    column.add(setter.block(p.labels.customer, {10, true}, p.style.primary, width, Qt::AlignRight));
    column.gap(4);
    // The early return also protects first() below, which must not be called on an empty list.
    if (p.customerLines.isEmpty()) {
        column.add(setter.block(QStringLiteral("-"), {10, false}, kTextColour, width, Qt::AlignRight));
        return column.block();
    }
    column.add(setter.block(p.customerLines.first(), {10.5, true}, kTextColour, width, Qt::AlignRight));
    if (p.customerLines.size() > 1) {
        column.gap(2);
        // The remaining lines form one text block, set smaller than the emphasised first line.
        column.add(setter.block(p.customerLines.mid(1).join(QLatin1Char('\n')), {10, false}, kTextColour, width,
                                Qt::AlignRight));
    }
    return column.block();
}

PdfBlock partyRow(const InvoicePdfInput &input, const InvoicePdfPrepared &p, const PdfTextSetter &setter,
                  double width)
{
    // Two equal columns with the gap between them: a width of 500 gives 241 each, and the customer
    // starts at 259. Without a company the left half stays empty and the customer keeps his place
    // on the right.
    const double columnWidth = (width - kPartyColumnGap) / 2;
    PdfBlock row;
    if (input.company)
        row.add(sellerColumn(*input.company, p, setter, columnWidth), QPointF(0, 0));
    row.add(customerColumn(p, setter, columnWidth), QPointF(columnWidth + kPartyColumnGap, 0));
    return row;
}

// A row of cells, each vertically centred in the row's height.
PdfBlock tableRow(const QList<double> &widths, const QStringList &cells, const PdfFont &font,
                  const QColor &colour, const PdfTextSetter &setter)
{
    QList<PdfBlock> contents;
    double height = 0;
    // The cells are set first and placed in a second pass, because centring needs the height of
    // the tallest one. `widths` must have an entry for each cell, and text gets its column less
    // the padding on both sides.
    for (qsizetype i = 0; i < cells.size(); ++i) {
        contents.append(setter.block(cells[i], font, colour, widths[i] - 2 * kCellPaddingX));
        height = std::max(height, contents.last().height);
    }
    PdfBlock row;
    row.height = height + 2 * kCellPaddingY;
    double x = 0;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        // With a tallest cell of 24, a cell of height 10 starts at 3 + (24 - 10) / 2 = 10.
        row.add(contents[i], QPointF(x + kCellPaddingX, kCellPaddingY + (height - contents[i].height) / 2));
        x += widths[i];
    }
    // Set again after the cells were added, since add() works on the row's height as well; the row
    // must end with its lower padding.
    row.height = height + 2 * kCellPaddingY;
    return row;
}

PdfTable itemsTable(const InvoicePdfPrepared &p, const PdfTextSetter &setter, double width)
{
    PdfTable table;
    double fixed = 0;
    for (const double w : kFixedColumns)
        fixed += w;
    // On a page narrower than the fixed columns the item column becomes 0 rather than negative.
    for (const double w : kFixedColumns)
        table.columnWidths.append(w > 0 ? w : std::max(0.0, width - fixed));

    const InvoicePdfLabels &l = p.labels;
    table.header = tableRow(table.columnWidths, {l.position, l.item, l.quantity, l.unitPrice, l.net}, {9, true},
                            p.style.primary, setter);
    // The background needs the finished header height, so it is added after the row has been
    // built.
    table.header.fills.prepend({QRectF(0, 0, width, table.header.height), p.style.headerBackground});

    for (const InvoiceItem &item : p.items) {
        // The description shares the cell with the name on a new line, so it makes the row taller
        // instead of adding a row.
        QString name = item.name;
        if (hasText(item.description))
            name += QLatin1Char('\n') + *item.description;
        table.rows.append(tableRow(table.columnWidths,
                                   {QString::number(item.position), name, invoicePdfAmount(item.quantity),
                                    invoicePdfAmount(item.unitPriceNet), invoicePdfAmount(invoicePdfLineNet(item))},
                                   {9, false}, kTextColour, setter));
    }
    // Minimal borders leave the grid settings of the table untouched; the line under the header is
    // set in both cases.
    if (!p.style.minimalTableBorders) {
        table.gridWidth = kGridWidth;
        table.gridColour = p.style.border;
    }
    table.headerLineWidth = kHeaderLineWidth;
    table.headerLineColour = p.style.border;
    return table;
}

PdfBlock totalsBlock(const Invoice &invoice, const InvoicePdfPrepared &p, const PdfTextSetter &setter,
                     double width)
{
    const auto text = [&](const QString &label, const mervane_shared::Decimal &amount) {
        return label + QStringLiteral(": ") + invoicePdfAmount(amount) + QLatin1Char(' ') + invoice.currency;
    };
    const QString net = text(p.labels.net, p.totals.net);
    const QString tax = text(p.labels.tax, p.totals.tax);
    const QString gross = text(p.labels.total, p.totals.gross);
    const PdfFont regular{10, false};
    const PdfFont grand{12, true};
    // The rule is as wide as the widest of the three lines, each measured in the font it is set
    // in, and at most the full width. With a width of 500 and a widest line of 140 it runs from
    // 360 to 500, under the right-aligned text.
    const double ruleWidth = std::min(
        width, std::max({setter.textWidth(net, regular), setter.textWidth(tax, regular), setter.textWidth(gross, grand)}));

    Column column;
    column.add(setter.block(net, regular, kTextColour, width, Qt::AlignRight));
    column.add(setter.block(tax, regular, kTextColour, width, Qt::AlignRight));
    column.gap(4);
    PdfBlock divider;
    divider.rules.append({QLineF(width - ruleWidth, 0, width, 0), kGridWidth, p.style.border});
    column.add(divider);
    column.gap(4);
    column.add(setter.block(gross, grand, p.style.accent, width, Qt::AlignRight));
    return column.block();
}

PdfBlock paymentBlock(const InvoicePdfPrepared &p, const PdfTextSetter &setter, double width)
{
    // The value gets what the label column leaves, 405 of 500, and wraps within it, so long bank
    // details do not run under the label.
    const double valueWidth = std::max(0.0, width - kPaymentLabelWidth);
    const auto row = [&](const QString &label, const QString &value) {
        PdfBlock block;
        block.add(setter.block(label + QLatin1Char(':'), {9, true}, p.style.primary, kPaymentLabelWidth), QPointF(0, 0));
        block.add(setter.block(value, {9, false}, kTextColour, valueWidth), QPointF(kPaymentLabelWidth, 0));
        return block;
    };
    Column column;
    // Missing payment details show as "-", so both rows are there for every invoice.
    column.add(row(p.labels.paymentDetails, p.paymentDetails.value_or(QStringLiteral("-"))));
    column.gap(4);
    column.add(row(p.labels.paymentTerms, p.paymentTerms));
    return column.block();
}

PdfBlock footerBlock(const InvoicePdfInput &input, const InvoicePdfPrepared &p, const PdfTextSetter &setter,
                     double width)
{
    const QString footerText = trimmedOf(input.invoice.footerText);
    // An empty company stands in for a missing one, so the lines below need no case of their own
    // for it.
    const Company company = input.company.value_or(Company{});
    const QString name = trimmedOf(company.companyName);
    const QString address = trimmedOf(company.companyAddress);
    const QString taxId = trimmedOf(company.taxId);
    const QString vatId = trimmedOf(company.vatId);
    const bool companyLines = !name.isEmpty() || !address.isEmpty() || !taxId.isEmpty() || !vatId.isEmpty();
    // With nothing to show, an empty block is returned before any gap is added, so no blank strip
    // is asked for.
    if (footerText.isEmpty() && !companyLines)
        return {};

    const auto centred = [&](const QString &text, const PdfFont &font) {
        return setter.block(text, font, kTextColour, width, Qt::AlignHCenter);
    };
    Column column;
    column.gap(8);
    if (!footerText.isEmpty())
        column.add(centred(footerText, {9, false}));
    if (companyLines) {
        column.gap(6);
        PdfBlock rule;
        // The rule is a filled rectangle with a height of its own, so the text after it starts
        // below the line and not on it.
        rule.fills.append({QRectF(0, 0, width, kGridWidth), p.style.border});
        rule.height = kGridWidth;
        column.add(rule);
        column.gap(6);
        if (!name.isEmpty())
            column.add(centred(name, {8.8, true}));
        if (!address.isEmpty())
            column.add(centred(address, {8.5, false}));
        if (!taxId.isEmpty())
            column.add(centred(p.labels.footerTaxId + taxId, {8.5, false}));
        if (!vatId.isEmpty())
            column.add(centred(p.labels.footerVatId + vatId, {8.5, false}));
    }
    column.gap(4);
    return column.block();
}

} // namespace

PdfDocumentLayout layoutInvoicePdf(const InvoicePdfInput &input, const PdfTextSetter &setter)
{
    // Comes before the flow is created, so an unreadable logo fails before any layout work is
    // done.
    const InvoicePdfPrepared p = prepare(input);
    const Invoice &invoice = input.invoice;
    const double width = input.pageFormat.contentRect().width();

    PdfPageFlow flow(input.pageFormat);
    flow.addBlock(titleBlock(input, p, setter, width));
    flow.addGap(10);
    // The gap belongs to the logo: without one the parties follow the title after the single gap
    // above.
    if (p.logo) {
        flow.addBlock(logoBlock(*p.logo, width));
        flow.addGap(8);
    }
    flow.addBlock(partyRow(input, p, setter, width));
    flow.addGap(12);
    if (hasText(invoice.headerText)) {
        // Line by line, so that a long text continues on the next page.
        for (const PdfBlock &line : setter.lines(*invoice.headerText, {10, false}, kTextColour, width))
            flow.addBlock(line);
    }
    if (hasText(invoice.subject)) {
        flow.addGap(6);
        flow.addBlock(setter.block(*invoice.subject, {11, true}, p.style.primary, width));
    }
    flow.addGap(12);
    flow.addTable(itemsTable(p, setter, width));
    flow.addGap(12);
    flow.addBlock(totalsBlock(invoice, p, setter, width));
    flow.addGap(18);
    flow.addBlock(paymentBlock(p, setter, width));

    PdfDocumentLayout layout;
    layout.format = input.pageFormat;
    // The footer is handed over only after the whole body has been added, when the flow closes its
    // pages.
    layout.pages = flow.finish(footerBlock(input, p, setter, width));
    // Needs both the style's switch and a line derived from the title. The style's scale
    // multiplies the base size, so 0.5 gives 44.
    if (p.style.watermarkEnabled && p.watermarkLine) {
        layout.watermark = PdfWatermark{p.watermarkLine->toUpper(), {kWatermarkSize * p.style.watermarkScale, true},
                                        p.style.watermark, InvoicePdfStyle::kWatermarkOpacity, kWatermarkAngle};
    }
    return layout;
}

// The parameters are taken by value, so the coroutine owns them and the caller's objects may go
// away. The body awaits nothing, so layout and painting run in one go on the thread that runs it.
QCoro::Task<QByteArray> buildInvoicePdfBytes(mervane_shared::Invoice invoice,
                                             std::optional<mervane_shared::Company> company,
                                             QByteArray logoBytes, PdfPageFormat pageFormat,
                                             std::optional<QString> paymentDetails,
                                             std::optional<mervane_shared::DocumentTemplate> documentTemplate)
{
    const InvoicePdfInput input{std::move(invoice), std::move(company), std::move(logoBytes), pageFormat,
                                std::move(paymentDetails), std::move(documentTemplate)};
    // Created before the layout because its text setter does the measuring. The same writer then
    // paints, and both steps get the same page format.
    PdfDocumentWriter writer(pageFormat);
    const PdfDocumentLayout layout = layoutInvoicePdf(input, writer.textSetter());
    co_return writer.paint(layout);
}

} // namespace palvero
