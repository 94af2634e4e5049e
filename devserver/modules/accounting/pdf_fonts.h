#pragma once

// The fonts of the server's PDFs: TrueType faces embedded as subsets (CID fonts with Identity
// encoding and a ToUnicode map), so that every character of an invoice prints as itself and
// reads back as itself: umlauts, the euro sign, typographic quotes and emoji alike. A character
// the text face lacks is taken from the symbol face.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace devserver::accounting_pdf {

/// One TrueType file, read once; glyph lookups and advance widths, and subsets of it.
class TrueTypeFace final {
public:
    /// Throws std::runtime_error for a file that is not a TrueType font with outlines.
    explicit TrueTypeFace(QByteArray file, QByteArray postScriptName);

    const QByteArray &postScriptName() const { return _name; }
    /// 0 when the face has no glyph for it.
    quint16 glyphFor(char32_t codePoint) const;
    /// In thousandths of the font size.
    double advance(quint16 glyph) const;
    /// Ascent, descent (negative) and the bounding box, in thousandths.
    double ascent() const { return scaled(_ascent); }
    double descent() const { return scaled(_descent); }
    QList<double> boundingBox() const;
    /// A font file holding `glyphs` (and the glyphs they are built of) under their own ids.
    QByteArray subset(const QList<quint16> &glyphs) const;

private:
    double scaled(int units) const { return units * 1000.0 / _unitsPerEm; }
    QByteArray table(const char *tag) const;
    QByteArray glyphData(quint16 glyph) const;

    QByteArray _file;
    QByteArray _name;
    QMap<QByteArray, std::pair<quint32, quint32>> _tables;
    int _unitsPerEm = 1000;
    int _ascent = 0;
    int _descent = 0;
    int _box[4] = {0, 0, 0, 0};
    quint16 _glyphCount = 0;
    quint16 _metricCount = 0;
    bool _longLoca = false;
    QMap<char32_t, quint16> _cmap;
};

/// A run of text in one face: the face's index among the document's faces and the glyphs.
struct GlyphRun final {
    int face = 0;
    QList<quint16> glyphs;
};

/// The faces one document prints with and the glyphs it used of each.
class PdfFontSet final {
public:
    PdfFontSet();

    /// The runs of `text` in the regular or bold text face, with the symbol face for what it
    /// lacks; records the glyphs used.
    QList<GlyphRun> shape(const QString &text, bool bold);
    /// Width in points of `text` at `size`.
    double width(const QString &text, double size, bool bold) const;
    /// The resource name of a face, "F1" and so on.
    static QByteArray resourceName(int face);
    /// Writes the font objects of every face used through `object` (which answers the object
    /// number of what it was given, and is handed numbers it gave for later references through
    /// `reserve`); answers the /Font resource dictionary.
    QByteArray write(const std::function<int()> &reserve, const std::function<void(int, const QByteArray &)> &object) const;

private:
    struct Use {
        QMap<quint16, char32_t> glyphs;
    };
    std::pair<int, quint16> glyphOf(char32_t codePoint, bool bold) const;

    QList<std::shared_ptr<const TrueTypeFace>> _faces;
    QList<Use> _uses;
};

} // namespace devserver::accounting_pdf
