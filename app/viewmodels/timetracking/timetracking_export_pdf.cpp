#include "viewmodels/timetracking/timetracking_export_files.h"

#include "utils/pdf/pdf_layout.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QBuffer>
#include <QtCore/QSet>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QRawFont>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace palvero::timetracking {

namespace {

// The document is laid out without a paint device, in units of half a point that printing
// scales to the page; fonts therefore take pixel sizes, which the layout does not scale by the
// screen's resolution. Half points because the layout rounds borders and column widths to whole
// units: a border of one unit on either side of a cell's edge makes the line of a point. The
// invoice builder's embedded family keeps the file the same on every machine.
constexpr qreal kUnitsPerPoint = 2;

/// `points` in layout units.
constexpr qreal pdfUnits(qreal points)
{
    return points * kUnitsPerPoint;
}

QTextCharFormat pdfText(int size, bool bold = false)
{
    QFont font(pdfFontFamily());
    font.setPixelSize(int(pdfUnits(size)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    return format;
}

QTextBlockFormat pdfBlock(qreal top, qreal bottom, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextBlockFormat format;
    format.setTopMargin(pdfUnits(top));
    format.setBottomMargin(pdfUnits(bottom));
    format.setAlignment(alignment);
    return format;
}

/// A fixed width in points, or a share of what the fixed columns leave.
struct PdfColumn {
    QString title;
    qreal fixed = 0;
    qreal share = 1.0;
};

qreal pdfShareOf(const QString &column)
{
    if (column == u"Beschreibung")
        return 3.2;
    if (column == u"Projekt")
        return 1.8;
    if (column == u"Task")
        return 1.6;
    if (column == u"Benutzer")
        return 1.4;
    return 1.0;
}

qreal pdfFixedOf(const QString &column)
{
    if (column == u"Start" || column == u"Ende")
        return 95;
    if (column == u"Dauer")
        return 110;
    if (column == u"Abrechenbar")
        return 75;
    return 0;
}

/// Emoji as pictures: the PDF writer embeds outline fonts only, and the one font with emoji on
/// the system holds coloured bitmaps, whose glyphs it leaves out. Painted on an image instead,
/// they keep their colours.
class PdfEmojiPictures final {
public:
    PdfEmojiPictures()
        : _text(QRawFont::fromFont(QFont(pdfFontFamily()))), _emojiFont(QStringLiteral("Noto Color Emoji")),
          _emoji(QRawFont::fromFont(_emojiFont))
    {
        _available = _emoji.isValid() && _emoji.familyName().contains(QStringLiteral("Emoji"), Qt::CaseInsensitive);
    }

    /// A character cluster drawn as a picture: one asking for the emoji form, or one the text
    /// font lacks, when the emoji font has it.
    bool isPicture(const QString &cluster) const
    {
        if (!_available)
            return false;
        const QList<uint> points = cluster.toUcs4();
        if (points.isEmpty() || !_emoji.supportsCharacter(points.first()))
            return false;
        const bool asksForEmoji = points.contains(0xFE0F) || points.first() >= 0x1F000;
        return asksForEmoji || !_text.supportsCharacter(points.first());
    }

    /// The cluster as an image of the document, an em of `size` square, standing on the line.
    QTextImageFormat picture(QTextDocument &doc, const QString &cluster, int size)
    {
        const QString name = QStringLiteral("emoji:%1:%2").arg(size).arg(QString::fromLatin1(cluster.toUtf8().toHex()));
        if (!_made.contains(name)) {
            constexpr int kOversampling = 8;
            const int pixels = std::max(1, size) * kOversampling;
            QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QFont font = _emojiFont;
            font.setPixelSize(pixels);
            const QFontMetricsF metrics(font);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setFont(font);
            const double advance = metrics.horizontalAdvance(cluster);
            const double scale = advance > pixels ? pixels / advance : 1.0;
            painter.translate((pixels - advance * scale) / 2, (pixels + (metrics.ascent() - metrics.descent()) * scale) / 2);
            painter.scale(scale, scale);
            painter.drawText(QPointF(0, 0), cluster);
            painter.end();
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            _made.insert(name);
        }
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(size);
        format.setHeight(size);
        return format;
    }

private:
    QRawFont _text;
    QFont _emojiFont;
    QRawFont _emoji;
    bool _available = false;
    QSet<QString> _made;
};

class PdfFlow final {
public:
    /// `width` in points.
    explicit PdfFlow(qreal width) : _width(pdfUnits(width)), _cursor(&_doc)
    {
        _doc.setUndoRedoEnabled(false);
        _doc.setDocumentMargin(0);
        QFont font(pdfFontFamily());
        font.setPixelSize(int(pdfUnits(6)));
        font.setHintingPreference(QFont::PreferNoHinting);
        _doc.setDefaultFont(font);
        // A word wider than its cell breaks rather than pushing the table past the page's edge.
        QTextOption wrapping = _doc.defaultTextOption();
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _doc.setDefaultTextOption(wrapping);
    }

    QTextDocument &document() { return _doc; }

    /// A paragraph; the first one takes the document's empty first block, one right below a
    /// table the empty block the table leaves behind. The layout keeps block margins between
    /// paragraphs only: the gaps beside a table belong to the table.
    void paragraph(const QString &text, const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
        if (_started && !_afterTable) {
            _cursor.insertBlock(block, chars);
        } else {
            _cursor.movePosition(QTextCursor::End);
            _cursor.setBlockFormat(block);
            _cursor.setBlockCharFormat(chars);
        }
        _started = true;
        _afterTable = false;
        insertText(_cursor, text, chars);
    }

    /// A table with its header repeated on every page it continues on, `gapBefore` and
    /// `gapAfter` points from what stands above and below it; afterwards the cursor stands in
    /// the block below it, which the next paragraph takes.
    void table(const QList<PdfColumn> &columns, const QList<QStringList> &body, const QColor &headerFill,
               qreal gapBefore, qreal gapAfter)
    {
        const int cols = int(columns.size());
        qreal fixed = 0;
        qreal shares = 0;
        for (const PdfColumn &column : columns) {
            fixed += pdfUnits(column.fixed);
            if (column.fixed <= 0)
                shares += column.share;
        }
        // Every cell has a border of a unit on both sides, inside the table's own border of a
        // unit; so a line of a point runs around the table and between its cells. The shared
        // columns split what is left of the page, less a unit that the rounding of the column
        // widths to whole units may take.
        const qreal lines = 2 * cols * kBorder + 2 * kBorder;
        const qreal rest = std::max<qreal>(0, _width - lines - fixed - 1);
        std::vector<QTextLength> widths;
        widths.reserve(columns.size());
        for (const PdfColumn &column : columns) {
            widths.emplace_back(QTextLength::FixedLength,
                                column.fixed > 0 ? pdfUnits(column.fixed) : rest * column.share / shares);
        }

        QTextTableFormat format;
        format.setColumnWidthConstraints(QList<QTextLength>(widths.begin(), widths.end()));
        // Separate borders: collapsed ones cost the layout several times as much.
        format.setBorder(kBorder);
        format.setBorderBrush(Qt::black);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(false);
        format.setCellSpacing(0);
        format.setCellPadding(pdfUnits(5));
        format.setHeaderRowCount(1);
        format.setMargin(0);
        // The gaps beside a table are its own: the layout drops block margins next to a table.
        format.setTopMargin(pdfUnits(gapBefore));
        format.setBottomMargin(pdfUnits(gapAfter));

        _cursor.movePosition(QTextCursor::End);
        _started = true;
        QTextTable *table = _cursor.insertTable(int(body.size()) + 1, cols, format);

        const QTextCharFormat headerText = pdfText(7, true);
        const QTextBlockFormat headerBlock = pdfBlock(0, 0, Qt::AlignHCenter);
        QTextTableCellFormat headerCell;
        headerCell.setBackground(headerFill);
        headerCell.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        for (int c = 0; c < cols; ++c) {
            QTextTableCell cell = table->cellAt(0, c);
            cell.setFormat(headerCell);
            QTextCursor at = cell.firstCursorPosition();
            at.setBlockFormat(headerBlock);
            insertText(at, columns[c].title, headerText);
        }
        const QTextCharFormat bodyText = pdfText(6);
        QTextTableCellFormat bodyCell;
        bodyCell.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        for (int r = 0; r < body.size(); ++r) {
            const QStringList &cells = body[r];
            for (int c = 0; c < cols && c < cells.size(); ++c) {
                QTextTableCell cell = table->cellAt(r + 1, c);
                cell.setFormat(bodyCell);
                if (!cells[c].isEmpty()) {
                    QTextCursor at = cell.firstCursorPosition();
                    insertText(at, cells[c], bodyText);
                }
            }
        }
        _cursor.movePosition(QTextCursor::End);
        _afterTable = true;
    }

private:
    /// Half a point.
    static constexpr qreal kBorder = 1;

    void insertText(QTextCursor &at, const QString &text, const QTextCharFormat &chars)
    {
        // Below U+2000 there are neither emoji nor their modifiers: most cells take this way.
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x2000; })) {
            at.insertText(text, chars);
            return;
        }
        QString run;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        qsizetype from = 0;
        for (qsizetype to = clusters.toNextBoundary(); to != -1; to = clusters.toNextBoundary()) {
            const QString cluster = text.mid(from, to - from);
            from = to;
            if (!_emoji.isPicture(cluster)) {
                run += cluster;
                continue;
            }
            if (!run.isEmpty())
                at.insertText(std::exchange(run, QString()), chars);
            QTextImageFormat picture = _emoji.picture(_doc, cluster, chars.font().pixelSize());
            picture.merge(chars);
            at.insertImage(picture);
        }
        if (!run.isEmpty())
            at.insertText(run, chars);
    }

    qreal _width;
    QTextDocument _doc;
    QTextCursor _cursor;
    PdfEmojiPictures _emoji;
    bool _started = false;
    bool _afterTable = false;
};

QList<PdfColumn> balanceColumns(const QStringList &titles)
{
    QList<PdfColumn> columns;
    for (const QString &title : titles)
        columns.append(PdfColumn{title, title == u"Stunden" ? 70.0 : 0.0, 1.0});
    return columns;
}

} // namespace

QByteArray buildExportPdf(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices,
                          const QDate &first, const QDate &last)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device pixel per point: the layout's units are drawn as they are, unscaled.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    // The printed area in points, as the device measures it; printing scales the document's
    // page, laid out in half points, to it.
    const QSizeF page(writer.width(), writer.height());

    PdfFlow flow(page.width());
    flow.paragraph(QStringLiteral("Zeiterfassung Export"), pdfBlock(0, 6), pdfText(16, true));
    // The range is of whole days: a time of day would make its last day read as excluded.
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    flow.paragraph(QStringLiteral("von ") + first.toString(dateFormat) + QStringLiteral(" bis ") + last.toString(dateFormat),
                   pdfBlock(0, 0), pdfText(8));

    QList<PdfColumn> columns;
    for (const QString &title : exportHeaders(choices))
        columns.append(PdfColumn{title, pdfFixedOf(title), pdfShareOf(title)});
    // With totals, each day, project or user ends in its sum, as in the CSV file.
    const QStringList headers = exportHeaders(choices);
    const bool groupTotals = choices.addTotals && choices.grouping != u"Keine";
    QList<QStringList> body;
    body.reserve(rows.size());
    std::optional<QString> openKey;
    std::chrono::milliseconds groupDuration{0};
    const auto closeGroup = [&] {
        QStringList cells(headers.size());
        cells[0] = QStringLiteral("Summe ") + *openKey;
        cells[headers.indexOf(QStringLiteral("Dauer"))] = formatDuration(groupDuration);
        body.append(cells);
    };
    for (const TimetrackingExportRow &row : rows) {
        if (groupTotals) {
            QString key = exportGroupKey(row, choices.grouping);
            if (openKey && key != *openKey) {
                closeGroup();
                groupDuration = std::chrono::milliseconds{0};
            }
            openKey = std::move(key);
            groupDuration += row.duration();
        }
        body.append(exportCells(row, choices));
    }
    if (groupTotals && openKey)
        closeGroup();
    flow.table(columns, body, QColor(224, 224, 224), 12, choices.addTotals ? 14 : 0);

    if (choices.addTotals) {
        const ExportBalances balances = exportBalancesOf(rows);
        const QColor fill(238, 238, 238);
        flow.paragraph(QStringLiteral("Salden"), pdfBlock(0, 8), pdfText(12, true));
        flow.paragraph(QStringLiteral("Gesamtstunden (Benutzer x Projekt)"), pdfBlock(0, 0), pdfText(9));
        QList<QStringList> userProject;
        for (auto user = balances.byUserProject.cbegin(); user != balances.byUserProject.cend(); ++user) {
            for (auto project = user.value().cbegin(); project != user.value().cend(); ++project)
                userProject.append({user.key(), project.key(), formatDuration(project.value())});
        }
        flow.table(balanceColumns({QStringLiteral("Benutzer"), QStringLiteral("Projekt"), QStringLiteral("Stunden")}),
                   userProject, fill, 4, 10);
        flow.paragraph(QStringLiteral("Gesamtstunden (Benutzer)"), pdfBlock(0, 0), pdfText(9));
        QList<QStringList> users;
        for (auto user = balances.byUser.cbegin(); user != balances.byUser.cend(); ++user)
            users.append({user.key(), formatDuration(user.value())});
        flow.table(balanceColumns({QStringLiteral("Benutzer"), QStringLiteral("Stunden")}), users, fill, 4, 10);
        flow.paragraph(QStringLiteral("Gesamtstunden (Projekt)"), pdfBlock(0, 0), pdfText(9));
        QList<QStringList> projects;
        for (auto project = balances.byProject.cbegin(); project != balances.byProject.cend(); ++project)
            projects.append({project.key(), formatDuration(project.value())});
        flow.table(balanceColumns({QStringLiteral("Projekt"), QStringLiteral("Stunden")}), projects, fill, 4, 10);
        flow.paragraph(QStringLiteral("Summe Gesamt: ") + formatDuration(balances.total), pdfBlock(0, 0, Qt::AlignRight),
                       pdfText(9, true));
    }

    QTextDocument &doc = flow.document();
    doc.setPageSize(page * kUnitsPerPoint);
    doc.print(&writer);

    buffer.close();
    if (bytes.isEmpty())
        throw TimetrackingExportFileError(QStringLiteral("The PDF document could not be written"));
    return bytes;
}

} // namespace palvero::timetracking
