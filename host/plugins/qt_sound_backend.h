#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QObject;

namespace palvero::host {

/// What plays sounds for `QtAudioPlayer`. It lives in a library of its own beside the
/// application library and is loaded at the first sound: the media library and the audio and
/// codec libraries beneath it cost start-up time and memory that most sessions never use.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    /// Plays the sound file at `path`.
    virtual void playFile(const QString &path, double volume) = 0;
    /// Plays a WAVE sound held in memory; false when it cannot (another format, no audio output).
    virtual bool playBytes(const QByteArray &bytes, double volume) = 0;
    virtual void stopAll() = 0;
};

/// The library's entry: a backend whose sounds are children of `owner`.
using SoundBackendFactory = SoundBackend *(*)(QObject *owner);

} // namespace palvero::host

#define PALVERO_SOUND_BACKEND_SYMBOL "palvero_sound_backend_create"
#define PALVERO_SOUND_BACKEND_LIBRARY "palvero_sound.so"
