/*
 * Measures text, arranges it in blocks, flows the blocks onto pages and paints the pages into a
 * PDF held in memory. Text is set line by line into `PdfBlock`s with coordinates relative to their
 * own top left corner; `PdfPageFlow` shifts them to page coordinates at its cursor and starts new
 * pages as needed. Measuring goes through the `PdfTextSetter`'s paint device, and painting takes
 * its fonts from the writer's own setter, so line breaks hold only if both use the same family and
 * resolution. A flow takes gaps, blocks and tables in reading order and ends with one call of
 * `finish`, which hands over the pages and leaves it empty.
 */
#include "utils/pdf/pdf_layout.h"

#include <QtCore/QResource>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <cmath>
#include <numbers>

namespace palvero {

namespace {

// Rounding in the text metrics must not push a block that fits exactly onto the next page.
constexpr double kLayoutSlack = 0.01;

// The blank at which a line wraps still belongs to that line's text range, so it is cut off before
// drawing.
QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

// Sizes are in points: 210 × 297 mm with 20 mm margins, which leaves a content area of 481.90 ×
// 728.51.
PdfPageFormat PdfPageFormat::a4() { return {595.28, 841.89, 56.69, 56.69, 56.69, 56.69}; }

QRectF PdfPageFormat::contentRect() const
{
    return QRectF(marginLeft, marginTop, width - marginLeft - marginRight,
                  height - marginTop - marginBottom);
}

// The height grows only when the added part reaches below the current bottom: in a block 30 high,
// a part 20 high at y 5 changes nothing, while at y 30 it makes the block 50 high. This serves
// both cells side by side and lines stacked on each other.
void PdfBlock::add(const PdfBlock &other, QPointF offset)
{
    for (const PdfFill &fill : other.fills)
        fills.append({fill.rect.translated(offset), fill.colour});
    for (const PdfRule &rule : other.rules)
        rules.append({rule.line.translated(offset), rule.width, rule.colour});
    for (const PdfPicture &picture : other.pictures)
        pictures.append({picture.rect.translated(offset), picture.image});
    for (const PdfText &text : other.texts)
        texts.append({text.baseline + offset, text.text, text.font, text.colour});
    height = std::max(height, offset.y() + other.height);
}

PdfBlock PdfBlock::translated(QPointF offset) const
{
    PdfBlock moved;
    moved.add(*this, offset);
    // `add` counts the offset into the height, so 20 moved down by 10 would become 30; the moved
    // block keeps its own 20.
    moved.height = height;
    return moved;
}

// --- text -------------------------------------------------------------------------------------

PdfTextSetter::PdfTextSetter(QPaintDevice *device, QString family)
    : _device(device), _family(std::move(family))
{
}

QFont PdfTextSetter::font(const PdfFont &font) const
{
    QFont f(_family);
    f.setPointSizeF(font.size);
    f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
    // Without hinting, glyph widths are not fitted to a pixel grid, which at 72 dots per inch
    // would distort the measured widths.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double PdfTextSetter::textWidth(const QString &text, const PdfFont &font) const
{
    return QFontMetricsF(this->font(font), _device).horizontalAdvance(text);
}

// Each wrapped line becomes a block of its own, so a caller may place lines one at a time and let
// a page break fall between them.
QList<PdfBlock> PdfTextSetter::lines(const QString &text, const PdfFont &font, const QColor &colour,
                                     double width, Qt::Alignment alignment) const
{
    const QFont qfont = this->font(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QList<PdfBlock> result;
    QString normalised = text;
    // With the carriage returns gone, "\r\n" splits like a plain "\n".
    normalised.remove(QLatin1Char('\r'));
    for (const QString &paragraph : normalised.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, qfont, _device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString part = withoutTrailingBlanks(paragraph.mid(line.textStart(), line.textLength()));
            // Capped at the width so that the offset for right or centred text never turns
            // negative. A text 150 wide in a width of 200 starts at 50 when right aligned and at
            // 25 when centred.
            const double natural = std::min(line.naturalTextWidth(), width);
            double x = 0;
            if (alignment & Qt::AlignRight)
                x = width - natural;
            else if (alignment & Qt::AlignHCenter)
                x = (width - natural) / 2;
            PdfBlock block;
            block.height = line.height();
            // Text is positioned by its baseline, which lies one ascent below the block's top. A
            // blank line adds no text but keeps its height.
            if (!part.isEmpty())
                block.texts.append({QPointF(x, line.ascent()), part, font, colour});
            result.append(block);
        }
        layout.endLayout();
    }
    return result;
}

PdfBlock PdfTextSetter::block(const QString &text, const PdfFont &font, const QColor &colour,
                              double width, Qt::Alignment alignment) const
{
    PdfBlock stacked;
    for (const PdfBlock &line : lines(text, font, colour, width, alignment))
        stacked.add(line, QPointF(0, stacked.height));
    return stacked;
}

// --- flow -------------------------------------------------------------------------------------

PdfPageFlow::PdfPageFlow(const PdfPageFormat &format) : _area(format.contentRect())
{
    // Written as a negated test so that a NaN size is refused as well.
    if (!(_area.width() > 0 && _area.height() > 0))
        throw PdfBuildError(QStringLiteral("The page format leaves no room inside its margins"));
    // The first page is opened at once, because the other methods write to `_pages.last()` without
    // checking for an empty list.
    newPage();
}

void PdfPageFlow::newPage()
{
    // The cursor still belongs to the page being left, so its lower edge must be recorded before
    // the cursor is reset.
    if (!_pages.isEmpty())
        _pages.last().bodyBottom = _cursor;
    _pages.append(PdfPage{});
    _cursor = _area.top();
}

bool PdfPageFlow::fits(double height) const { return _cursor + height <= _area.bottom() + kLayoutSlack; }

void PdfPageFlow::addGap(double height)
{
    // A gap only separates: at the top of a page it is dropped, and one that does not fit turns
    // the page and is not carried over.
    if (_cursor <= _area.top())
        return;
    if (fits(height))
        _cursor += height;
    else
        newPage();
}

void PdfPageFlow::addBlock(const PdfBlock &block)
{
    // Tested against a whole page first, because a new page would not help a block taller than
    // that.
    if (block.height > _area.height() + kLayoutSlack) {
        throw PdfBuildError(QStringLiteral("A block of %1 pt does not fit on a page of %2 pt")
                                .arg(block.height, 0, 'f', 1)
                                .arg(_area.height(), 0, 'f', 1));
    }
    if (!fits(block.height))
        newPage();
    _pages.last().content.add(block, QPointF(_area.left(), _cursor));
    _cursor += block.height;
}

// Places the header and rows, repeating the header on each page the table reaches. All heights are
// checked before anything is drawn, so a table that is refused leaves the pages as they were.
void PdfPageFlow::addTable(const PdfTable &table)
{
    const double headerHeight = table.header.height;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        // Every page of the table repeats the header, so a row must fit together with it, not just
        // alone.
        if (headerHeight + table.rows[i].height > _area.height() + kLayoutSlack) {
            throw PdfBuildError(
                QStringLiteral("Table row %1 is %2 pt high and does not fit on a page of %3 pt")
                    .arg(i + 1)
                    .arg(table.rows[i].height, 0, 'f', 1)
                    .arg(_area.height(), 0, 'f', 1));
        }
    }
    // Still needed for a table without rows, which the loop above does not check.
    if (headerHeight > _area.height() + kLayoutSlack)
        throw PdfBuildError(QStringLiteral("The table header does not fit on a page"));

    // A segment is the part of the table on one page; its top and the edges between its rows are
    // kept until its lines can be drawn.
    double segmentTop = 0;
    QList<double> rowBoundaries;
    const auto openSegment = [&] {
        segmentTop = _cursor;
        rowBoundaries.clear();
        _pages.last().content.add(table.header, QPointF(_area.left(), _cursor));
        _cursor += headerHeight;
    };
    // A header is never left alone at the foot of a page: it moves with its first row.
    const double firstNeed = headerHeight + (table.rows.isEmpty() ? 0 : table.rows.first().height);
    if (!fits(firstNeed))
        newPage();
    openSegment();
    for (const PdfBlock &row : table.rows) {
        // With an area 700 high, a header of 20 and rows of 30, a table starting at the top gets
        // 22 rows on its first page (20 + 660 = 680); the 23rd would end at 710 and moves on.
        if (!fits(row.height)) {
            // Must come before the page change, since it draws on the last page and takes the
            // cursor as the segment's bottom.
            closeTableSegment(table, segmentTop, rowBoundaries);
            newPage();
            openSegment();
        } else if (_cursor > segmentTop + headerHeight + kLayoutSlack) {
            // Only between two rows: the edge above a segment's first row is the header's bottom
            // line, which is drawn separately.
            rowBoundaries.append(_cursor);
        }
        _pages.last().content.add(row, QPointF(_area.left(), _cursor));
        _cursor += row.height;
    }
    closeTableSegment(table, segmentTop, rowBoundaries);
}

// Draws the lines of one finished segment, whose height is known only now, and records where its
// header lies. The cursor must still stand at the segment's bottom.
void PdfPageFlow::closeTableSegment(const PdfTable &table, double top, const QList<double> &rowBoundaries)
{
    PdfPage &page = _pages.last();
    double tableWidth = 0;
    for (const double w : table.columnWidths)
        tableWidth += w;
    const double left = _area.left();
    const double right = left + tableWidth;
    const double headerBottom = top + table.header.height;
    if (table.gridWidth > 0) {
        const auto rule = [&](QLineF line) { page.content.rules.append({line, table.gridWidth, table.gridColour}); };
        rule(QLineF(left, top, right, top));
        rule(QLineF(left, _cursor, right, _cursor));
        double x = left;
        rule(QLineF(x, top, x, _cursor));
        // Each column adds the line at its right edge: widths of 100 and 50 give lines at 0, 100
        // and 150 from the left.
        for (const double w : table.columnWidths) {
            x += w;
            rule(QLineF(x, top, x, _cursor));
        }
        rule(QLineF(left, headerBottom, right, headerBottom));
        for (const double y : rowBoundaries)
            rule(QLineF(left, y, right, y));
    }
    if (table.headerLineWidth > 0) {
        page.content.rules.append(
            {QLineF(left, headerBottom, right, headerBottom), table.headerLineWidth, table.headerLineColour});
    }
    page.tableHeaders.append(QRectF(left, top, tableWidth, table.header.height));
}

// The footer goes only on the last page, at the bottom of the content area.
QList<PdfPage> PdfPageFlow::finish(const PdfBlock &footer)
{
    if (footer.height > _area.height() + kLayoutSlack)
        throw PdfBuildError(QStringLiteral("The footer does not fit on a page"));
    if (footer.height > 0) {
        // Space for the footer is claimed only here: with an area 700 high and a footer of 60, a
        // body ending below 640 sends the footer to a page of its own.
        if (_cursor > _area.bottom() - footer.height + kLayoutSlack)
            newPage();
        const double top = _area.bottom() - footer.height;
        _pages.last().content.add(footer, QPointF(_area.left(), top));
        _pages.last().footer = QRectF(_area.left(), top, _area.width(), footer.height);
    }
    _pages.last().bodyBottom = _cursor;
    // The flow has no page left afterwards, so nothing more may be added to it.
    return std::exchange(_pages, {});
}

// --- fonts and painting -----------------------------------------------------------------------

namespace {

/// Adds the font compiled in at `path`. Added by its path, a font is copied onto the heap for the
/// font database and again when it first renders; added from the library's own bytes, both read
/// those, and only the pages they touch become resident.
int addCompiledInFont(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid())
        return -1;
    // `fromRawData` does not copy, so the bytes must outlive the font; compiled-in data does. A
    // compressed resource has to be unpacked into memory of its own first.
    const QByteArray bytes = resource.compressionAlgorithm() == QResource::NoCompression
                                 ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                           qsizetype(resource.size()))
                                 : resource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(bytes);
}

} // namespace

QString pdfFontFamily()
{
    // Application fonts belong to the process, not to a document: add them the first time only.
    static const QString family = [] {
        // Only the regular face's id is needed for the family name. The bold face is registered so
        // that a bold weight finds a real face. If the regular one fails to load, the list is
        // empty and the fixed name is used.
        const int regular = addCompiledInFont(QStringLiteral(":/palvero/fonts/DejaVuSans.ttf"));
        addCompiledInFont(QStringLiteral(":/palvero/fonts/DejaVuSans-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.first();
    }();
    return family;
}

// The writer takes the buffer's address and the setter takes the writer, so the members must stay
// declared in the order buffer, writer, setter.
PdfDocumentWriter::PdfDocumentWriter(const PdfPageFormat &format)
    : _writer(std::make_unique<QPdfWriter>(&_buffer)), _setter(_writer.get(), pdfFontFamily())
{
    // At 72 dots per inch one device unit is one point, so layout coordinates and measured widths
    // need no scaling.
    _writer->setResolution(72);
    _writer->setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point));
    // The layout's coordinates already include the page margins; margins here would shift
    // everything a second time.
    _writer->setPageMargins(QMarginsF(0, 0, 0, 0));
}

PdfDocumentWriter::~PdfDocumentWriter() = default;

QByteArray PdfDocumentWriter::paint(const PdfDocumentLayout &layout)
{
    if (!_buffer.isOpen())
        _buffer.open(QIODevice::WriteOnly);
    QPainter painter;
    if (!painter.begin(_writer.get()))
        throw PdfBuildError(QStringLiteral("The PDF writer could not start"));
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(layout.format.width / 2, layout.format.height / 2);
    for (qsizetype i = 0; i < layout.pages.size(); ++i) {
        // The writer starts with its first page open, so only later pages are requested.
        if (i > 0)
            _writer->newPage();
        // Painted before the content so that it lies underneath; save and restore keep its opacity
        // and rotation away from the rest of the page.
        if (const auto &mark = layout.watermark) {
            painter.save();
            painter.setOpacity(mark->opacity);
            painter.translate(centre);
            painter.rotate(mark->angleRadians * 180 / std::numbers::pi);
            const QFont font = _setter.font(mark->font);
            const QFontMetricsF metrics(font, _writer.get());
            painter.setFont(font);
            painter.setPen(mark->colour);
            // The origin is now the page centre. With an ascent of 90 and a descent of 20 the
            // baseline lies 35 below it, so the text reaches from -55 to 55.
            painter.drawText(QPointF(-metrics.horizontalAdvance(mark->text) / 2,
                                     (metrics.ascent() - metrics.descent()) / 2),
                             mark->text);
            painter.restore();
        }
        const PdfBlock &content = layout.pages[i].content;
        // The kinds are painted in a fixed order, whatever the order in which they were added:
        // backgrounds first and text last, so that no fill covers a line or a word.
        for (const PdfFill &fill : content.fills)
            painter.fillRect(fill.rect, fill.colour);
        for (const PdfRule &rule : content.rules) {
            // Flat caps end a line exactly at its coordinates, so table lines do not stick out at
            // the corners.
            painter.setPen(QPen(rule.colour, rule.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(rule.line);
        }
        for (const PdfPicture &picture : content.pictures)
            painter.drawImage(picture.rect, picture.image);
        for (const PdfText &text : content.texts) {
            painter.setFont(_setter.font(text.font));
            painter.setPen(text.colour);
            painter.drawText(text.baseline, text.text);
        }
    }
    // Ending the painter writes the closing part of the file, so the buffer is complete only after
    // this.
    if (!painter.end())
        throw PdfBuildError(QStringLiteral("The PDF file could not be written"));
    return _buffer.data();
}

} // namespace palvero
