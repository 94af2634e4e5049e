#pragma once

#include <QtCore/QByteArray>

#include <optional>

namespace palvero::host {

/// The uncompressed samples of a RIFF/WAVE file and how they are laid out.
struct PcmWave {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    QByteArray samples;
};

/// Reads a WAVE file held in memory: integer PCM of 8, 16 or 32 bits or 32-bit float, in the
/// plain or the extensible format header. None for anything else (compressed, cut short, not a
/// WAVE file), so that the caller can fall back to another way of playing it.
std::optional<PcmWave> readPcmWave(const QByteArray &bytes);

} // namespace palvero::host
