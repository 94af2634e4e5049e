#include "viewmodels/timetracking/timetracking_export_files.h"

#include "utils/pdf/pdf_layout.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <QtCore/QBuffer>
#include <QtGui/QFont>
#include <QtGui/QPageLayout>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <vector>

namespace palvero::timetracking {

namespace {

// The document is laid out without a paint device, in units the page maps to points; fonts
// therefore take pixel sizes, which the layout does not scale by the screen's resolution. The
// invoice builder's embedded family keeps the file the same on every machine.
QTextCharFormat pdfText(int size, bool bold = false)
{
    QFont font(pdfFontFamily());
    font.setPixelSize(size);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    return format;
}

QTextBlockFormat pdfBlock(qreal top, qreal bottom, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextBlockFormat format;
    format.setTopMargin(top);
    format.setBottomMargin(bottom);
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

class PdfFlow final {
public:
    explicit PdfFlow(qreal width) : _width(width), _cursor(&_doc)
    {
        _doc.setUndoRedoEnabled(false);
        _doc.setDocumentMargin(0);
        QFont font(pdfFontFamily());
        font.setPixelSize(6);
        font.setHintingPreference(QFont::PreferNoHinting);
        _doc.setDefaultFont(font);
    }

    QTextDocument &document() { return _doc; }

    /// A paragraph; the first one takes the document's empty first block.
    void paragraph(const QString &text, const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
        if (_started)
            _cursor.insertBlock(block, chars);
        else {
            _cursor.setBlockFormat(block);
            _cursor.setBlockCharFormat(chars);
            _started = true;
        }
        _cursor.insertText(text, chars);
    }

    /// A table with its header repeated on every page it continues on; afterwards the cursor
    /// stands in the block below it, which the next paragraph takes.
    void table(const QList<PdfColumn> &columns, const QList<QStringList> &body, const QColor &headerFill)
    {
        const int cols = int(columns.size());
        const int borders = cols + 1;
        qreal fixed = 0;
        qreal shares = 0;
        for (const PdfColumn &column : columns) {
            fixed += column.fixed;
            if (column.fixed <= 0)
                shares += column.share;
        }
        // The shared columns get fixed widths of their own: what the fixed ones leave of the
        // page, less the lines between the cells, split by their shares.
        const qreal rest = std::max<qreal>(0, _width - borders - fixed - 1);
        std::vector<QTextLength> widths;
        widths.reserve(columns.size());
        for (const PdfColumn &column : columns)
            widths.emplace_back(QTextLength::FixedLength, column.fixed > 0 ? column.fixed : rest * column.share / shares);

        QTextTableFormat format;
        format.setColumnWidthConstraints(QList<QTextLength>(widths.begin(), widths.end()));
        // Separate borders of half a point meet as one line of a point, around the table and
        // between the cells; collapsed borders cost the layout several times as much.
        format.setBorder(0.5);
        format.setBorderBrush(Qt::black);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(false);
        format.setCellSpacing(0);
        format.setCellPadding(5);
        format.setHeaderRowCount(1);
        format.setMargin(0);

        if (!_started) {
            _started = true;
        } else {
            _cursor.movePosition(QTextCursor::End);
        }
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
            at.insertText(columns[c].title, headerText);
        }
        const QTextCharFormat bodyText = pdfText(6);
        QTextTableCellFormat bodyCell;
        bodyCell.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        for (int r = 0; r < body.size(); ++r) {
            const QStringList &cells = body[r];
            for (int c = 0; c < cols && c < cells.size(); ++c) {
                QTextTableCell cell = table->cellAt(r + 1, c);
                cell.setFormat(bodyCell);
                if (!cells[c].isEmpty())
                    cell.firstCursorPosition().insertText(cells[c], bodyText);
            }
        }
        _cursor.movePosition(QTextCursor::End);
        _afterTable = true;
    }

    /// A paragraph right below a table reuses the empty block the table leaves behind.
    void after(const QString &text, const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
        if (_afterTable) {
            _cursor.movePosition(QTextCursor::End);
            _cursor.setBlockFormat(block);
            _cursor.setBlockCharFormat(chars);
            _cursor.insertText(text, chars);
            _afterTable = false;
            return;
        }
        paragraph(text, block, chars);
    }

private:
    qreal _width;
    QTextDocument _doc;
    QTextCursor _cursor;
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
    const QSizeF page = writer.pageLayout().paintRect(QPageLayout::Point).size();

    PdfFlow flow(page.width());
    flow.paragraph(QStringLiteral("Activity Export"), pdfBlock(0, 6), pdfText(16, true));
    flow.paragraph(QStringLiteral("von ") + exportTimeText(first.startOfDay()) + QStringLiteral(" bis ") +
                       exportTimeText(last.startOfDay()),
                   pdfBlock(0, 12), pdfText(8));

    QList<PdfColumn> columns;
    for (const QString &title : exportHeaders(choices))
        columns.append(PdfColumn{title, pdfFixedOf(title), pdfShareOf(title)});
    QList<QStringList> body;
    body.reserve(rows.size());
    for (const TimetrackingExportRow &row : rows)
        body.append(exportCells(row, choices));
    flow.table(columns, body, QColor(224, 224, 224));

    if (choices.addTotals) {
        const ExportBalances balances = exportBalancesOf(rows);
        const QColor fill(238, 238, 238);
        flow.after(QStringLiteral("Salden"), pdfBlock(14, 8), pdfText(12, true));
        flow.paragraph(QStringLiteral("Gesamtstunden (Benutzer x Projekt)"), pdfBlock(0, 4), pdfText(9));
        QList<QStringList> userProject;
        for (auto user = balances.byUserProject.cbegin(); user != balances.byUserProject.cend(); ++user) {
            for (auto project = user.value().cbegin(); project != user.value().cend(); ++project)
                userProject.append({user.key(), project.key(), formatDuration(project.value())});
        }
        flow.table(balanceColumns({QStringLiteral("Benutzer"), QStringLiteral("Projekt"), QStringLiteral("Stunden")}),
                   userProject, fill);
        flow.after(QStringLiteral("Gesamtstunden (Benutzer)"), pdfBlock(10, 4), pdfText(9));
        QList<QStringList> users;
        for (auto user = balances.byUser.cbegin(); user != balances.byUser.cend(); ++user)
            users.append({user.key(), formatDuration(user.value())});
        flow.table(balanceColumns({QStringLiteral("Benutzer"), QStringLiteral("Stunden")}), users, fill);
        flow.after(QStringLiteral("Gesamtstunden (Projekt)"), pdfBlock(10, 4), pdfText(9));
        QList<QStringList> projects;
        for (auto project = balances.byProject.cbegin(); project != balances.byProject.cend(); ++project)
            projects.append({project.key(), formatDuration(project.value())});
        flow.table(balanceColumns({QStringLiteral("Projekt"), QStringLiteral("Stunden")}), projects, fill);
        flow.after(QStringLiteral("Summe Gesamt: ") + formatDuration(balances.total), pdfBlock(10, 0, Qt::AlignRight),
                   pdfText(9, true));
    }

    QTextDocument &doc = flow.document();
    doc.setPageSize(page);
    doc.print(&writer);

    buffer.close();
    if (bytes.isEmpty())
        throw TimetrackingExportFileError(QStringLiteral("The PDF document could not be written"));
    return bytes;
}

} // namespace palvero::timetracking
