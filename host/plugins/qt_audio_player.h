#pragma once

#include "engine/audio_player.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;

/// Plays sound files of the engine's assets, each in a sound effect of its own.
class QtAudioPlayer final : public QObject, public engine::AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::AudioPlayer)
public:
    explicit QtAudioPlayer(EngineViewController &controller);

    bool play(const QString &assetPath, double volume) override;
    void stopAll() override;

private:
    QString _assetsPath;
};

} // namespace palvero::host
