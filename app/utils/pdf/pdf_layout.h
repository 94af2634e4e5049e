#pragma once

// A small page layout of our own for PDF documents, in two passes: blocks are measured and
// placed onto pages first (so a footer knows the page count), then painted. All lengths are PDF
// points; the writer runs at 72 dpi so that a device unit is a point.

#include <QtCore/QBuffer>
#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPdfWriter>

#include <memory>
#include <optional>
#include <stdexcept>

namespace palvero {

/// A document that cannot be built; the text says why.
class PdfBuildError : public std::runtime_error {
public:
    explicit PdfBuildError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

/// Page size and margins in points.
struct PdfPageFormat final {
    double width = 0;
    double height = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;

    /// 595.28 × 841.89 with 2 cm (56.69 pt) on every side.
    static PdfPageFormat a4();
    QRectF contentRect() const;
};

struct PdfFont final {
    double size = 10;
    bool bold = false;
};

struct PdfText final {
    QPointF baseline;
    QString text;
    PdfFont font;
    QColor colour;
};

struct PdfFill final {
    QRectF rect;
    QColor colour;
};

struct PdfRule final {
    QLineF line;
    double width = 0;
    QColor colour;
};

struct PdfPicture final {
    QRectF rect;
    QImage image;
};

/// Something drawn, in coordinates of its own top-left corner; once placed, of the page.
/// Painted in this order: fills, rules, pictures, texts.
struct PdfBlock final {
    double height = 0;
    QList<PdfFill> fills;
    QList<PdfRule> rules;
    QList<PdfPicture> pictures;
    QList<PdfText> texts;

    /// Adds `other` moved by `offset`; the height grows to cover it.
    void add(const PdfBlock &other, QPointF offset);
    PdfBlock translated(QPointF offset) const;
};

/// A table whose header row is repeated at the top of every page it spans. Rows are never
/// split.
struct PdfTable final {
    QList<double> columnWidths;
    PdfBlock header;
    QList<PdfBlock> rows;
    /// 0: no grid lines at all.
    double gridWidth = 0;
    QColor gridColour;
    /// The line under the header row, drawn with or without a grid.
    double headerLineWidth = 0;
    QColor headerLineColour;
};

struct PdfPage final {
    PdfBlock content;
    /// Where the body's last block ends.
    double bodyBottom = 0;
    /// The header rows of the tables on this page.
    QList<QRectF> tableHeaders;
    std::optional<QRectF> footer;
};

/// Text across the whole page, centred and rotated clockwise, beneath the content.
struct PdfWatermark final {
    QString text;
    PdfFont font;
    QColor colour;
    double opacity = 1;
    double angleRadians = 0;
};

struct PdfDocumentLayout final {
    PdfPageFormat format;
    QList<PdfPage> pages;
    std::optional<PdfWatermark> watermark;
};

/// Measures and breaks text with the fonts of the document, on the device it is painted on.
class PdfTextSetter final {
public:
    PdfTextSetter(QPaintDevice *device, QString family);

    QFont font(const PdfFont &font) const;
    double textWidth(const QString &text, const PdfFont &font) const;
    /// One block per line: paragraphs at "\n", each wrapped to `width` at words or, for a word
    /// longer than the width, anywhere.
    QList<PdfBlock> lines(const QString &text, const PdfFont &font, const QColor &colour,
                          double width, Qt::Alignment alignment = Qt::AlignLeft) const;
    /// The lines stacked.
    PdfBlock block(const QString &text, const PdfFont &font, const QColor &colour, double width,
                   Qt::Alignment alignment = Qt::AlignLeft) const;

private:
    QPaintDevice *_device;
    QString _family;
};

/// Places blocks top to bottom within the content area, starting a page where one does not fit.
class PdfPageFlow final {
public:
    explicit PdfPageFlow(const PdfPageFormat &format);

    /// Space before the next block; dropped at the top of a page.
    void addGap(double height);
    /// Throws `PdfBuildError` when the block is taller than the content area.
    void addBlock(const PdfBlock &block);
    /// Throws `PdfBuildError` when a row with the header row is taller than the content area.
    void addTable(const PdfTable &table);
    /// The pages, with `footer` at the bottom of the last one; a body ending too low for the
    /// footer gets one more page.
    QList<PdfPage> finish(const PdfBlock &footer);

private:
    void newPage();
    void closeTableSegment(const PdfTable &table, double top, const QList<double> &rowBoundaries);
    bool fits(double height) const;

    QRectF _area;
    QList<PdfPage> _pages;
    double _cursor = 0;
};

/// The fonts every document is measured and painted with, bundled so that metrics and umlauts
/// are the same on every machine. Registered with the process once.
QString pdfFontFamily();

/// A PDF file in memory at 72 dpi: measure with `textSetter()`, then `paint` the layout once.
class PdfDocumentWriter final {
public:
    explicit PdfDocumentWriter(const PdfPageFormat &format);
    ~PdfDocumentWriter();

    const PdfTextSetter &textSetter() const { return _setter; }
    /// The finished file.
    QByteArray paint(const PdfDocumentLayout &layout);

private:
    QBuffer _buffer;
    std::unique_ptr<QPdfWriter> _writer;
    PdfTextSetter _setter;
};

} // namespace palvero
