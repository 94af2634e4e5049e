/*
 * Turns the bytes of an image file into the fields a PDF image object needs. pdfImage picks the
 * decoder by signature: a JPEG is passed on whole after its frame header gave the size, while a
 * PNG is taken apart into chunks, inflated, unfiltered row by row and deflated again with colours
 * and alpha apart. Whatever cannot be handled ends in an empty optional, so a caller gets a
 * complete image or none.
 */
#include "devserver/modules/accounting/pdf_images.h"

#include <QtCore/QtEndian>

#include <cstdlib>

namespace devserver::accounting_pdf {

namespace {

quint32 be32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint16 be16(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

QByteArray deflated(const QByteArray &raw)
{
    return qCompress(raw).mid(4); // without Qt's length prefix: a plain zlib stream
}

std::optional<PdfImage> jpeg(const QByteArray &bytes)
{
    // Starts behind the two-byte start marker. A segment is 0xFF, the marker and a two-byte length
    // that counts itself but not the marker, hence the step of 2 + length below.
    qsizetype at = 2;
    while (at + 9 < bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return std::nullopt;
        const quint8 marker = quint8(bytes[at + 1]);
        const quint16 length = be16(bytes, at + 2);
        // The frame headers of baseline, extended and progressive JPEGs: height at offset 5, width
        // at 7, component count at 9. The loop condition keeps offset 9 inside the data.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            const int components = quint8(bytes[at + 9]);
            if (components != 1 && components != 3)
                return std::nullopt;
            PdfImage image;
            image.height = be16(bytes, at + 5);
            image.width = be16(bytes, at + 7);
            image.colourSpace = components == 1 ? "/DeviceGray" : "/DeviceRGB";
            image.filter = "/DCTDecode";
            image.data = bytes;
            return image;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

int paeth(int a, int b, int c)
{
    // On a tie the order a, b, c decides, as PNG requires. With a = 10, b = 20, c = 15, p is 15,
    // the distances are 5, 5 and 0, and c is taken.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

std::optional<PdfImage> png(const QByteArray &bytes)
{
    qsizetype at = 8;
    int width = 0, height = 0, depth = 0, type = -1, interlace = 0;
    QByteArray palette, packed;
    // Length, type and checksum take 12 bytes around the data of a chunk.
    while (at + 12 <= bytes.size()) {
        const quint32 length = be32(bytes, at);
        const QByteArray kind = bytes.mid(at + 4, 4);
        if (at + 12 + qsizetype(length) > bytes.size())
            return std::nullopt;
        const QByteArray chunk = bytes.mid(at + 8, length);
        if (kind == "IHDR" && chunk.size() >= 13) {
            width = int(be32(chunk, 0));
            height = int(be32(chunk, 4));
            depth = quint8(chunk[8]);
            type = quint8(chunk[9]);
            interlace = quint8(chunk[12]);
        } else if (kind == "PLTE") {
            palette = chunk;
        } else if (kind == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, cut anywhere, so they must be joined
            // before inflating.
            packed += chunk;
        } else if (kind == "IEND") {
            break;
        }
        at += 12 + length;
    }
    const int channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
    // With at most 20000 pixels a side and 4 channels, the expected size stays at 1,600,020,000
    // bytes and fits the 32-bit prefix below.
    if (depth != 8 || interlace != 0 || channels == 0 || width <= 0 || height <= 0 || width > 20000 || height > 20000 ||
        (type == 3 && palette.isEmpty()))
        return std::nullopt;
    const qsizetype stride = qsizetype(width) * channels;
    const qsizetype expected = (stride + 1) * height;
    // qUncompress wants the unpacked length as four big-endian bytes in front, the prefix that
    // deflated() cuts off.
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(quint32(expected), prefixed.data());
    const QByteArray filtered = qUncompress(prefixed + packed);
    if (filtered.size() != expected)
        return std::nullopt;

    QByteArray pixels(stride * height, '\0');
    for (int row = 0; row < height; ++row) {
        const quint8 filter = quint8(filtered[row * (stride + 1)]);
        const char *in = filtered.constData() + row * (stride + 1) + 1;
        uchar *out = reinterpret_cast<uchar *>(pixels.data()) + row * stride;
        const uchar *up = row > 0 ? out - stride : nullptr;
        for (qsizetype i = 0; i < stride; ++i) {
            // Left, above and above left, a whole pixel apart and 0 outside the image. They are
            // read from decoded output, so rows and bytes must be worked through in order.
            const int a = i >= channels ? out[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= channels ? up[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: return std::nullopt;
            }
            // The sum wraps at 256: 200 + 100 is stored as 44.
            out[i] = uchar(quint8(in[i]) + predicted);
        }
    }

    PdfImage image;
    image.width = width;
    image.height = height;
    image.filter = "/FlateDecode";
    const bool hasAlpha = type == 4 || type == 6;
    const int colours = hasAlpha ? channels - 1 : channels;
    QByteArray colour, alpha;
    if (hasAlpha) {
        colour.reserve(qsizetype(width) * height * colours);
        alpha.reserve(qsizetype(width) * height);
        for (qsizetype i = 0; i < pixels.size(); i += channels) {
            colour.append(pixels.constData() + i, colours);
            alpha.append(pixels[i + colours]);
        }
        image.alpha = deflated(alpha);
    } else {
        colour = pixels;
    }
    image.data = deflated(colour);
    if (type == 3) {
        QByteArray table;
        for (const char byte : palette)
            table += QByteArray::number(quint8(byte), 16).rightJustified(2, '0');
        // PDF wants the highest index, not the count: a palette of 768 bytes has 256 entries and
        // gives 255.
        image.colourSpace = "[/Indexed /DeviceRGB " + QByteArray::number(palette.size() / 3 - 1) + " <" + table + ">]";
    } else {
        image.colourSpace = colours == 1 ? "/DeviceGray" : "/DeviceRGB";
    }
    return image;
}

} // namespace

std::optional<PdfImage> pdfImage(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return jpeg(bytes);
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return png(bytes);
    return std::nullopt;
}

} // namespace devserver::accounting_pdf
