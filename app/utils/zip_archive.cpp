/*
 * Reads one member out of a ZIP archive held in memory, or builds a new archive with one member's
 * content exchanged. Both ways start from the central directory, found through the end record at
 * the tail, and use its entries to locate the data behind the local headers. A replacement writes
 * the whole archive anew: local headers with data first, noting each new offset, then the
 * directory that refers to those offsets, then the end record. Nothing is kept between calls, and
 * a damaged or unsupported archive ends in a `ZipArchiveError`.
 */
#include "utils/zip_archive.h"

#include <QtCore/QList>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace palvero::zip {

namespace {

constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
// The three sizes cover the fixed parts; names, extra fields and comments of variable length come
// after them.
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndSize = 22;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
/// Sizes and CRC follow the data instead of standing in the local header.
constexpr quint16 kDataDescriptorFlag = 0x0008;

quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    // Every header field is read through this check, so a truncated archive or a wild offset
    // throws instead of reading past the end.
    if (at < 0 || at + 2 > bytes.size())
        throw ZipArchiveError(QStringLiteral("The archive is cut short"));
    // ZIP numbers are little-endian: the bytes 0x50 0x4b give 0x4b50. Without the quint8 casts,
    // bytes from 0x80 up could be sign-extended and spoil the upper bits.
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    // The upper half is widened before the shift, as a value of 0x8000 or more would not fit a
    // signed int once shifted by 16.
    return quint32(u16At(bytes, at)) | quint32(u16At(bytes, at + 2)) << 16;
}

void put16(QByteArray &out, quint32 value)
{
    // Bits above the lower 16 are dropped silently, so callers must pass values that fit.
    out.append(char(value & 0xff));
    out.append(char(value >> 8 & 0xff));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

/// One member as the central directory lists it.
struct Member {
    // Kept as raw bytes and compared that way, so a rewritten archive carries the name unchanged.
    QByteArray name;
    quint16 madeBy = 0;
    quint16 needed = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;
    QByteArray extra;
    QByteArray comment;
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    quint32 localOffset = 0;
};

QList<Member> membersOf(const QByteArray &archive)
{
    // The end record is the last thing in the file, followed only by a comment of its own.
    qsizetype end = -1;
    // The comment's length is a 16-bit field, so the record starts at most 0xffff bytes before its
    // commentless position. With 100 bytes the search runs from 78 down to 0; with fewer than 22
    // the start is negative, the loop is skipped and the archive is refused.
    const qsizetype lowest = std::max<qsizetype>(0, archive.size() - kEndSize - 0xffff);
    for (qsizetype at = archive.size() - kEndSize; at >= lowest; --at) {
        if (u32At(archive, at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        throw ZipArchiveError(QStringLiteral("No ZIP archive"));
    const quint16 count = u16At(archive, end + 10);
    qsizetype at = u32At(archive, end + 16);
    QList<Member> members;
    members.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        if (u32At(archive, at) != kCentralHeaderSignature)
            throw ZipArchiveError(QStringLiteral("The archive's directory is damaged"));
        Member member;
        member.madeBy = u16At(archive, at + 4);
        member.needed = u16At(archive, at + 6);
        member.flags = u16At(archive, at + 8);
        member.method = u16At(archive, at + 10);
        member.time = u16At(archive, at + 12);
        member.date = u16At(archive, at + 14);
        member.crc = u32At(archive, at + 16);
        member.compressedSize = u32At(archive, at + 20);
        member.size = u32At(archive, at + 24);
        const quint16 nameLength = u16At(archive, at + 28);
        const quint16 extraLength = u16At(archive, at + 30);
        const quint16 commentLength = u16At(archive, at + 32);
        member.internalAttributes = u16At(archive, at + 36);
        member.externalAttributes = u32At(archive, at + 38);
        member.localOffset = u32At(archive, at + 42);
        // All ones in one of these fields means that the real value stands in a ZIP64 extra field,
        // which is not parsed here.
        if (member.compressedSize == 0xffffffff || member.size == 0xffffffff || member.localOffset == 0xffffffff)
            throw ZipArchiveError(QStringLiteral("ZIP64 archives are not supported"));
        const qsizetype variable = at + kCentralHeaderSize;
        // `mid` would quietly return shorter pieces at the end of the data, so the lengths are
        // checked first.
        if (variable + nameLength + extraLength + commentLength > archive.size())
            throw ZipArchiveError(QStringLiteral("The archive is cut short"));
        member.name = archive.mid(variable, nameLength);
        member.extra = archive.mid(variable + nameLength, extraLength);
        member.comment = archive.mid(variable + nameLength + extraLength, commentLength);
        members.append(member);
        at = variable + nameLength + extraLength + commentLength;
    }
    return members;
}

/// The member's data as it is stored (compressed or not).
QByteArray storedData(const QByteArray &archive, const Member &member)
{
    const qsizetype at = member.localOffset;
    if (u32At(archive, at) != kLocalHeaderSignature)
        throw ZipArchiveError(QStringLiteral("The archive's member \"%1\" is damaged").arg(QString::fromUtf8(member.name)));
    // The lengths come from the local header because its extra field may differ from the
    // directory's. At offset 0, a five-byte name and no extra field put the data at 30 + 5 + 0 =
    // 35.
    const qsizetype data = at + kLocalHeaderSize + u16At(archive, at + 26) + u16At(archive, at + 28);
    // The size is the directory's, since the local header may hold zero when a data descriptor
    // follows the data.
    if (data + qsizetype(member.compressedSize) > archive.size())
        throw ZipArchiveError(QStringLiteral("The archive is cut short"));
    return archive.mid(data, member.compressedSize);
}

QByteArray inflated(const QByteArray &data, quint32 size)
{
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw deflate data, which is how ZIP stores it, without zlib's
    // header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw ZipArchiveError(QStringLiteral("The archive could not be unpacked"));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    // One call must finish the stream and fill the buffer exactly: longer content does not reach
    // the stream's end, shorter content fails the comparison.
    if (result != Z_STREAM_END || produced != size)
        throw ZipArchiveError(QStringLiteral("The archive's data is damaged"));
    return out;
}

QByteArray deflated(const QByteArray &content)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipArchiveError(QStringLiteral("The archive could not be packed"));
    // The bound is asked for after the stream is set up, so that it fits these settings; a buffer
    // that large lets a single `deflate` call finish.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw ZipArchiveError(QStringLiteral("The archive could not be packed"));
    out.truncate(qsizetype(produced));
    return out;
}

/// What the local and the central header of a member share, from "version needed" to the sizes.
void putSharedFields(QByteArray &out, const Member &member)
{
    put16(out, member.needed);
    put16(out, member.flags);
    put16(out, member.method);
    put16(out, member.time);
    put16(out, member.date);
    put32(out, member.crc);
    put32(out, member.compressedSize);
    put32(out, member.size);
}

quint32 crcOf(const QByteArray &content)
{
    // The inner call supplies zlib's starting value. Callers pass the unpacked content, as the ZIP
    // checksum covers that and not the packed bytes.
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(content.constData()),
                         uInt(content.size())));
}

} // namespace

// An absent name gives none, while damage or an unknown packing method throws. Among members of
// the same name the first in the directory wins.
std::optional<QByteArray> readEntry(const QByteArray &archive, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (const Member &member : membersOf(archive)) {
        if (member.name != wanted)
            continue;
        const QByteArray data = storedData(archive, member);
        if (member.method == kStored)
            return data;
        if (member.method == kDeflated)
            return inflated(data, member.size);
        throw ZipArchiveError(QStringLiteral("The archive's member \"%1\" is packed in an unknown way").arg(name));
    }
    return std::nullopt;
}

QByteArray replaceEntry(const QByteArray &archive, const QString &name, const QByteArray &content)
{
    // Keeps the content's length within the 32-bit fields and zlib's counters, which the later
    // casts rely on.
    if (content.size() > std::numeric_limits<qint32>::max())
        throw ZipArchiveError(QStringLiteral("The archive's member \"%1\" is too large").arg(name));
    QList<Member> members = membersOf(archive);
    const QByteArray wanted = name.toUtf8();
    const auto replaced = std::find_if(members.begin(), members.end(), [&](const Member &m) { return m.name == wanted; });
    if (replaced == members.end())
        throw ZipArchiveError(QStringLiteral("The archive has no member \"%1\"").arg(name));

    QByteArray out;
    out.reserve(archive.size() + content.size());
    for (Member &member : members) {
        QByteArray data;
        // Compared by address, not by name, so that a second member with the same name is copied
        // as it was.
        if (&member == &*replaced) {
            data = deflated(content);
            member.method = kDeflated;
            member.crc = crcOf(content);
            member.size = quint32(content.size());
            member.compressedSize = quint32(data.size());
            // 20 stands for version 2.0 of the format, which deflate requires; a higher demand
            // already present is kept.
            member.needed = std::max<quint16>(member.needed, 20);
        } else {
            data = storedData(archive, member);
        }
        // Sizes and CRC go into the local header, so no data descriptor follows.
        member.flags &= quint16(~kDataDescriptorFlag);
        // Set after `storedData` has used the old offset; the directory written below needs the
        // new one.
        member.localOffset = quint32(out.size());
        put32(out, kLocalHeaderSignature);
        putSharedFields(out, member);
        put16(out, quint32(member.name.size()));
        // No local extra field is written; the directory's own copy is carried over further down.
        put16(out, 0);
        out.append(member.name);
        out.append(data);
    }
    const quint32 directory = quint32(out.size());
    for (const Member &member : std::as_const(members)) {
        put32(out, kCentralHeaderSignature);
        put16(out, member.madeBy);
        putSharedFields(out, member);
        put16(out, quint32(member.name.size()));
        put16(out, quint32(member.extra.size()));
        put16(out, quint32(member.comment.size()));
        put16(out, 0);
        put16(out, member.internalAttributes);
        put32(out, member.externalAttributes);
        put32(out, member.localOffset);
        out.append(member.name);
        out.append(member.extra);
        out.append(member.comment);
    }
    const quint32 directorySize = quint32(out.size()) - directory;
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    put16(out, quint32(members.size()));
    put16(out, quint32(members.size()));
    put32(out, directorySize);
    put32(out, directory);
    // The archive's own comment is not carried over, so its length is zero.
    put16(out, 0);
    // Checking at the end suffices: `out` only grows, so if an offset above had been cut to 32
    // bits, the result would be refused here.
    if (out.size() > std::numeric_limits<qint32>::max())
        throw ZipArchiveError(QStringLiteral("The archive is too large"));
    return out;
}

} // namespace palvero::zip
