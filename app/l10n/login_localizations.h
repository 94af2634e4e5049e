#pragma once

#include <QtCore/QString>

namespace palvero {

/// The texts of the sign-in, the login page and its dialogs in one language, the login's own
/// table beside `AppLocalizations`. Most of them exist in English only, so both tables give the
/// same text; the saving text of the onboarding exists in German only. Implementations hold no
/// state.
class LoginLocalizations {
public:
    virtual ~LoginLocalizations() = default;

    // The sign-in and the session restore
    virtual QString loggingIn() const = 0;
    virtual QString restoringSession() const = 0;
    virtual QString loadingData() const = 0;
    virtual QString noResponse() const = 0;
    virtual QString loginFailedStatus(int status) const = 0;
    virtual QString loginResponseNotAUser() const = 0;
    virtual QString loginResponseMissingToken() const = 0;
    virtual QString serverTimeout(const QString &apiBase) const = 0;
    virtual QString loginFailed() const = 0;
    virtual QString companiesFailedStatus(int status) const = 0;
    virtual QString companiesUnreadable() const = 0;
    virtual QString restoreFailedStatus(int status) const = 0;
    virtual QString serverNotReachable() const = 0;
    virtual QString onboardingSaveFailed() const = 0;
    virtual QString onboardingResponseNotAUser() const = 0;
    virtual QString onboardingTimeout() const = 0;
    virtual QString exceptionText(const QString &message) const = 0;

    // The login page
    virtual QString title() const = 0;
    virtual QString subtitle() const = 0;
    virtual QString emailLabel() const = 0;
    virtual QString emailHint() const = 0;
    virtual QString passwordLabel() const = 0;
    virtual QString showPassword() const = 0;
    virtual QString hidePassword() const = 0;
    virtual QString rememberMe() const = 0;
    virtual QString loginButton() const = 0;
    virtual QString checkingForUpdates() const = 0;
    virtual QString downloadingUpdate() const = 0;
    virtual QString downloadProgress() const = 0;
    virtual QString downloadProgressPercent(int percent) const = 0;
    virtual QString forgotPassword() const = 0;
    virtual QString updateAvailableTitle() const = 0;
    virtual QString updateAvailableMessage(const QString &version) const = 0;
    virtual QString updateInstall() const = 0;
    virtual QString updateLater() const = 0;
    virtual QString installingMandatoryUpdate() const = 0;
    /// Shown on the login page when the updater refused the package or did not start.
    virtual QString updateInstallFailed(const QString &reason) const = 0;
    virtual QString blockingBarrierLabel() const = 0;
    virtual QString environmentProduction() const = 0;
    virtual QString environmentDevelopment() const = 0;
    virtual QString environmentTooltip(const QString &endpointLine) const = 0;
    virtual QString environmentEndpoint(const QString &host, int port) const = 0;
    virtual QString updateChannelBeta() const = 0;
    virtual QString updateChannelStable() const = 0;
    virtual QString updateChannelTooltip() const = 0;
    virtual QString versionBadge(const QString &label) const = 0;

    // The mandatory onboarding
    virtual QString onboardingWelcome() const = 0;
    virtual QString onboardingIntro() const = 0;
    virtual QString onboardingLanguage() const = 0;
    virtual QString onboardingTheme() const = 0;
    virtual QString languageEnglish() const = 0;
    virtual QString languageGerman() const = 0;
    virtual QString themeLight() const = 0;
    virtual QString themeDark() const = 0;
    virtual QString onboardingSave() const = 0;
    virtual QString onboardingPreparing() const = 0;
    virtual QString onboardingFailed(const QString &reason) const = 0;

protected:
    LoginLocalizations() = default;
    LoginLocalizations(const LoginLocalizations &) = default;
    LoginLocalizations &operator=(const LoginLocalizations &) = default;
};

/// The German table.
const LoginLocalizations &loginLocalizationsDe();
/// The English table.
const LoginLocalizations &loginLocalizationsEn();

} // namespace palvero
