#include "viewmodels/login/desktop_login_coordinator_view_model.h"

#include "global/app_settings.h"
#include "global/session_token.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/update/desktop_update_view_model.h"
#include "websockets/ws_handler.h"

namespace palvero {

namespace {

// Not a member: once the setting is saved, the socket and the token must go whatever becomes of
// the page.
QCoro::Task<> applyEnvironment(AppSettings &settings, WsHandler &ws, SessionToken &token, bool isProd)
{
    auto saving = settings.saveIsProd(isProd);
    co_await saving;
    ws.close();
    // A token of the old environment must not travel to the new one, least of all in clear
    // text to the development server's plain port.
    token.set(std::nullopt);
}

} // namespace

DesktopLoginCoordinatorViewModel::DesktopLoginCoordinatorViewModel(
    RevealWindow revealWindow, LoginViewModel &loginViewModel, SessionState &session, StartupFlags startupFlags,
    DesktopUpdateViewModel &updateViewModel, Services services, QObject *parent)
    : ChangeNotifier(parent), _startupFlags(startupFlags), _session(session), _loginViewModel(loginViewModel),
      _updateViewModel(updateViewModel), _revealWindow(std::move(revealWindow)), _services(services)
{
    connect(&_loginViewModel, &ChangeNotifier::changed, this, &DesktopLoginCoordinatorViewModel::_onChildChanged);
    connect(&_updateViewModel, &ChangeNotifier::changed, this, &DesktopLoginCoordinatorViewModel::_onChildChanged);
}

DesktopLoginCoordinatorViewModel::~DesktopLoginCoordinatorViewModel() = default;

bool DesktopLoginCoordinatorViewModel::canPressLogin() const
{
    // The check holds the sign-in until it has answered (at most its own time limit): a
    // session begun beside it would leave the login page, and a mandatory update with it.
    return !_updateViewModel.busy() && !_updateViewModel.forced() && !_loginViewModel.isLoading() &&
           _loginViewModel.isEmailValid() && _loginViewModel.isPasswordValid();
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::init()
{
    Mounted self(this);
    _updateViewModel.recreateService(_services.settings.updateChannel());
    auto loading = _loginViewModel.loadSavedCredentials();
    co_await loading;
    if (!self || _disposed)
        co_return;
    _initialized = true;
    notifyListeners();
    // Neither is waited for: the update view model is busy from its construction, so the
    // restore starts only when the check has ended and the update view model notifies.
    fireAndForget(_updateViewModel.runStartupUpdateCheck(), _services.log, QStringLiteral("Start-up update check"));
    fireAndForget(_maybeAutoLogin(), _services.log, QStringLiteral("Automatic sign-in"));
}

QCoro::Task<std::optional<LoginOutcome>> DesktopLoginCoordinatorViewModel::login(
    LoginViewModel::OnboardingCallback runMandatoryOnboarding)
{
    // Begun by hand while the check ran: the automatic restore must not start beside it.
    _autoLoginAttempted = true;
    return _loginViewModel.login(_session, std::move(runMandatoryOnboarding));
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::onUpdateChannelChanged()
{
    Mounted self(this);
    _updateViewModel.recreateService(_services.settings.updateChannel());
    auto checking = _updateViewModel.runStartupUpdateCheck(true);
    co_await checking;
    if (!self || _disposed)
        co_return;
    auto attempt = _maybeAutoLogin();
    co_await attempt;
}

QCoro::Task<> DesktopLoginCoordinatorViewModel::switchEnvironment(bool isProd)
{
    return applyEnvironment(_services.settings, _services.ws, _services.token, isProd);
}

void DesktopLoginCoordinatorViewModel::_onChildChanged()
{
    fireAndForget(_maybeAutoLogin(), _services.log, QStringLiteral("Automatic sign-in"));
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
    Mounted self(this);
    auto restoring = _loginViewModel.restoreSessionFromStoredToken(_session);
    const bool restored = co_await restoring;
    // Without the page there is no login left to show.
    if (!self || restored || !_startupFlags.startHiddenToTray || !_revealWindow)
        co_return;
    try {
        _revealWindow();
    } catch (...) { // showing the window is a courtesy: failing at it must not disturb the login
    }
}

void DesktopLoginCoordinatorViewModel::dispose()
{
    _disposed = true;
    disconnect(&_loginViewModel, nullptr, this, nullptr);
    disconnect(&_updateViewModel, nullptr, this, nullptr);
}

} // namespace palvero
