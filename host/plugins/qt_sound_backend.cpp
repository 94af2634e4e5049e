// The sound backend library: sound effects for files and media players for sounds in memory.

#include "host/plugins/qt_sound_backend.h"

#include <QtCore/QBuffer>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QSoundEffect>

namespace palvero::host {

namespace {

class QtSoundBackend final : public SoundBackend {
public:
    explicit QtSoundBackend(QObject *owner) : _owner(owner) {}

    void playFile(const QString &path, double volume) override
    {
        auto *effect = new QSoundEffect(_owner);
        effect->setSource(QUrl::fromLocalFile(path));
        effect->setVolume(float(qBound(0.0, volume, 1.0)));
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
                effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        effect->play();
    }

    bool playBytes(const QByteArray &bytes, double volume) override
    {
        // The player, its output and its buffer go together once it has stopped or failed.
        auto *player = new QMediaPlayer(_owner);
        auto *output = new QAudioOutput(player);
        output->setVolume(float(qBound(0.0, volume, 1.0)));
        player->setAudioOutput(output);
        auto *buffer = new QBuffer(player);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                         [player](QMediaPlayer::PlaybackState state) {
                             if (state == QMediaPlayer::StoppedState)
                                 player->deleteLater();
                         });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
        player->setSourceDevice(buffer, QUrl(QStringLiteral("sound.wav")));
        if (player->error() != QMediaPlayer::NoError) {
            player->deleteLater();
            return false;
        }
        player->play();
        return true;
    }

    void stopAll() override
    {
        for (QSoundEffect *effect : _owner->findChildren<QSoundEffect *>(Qt::FindDirectChildrenOnly)) {
            effect->stop();
            effect->deleteLater();
        }
        for (QMediaPlayer *player : _owner->findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly)) {
            player->stop();
            player->deleteLater();
        }
    }

private:
    QObject *_owner;
};

} // namespace

} // namespace palvero::host

extern "C" Q_DECL_EXPORT palvero::host::SoundBackend *palvero_sound_backend_create(QObject *owner)
{
    return owner ? new palvero::host::QtSoundBackend(owner) : nullptr;
}
