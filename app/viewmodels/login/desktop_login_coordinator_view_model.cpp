#include "viewmodels/login/desktop_login_coordinator_view_model.h"

#include "global/app_settings.h"
#include "toolkit/mounted.h"
#include "viewmodels/update/desktop_update_view_model.h"

namespace palvero {

DesktopLoginCoordinatorViewModel::DesktopLoginCoordinatorViewModel(
    RevealWindow revealWindow, LoginViewModel &loginViewModel, SessionState &session, StartupFlags startupFlags,
    DesktopUpdateViewModel &updateViewModel, AppSettings &settings, QObject *parent)
    : ChangeNotifier(parent), _startupFlags(startupFlags), _session(session), _loginViewModel(loginViewModel),
      _updateViewModel(updateViewModel), _revealWindow(std::move(revealWindow)), _settings(settings)
{
    connect(&_loginViewModel, &ChangeNotifier::changed, this, &DesktopLoginCoordinatorViewModel::_onChildChanged);
    connect(&_updateViewModel, &ChangeNotifier::changed, this, &DesktopLoginCoordinatorViewModel::_onChildChanged);
}

DesktopLoginCoordinatorViewModel::~DesktopLoginCoordinatorViewModel() = default;

bool DesktopLoginCoordinatorViewModel::canPressLogin() const
{
    return !_updateViewModel.busy() && !_updateViewModel.forced() && !_loginViewModel.isLoading() &&
           _loginViewModel.isEmailValid() && _loginViewModel.isPasswordValid();
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::init()
{
    Mounted self(this);
    _updateViewModel.recreateService(_settings.updateChannel());
    auto loading = _loginViewModel.loadSavedCredentials();
    co_await loading;
    if (!self || _disposed)
        co_return;
    _initialized = true;
    notifyListeners();
    // Neither is waited for: the update view model is busy from its construction, so the
    // restore starts only when the check has ended and the update view model notifies.
    _updateViewModel.runStartupUpdateCheck();
    _maybeAutoLogin();
}

QCoro::Task<std::optional<LoginOutcome>> DesktopLoginCoordinatorViewModel::login(
    LoginViewModel::OnboardingCallback runMandatoryOnboarding)
{
    auto signingIn = _loginViewModel.login(_session, std::move(runMandatoryOnboarding));
    co_return co_await signingIn;
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::onUpdateChannelChanged()
{
    Mounted self(this);
    _updateViewModel.recreateService(_settings.updateChannel());
    auto checking = _updateViewModel.runStartupUpdateCheck(true);
    co_await checking;
    if (!self || _disposed)
        co_return;
    auto attempt = _maybeAutoLogin();
    co_await attempt;
}

void DesktopLoginCoordinatorViewModel::_onChildChanged()
{
    _maybeAutoLogin();
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::_maybeAutoLogin()
{
    if (_disposed || _autoLoginAttempted || !_initialized || _updateViewModel.busy() || _updateViewModel.forced())
        co_return;
    // Set before the first wait: a notification during the restore starts nothing.
    _autoLoginAttempted = true;
    notifyListeners();
    // Taken before the wait: the page may go while the restore runs.
    const bool revealAfterFailure = _startupFlags.startHiddenToTray;
    const RevealWindow reveal = _revealWindow;
    auto restoring = _loginViewModel.restoreSessionFromStoredToken(_session);
    const bool restored = co_await restoring;
    if (restored || !revealAfterFailure || !reveal)
        co_return;
    try {
        reveal();
    } catch (...) {
        // Showing the window is a courtesy; failing at it must not disturb the login.
    }
}

void DesktopLoginCoordinatorViewModel::dispose()
{
    _disposed = true;
    disconnect(&_loginViewModel, nullptr, this, nullptr);
    disconnect(&_updateViewModel, nullptr, this, nullptr);
}

} // namespace palvero
