#pragma once

#include "global/startup_flags.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/login/login_view_model.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace palvero {

class AppSettings;
class DesktopUpdateViewModel;
class SessionLog;
class SessionState;
class SessionToken;
class WsHandler;

/**
 * Ties the login page's two view models together: the sign-in button may be pressed only when
 * no update check or mandatory update is under way, the start-up update check runs first, and
 * once it has ended without an installation the stored session is restored by itself, at most
 * once per login page, whatever the auto-login setting says. Every change of either child is
 * passed on to this notifier's listeners. It also carries out the page's switch of the backend
 * environment.
 */
class DesktopLoginCoordinatorViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using RevealWindow = std::function<void()>;

    /// The engine's objects the coordinator works with; all outlive it.
    struct Services {
        AppSettings &settings;
        WsHandler &ws;
        /// The bearer token in memory, which an environment switch forgets.
        SessionToken &token;
        /// Where failures of the work nobody awaits are logged.
        SessionLog &log;
    };

    DesktopLoginCoordinatorViewModel(RevealWindow revealWindow, LoginViewModel &loginViewModel,
                                     SessionState &session, StartupFlags startupFlags,
                                     DesktopUpdateViewModel &updateViewModel, Services services,
                                     QObject *parent = nullptr);
    ~DesktopLoginCoordinatorViewModel() override;

    const StartupFlags &startupFlags() const { return _startupFlags; }
    LoginViewModel &loginViewModel() const { return _loginViewModel; }
    DesktopUpdateViewModel &updateViewModel() const { return _updateViewModel; }
    bool isInitialized() const { return _initialized; }
    bool autoLoginAttempted() const { return _autoLoginAttempted; }

    /// The page's start: service of the current channel, remembered choices, the update check,
    /// then the automatic restore once the check lets it.
    QCoro::Task<> init();
    bool canPressLogin() const;
    QCoro::Task<std::optional<LoginOutcome>> login(LoginViewModel::OnboardingCallback runMandatoryOnboarding);
    /// Rebuilds the update service for the new channel and checks again, downgrades allowed.
    QCoro::Task<> onUpdateChannelChanged();
    /// Saves the environment setting, then closes the event socket and forgets the bearer token
    /// in memory, so that nothing of the old session reaches the other environment. Runs to its
    /// end even when the page goes meanwhile.
    QCoro::Task<> switchEnvironment(bool isProd);
    /// Stops listening to the children; does not dispose them.
    void dispose();

private:
    void _onChildChanged();
    QCoro::Task<> _maybeAutoLogin();

    StartupFlags _startupFlags;
    SessionState &_session;
    LoginViewModel &_loginViewModel;
    DesktopUpdateViewModel &_updateViewModel;
    RevealWindow _revealWindow;
    Services _services;
    bool _initialized = false;
    bool _autoLoginAttempted = false;
    bool _disposed = false;
};

} // namespace palvero
