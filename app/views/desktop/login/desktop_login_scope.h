#pragma once

#include "global/startup_flags.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QWidget>

#include <chrono>

namespace palvero {

class DesktopLoginCoordinatorViewModel;
class DesktopLoginScreen;
class DesktopUpdateViewModel;
class EngineContext;
class LoginViewModel;

/**
 * The login page: creates the update view model, the login view model and the coordinator,
 * keeps them for the life of the page and disposes them with it, hosts the login screen, starts
 * the coordinator after the first frame and tells it of every change of the update channel.
 */
class DesktopLoginScope final : public QWidget {
    Q_OBJECT
public:
    /// Waits of the page; tests run them short.
    struct Timing {
        std::chrono::milliseconds requestLimit{12'000};
        std::chrono::milliseconds updateCheckDelay{1'000};
        std::chrono::milliseconds alwaysOnTop{120};
    };

    DesktopLoginScope(EngineContext &context, StartupFlags startupFlags, QWidget *parent = nullptr);
    DesktopLoginScope(EngineContext &context, StartupFlags startupFlags, Timing timing, QWidget *parent = nullptr);
    ~DesktopLoginScope() override;

    const StartupFlags &startupFlags() const { return _startupFlags; }
    DesktopLoginCoordinatorViewModel &coordinator() const { return *_coordinator; }
    LoginViewModel &loginViewModel() const { return *_loginViewModel; }
    DesktopUpdateViewModel &updateViewModel() const { return *_updateViewModel; }
    DesktopLoginScreen &screen() const { return *_screen; }

private:
    EngineContext &_context;
    StartupFlags _startupFlags;
    DesktopUpdateViewModel *_updateViewModel;
    LoginViewModel *_loginViewModel;
    DesktopLoginCoordinatorViewModel *_coordinator;
    DesktopLoginScreen *_screen;
    QMetaObject::Connection _channelListener;
};

} // namespace palvero
