#pragma once

// The audio plug-in: plays the application's sound assets.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::AudioPlayer) and register under `AudioPlayer::pluginName()`.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace palvero::engine {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    static QString pluginName() { return QStringLiteral("audio_player"); }

    /// Starts playing the sound file at `assetPath` (a path below the assets folder or absolute)
    /// at `volume` (0..1) and returns at once; false when the file cannot be played.
    virtual bool play(const QString &assetPath, double volume) = 0;
    virtual void stopAll() = 0;

    /// The bytes of the asset at `assetPath` (as for `play`); empty when it cannot be read.
    virtual QByteArray assetBytes(const QString &assetPath) const
    {
        Q_UNUSED(assetPath);
        return {};
    }
    /// Starts playing a sound file held in memory and returns at once; false when it cannot.
    virtual bool playBytes(const QByteArray &bytes, double volume)
    {
        Q_UNUSED(bytes);
        Q_UNUSED(volume);
        return false;
    }
    /// The system's alert sound; false when there is none.
    virtual bool playSystemAlert() { return false; }
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::AudioPlayer, "org.palvero.engine.AudioPlayer/1")
