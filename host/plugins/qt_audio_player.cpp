#include "host/plugins/qt_audio_player.h"

#include "host/engine_view_controller.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtMultimedia/QSoundEffect>

namespace palvero::host {

QtAudioPlayer::QtAudioPlayer(EngineViewController &controller)
    : QObject(&controller), _assetsPath(controller.project().assetsPath())
{
}

bool QtAudioPlayer::play(const QString &assetPath, double volume)
{
    const QString path = QDir::isAbsolutePath(assetPath) ? assetPath : QDir(_assetsPath).filePath(assetPath);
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
}

} // namespace palvero::host
