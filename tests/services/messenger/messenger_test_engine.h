#pragma once

// An engine for the messenger tests: a temporary application folder, the fake backend at both
// environments with a token, a fixed clock whose timers the test fires, fake audio and
// clipboard plug-ins, and a started session log.

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "api/messenger/chat_api.h"
#include "api/messenger/messenger_api.h"
#include "engine/audio_player.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(palvero::test::HttpHeaders)

namespace palvero::test {

/// Records what it is asked to play; each way can be made to fail.
class FakeAudioPlayer final : public QObject, public engine::AudioPlayer {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::AudioPlayer)
public:
    bool play(const QString &assetPath, double) override
    {
        calls << QStringLiteral("play:") + assetPath;
        return !failAsset;
    }
    void stopAll() override { calls << QStringLiteral("stop"); }
    QByteArray assetBytes(const QString &assetPath) const override
    {
        calls << QStringLiteral("bytes:") + assetPath;
        return QByteArrayLiteral("RIFF....WAVE");
    }
    bool playBytes(const QByteArray &bytes, double) override
    {
        calls << QStringLiteral("playBytes:%1").arg(bytes.size());
        return !failBytes;
    }
    bool playSystemAlert() override
    {
        calls << QStringLiteral("alert");
        return true;
    }

    bool failBytes = false;
    bool failAsset = false;
    mutable QStringList calls;
};

struct MessengerTestEngine {
    MessengerTestEngine()
    {
        registrar.registerPlugin(engine::Clipboard::pluginName(), &clipboard);
        registrar.registerPlugin(engine::AudioPlayer::pluginName(), &audio);
        context = std::make_unique<EngineContext>(&registrar);
        context->setBackendEndpoints(BackendEndpoints::sameForBoth(
            backend.httpBase().resolved(QUrl(QStringLiteral("api/"))), backend.wsUrl()));
        context->setSessionToken(QStringLiteral("tok-messenger"));
        auto fixed = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
        clock = fixed.get();
        context->setClock(std::move(fixed));
        context->log().start(context->dataDirs().logsDir().absolutePath());
        // The installation id settled up front: a presence or AFK update then sends at once
        // instead of after a read and write on the preferences worker, which the calls under way
        // do not count and which could resume after the engine is gone.
        QCoro::waitFor(context->settings().getOrCreateClientInstanceId());
        QCoro::waitFor(context->preferences().whenWritesDone());
    }

    // Calls still under way fail once the fixture is gone; they end, and log, while the engine lives.
    ~MessengerTestEngine()
    {
        backendHolder.reset();
        if (!QTest::qWaitFor([this] { return context->api().callsUnderWay() == 0; }, 20000))
            qWarning("MessengerTestEngine: backend calls still under way at teardown");
    }

    MessengerApi messengerApi() { return MessengerApi(context->api()); }
    ChatApi chatApi() { return ChatApi(context->api(), context->settings()); }

    /// Lets queued calls ("after the frame") and replies that are already in run.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    TestAppFolder folder;
    std::optional<FakeBackend> backendHolder{std::in_place};
    FakeBackend &backend = *backendHolder;
    FakeClipboard clipboard;
    FakeAudioPlayer audio;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
    FixedClock *clock = nullptr;
};

/// Requests as "METHOD target", in the order they came.
inline QStringList requestLines(const QList<RecordedRequest> &requests)
{
    QStringList lines;
    for (const RecordedRequest &request : requests)
        lines << QString::fromLatin1(request.method + ' ' + request.target);
    return lines;
}

} // namespace palvero::test
