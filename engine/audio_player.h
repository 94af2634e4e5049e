#pragma once

// The audio plug-in: plays the application's sound assets.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::AudioPlayer) and register under `AudioPlayer::pluginName()`.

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
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::AudioPlayer, "org.palvero.engine.AudioPlayer/1")
