#pragma once

#include "engine/audio_player.h"

#include <QtCore/QObject>

#include <memory>

namespace palvero::host {

class EngineViewController;
class SoundBackend;

/// Plays sound files of the engine's assets, each in a sound effect of its own, and sounds held
/// in memory, each in a media player of its own, through the sound backend library, which it
/// loads at the first sound.
class QtAudioPlayer final : public QObject, public engine::AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::AudioPlayer)
public:
    explicit QtAudioPlayer(EngineViewController &controller);
    ~QtAudioPlayer() override;

    bool play(const QString &assetPath, double volume) override;
    void stopAll() override;
    QByteArray assetBytes(const QString &assetPath) const override;
    bool playBytes(const QByteArray &bytes, double volume) override;
    bool playSystemAlert() override;

private:
    QString resolve(const QString &assetPath) const;
    /// The backend, loaded on first use; none when its library cannot be loaded.
    SoundBackend *backend();

    QString _assetsPath;
    QString _backendPath;
    std::unique_ptr<SoundBackend> _backend;
    bool _backendTried = false;
};

} // namespace palvero::host
