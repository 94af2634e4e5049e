#pragma once

#include "global/startup_flags.h"

#include <QtWidgets/QWidget>

#include <chrono>

namespace palvero {

class AppRouter;
class EngineContext;
class Navigator;
class OpenDayRelay;

/// The root of the main application's engine: the router's pages with the modules' overlays
/// (the messenger launcher) above every page, the theme and language of the settings, the
/// open-day relay, and the hide after the first frame for a start hidden in the tray.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    /// How long a switch of the theme takes to fade from the old colours to the new ones.
    static constexpr std::chrono::milliseconds kThemeFade{200};

    MyApp(EngineContext &context, StartupFlags startupFlags, QWidget *parent = nullptr,
          std::chrono::milliseconds relayTick = std::chrono::milliseconds(100));
    ~MyApp() override;

    /// The engine's router, made on the first call.
    AppRouter &getOrCreateRouter();
    OpenDayRelay &openDayRelay() { return *_relay; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLoginScreen();
    QWidget *buildAuthedAppNavigator();
    void installThemeIfNeeded();
    void applyThemeAndLanguage();
    void applyLanguageToWindow();
    void fadeFromCurrentLook();
    void buildOverlays();
    void placeOverlays();

    EngineContext &_context;
    StartupFlags _startupFlags;
    AppRouter *_router = nullptr;
    QList<QWidget *> _overlays;
    OpenDayRelay *_relay;
    bool _firstFrameSeen = false;
};

} // namespace palvero
