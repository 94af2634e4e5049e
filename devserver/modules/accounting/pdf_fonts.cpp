/*
 * Parses TrueType fonts, picks a glyph and face for each character, and writes the used glyphs as
 * embedded PDF fonts. TrueTypeFace reads the table directory, metrics and character map once in
 * its constructor, and later serves lookups and subsets from the file bytes it holds. PdfFontSet
 * shares the loaded faces and keeps its own record of glyphs used per face. shape() fills that
 * record and write() turns it into font objects, so text has to be shaped before write() is
 * called. width() measures by the same lookup without recording anything.
 */
#include "devserver/modules/accounting/pdf_fonts.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QSet>

#include <algorithm>
#include <stdexcept>

namespace devserver::accounting_pdf {

namespace {

quint16 u16(const QByteArray &data, qsizetype at)
{
    // The readers that go through here throw on a truncated table rather than read past its end.
    if (at < 0 || at + 2 > data.size())
        throw std::runtime_error("font table ends early");
    // TrueType stores numbers with the high byte first.
    return quint16((quint8(data[at]) << 8) | quint8(data[at + 1]));
}

qint16 s16(const QByteArray &data, qsizetype at)
{
    // The same 16 bits are taken as two's complement, so 0xFF38 becomes -200.
    return qint16(u16(data, at));
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    return (quint32(u16(data, at)) << 16) | u16(data, at + 2);
}

void put16(QByteArray &out, quint16 value)
{
    out += char(value >> 8);
    out += char(value & 0xFF);
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

void set16(QByteArray &data, qsizetype at, quint16 value)
{
    // There is no range check here, so the caller must know the field exists. subset() writes up
    // to offset 50 of head, which the constructor has already read.
    data[at] = char(value >> 8);
    data[at + 1] = char(value & 0xFF);
}

quint32 checksum(const QByteArray &table)
{
    QByteArray padded = table;
    // The sum runs over whole 32-bit words, so a short tail counts as if followed by zeros. Bytes
    // 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001. Overflow wraps.
    while (padded.size() % 4)
        padded += '\0';
    quint32 sum = 0;
    for (qsizetype at = 0; at < padded.size(); at += 4)
        sum += u32(padded, at);
    return sum;
}

QByteArray hex16(quint16 value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

/// UTF-16 of a code point, as the ToUnicode map writes it.
QByteArray utf16Hex(char32_t codePoint)
{
    // A code point above U+FFFF becomes a surrogate pair and so eight digits: U+1F600 gives
    // D83DDE00.
    const QString text = QString::fromUcs4(&codePoint, 1);
    QByteArray out;
    for (const QChar unit : text)
        out += hex16(unit.unicode());
    return out;
}

/// Characters that take no place on the page: variation selectors and joiners.
bool isInvisible(char32_t codePoint)
{
    // shape() and width() both skip these, which keeps the measured width equal to that of the
    // glyphs produced.
    return (codePoint >= 0xFE00 && codePoint <= 0xFE0F) || (codePoint >= 0x200B && codePoint <= 0x200D) ||
           codePoint == 0x2060 || codePoint == 0xFEFF || (codePoint >= 0xE0100 && codePoint <= 0xE01EF);
}

std::shared_ptr<const TrueTypeFace> loadFace(const char *file, const char *name)
{
    QFile font(QStringLiteral(":/devserver/fonts/") + QLatin1String(file));
    if (!font.open(QIODevice::ReadOnly))
        throw std::runtime_error("a PDF font is missing from the server");
    return std::make_shared<const TrueTypeFace>(font.readAll(), QByteArray(name));
}

// The faces in the order of their resource names: regular, bold, symbols.
const QList<std::shared_ptr<const TrueTypeFace>> &faces()
{
    // Loaded on the first call and shared from then on. If a font is missing the exception leaves
    // the static uninitialised, and the next call tries again.
    static const QList<std::shared_ptr<const TrueTypeFace>> loaded{
        loadFace("DejaVuSans.ttf", "DejaVuSans"), loadFace("DejaVuSans-Bold.ttf", "DejaVuSans-Bold"),
        loadFace("Symbola.ttf", "Symbola")};
    return loaded;
}

// Must match the position of the symbol font in faces(). glyphOf() likewise relies on regular
// being 0 and bold being 1.
constexpr int kSymbolFace = 2;

} // namespace

TrueTypeFace::TrueTypeFace(QByteArray file, QByteArray postScriptName) : _file(std::move(file)), _name(std::move(postScriptName))
{
    const quint16 tableCount = u16(_file, 4);
    for (quint16 i = 0; i < tableCount; ++i) {
        // The directory follows a 12-byte header, with 16 bytes per table: tag, checksum, offset
        // from the start of the file, and length.
        const qsizetype entry = 12 + 16 * i;
        const quint32 offset = u32(_file, entry + 8);
        const quint32 length = u32(_file, entry + 12);
        if (qsizetype(offset) + qsizetype(length) > _file.size())
            throw std::runtime_error("font table lies outside the file");
        _tables.insert(_file.mid(entry, 4), {offset, length});
    }
    // Fonts with CFF outlines have no glyf or loca table and are refused here.
    for (const char *needed : {"head", "hhea", "hmtx", "maxp", "loca", "glyf", "cmap"}) {
        if (!_tables.contains(needed))
            throw std::runtime_error("not a TrueType font with outlines");
    }
    const QByteArray head = table("head");
    // The lower bound keeps the units per em from being zero.
    _unitsPerEm = std::max<int>(16, u16(head, 18));
    for (int i = 0; i < 4; ++i)
        _box[i] = s16(head, 36 + 2 * i);
    // 1 means loca holds 32-bit offsets, otherwise 16-bit ones; glyphData() depends on this.
    _longLoca = s16(head, 50) == 1;
    const QByteArray hhea = table("hhea");
    _ascent = s16(hhea, 4);
    _descent = s16(hhea, 6);
    _metricCount = u16(hhea, 34);
    _glyphCount = u16(table("maxp"), 4);

    // Unicode subtables: the full-range one where there is one, the BMP one besides.
    const QByteArray cmap = table("cmap");
    const quint16 subtables = u16(cmap, 2);
    for (quint16 i = 0; i < subtables; ++i) {
        const quint16 platform = u16(cmap, 4 + 8 * i);
        const quint16 encoding = u16(cmap, 6 + 8 * i);
        // Accepts the Unicode platform, and Windows with encoding 1 (BMP) or 10 (full range).
        // Others use different character codes and would give wrong glyphs.
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
            continue;
        const qsizetype at = u32(cmap, 8 + 8 * i);
        const quint16 format = u16(cmap, at);
        if (format == 4) {
            const int segments = u16(cmap, at + 6) / 2;
            // Four parallel arrays with one 16-bit entry per segment. The extra 2 skips a padding
            // word between the end codes and the start codes.
            const qsizetype ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                            ranges = deltas + 2 * segments;
            for (int s = 0; s < segments; ++s) {
                const quint16 end = u16(cmap, ends + 2 * s), start = u16(cmap, starts + 2 * s);
                const quint16 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
                // The 32-bit counter cannot wrap at an end of 0xFFFF, and that code itself is left
                // out because it only closes the segment list.
                for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
                    quint16 glyph = 0;
                    if (range == 0) {
                        // The sum is meant to wrap at 16 bits: code 0x41 with delta 0xFFE3 (-29)
                        // gives glyph 36.
                        glyph = quint16(c + delta);
                    } else {
                        // The range offset counts from the position of its own entry, not from the
                        // start of the table. A raw 0 means no glyph, so the delta must not be
                        // added to it.
                        const quint16 raw = u16(cmap, ranges + 2 * s + range + 2 * (c - start));
                        glyph = raw ? quint16(raw + delta) : 0;
                    }
                    // A BMP entry does not replace an existing one, while format 12 below
                    // overwrites. The full-range map therefore wins whichever subtable comes
                    // first.
                    if (glyph && !_cmap.contains(c))
                        _cmap.insert(c, glyph);
                }
            }
        } else if (format == 12) {
            const quint32 groups = u32(cmap, at + 12);
            for (quint32 g = 0; g < groups; ++g) {
                const quint32 start = u32(cmap, at + 16 + 12 * g), end = u32(cmap, at + 20 + 12 * g);
                const quint32 first = u32(cmap, at + 24 + 12 * g);
                // The cap at the last Unicode code point also stops the counter from wrapping when
                // a group ends at 0xFFFFFFFF.
                for (quint32 c = start; c <= end && c <= 0x10FFFF; ++c)
                    _cmap.insert(c, quint16(first + (c - start)));
            }
        }
    }
}

QByteArray TrueTypeFace::table(const char *tag) const
{
    const auto it = _tables.constFind(QByteArray(tag));
    // A missing table comes back as an empty array, not as an error.
    return it == _tables.cend() ? QByteArray() : _file.mid(it->first, it->second);
}

quint16 TrueTypeFace::glyphFor(char32_t codePoint) const
{
    const quint16 glyph = _cmap.value(codePoint, 0);
    // Glyph numbers beyond the font's count are treated as missing, so glyphOf() moves on to the
    // symbol face.
    return glyph < _glyphCount ? glyph : 0;
}

double TrueTypeFace::advance(quint16 glyph) const
{
    // Without this, the subtraction below would wrap to 65535.
    if (_metricCount == 0)
        return 0;
    const auto [offset, length] = _tables.value("hmtx");
    Q_UNUSED(length);
    // Glyphs past the last full metric share its advance. With 3 metrics, glyph 7 uses index 2,
    // read at byte 8 of hmtx.
    const quint16 index = std::min<quint16>(glyph, quint16(_metricCount - 1));
    return scaled(u16(_file, offset + 4 * index));
}

QList<double> TrueTypeFace::boundingBox() const
{
    return {scaled(_box[0]), scaled(_box[1]), scaled(_box[2]), scaled(_box[3])};
}

QByteArray TrueTypeFace::glyphData(quint16 glyph) const
{
    const auto [locaOffset, locaLength] = _tables.value("loca");
    Q_UNUSED(locaLength);
    const quint32 glyf = _tables.value("glyf").first;
    quint32 start = 0, end = 0;
    // loca has one entry more than there are glyphs, so glyph + 1 is readable for the last glyph
    // too. The short form stores halved offsets: 150 means byte 300.
    if (_longLoca) {
        start = u32(_file, locaOffset + 4 * glyph);
        end = u32(_file, locaOffset + 4 * (glyph + 1));
    } else {
        start = 2u * u16(_file, locaOffset + 2 * glyph);
        end = 2u * u16(_file, locaOffset + 2 * (glyph + 1));
    }
    // Equal offsets mark a glyph without an outline, such as a space.
    return end > start ? _file.mid(glyf + start, end - start) : QByteArray();
}

// Glyph numbers stay as they were; dropped glyphs merely become empty. That keeps composite
// references, the copied hmtx table and the identity mapping in write() valid.
QByteArray TrueTypeFace::subset(const QList<quint16> &glyphs) const
{
    // The glyphs asked for, .notdef, and every component of a composite glyph.
    QSet<quint16> kept{0};
    QList<quint16> pending = glyphs;
    while (!pending.isEmpty()) {
        const quint16 glyph = pending.takeLast();
        // Glyph 0 is in the set from the start, so it is exempted here to have its components
        // followed when it is asked for. Components are queued only while not yet kept, so
        // circular references end.
        if (glyph >= _glyphCount || (kept.contains(glyph) && glyph != 0))
            continue;
        kept.insert(glyph);
        const QByteArray data = glyphData(glyph);
        // A negative contour count marks a composite glyph; others have no components to follow.
        if (data.size() < 10 || s16(data, 0) >= 0)
            continue;
        qsizetype at = 10;
        for (;;) {
            const quint16 flags = u16(data, at);
            const quint16 component = u16(data, at + 2);
            if (!kept.contains(component))
                pending.append(component);
            // Flags and component number take 4 bytes, then the arguments take 4 or 2, and an
            // optional scale takes 2, 4 or 8. With flags 0x0023 at byte 10, the next component is
            // at 18.
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (!(flags & 0x0020))
                break;
        }
    }

    QByteArray glyf, loca;
    for (quint32 glyph = 0; glyph < _glyphCount; ++glyph) {
        // The offset is noted before the glyph is added, so a dropped glyph shares its offset with
        // the next. Keeping glyphs 0 (10 bytes, padded to 12) and 2 (20 bytes) of three gives 0,
        // 12, 12 and a closing 32.
        put32(loca, quint32(glyf.size()));
        if (!kept.contains(quint16(glyph)))
            continue;
        glyf += glyphData(quint16(glyph));
        while (glyf.size() % 4)
            glyf += '\0';
    }
    put32(loca, quint32(glyf.size()));
    QByteArray head = table("head");
    // Clears the whole-file checksum adjustment, which was computed over the full font.
    set16(head, 8, 0);
    set16(head, 10, 0);
    // Declares 32-bit loca offsets, as written above; a reader would otherwise take them for
    // halved 16-bit ones.
    set16(head, 50, 1);

    // The map sorts by tag, the order the table directory requires. No cmap is included, since the
    // PDF selects glyphs by number.
    QMap<QByteArray, QByteArray> tables{{"head", head}, {"hhea", table("hhea")}, {"hmtx", table("hmtx")},
                                        {"maxp", table("maxp")}, {"loca", loca}, {"glyf", glyf}};
    for (const char *hinting : {"cvt ", "fpgm", "prep", "OS/2"}) {
        if (_tables.contains(hinting))
            tables.insert(hinting, table(hinting));
    }
    QByteArray out;
    put32(out, 0x00010000);
    const quint16 count = quint16(tables.size());
    quint16 power = 1, log = 0;
    // Finds the largest power of two within the table count for the header's search fields. Ten
    // tables give 8 and log 3, hence 128, 3 and 32.
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, log);
    put16(out, quint16(count * 16 - power * 16));
    // Table bodies start right after the directory, at byte 172 for ten tables.
    quint32 offset = 12 + 16 * count;
    QByteArray bodies;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        out += it.key();
        put32(out, checksum(it.value()));
        put32(out, offset + quint32(bodies.size()));
        // The directory records the unpadded length; the padding below only aligns the next table
        // to 4 bytes.
        put32(out, quint32(it.value().size()));
        bodies += it.value();
        while (bodies.size() % 4)
            bodies += '\0';
    }
    return out + bodies;
}

// _uses gets one entry per face and is sized from _faces, so _faces must be declared first in the
// class.
PdfFontSet::PdfFontSet() : _faces(faces()), _uses(_faces.size()) {}

std::pair<int, quint16> PdfFontSet::glyphOf(char32_t codePoint, bool bold) const
{
    const int text = bold ? 1 : 0;
    // Control characters such as tabs and line breaks, and the no-break space, are drawn as a
    // plain space.
    if (codePoint < 0x20 || codePoint == 0xA0)
        codePoint = u' ';
    if (const quint16 glyph = _faces[text]->glyphFor(codePoint))
        return {text, glyph};
    if (const quint16 glyph = _faces[kSymbolFace]->glyphFor(codePoint))
        return {kSymbolFace, glyph};
    // With no glyph in either face, the text face's glyph 0 is used, so the character still takes
    // up room.
    return {text, 0};
}

QList<GlyphRun> PdfFontSet::shape(const QString &text, bool bold)
{
    QList<GlyphRun> runs;
    for (const char32_t codePoint : text.toUcs4()) {
        if (isInvisible(codePoint))
            continue;
        const auto [face, glyph] = glyphOf(codePoint, bold);
        // A run holds glyphs of one face, so faces 0, 0, 2, 0 produce three runs.
        if (runs.isEmpty() || runs.last().face != face)
            runs.append(GlyphRun{face, {}});
        runs.last().glyphs.append(glyph);
        // The first code point seen for a glyph is the one write() maps it back to; later ones
        // sharing that glyph do not replace it.
        if (!_uses[face].glyphs.contains(glyph))
            _uses[face].glyphs.insert(glyph, codePoint);
    }
    return runs;
}

double PdfFontSet::width(const QString &text, double size, bool bold) const
{
    double units = 0;
    for (const char32_t codePoint : text.toUcs4()) {
        if (isInvisible(codePoint))
            continue;
        const auto [face, glyph] = glyphOf(codePoint, bold);
        units += _faces[face]->advance(glyph);
    }
    // Advances are in thousandths of the font size: 600 and 400 at size 12 give 12.
    return units * size / 1000.0;
}

QByteArray PdfFontSet::resourceName(int face)
{
    return "F" + QByteArray::number(face + 1);
}

// reserve hands out an object number and object receives the body for it. Each object is written
// after those it refers to, so their numbers are known. The result is the font resource
// dictionary, "<< >>" if nothing was shaped.
QByteArray PdfFontSet::write(const std::function<int()> &reserve,
                             const std::function<void(int, const QByteArray &)> &object) const
{
    QByteArray resources = "<<";
    for (int face = 0; face < _faces.size(); ++face) {
        const Use &use = _uses[face];
        // Unused faces are not embedded, and the others keep their names, so F1 and F3 can appear
        // without F2.
        if (use.glyphs.isEmpty())
            continue;
        const TrueTypeFace &font = *_faces[face];
        const QList<quint16> glyphs = use.glyphs.keys();
        // A subset is named by a tag of six capitals that follows from what it holds.
        QByteArray digest = QCryptographicHash::hash(font.postScriptName() + QByteArray::number(glyphs.size()) +
                                                         QByteArray(reinterpret_cast<const char *>(glyphs.constData()),
                                                                    glyphs.size() * qsizetype(sizeof(quint16))),
                                                     QCryptographicHash::Sha1);
        QByteArray tag;
        for (int i = 0; i < 6; ++i)
            tag += char('A' + quint8(digest[i]) % 26);
        const QByteArray name = "/" + tag + "+" + font.postScriptName();

        const QByteArray file = font.subset(glyphs);
        // qCompress puts a 4-byte length before the zlib data; FlateDecode expects the zlib data
        // alone.
        const QByteArray packed = qCompress(file).mid(4);
        const int fileObject = reserve();
        object(fileObject, "<< /Length " + QByteArray::number(packed.size()) + " /Length1 " +
                               QByteArray::number(file.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
                               "\nendstream");
        const QList<double> box = font.boundingBox();
        const int descriptor = reserve();
        object(descriptor, "<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox [" +
                               QByteArray::number(qRound(box[0])) + ' ' + QByteArray::number(qRound(box[1])) + ' ' +
                               QByteArray::number(qRound(box[2])) + ' ' + QByteArray::number(qRound(box[3])) +
                               "] /ItalicAngle 0 /Ascent " + QByteArray::number(qRound(font.ascent())) + " /Descent " +
                               QByteArray::number(qRound(font.descent())) + " /CapHeight " +
                               QByteArray::number(qRound(font.ascent())) + " /StemV 80 /FontFile2 " +
                               QByteArray::number(fileObject) + " 0 R >>");
        QByteArray widths;
        // Each width is listed singly as the glyph number and a bracketed advance, such as "36
        // [684]".
        for (const quint16 glyph : glyphs)
            widths += QByteArray::number(glyph) + " [" + QByteArray::number(qRound(font.advance(glyph))) + "] ";
        const int cidFont = reserve();
        object(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                            QByteArray::number(descriptor) + " 0 R /W [" + widths.trimmed() +
                            "] /CIDToGIDMap /Identity >>");
        QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // A bfchar block may hold at most 100 entries, so 250 glyphs are split into 100, 100 and
        // 50.
        for (qsizetype from = 0; from < glyphs.size(); from += 100) {
            const QList<quint16> block = glyphs.mid(from, 100);
            map += QByteArray::number(block.size()) + " beginbfchar\n";
            for (const quint16 glyph : block)
                map += "<" + hex16(glyph) + "> <" + utf16Hex(use.glyphs.value(glyph)) + ">\n";
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        const int toUnicode = reserve();
        object(toUnicode, "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "\nendstream");
        const int type0 = reserve();
        // With Identity-H, page text consists of two-byte glyph numbers, which ToUnicode turns
        // back into characters for copying and searching.
        object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts [" +
                          QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
        resources += " /" + resourceName(face) + ' ' + QByteArray::number(type0) + " 0 R";
    }
    return resources + " >>";
}

} // namespace devserver::accounting_pdf
