#pragma once

#include "engine/audio_player.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;

/// Plays sound files of the engine's assets, each in a sound effect of its own, and sounds held
/// in memory, each in a media player of its own.
class QtAudioPlayer final : public QObject, public engine::AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::AudioPlayer)
public:
    explicit QtAudioPlayer(EngineViewController &controller);

    bool play(const QString &assetPath, double volume) override;
    void stopAll() override;
    QByteArray assetBytes(const QString &assetPath) const override;
    bool playBytes(const QByteArray &bytes, double volume) override;
    bool playSystemAlert() override;

private:
    QString resolve(const QString &assetPath) const;

    QString _assetsPath;
};

} // namespace palvero::host
