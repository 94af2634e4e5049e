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
class SessionState;

/**
 * Ties the login page's two view models together: the sign-in button may be pressed only when
 * no update check or mandatory update is under way, the start-up update check runs first, and
 * once it has ended without an installation the stored session is restored by itself, at most
 * once per login page, whatever the auto-login setting says. Every change of either child is
 * passed on to this notifier's listeners.
 */
class DesktopLoginCoordinatorViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    using RevealWindow = std::function<void()>;

    DesktopLoginCoordinatorViewModel(RevealWindow revealWindow, LoginViewModel &loginViewModel,
                                     SessionState &session, StartupFlags startupFlags,
                                     DesktopUpdateViewModel &updateViewModel, AppSettings &settings,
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
    AppSettings &_settings;
    bool _initialized = false;
    bool _autoLoginAttempted = false;
    bool _disposed = false;
};

} // namespace palvero
