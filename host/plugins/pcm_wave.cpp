#include "host/plugins/pcm_wave.h"

#include <QtCore/QtEndian>

namespace palvero::host {

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

// Byte by byte rather than qFromLittleEndian on constData(): with the sanitizers GCC follows the
// path where constData() is the one-byte shared empty buffer and rejects the read as out of bounds,
// though every offset read here lies inside the array.
quint16 le16(const QByteArray &bytes, qsizetype at)
{
    return quint16(uchar(bytes.at(at)) | uchar(bytes.at(at + 1)) << 8);
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return le16(bytes, at) | quint32(le16(bytes, at + 2)) << 16;
}

} // namespace

std::optional<PcmWave> readPcmWave(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<PcmWave> wave;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = le32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (size > bytes.size() - body)
            return std::nullopt;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            quint16 format = le16(bytes, body);
            if (format == kFormatExtensible && size >= 26)
                format = le16(bytes, body + 24); // the sub-format's first two bytes name the coding
            wave = PcmWave{};
            wave->channels = le16(bytes, body + 2);
            wave->sampleRate = int(le32(bytes, body + 4));
            wave->bitsPerSample = le16(bytes, body + 14);
            wave->floatingPoint = format == kFormatFloat;
            const bool integer = format == kFormatPcm
                                 && (wave->bitsPerSample == 8 || wave->bitsPerSample == 16 || wave->bitsPerSample == 32);
            const bool floating = format == kFormatFloat && wave->bitsPerSample == 32;
            if ((!integer && !floating) || wave->channels < 1 || wave->sampleRate < 1)
                return std::nullopt;
        } else if (id == "data") {
            const int frame = wave ? wave->channels * wave->bitsPerSample / 8 : 0;
            if (!wave || size == 0 || size % frame != 0)
                return std::nullopt;
            wave->samples = bytes.mid(body, size);
            return wave;
        }
        // Chunks are padded to an even length.
        at = body + size + (size % 2);
    }
    return std::nullopt;
}

} // namespace palvero::host
