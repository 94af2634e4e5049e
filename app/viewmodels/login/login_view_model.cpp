/*
 * Turns form input or a stored token into a running session. Both ways ask the auth API for a
 * user, put that user's token in memory, load the companies with their members, and end in
 * `_enterSession`, which fills the session state and opens the socket. The work runs in coroutines
 * that may outlive their object: `Mounted` tells after a wait whether members may still be
 * touched, and `Running` counts open operations so that `deleteWhenIdle` can postpone the
 * deletion. `_isLoading` keeps a second sign-in out while one is under way. Sign-in errors travel
 * as exceptions and become `_errorText`.
 */
#include "viewmodels/login/login_view_model.h"

#include "database/database_provider.h"
#include "mervane_shared/json_text.h"
#include "global/app_settings.h"
#include "global/session_state.h"
#include "global/session_token.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/login_localizations.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/idle_and_push.h"
#include "utils/session_log.h"
#include "websockets/ws_handler.h"

#include <QtCore/QRegularExpression>

#include <exception>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::User;

namespace {

/// Ends a sign-in with this text as its error.
class SignInFailure final : public std::runtime_error {
public:
    // `what()` carries the text as UTF-8, so the handlers must read it back with
    // `QString::fromUtf8` to keep translated texts intact.
    explicit SignInFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Absent and empty text count the same, so an id or token of "" is treated as missing. A true
// answer is also what permits the `*` on the optional afterwards.
bool isFilled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// A body that is no JSON object gives none instead of reaching `User::fromJson`; the callers turn
// none into an error text or an unsuccessful restore.
std::optional<User> userOf(const ApiReply &reply)
{
    const Json &body = reply.json();
    if (!body.is_object())
        return std::nullopt;
    return User::fromJson(body);
}

// The type of the value is not checked: whatever is present goes through `textForm`, so an id need
// not arrive as a JSON string.
std::optional<QString> textIfPresent(const Json &object, const char *key)
{
    const Json &value = mervane_shared::field(object, key);
    if (mervane_shared::isNone(value))
        return std::nullopt;
    return mervane_shared::textForm(value);
}

// "user_id" is consulted only when "id" is absent: {"user_id": "7"} gives a member with id 7. An
// "id" that is present but empty is not replaced, and the element yields no member.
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
    // The string check comes before `get<std::string>()`, so a role of another type leaves the
    // member without one instead of failing the whole list.
    if (const Json &role = mervane_shared::field(object, "company_role"); role.is_string())
        member.companyRole = mervane_shared::companyRoleFromString(QString::fromStdString(role.get<std::string>()));
    return member;
}

// Free of the view model: it reads only what it is given. False when the members could not be
// loaded; that is never reported to the sign-in.
QCoro::Task<bool> loadMembersInto(CompanyApi api, std::chrono::milliseconds limit, Company &company)
{
    std::optional<ApiReply> answer;
    try {
        // The caller must have checked that `companyId` is set; `_loadCompaniesAndMembers` skips
        // companies without one before it gets here.
        auto request = api.users(*company.companyId, limit);
        answer = co_await request;
    } catch (...) { // never reported: no members for this company
        co_return false;
    }
    if (!answer || answer->statusCode != 200)
        co_return false;
    const Json &body = answer->json();
    if (!body.is_object())
        co_return false;
    const Json &users = mervane_shared::field(body, "users");
    // A reply without "users" still counts as answered. True keeps the caller asking for the next
    // company and keeps this one off the unavailable list.
    if (mervane_shared::isNone(users))
        co_return true;
    if (!users.is_array())
        co_return false;
    QList<User> members;
    for (const Json &element : users) {
        if (!element.is_object())
            continue;
        if (std::optional<User> member = memberOf(element))
            members.append(std::move(*member));
    }
    // An empty result does not overwrite `member`, so whatever the company brought along from the
    // company list stays.
    if (!members.isEmpty())
        company.member = std::move(members);
    co_return true;
}

// Free of the view model, which it leaves untouched: the dialog gets its answer whatever
// becomes of the view model meanwhile.
QCoro::Task<User> completeOnboarding(AuthApi api, SessionToken &token, const LoginLocalizations &texts,
                                     std::chrono::milliseconds limit)
{
    std::optional<ApiReply> answer;
    try {
        auto request = api.completeOnboarding(limit);
        answer = co_await request;
    } catch (const ApiError &error) {
        // Only a timeout gets a text of its own here; the other kinds of `ApiError` go on to the
        // caller unchanged.
        if (error.kind() == ApiError::Kind::TimedOut)
            throw std::runtime_error(texts.onboardingTimeout().toStdString());
        throw;
    }
    if (!answer) {
        const QString message = texts.serverNotReachable();
        throw LoginFailure(message, texts.exceptionText(message));
    }
    if (answer->statusCode != 200) {
        const QString message = LoginViewModel::errorTextOf(*answer).value_or(texts.onboardingSaveFailed());
        throw LoginFailure(message, texts.exceptionText(message));
    }
    std::optional<User> user = userOf(*answer);
    if (!user) {
        const QString message = texts.onboardingResponseNotAUser();
        throw LoginFailure(message, texts.exceptionText(message));
    }
    // Replaces the token in memory only. It reaches the settings when the onboarding callback
    // returns this user to `_loginWithCredentials`. A reply without a token keeps the current one.
    if (isFilled(user->token))
        token.set(user->token);
    co_return *user;
}

} // namespace

/// Keeps the view model alive for `deleteWhenIdle` while an operation runs.
class LoginViewModel::Running final {
public:
    // Must be created before the operation's first wait: a `deleteWhenIdle` arriving during that
    // wait then finds a count above zero and leaves the deletion to the destructor below.
    explicit Running(LoginViewModel *model) : _model(model) { ++_model->_running; }
    ~Running()
    {
        // Gone only when somebody deleted it outright instead of through `deleteWhenIdle`.
        if (_model && --_model->_running == 0 && _model->_deleteWhenIdle)
            _model->deleteLater();
    }
    // A copy would count down twice for one count up, and the model could be deleted under an
    // operation that still runs.
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    QPointer<LoginViewModel> _model;
};

LoginFailure::LoginFailure(const QString &message, const QString &textForm)
    : std::runtime_error(textForm.toStdString()), _message(message)
{
}

QCoro::Task<bool> BiometricAuthService::isSupported() const
{
    co_return false;
}

// The initializer of `_loadingText` calls `_texts()`, which reads `_services`. That works because
// the header declares `_services` first, and members are initialized in declaration order; keep
// that order.
LoginViewModel::LoginViewModel(Services services, std::chrono::milliseconds requestLimit, QObject *parent)
    : ChangeNotifier(parent), _services(std::move(services)), _requestLimit(requestLimit),
      _loadingText(_texts().loggingIn())
{
    connect(&emailController, &ChangeNotifier::changed, this, &LoginViewModel::_recomputeValidity);
    connect(&passwordController, &ChangeNotifier::changed, this, &LoginViewModel::_recomputeValidity);
}

LoginViewModel::~LoginViewModel() = default;

const LoginLocalizations &LoginViewModel::_texts() const
{
    return _services.texts.localizations().login();
}

// Operations that go on after `dispose()` still change the fields, but their notifications end
// here.
void LoginViewModel::safeNotifyListeners()
{
    if (!_disposed)
        notifyListeners();
}

void LoginViewModel::_recomputeValidity()
{
    static const QRegularExpression emailPattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    const bool emailValid = emailPattern.match(emailController.value().trimmed()).hasMatch();
    // The password is measured as typed, spaces included, since it is also sent untrimmed.
    // `size()` counts UTF-16 units, so a character outside the basic plane counts as two.
    const bool passwordValid = passwordController.value().size() >= 6;
    // Listeners hear only of a flip: typing a seventh character after the sixth changes no flag
    // and notifies nobody.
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
    AppSettings &settings = _services.settings;
    // Started, not waited for: the remembered e-mail and token go at once.
    fireAndForget(settings.saveSaveCredentials(value), _services.log, QStringLiteral("Saving remember-me"));
    // Switching on stores just the flag. The e-mail follows with the next sign-in through
    // `_persistCredentialChoices`, and the token once the server has issued one.
    if (!value) {
        fireAndForget(settings.saveEmail(QString()), _services.log, QStringLiteral("Forgetting the e-mail"));
        fireAndForget(settings.clearAuthToken(), _services.log, QStringLiteral("Forgetting the token"));
    }
    safeNotifyListeners();
}

QCoro::Task<> LoginViewModel::loadSavedCredentials()
{
    Running running(this);
    Mounted self(this);
    AppSettings &settings = _services.settings;
    auto rememberLoad = settings.loadSaveCredentials();
    const bool remember = co_await rememberLoad;
    // `self` has to be tested first, because `_disposed` is itself a member and must not be read
    // once the object is gone.
    if (!self || _disposed)
        co_return;
    auto autoLoginLoad = settings.loadAutoLogin();
    const bool autoLogin = co_await autoLoginLoad;
    if (!self || _disposed)
        co_return;
    // Both flags are taken over together after both loads, so an early return above leaves neither
    // changed.
    _saveCredentials = remember;
    _autoLogin = autoLogin;
    if (remember) {
        auto emailLoad = settings.loadEmail();
        const QString email = (co_await emailLoad).trimmed();
        if (!self || _disposed)
            co_return;
        // An empty stored e-mail does not wipe what the user may have typed during the loads.
        if (!email.isEmpty())
            emailController.setValue(email);
    }
    _recomputeValidity();
    // Notifies in any case: the two flags may have changed even where the validity did not, and
    // then `_recomputeValidity` stays silent.
    safeNotifyListeners();
}

QCoro::Task<> LoginViewModel::_persistCredentialChoices()
{
    // Read before the first wait; the settings outlive the view model.
    AppSettings &settings = _services.settings;
    const bool remember = _saveCredentials;
    const bool autoLogin = _autoLogin;
    // With remember-me off an empty text is saved, which overwrites an e-mail remembered earlier.
    // With it on, the field is stored as typed; `loadSavedCredentials` does the trimming.
    const QString email = remember ? emailController.value() : QString();
    auto savingRemember = settings.saveSaveCredentials(remember);
    co_await savingRemember;
    auto savingAutoLogin = settings.saveAutoLogin(autoLogin);
    co_await savingAutoLogin;
    auto savingEmail = settings.saveEmail(email);
    co_await savingEmail;
}

QString LoginViewModel::_timeoutText() const
{
    return _texts().serverTimeout(_services.auth.apiUri().toString());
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
    Mounted self(this);
    // Set before the first wait, so that a second `login` or a restore started meanwhile returns
    // at its own check.
    _isLoading = true;
    _loadingText = _texts().loggingIn();
    _errorText.reset();
    safeNotifyListeners();

    QString failure;
    try {
        // The choices are stored before the request and therefore hold even when the sign-in then
        // fails.
        auto persisting = _persistCredentialChoices();
        co_await persisting;
        if (!self)
            co_return std::nullopt;

        auto request = _services.auth.signIn(email, password, _requestLimit);
        const std::optional<ApiReply> answer = co_await request;
        if (!self)
            co_return std::nullopt;
        if (!answer)
            throw SignInFailure(_texts().noResponse());
        // The server's own "error" text wins; the general text with the status code is used only
        // where the reply carries none.
        if (answer->statusCode != 200)
            throw SignInFailure(errorTextOf(*answer).value_or(_texts().loginFailedStatus(answer->statusCode)));
        std::optional<User> user = userOf(*answer);
        if (!user)
            throw SignInFailure(_texts().loginResponseNotAUser());
        if (!isFilled(user->token))
            throw SignInFailure(_texts().loginResponseMissingToken());

        // The token goes into memory before the following requests, and `_enterSession` later
        // takes the socket's token from there. The settings get it too, together with the
        // remember-me choice.
        _services.token.set(user->token);
        auto storing = _services.settings.saveAuthToken(*user->token, _saveCredentials);
        co_await storing;
        if (!self)
            co_return std::nullopt;
        // Not waited for, so a slow or failing push registration does not hold up the sign-in.
        if (_services.push)
            fireAndForget(_services.push->registerDeviceTokenWithServer(), _services.log,
                          QStringLiteral("Registering the device for push"));

        _loadingText = _texts().loadingData();
        safeNotifyListeners();
        auto loading = _loadCompaniesAndMembers(*user);
        LoadedCompanies companies = co_await loading;
        if (!self)
            co_return std::nullopt;

        // The companies are already loaded at this point, so an unreadable company list ends the
        // sign-in before any onboarding appears. An empty callback skips the step, and an answer
        // of none keeps the signed-in user.
        if (runMandatoryOnboarding) {
            auto onboarding = runMandatoryOnboarding(*user);
            std::optional<User> onboarded = co_await onboarding;
            if (!self)
                co_return std::nullopt;
            if (onboarded) {
                user = std::move(onboarded);
                if (isFilled(user->token)) {
                    // Kept like the sign-in's own token, so that remember-me holds for it too.
                    _services.token.set(user->token);
                    auto storingNew = _services.settings.saveAuthToken(*user->token, _saveCredentials);
                    co_await storingNew;
                    if (!self)
                        co_return std::nullopt;
                }
            }
        }

        auto entering = _enterSession(*user, std::move(companies), session);
        co_await entering;
        if (!self)
            co_return std::nullopt;
        _finishLoading();
        co_return LoginOutcome{};
    } catch (const ApiError &error) {
        // A timeout gets the text that names the server address; other API errors show their own
        // message.
        failure = error.kind() == ApiError::Kind::TimedOut ? _timeoutText() : error.message();
    } catch (const std::exception &error) {
        // `SignInFailure` from this method and from `_loadCompaniesAndMembers` arrives here, as
        // does a standard exception thrown by the onboarding callback.
        failure = QString::fromUtf8(error.what());
    } catch (...) { // logged: no standard exception, so no text of its own to show
        _services.log.error(QStringLiteral("Sign-in: ") + exceptionReason(std::current_exception()));
        failure = _texts().loginFailed();
    }
    if (!self)
        co_return std::nullopt;
    _errorText = failure;
    _finishLoading();
    co_return std::nullopt;
}

QCoro::Task<bool> LoginViewModel::restoreSessionFromStoredToken(SessionState &session)
{
    if (_isLoading)
        co_return false;
    Running running(this);
    Mounted self(this);
    auto tokenLoad = _services.settings.loadAuthToken();
    const QString token = co_await tokenLoad;
    if (!self || token.isEmpty())
        co_return false;

    // The loading state begins only now, so without a stored token the form is not shown as busy
    // at all.
    _isLoading = true;
    _loadingText = _texts().restoringSession();
    _errorText.reset();
    safeNotifyListeners();

    bool restored = false;
    try {
        // `me` is given no token, so the stored one must be in memory before the request is made.
        _services.token.set(token);
        auto request = _services.auth.me(_requestLimit);
        const std::optional<ApiReply> answer = co_await request;
        if (!self)
            co_return false;
        if (!answer) {
            // No answer: the form stays for a manual sign-in, without a message.
        } else if (answer->statusCode == 401 || answer->statusCode == 403) {
            // Only these two statuses delete the stored token. After a 500 or a timeout it stays
            // in the settings for another attempt.
            _services.token.set(std::nullopt);
            auto clearing = _services.settings.clearAuthToken();
            co_await clearing;
            if (!self)
                co_return false;
        } else if (answer->statusCode != 200) {
            _errorText = errorTextOf(*answer).value_or(_texts().restoreFailedStatus(answer->statusCode));
        } else if (std::optional<User> user = userOf(*answer)) {
            // The reply may omit the token; the one just accepted then carries on, which
            // guarantees a value for `*user->token` below.
            if (!isFilled(user->token))
                user->token = token;
            _services.token.set(user->token);
            // Read from the settings and not from `_saveCredentials`, which starts as false and is
            // right only after `loadSavedCredentials` has run.
            auto rememberLoad = _services.settings.loadSaveCredentials();
            const bool remember = co_await rememberLoad;
            if (!self)
                co_return false;
            // A form disposed by now ends the restore before the session is touched, and the
            // answer is false.
            if (!_disposed) {
                auto storing = _services.settings.saveAuthToken(*user->token, remember);
                co_await storing;
                if (!self)
                    co_return false;
                _loadingText = _texts().loadingData();
                safeNotifyListeners();
                auto loading = _loadCompaniesAndMembers(*user);
                LoadedCompanies companies = co_await loading;
                if (!self)
                    co_return false;
                auto entering = _enterSession(*user, std::move(companies), session);
                co_await entering;
                if (!self)
                    co_return false;
                restored = true;
            }
        }
    } catch (const ApiError &error) {
        // No answer in time or no connection: the form stays for a manual sign-in, without a message.
        _services.log.warn(QStringLiteral("Session restore: ") + error.message());
    } catch (const SignInFailure &failure) {
        // The session is valid but its companies are not readable: landing in a workspace
        // without them would pass the failure off as an empty account.
        _services.log.warn(QStringLiteral("Session restore: ") + QString::fromUtf8(failure.what()));
        if (self)
            _errorText = QString::fromUtf8(failure.what());
    } catch (...) { // logged; the form stays for a manual sign-in, without a message
        _services.log.error(QStringLiteral("Session restore: ") + exceptionReason(std::current_exception()));
    }
    if (!self)
        co_return false;
    _finishLoading();
    co_return restored;
}

QCoro::Task<> LoginViewModel::_enterSession(User user, LoadedCompanies loaded, SessionState &session)
{
    Mounted self(this);
    // The switch is awaited before the session state changes, so the session does not hold the new
    // user over the previous user's database.
    if (isFilled(user.id)) {
        auto switching = _services.database.switchToUser(*user.id);
        co_await switching;
        if (!self)
            co_return;
    }
    const std::optional<Company> selected = defaultCompany(loaded.companies);
    // The ids without loaded members go along, so that "unknown" can be told from "no members".
    session.setCompanies(loaded.companies, loaded.membersUnavailable);
    session.setUser(user);
    if (selected)
        session.setSelectedCompany(selected);
    // The socket goes last: the session is complete by the time events arrive.
    if (_services.token.isFilled()) {
        auto connecting = _services.ws.connect(*_services.token.value());
        co_await connecting;
    }
}

QCoro::Task<LoginViewModel::LoadedCompanies> LoginViewModel::_loadCompaniesAndMembers(User user)
{
    Mounted self(this);
    LoadedCompanies loaded;
    // A sign-in whose companies cannot be read fails with the reason: an empty workspace would
    // look like an account without companies. No answer in time and transport failures reach
    // the sign-in as they are.
    auto request = _services.companies.list(_requestLimit);
    const std::optional<ApiReply> answer = co_await request;
    // What is returned here is incomplete; the callers make the same check after their wait and
    // drop it.
    if (!self)
        co_return loaded;
    if (!answer)
        throw SignInFailure(_texts().noResponse());
    if (answer->statusCode != 200)
        throw SignInFailure(errorTextOf(*answer).value_or(_texts().companiesFailedStatus(answer->statusCode)));
    const Json &body = answer->json();
    if (!body.is_object())
        throw SignInFailure(_texts().companiesUnreadable());
    const Json &list = mervane_shared::field(body, "companies");
    // An absent list is an account without companies and succeeds; a "companies" of another type
    // is an error.
    if (mervane_shared::isNone(list))
        co_return loaded;
    if (!list.is_array())
        throw SignInFailure(_texts().companiesUnreadable());
    for (const Json &element : list) {
        std::optional<Company> company = element.is_object() ? Company::fromJson(element) : std::nullopt;
        // One unreadable company fails the whole list, unlike in the member lists, where a bad
        // element is merely left out.
        if (!company)
            throw SignInFailure(_texts().companiesUnreadable());
        loaded.companies.append(std::move(*company));
    }
    if (!isFilled(user.id))
        co_return loaded;
    bool answering = true;
    // A long company list is not one member request per company: past a number no person works
    // for, the first few companies in list order and the default one are asked, one after the
    // other; the rest stay unknown.
    const std::optional<Company> chosen = defaultCompany(loaded.companies);
    const std::optional<QString> chosenId = chosen ? chosen->companyId : std::nullopt;
    int asked = 0;
    for (Company &company : loaded.companies) {
        if (!isFilled(company.companyId))
            continue;
        // With 50 companies every one is wanted. With 60 and the default at position 30, the first
        // 8 and the default are asked, 9 requests in all, provided each has an id and none fails.
        // `asked` counts requests sent, so companies without an id do not use up the 8.
        const bool wanted = loaded.companies.size() <= kMemberListsWhole || asked < kMemberListsAtSignIn ||
                            company.companyId == chosenId;
        // After one member list failed, the others are not asked for: a backend that fails them
        // must not be sent one request per company of a long list.
        if (answering && wanted) {
            ++asked;
            auto members = loadMembersInto(_services.companies, _requestLimit, company);
            // Once false it stays false, because the call that could set it again is no longer
            // reached. This also drops the default company if it comes later in the list.
            answering = co_await members;
            if (!self)
                co_return loaded;
        }
        // Also catches the company whose request has just failed. One that already has members
        // from the company list is not reported as unavailable.
        if ((!answering || !wanted) && !company.member)
            loaded.membersUnavailable.append(*company.companyId);
    }
    co_return loaded;
}

// Not a coroutine itself and without a `Running`: the returned task uses no member of the view
// model. The token and the texts are passed by reference and must outlive the task.
QCoro::Task<User> LoginViewModel::completeMandatoryOnboarding()
{
    return completeOnboarding(_services.auth, _services.token, _texts(), _requestLimit);
}

// May be called repeatedly. Edits to the fields no longer reach `_recomputeValidity`, but running
// operations are not cancelled.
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
    // With operations still open, the last `Running` to end does this instead. `deleteLater` waits
    // for the event loop, so code still on the stack can finish with the object.
    if (_running == 0)
        deleteLater();
}

std::optional<Company> LoginViewModel::defaultCompany(const QList<Company> &companies)
{
    for (const Company &company : companies) {
        // A flag that is not set counts as false: of the flags unset, true, true the second
        // company is taken.
        if (company.isDefault.value_or(false))
            return company;
    }
    if (companies.isEmpty())
        return std::nullopt;
    return companies.first();
}

std::optional<Json> LoginViewModel::_tryDecodeJsonMap(const QString &body, const QByteArray &contentType)
{
    // Media types are case-insensitive: "Application/JSON" is JSON too.
    if (!contentType.isEmpty() && !contentType.toLower().contains("application/json"))
        return std::nullopt;
    // Anything but an object, such as the array [1], gives none, so callers can look up fields
    // without checking again.
    const Json decoded = mervane_shared::parseJson(body);
    if (!decoded.is_object())
        return std::nullopt;
    return decoded;
}

std::optional<QString> LoginViewModel::errorTextOf(const ApiReply &reply)
{
    const std::optional<Json> decoded = _tryDecodeJsonMap(reply.body, reply.header("content-type"));
    if (!decoded)
        return std::nullopt;
    // `error` may refer into `decoded`, which therefore has to stay alive until the text has been
    // made.
    const Json &error = mervane_shared::field(*decoded, "error");
    if (mervane_shared::isNone(error))
        return std::nullopt;
    return mervane_shared::textForm(error);
}

} // namespace palvero
