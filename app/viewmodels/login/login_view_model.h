#pragma once

#include "api/auth/auth_api.h"
#include "api/company/company_api.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace palvero {

class AppSettings;
class DatabaseProvider;
class LocalizationScope;
class LoginLocalizations;
class PushNotifications;
class SessionLog;
class SessionState;
class SessionToken;
class WsHandler;

/// A successful sign-in; carries nothing.
struct LoginOutcome {};

/// A failure of the onboarding request; `what()` is its text form ("Exception: " followed by
/// the message), which the onboarding dialog shows.
class LoginFailure final : public std::runtime_error {
public:
    LoginFailure(const QString &message, const QString &textForm);
    QString message() const { return _message; }

private:
    QString _message;
};

/// The platform offers no biometric sign-in on the desktop; the settings screen asks this.
class BiometricAuthService final {
public:
    QCoro::Task<bool> isSupported() const;
};

/**
 * The sign-in form and the ways into a session: signing in with e-mail and password, restoring
 * the session of a stored token, and completing the mandatory onboarding on the server.
 *
 * A successful sign-in or restore ends with the local database switched to the user, the
 * session state filled (companies, user, selected company) and the WebSocket connected. Every
 * backend request waits at most `requestLimit`. Its texts come from the login's table.
 *
 * After `dispose()` no listener is informed; running operations still finish. The login scope
 * hands the object over with `deleteWhenIdle()`, which frees it once they have.
 */
class LoginViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRequestLimit{12'000};

    /// Takes the signed-in user and answers the user to go on with, or none to keep it.
    using OnboardingCallback =
        std::function<QCoro::Task<std::optional<mervane_shared::User>>(mervane_shared::User)>;

    /// What the view model works with; the login scope takes them from the engine. All but the
    /// API handles must outlive the view model.
    struct Services {
        AuthApi auth;
        CompanyApi companies;
        AppSettings &settings;
        /// The bearer token in memory, which the sign-in writes.
        SessionToken &token;
        DatabaseProvider &database;
        WsHandler &ws;
        SessionLog &log;
        const LocalizationScope &texts;
        /// The push hook; none where the engine has no main providers.
        PushNotifications *push = nullptr;
    };

    explicit LoginViewModel(Services services, std::chrono::milliseconds requestLimit = kRequestLimit,
                            QObject *parent = nullptr);
    ~LoginViewModel() override;

    /// The texts of the e-mail and the password field.
    ValueNotifier<QString> emailController;
    ValueNotifier<QString> passwordController;

    const std::optional<QString> &errorText() const { return _errorText; }
    bool isLoading() const { return _isLoading; }
    const QString &loadingText() const { return _loadingText; }
    bool isEmailValid() const { return _isEmailValid; }
    bool isPasswordValid() const { return _isPasswordValid; }
    bool saveCredentials() const { return _saveCredentials; }
    bool autoLogin() const { return _autoLogin; }
    bool obscurePassword() const { return _obscurePassword; }
    bool isDisposed() const { return _disposed; }

    /// Signs in with the trimmed, lower-cased e-mail and the password as typed. Does nothing
    /// and answers none while loading or while either field is invalid. A failure sets
    /// `errorText` and answers none.
    QCoro::Task<std::optional<LoginOutcome>> login(SessionState &session,
                                                   OnboardingCallback runMandatoryOnboarding = {});
    /// True when the stored token was accepted and the session is filled. Never runs the
    /// onboarding. A refused token (401, 403) is deleted.
    QCoro::Task<bool> restoreSessionFromStoredToken(SessionState &session);
    /// Loads remember-me and auto-login and, with remember-me, the remembered e-mail.
    QCoro::Task<> loadSavedCredentials();
    /// The remember-me switch; off deletes the remembered e-mail and token at once.
    void setSaveCredentials(bool value);
    void clearError();
    void toggleObscurePassword();
    /// Marks the onboarding as done; the user the server answers. Raises `LoginFailure`.
    QCoro::Task<mervane_shared::User> completeMandatoryOnboarding();

    void dispose();
    /// Disposes, then deletes the object once no operation of it is running any more.
    void deleteWhenIdle();

    /// Up to this many companies every member list is asked for at a sign-in; beyond it only
    /// `kMemberListsAtSignIn` besides the default company's.
    static constexpr int kMemberListsWhole = 50;
    static constexpr int kMemberListsAtSignIn = 8;

    /// The first company flagged default, else the first; none for an empty list.
    static std::optional<mervane_shared::Company> defaultCompany(const QList<mervane_shared::Company> &companies);
    /// The reply's "error" text, when the reply is JSON (or untyped) and carries one.
    static std::optional<QString> errorTextOf(const ApiReply &reply);

private:
    class Running;
    /// The companies of a sign-in, and the ids of those whose members could not be loaded.
    struct LoadedCompanies {
        QList<mervane_shared::Company> companies;
        QStringList membersUnavailable;
    };

    QCoro::Task<std::optional<LoginOutcome>> _loginWithCredentials(QString email, QString password,
                                                                   OnboardingCallback runMandatoryOnboarding,
                                                                   SessionState &session);
    /// Raises with the sign-in's error text when the company list cannot be read; the member
    /// lists never fail it.
    QCoro::Task<LoadedCompanies> _loadCompaniesAndMembers(mervane_shared::User user);
    /// Companies, database, session state and WebSocket: the end of sign-in and restore.
    QCoro::Task<> _enterSession(mervane_shared::User user, LoadedCompanies companies, SessionState &session);
    QCoro::Task<> _persistCredentialChoices();
    void _recomputeValidity();
    static std::optional<Json> _tryDecodeJsonMap(const QString &body, const QByteArray &contentType);
    void _finishLoading();
    void safeNotifyListeners();
    QString _timeoutText() const;
    const LoginLocalizations &_texts() const;

    Services _services;
    std::chrono::milliseconds _requestLimit;
    bool _disposed = false;
    std::optional<QString> _errorText;
    bool _isLoading = false;
    QString _loadingText;
    bool _isEmailValid = false;
    bool _isPasswordValid = false;
    bool _saveCredentials = false;
    bool _autoLogin = false;
    bool _obscurePassword = true;
    int _running = 0;
    bool _deleteWhenIdle = false;
};

} // namespace palvero
