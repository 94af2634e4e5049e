#include "host/plugins/qt_audio_player.h"

#include "host/engine_view_controller.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QSoundEffect>
#include <QtWidgets/QApplication>

namespace palvero::host {

QtAudioPlayer::QtAudioPlayer(EngineViewController &controller)
    : QObject(&controller), _assetsPath(controller.project().assetsPath())
{
}

QString QtAudioPlayer::resolve(const QString &assetPath) const
{
    return QDir::isAbsolutePath(assetPath) ? assetPath : QDir(_assetsPath).filePath(assetPath);
}

bool QtAudioPlayer::play(const QString &assetPath, double volume)
{
    const QString path = resolve(assetPath);
    if (!QFileInfo(path).isFile())
        return false;
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));
    effect->setVolume(float(qBound(0.0, volume, 1.0)));
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    effect->play();
    return true;
}

void QtAudioPlayer::stopAll()
{
    for (QSoundEffect *effect : findChildren<QSoundEffect *>(Qt::FindDirectChildrenOnly)) {
        effect->stop();
        effect->deleteLater();
    }
    for (QMediaPlayer *player : findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly)) {
        player->stop();
        player->deleteLater();
    }
}

QByteArray QtAudioPlayer::assetBytes(const QString &assetPath) const
{
    QFile file(resolve(assetPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool QtAudioPlayer::playBytes(const QByteArray &bytes, double volume)
{
    if (bytes.isEmpty())
        return false;
    // The player, its output and its buffer go together once it has stopped or failed.
    auto *player = new QMediaPlayer(this);
    auto *output = new QAudioOutput(player);
    output->setVolume(float(qBound(0.0, volume, 1.0)));
    player->setAudioOutput(output);
    auto *buffer = new QBuffer(player);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    connect(player, &QMediaPlayer::playbackStateChanged, player, [player](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::StoppedState)
            player->deleteLater();
    });
    connect(player, &QMediaPlayer::errorOccurred, player, [player] { player->deleteLater(); });
    player->setSourceDevice(buffer, QUrl(QStringLiteral("sound.wav")));
    if (player->error() != QMediaPlayer::NoError) {
        player->deleteLater();
        return false;
    }
    player->play();
    return true;
}

bool QtAudioPlayer::playSystemAlert()
{
    QApplication::beep();
    return true;
}

} // namespace palvero::host
