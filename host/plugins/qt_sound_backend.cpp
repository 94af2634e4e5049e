// The sound backend library: sound effects for files, the audio output itself for sounds in memory.

#include "host/plugins/qt_sound_backend.h"

#include "host/plugins/pcm_wave.h"

#include <QtCore/QBuffer>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QSoundEffect>

#include <optional>

namespace palvero::host {

namespace {

// Starts each sound as a child object of the owner and keeps no list of its own. Sounds delete
// themselves when they end or fail, and stopAll() finds the remaining ones among the owner's
// children.
class QtSoundBackend final : public SoundBackend {
public:
    explicit QtSoundBackend(QObject *owner) : _owner(owner) {}

    void playFile(const QString &path, double volume) override
    {
        auto *effect = new QSoundEffect(_owner);
        effect->setSource(QUrl::fromLocalFile(path));
        // Volumes outside the range are clamped: 1.7 plays as 1.0 and -0.2 as silence.
        effect->setVolume(float(qBound(0.0, volume, 1.0)));
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            // An effect that is still loading has not played yet, so it must not be deleted here.
            if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
                effect->deleteLater();
        });
        // A file that cannot be loaded may never start playing, so its effect is removed on the
        // error status instead.
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        effect->play();
    }

    bool playBytes(const QByteArray &bytes, double volume) override
    {
        // Straight to the audio output: the media player's pipeline needs codec plug-ins that a
        // small installation may lack, and Qt's player then crashes while it is being built.
        const std::optional<PcmWave> wave = readPcmWave(bytes);
        if (!wave)
            return false;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(wave->sampleRate);
        format.setChannelCount(wave->channels);
        // readPcmWave() lets through only 32-bit float and integers of 8, 16 or 32 bits, so the
        // last case can only be 32-bit integer.
        format.setSampleFormat(wave->floatingPoint        ? QAudioFormat::Float
                               : wave->bitsPerSample == 8  ? QAudioFormat::UInt8
                               : wave->bitsPerSample == 16 ? QAudioFormat::Int16
                                                           : QAudioFormat::Int32);
        if (!device.isFormatSupported(format))
            return false;
        // The sink and its buffer go together once the sound has run out or failed.
        auto *sink = new QAudioSink(device, format, _owner);
        sink->setVolume(qBound(0.0, volume, 1.0));
        auto *buffer = new QBuffer(sink);
        // The buffer keeps its own reference to the samples, so they survive the end of this
        // function while the sink reads on.
        buffer->setData(wave->samples);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            // The sink pulls from the buffer and turns idle when no data is left. Deletion is
            // deferred because this runs inside the sink's own signal.
            if (state == QAudio::IdleState || state == QAudio::StoppedState)
                sink->deleteLater();
        });
        sink->start(buffer);
        if (sink->error() != QAudio::NoError) {
            // The state handler may have scheduled the deletion already; a second deleteLater()
            // changes nothing.
            sink->deleteLater();
            return false;
        }
        return true;
    }

    void stopAll() override
    {
        for (QSoundEffect *effect : _owner->findChildren<QSoundEffect *>(Qt::FindDirectChildrenOnly)) {
            effect->stop();
            effect->deleteLater();
        }
        for (QAudioSink *sink : _owner->findChildren<QAudioSink *>(Qt::FindDirectChildrenOnly)) {
            // Disconnected first, so that the state change caused by stop() no longer reaches the
            // handler above.
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    }

private:
    QObject *_owner;
};

} // namespace

} // namespace palvero::host

extern "C" Q_DECL_EXPORT palvero::host::SoundBackend *palvero_sound_backend_create(QObject *owner)
{
    // Without an owner there would be no parent for the sounds and nothing for stopAll() to
    // search, so no backend is made.
    return owner ? new palvero::host::QtSoundBackend(owner) : nullptr;
}
