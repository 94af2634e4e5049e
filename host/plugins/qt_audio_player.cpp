/*
 * Plays sounds through a backend library that is expected in the application library's folder and
 * is loaded at the first sound that needs it. Relative asset paths are resolved against the
 * engine's assets folder, absolute ones are used as given. Both play methods get the shared
 * backend from backend() and answer false without one. Stopping never loads the library, and the
 * system alert does not use it.
 */
#include "host/plugins/qt_audio_player.h"

#include "host/engine_view_controller.h"
#include "host/plugins/qt_sound_backend.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace palvero::host {

QtAudioPlayer::QtAudioPlayer(EngineViewController &controller)
    : QObject(&controller),
      _assetsPath(controller.project().assetsPath()),
      _backendPath(QFileInfo(controller.project().appLibraryPath()).dir().filePath(
          QStringLiteral(PALVERO_SOUND_BACKEND_LIBRARY)))
{
}

QtAudioPlayer::~QtAudioPlayer() = default;

SoundBackend *QtAudioPlayer::backend()
{
    if (_backendTried)
        return _backend.get();
    // Set before the attempt, so that a failed load is remembered too: later calls answer null
    // without another try or another message.
    _backendTried = true;
    // Stays loaded until the process ends, like the application library.
    QLibrary library(_backendPath);
    const auto create = reinterpret_cast<SoundBackendFactory>(library.resolve(PALVERO_SOUND_BACKEND_SYMBOL));
    if (create)
        _backend.reset(create(this));
    if (!_backend)
        std::fprintf(stderr, "No sound: %s\n", qPrintable(library.errorString()));
    return _backend.get();
}

QString QtAudioPlayer::resolve(const QString &assetPath) const
{
    return QDir::isAbsolutePath(assetPath) ? assetPath : QDir(_assetsPath).filePath(assetPath);
}

bool QtAudioPlayer::play(const QString &assetPath, double volume)
{
    const QString path = resolve(assetPath);
    // A missing file is refused before the library is loaded for it.
    if (!QFileInfo(path).isFile())
        return false;
    SoundBackend *sounds = backend();
    if (!sounds)
        return false;
    // True means that the sound was handed over; later loading errors are not reported here.
    sounds->playFile(path, volume);
    return true;
}

void QtAudioPlayer::stopAll()
{
    if (_backend)
        _backend->stopAll();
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
    SoundBackend *sounds = backend();
    return sounds && sounds->playBytes(bytes, volume);
}

bool QtAudioPlayer::playSystemAlert()
{
    QApplication::beep();
    return true;
}

} // namespace palvero::host
