#include "viewmodels/login/login_view_model.h"

#include "api/api.h"
#include "database/database_provider.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "utils/idle_and_push.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "utils/query_encoder.h"
#include "viewmodels/login/bounded_request.h"
#include "websockets/ws_handler.h"

#include <QtCore/QRegularExpression>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::User;

namespace {

const QString kLoggingIn = QStringLiteral("Logging in...");
const QString kRestoring = QStringLiteral("Restoring session...");
const QString kLoadingData = QStringLiteral("Loading your data from the server...");

/// Ends a sign-in with this text as its error.
class SignInFailure final : public std::runtime_error {
public:
    explicit SignInFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

/// The limit of a sign-in request passed.
struct SignInTimeout {};

bool isFilled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

std::optional<User> userOf(const ApiReply &reply)
{
    const Json body = reply.json();
    if (!body.is_object())
        return std::nullopt;
    return User::fromJson(body);
}

std::optional<QString> textIfPresent(const Json &object, const char *key)
{
    const Json &value = mervane_shared::field(object, key);
    if (mervane_shared::isNone(value))
        return std::nullopt;
    return mervane_shared::textForm(value);
}

std::optional<User> memberOf(const Json &object)
{
    User member;
    member.id = textIfPresent(object, "id");
    if (!member.id)
        member.id = textIfPresent(object, "user_id");
    if (!isFilled(member.id))
        return std::nullopt;
    member.email = textIfPresent(object, "email");
    member.firstname = textIfPresent(object, "firstname");
    member.lastname = textIfPresent(object, "lastname");
    member.note = textIfPresent(object, "note");
    if (const Json &role = mervane_shared::field(object, "company_role"); role.is_string())
        member.companyRole = mervane_shared::companyRoleFromString(QString::fromStdString(role.get<std::string>()));
    return member;
}

} // namespace

/// Keeps the view model alive for `deleteWhenIdle` while an operation runs.
class LoginViewModel::Running final {
public:
    explicit Running(LoginViewModel *model) : _model(model) { ++_model->_running; }
    ~Running()
    {
        if (--_model->_running == 0 && _model->_deleteWhenIdle)
            _model->deleteLater();
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    LoginViewModel *_model;
};

LoginFailure::LoginFailure(const QString &message)
    : std::runtime_error((QStringLiteral("Exception: ") + message).toStdString()), _message(message)
{
}

QCoro::Task<bool> BiometricAuthService::isSupported() const
{
    co_return false;
}

LoginViewModel::LoginViewModel(EngineContext &context, std::chrono::milliseconds requestLimit, QObject *parent)
    : ChangeNotifier(parent), _context(context), _requestLimit(requestLimit), _loadingText(kLoggingIn)
{
    connect(&emailController, &ChangeNotifier::changed, this, &LoginViewModel::_recomputeValidity);
    connect(&passwordController, &ChangeNotifier::changed, this, &LoginViewModel::_recomputeValidity);
}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::safeNotifyListeners()
{
    if (!_disposed)
        notifyListeners();
}

void LoginViewModel::_recomputeValidity()
{
    static const QRegularExpression emailPattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    const bool emailValid = emailPattern.match(emailController.value().trimmed()).hasMatch();
    const bool passwordValid = passwordController.value().size() >= 6;
    if (emailValid == _isEmailValid && passwordValid == _isPasswordValid)
        return;
    _isEmailValid = emailValid;
    _isPasswordValid = passwordValid;
    safeNotifyListeners();
}

void LoginViewModel::clearError()
{
    if (!_errorText)
        return;
    _errorText.reset();
    safeNotifyListeners();
}

void LoginViewModel::toggleObscurePassword()
{
    _obscurePassword = !_obscurePassword;
    safeNotifyListeners();
}

void LoginViewModel::setSaveCredentials(bool value)
{
    if (value == _saveCredentials)
        return;
    _saveCredentials = value;
    AppSettings &settings = _context.settings();
    // Started, not waited for: the remembered e-mail and token go at once.
    settings.saveSaveCredentials(value);
    if (!value) {
        settings.saveEmail(QString());
        settings.clearAuthToken();
    }
    safeNotifyListeners();
}

QCoro::Task<> LoginViewModel::loadSavedCredentials()
{
    Running running(this);
    AppSettings &settings = _context.settings();
    auto rememberLoad = settings.loadSaveCredentials();
    const bool remember = co_await rememberLoad;
    if (_disposed)
        co_return;
    auto autoLoginLoad = settings.loadAutoLogin();
    const bool autoLogin = co_await autoLoginLoad;
    if (_disposed)
        co_return;
    _saveCredentials = remember;
    _autoLogin = autoLogin;
    if (remember) {
        auto emailLoad = settings.loadEmail();
        const QString email = (co_await emailLoad).trimmed();
        if (_disposed)
            co_return;
        if (!email.isEmpty())
            emailController.setValue(email);
    }
    _recomputeValidity();
    safeNotifyListeners();
}

QCoro::Task<> LoginViewModel::_persistCredentialChoices()
{
    AppSettings &settings = _context.settings();
    auto remember = settings.saveSaveCredentials(_saveCredentials);
    co_await remember;
    auto autoLogin = settings.saveAutoLogin(_autoLogin);
    co_await autoLogin;
    auto email = settings.saveEmail(_saveCredentials ? emailController.value() : QString());
    co_await email;
}

QString LoginViewModel::_timeoutText() const
{
    return QStringLiteral("Server timeout. Is the server running? (%1)").arg(_context.api().apiUri().toString());
}

void LoginViewModel::_finishLoading()
{
    _isLoading = false;
    safeNotifyListeners();
}

QCoro::Task<std::optional<LoginOutcome>> LoginViewModel::login(SessionState &session,
                                                                OnboardingCallback runMandatoryOnboarding)
{
    if (_isLoading || !_isEmailValid || !_isPasswordValid)
        co_return std::nullopt;
    Running running(this);
    auto signingIn = _loginWithCredentials(emailController.value().trimmed().toLower(), passwordController.value(),
                                           std::move(runMandatoryOnboarding), session);
    co_return co_await signingIn;
}

QCoro::Task<std::optional<LoginOutcome>> LoginViewModel::_loginWithCredentials(
    QString email, QString password, OnboardingCallback runMandatoryOnboarding, SessionState &session)
{
    _isLoading = true;
    _loadingText = kLoggingIn;
    _errorText.reset();
    safeNotifyListeners();

    QString failure;
    try {
        auto persisting = _persistCredentialChoices();
        co_await persisting;

        Json body = Json::object();
        body["email"] = email.toStdString();
        body["password"] = password.toStdString();
        auto request = _context.api().post(QStringLiteral("auth/login"), std::move(body));
        auto bounded = awaitWithin(std::move(request), _requestLimit);
        const BoundedReply answer = co_await bounded;
        if (answer.timedOut)
            throw SignInTimeout{};
        if (!answer.reply)
            throw SignInFailure(QStringLiteral("No response from server"));
        if (answer.reply->statusCode != 200)
            throw SignInFailure(errorTextOf(*answer.reply).value_or(
                QStringLiteral("Login failed (HTTP %1)").arg(answer.reply->statusCode)));
        std::optional<User> user = userOf(*answer.reply);
        if (!user)
            throw SignInFailure(QStringLiteral("Login response is not a user record"));
        if (!isFilled(user->token))
            throw SignInFailure(QStringLiteral("Login response missing token"));

        _context.setSessionToken(user->token);
        auto storing = _context.settings().saveAuthToken(*user->token, _saveCredentials);
        co_await storing;
        if (MainAppProviders *providers = MainAppProviders::of(_context))
            providers->pushNotifications().registerDeviceTokenWithServer();

        _loadingText = kLoadingData;
        safeNotifyListeners();
        auto loading = _loadCompaniesAndMembers(*user);
        QList<Company> companies = co_await loading;

        if (runMandatoryOnboarding) {
            auto onboarding = runMandatoryOnboarding(*user);
            std::optional<User> onboarded = co_await onboarding;
            if (onboarded) {
                user = std::move(onboarded);
                if (isFilled(user->token)) {
                    // Kept like the sign-in's own token, so that remember-me holds for it too.
                    _context.setSessionToken(user->token);
                    auto storingNew = _context.settings().saveAuthToken(*user->token, _saveCredentials);
                    co_await storingNew;
                }
            }
        }

        auto entering = _enterSession(*user, std::move(companies), session);
        co_await entering;
        _finishLoading();
        co_return LoginOutcome{};
    } catch (const SignInTimeout &) {
        failure = _timeoutText();
    } catch (const ApiError &error) {
        failure = error.kind() == ApiError::Kind::TimedOut ? _timeoutText() : error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Login failed");
    }
    _errorText = failure;
    _finishLoading();
    co_return std::nullopt;
}

QCoro::Task<bool> LoginViewModel::restoreSessionFromStoredToken(SessionState &session)
{
    if (_isLoading)
        co_return false;
    Running running(this);
    auto tokenLoad = _context.settings().loadAuthToken();
    const QString token = co_await tokenLoad;
    if (token.isEmpty())
        co_return false;

    _isLoading = true;
    _loadingText = kRestoring;
    _errorText.reset();
    safeNotifyListeners();

    bool restored = false;
    try {
        _context.setSessionToken(token);
        auto request = _context.api().get(QStringLiteral("auth/me"));
        auto bounded = awaitWithin(std::move(request), _requestLimit);
        const BoundedReply answer = co_await bounded;
        if (answer.timedOut || !answer.reply) {
            // No answer: the form stays for a manual sign-in, without a message.
        } else if (answer.reply->statusCode == 401 || answer.reply->statusCode == 403) {
            _context.setSessionToken(std::nullopt);
            auto clearing = _context.settings().clearAuthToken();
            co_await clearing;
        } else if (answer.reply->statusCode != 200) {
            _errorText = errorTextOf(*answer.reply).value_or(
                QStringLiteral("Session restore failed (HTTP %1)").arg(answer.reply->statusCode));
        } else if (std::optional<User> user = userOf(*answer.reply)) {
            if (!isFilled(user->token))
                user->token = token;
            _context.setSessionToken(user->token);
            auto rememberLoad = _context.settings().loadSaveCredentials();
            const bool remember = co_await rememberLoad;
            if (!_disposed) {
                auto storing = _context.settings().saveAuthToken(*user->token, remember);
                co_await storing;
                _loadingText = kLoadingData;
                safeNotifyListeners();
                auto loading = _loadCompaniesAndMembers(*user);
                QList<Company> companies = co_await loading;
                auto entering = _enterSession(*user, std::move(companies), session);
                co_await entering;
                restored = true;
            }
        }
    } catch (...) {
        // A failed restore leaves the form for a manual sign-in, without a message.
    }
    _finishLoading();
    co_return restored;
}

QCoro::Task<> LoginViewModel::_enterSession(User user, QList<Company> companies, SessionState &session)
{
    if (isFilled(user.id)) {
        auto switching = _context.databaseProvider().switchToUser(*user.id);
        co_await switching;
    }
    const std::optional<Company> selected = defaultCompany(companies);
    session.setCompanies(companies);
    session.setUser(user);
    if (selected)
        session.setSelectedCompany(selected);
    // The socket goes last: the session is complete by the time events arrive.
    const std::optional<QString> token = _context.sessionToken();
    if (isFilled(token)) {
        auto connecting = _context.ws().connect(*token);
        co_await connecting;
    }
}

QCoro::Task<QList<Company>> LoginViewModel::_loadCompaniesAndMembers(User user)
{
    QList<Company> companies;
    try {
        auto request = _context.api().get(QStringLiteral("company/list"));
        auto bounded = awaitWithin(std::move(request), _requestLimit);
        const BoundedReply answer = co_await bounded;
        if (answer.timedOut || !answer.reply || answer.reply->statusCode != 200)
            co_return {};
        const Json body = answer.reply->json();
        if (!body.is_object())
            co_return {};
        const Json &list = mervane_shared::field(body, "companies");
        if (mervane_shared::isNone(list))
            co_return {};
        if (!list.is_array())
            co_return {};
        for (const Json &element : list) {
            std::optional<Company> company = element.is_object() ? Company::fromJson(element) : std::nullopt;
            if (!company)
                co_return {};
            companies.append(std::move(*company));
        }
    } catch (...) {
        co_return {};
    }
    if (!isFilled(user.id))
        co_return companies;
    try {
        for (Company &company : companies) {
            if (!isFilled(company.companyId))
                continue;
            auto members = _loadMembersInto(company);
            co_await members;
        }
    } catch (...) {
        // Whatever was gathered until here stands.
    }
    co_return companies;
}

QCoro::Task<> LoginViewModel::_loadMembersInto(Company &company)
{
    BoundedReply answer;
    try {
        auto request = _context.api().get(QStringLiteral("company/users?company_id=") +
                                          QueryEncoder::encode(*company.companyId));
        auto bounded = awaitWithin(std::move(request), _requestLimit);
        answer = co_await bounded;
    } catch (...) {
        co_return; // no members for this company; not reported
    }
    if (answer.timedOut || !answer.reply || answer.reply->statusCode != 200)
        co_return;
    const Json body = answer.reply->json();
    if (!body.is_object())
        co_return;
    const Json &users = mervane_shared::field(body, "users");
    if (!users.is_array())
        co_return;
    QList<User> members;
    for (const Json &element : users) {
        if (!element.is_object())
            continue;
        if (std::optional<User> member = memberOf(element))
            members.append(std::move(*member));
    }
    if (!members.isEmpty())
        company.member = std::move(members);
}

QCoro::Task<User> LoginViewModel::completeMandatoryOnboarding()
{
    Running running(this);
    auto request = _context.api().put(QStringLiteral("user/onboarding/complete"), Json::object());
    auto bounded = awaitWithin(std::move(request), _requestLimit);
    const BoundedReply answer = co_await bounded;
    if (answer.timedOut)
        throw std::runtime_error("TimeoutException: the server did not answer in time");
    if (!answer.reply)
        throw LoginFailure(QStringLiteral("Server not reachable"));
    if (answer.reply->statusCode != 200)
        throw LoginFailure(errorTextOf(*answer.reply).value_or(QStringLiteral("Failed to save onboarding")));
    std::optional<User> user = userOf(*answer.reply);
    if (!user)
        throw LoginFailure(QStringLiteral("Onboarding response is not a user record"));
    if (isFilled(user->token))
        _context.setSessionToken(user->token);
    co_return *user;
}

void LoginViewModel::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    disconnect(&emailController, nullptr, this, nullptr);
    disconnect(&passwordController, nullptr, this, nullptr);
}

void LoginViewModel::deleteWhenIdle()
{
    dispose();
    _deleteWhenIdle = true;
    if (_running == 0)
        deleteLater();
}

std::optional<Company> LoginViewModel::defaultCompany(const QList<Company> &companies)
{
    for (const Company &company : companies) {
        if (company.isDefault.value_or(false))
            return company;
    }
    if (companies.isEmpty())
        return std::nullopt;
    return companies.first();
}

std::optional<Json> LoginViewModel::_tryDecodeJsonMap(const QString &body, const QByteArray &contentType)
{
    if (!contentType.isEmpty() && !contentType.contains("application/json"))
        return std::nullopt;
    const Json decoded = Json::parse(body.toStdString(), nullptr, false);
    if (!decoded.is_object())
        return std::nullopt;
    return decoded;
}

std::optional<QString> LoginViewModel::errorTextOf(const ApiReply &reply)
{
    const std::optional<Json> decoded = _tryDecodeJsonMap(reply.body, reply.header("content-type"));
    if (!decoded)
        return std::nullopt;
    const Json &error = mervane_shared::field(*decoded, "error");
    if (mervane_shared::isNone(error))
        return std::nullopt;
    return mervane_shared::textForm(error);
}

} // namespace palvero
