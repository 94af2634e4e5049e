/*
 * Supplies the English table of the login texts as one shared constant object behind an accessor
 * function. Fixed texts are returned straight from QStringLiteral, whose data is laid down at
 * compile time, while variable ones fill numbered placeholders through QString::arg. The methods
 * only format what they are given: they check no ranges, escape nothing and keep no state, so they
 * can be called in any order. Callers see only the LoginLocalizations interface, because the class
 * itself sits in an unnamed namespace.
 */
#include "l10n/login_localizations.h"

namespace palvero {

namespace {

class LoginLocalizationsEn final : public LoginLocalizations {
public:
    QString loggingIn() const override { return QStringLiteral("Logging in..."); }
    QString restoringSession() const override { return QStringLiteral("Restoring session..."); }
    QString loadingData() const override
    {
        return QStringLiteral("Loading your data from the server...");
    }
    QString noResponse() const override { return QStringLiteral("No response from server"); }
    QString loginFailedStatus(int status) const override
    {
        // The status goes in as plain decimal digits, so 503 gives "Login failed (HTTP 503)".
        return QStringLiteral("Login failed (HTTP %1)").arg(QString::number(status));
    }
    QString loginResponseNotAUser() const override
    {
        return QStringLiteral("Login response is not a user record");
    }
    QString loginResponseMissingToken() const override
    {
        return QStringLiteral("Login response missing token");
    }
    QString serverTimeout(const QString &apiBase) const override
    {
        // The base address is inserted unchanged, so the message shows which server was tried.
        return QStringLiteral("Server timeout. Is the server running? (%1)").arg(apiBase);
    }
    QString loginFailed() const override { return QStringLiteral("Login failed"); }
    QString companiesFailedStatus(int status) const override
    {
        return QStringLiteral("Loading your companies failed (HTTP %1)").arg(QString::number(status));
    }
    QString companiesUnreadable() const override
    {
        // Has no status to report: it covers an answer that arrived but could not be used, whereas
        // companiesFailedStatus() reports an HTTP code.
        return QStringLiteral("Loading your companies failed: unreadable answer");
    }
    QString restoreFailedStatus(int status) const override
    {
        return QStringLiteral("Session restore failed (HTTP %1)").arg(QString::number(status));
    }
    QString serverNotReachable() const override { return QStringLiteral("Server not reachable"); }
    QString onboardingSaveFailed() const override
    {
        return QStringLiteral("Failed to save onboarding");
    }
    QString onboardingResponseNotAUser() const override
    {
        return QStringLiteral("Onboarding response is not a user record");
    }
    QString onboardingTimeout() const override
    {
        // The prefix is part of the fixed text here; passing this through exceptionText() would
        // put "Exception: " in front of it as well.
        return QStringLiteral("TimeoutException: the server did not answer in time");
    }
    QString exceptionText(const QString &message) const override
    {
        return QStringLiteral("Exception: %1").arg(message);
    }
    QString title() const override { return QStringLiteral("Login"); }
    QString subtitle() const override { return QStringLiteral("Please sign in to continue"); }
    QString emailLabel() const override { return QStringLiteral("Email"); }
    QString emailHint() const override { return QStringLiteral("name@company.com"); }
    QString passwordLabel() const override { return QStringLiteral("Password"); }
    QString showPassword() const override { return QStringLiteral("Show password"); }
    QString hidePassword() const override { return QStringLiteral("Hide password"); }
    QString rememberMe() const override { return QStringLiteral("Remember me"); }
    QString loginButton() const override { return QStringLiteral("Login"); }
    QString checkingForUpdates() const override { return QStringLiteral("Checking for updates"); }
    QString downloadingUpdate() const override { return QStringLiteral("Downloading update"); }
    QString downloadProgress() const override { return QStringLiteral("Downloading update…"); }
    QString downloadProgressPercent(int percent) const override
    {
        // Only "%1" is a placeholder. The last percent sign has no digit after it, so arg() leaves
        // it in place: 42 gives "Downloading update… 42%". The number is not clamped, so the
        // caller has to keep it between 0 and 100.
        return QStringLiteral("Downloading update… %1%").arg(QString::number(percent));
    }
    QString forgotPassword() const override { return QStringLiteral("Forgot password?"); }
    QString updateAvailableTitle() const override { return QStringLiteral("Update available"); }
    QString updateAvailableMessage(const QString &version) const override
    {
        // Qt buttons and menus read a single "&" as a shortcut mark, so this wording suits a plain
        // message rather than a button caption.
        return QStringLiteral("Version %1 is available. Download & install now?").arg(version);
    }
    QString updateInstall() const override { return QStringLiteral("Install"); }
    QString updateLater() const override { return QStringLiteral("Later"); }
    QString installingMandatoryUpdate() const override
    {
        return QStringLiteral("Installing mandatory update…");
    }
    QString updateInstallFailed(const QString &reason) const override
    {
        return QStringLiteral("Update could not be installed: %1").arg(reason);
    }
    QString blockingBarrierLabel() const override { return QStringLiteral("blocking"); }
    QString environmentProduction() const override { return QStringLiteral("PROD"); }
    QString environmentDevelopment() const override { return QStringLiteral("DEV"); }
    QString environmentTooltip(const QString &endpointLine) const override
    {
        // Expects a finished line, such as the result of environmentEndpoint(), and sets it as the
        // third line below the two switch positions. The words PROD and DEV repeat
        // environmentProduction() and environmentDevelopment(), so they need changing together.
        return QStringLiteral("On = PROD\nOff = DEV\n%1").arg(endpointLine);
    }
    QString environmentEndpoint(const QString &host, int port) const override
    {
        // Both values go in through one arg() call, which replaces them in a single pass, so a
        // "%2" inside the host would not be taken for the port's place. Host "localhost" and port
        // 8080 give "API/WS → localhost:8080".
        return QStringLiteral("API/WS → %1:%2").arg(host, QString::number(port));
    }
    QString updateChannelBeta() const override { return QStringLiteral("BETA"); }
    QString updateChannelStable() const override { return QStringLiteral("STABLE"); }
    QString updateChannelTooltip() const override
    {
        // Names the same two states as updateChannelBeta() and updateChannelStable(); keep the
        // wording in line with them.
        return QStringLiteral("On = BETA (main branch)\nOff = STABLE (release)");
    }
    QString versionBadge(const QString &label) const override
    {
        return QStringLiteral("Version: %1").arg(label);
    }
    QString onboardingWelcome() const override { return QStringLiteral("Welcome!"); }
    QString onboardingIntro() const override
    {
        return QStringLiteral("Please choose your language and theme to continue.");
    }
    QString onboardingLanguage() const override { return QStringLiteral("Language"); }
    QString onboardingTheme() const override { return QStringLiteral("Theme"); }
    QString languageEnglish() const override { return QStringLiteral("English"); }
    // The language is named in its own tongue, so German readers can find it while the page is
    // still in English.
    QString languageGerman() const override { return QStringLiteral("Deutsch"); }
    QString themeLight() const override { return QStringLiteral("Light"); }
    QString themeDark() const override { return QStringLiteral("Dark"); }
    QString onboardingSave() const override { return QStringLiteral("Save"); }
    QString onboardingPreparing() const override
    {
        // German on purpose, even in this table: the interface states that this saving text exists
        // in German only.
        return QStringLiteral("Wir bereiten alles für Sie vor…");
    }
    QString onboardingFailed(const QString &reason) const override
    {
        return QStringLiteral("Failed to save onboarding: %1").arg(reason);
    }
};

// Stateless: one constant instance serves every engine.
const LoginLocalizationsEn kEnglishLoginTable;

} // namespace

// The reference points to the same constant on each call, so callers may keep it but must not
// delete it.
const LoginLocalizations &loginLocalizationsEn()
{
    return kEnglishLoginTable;
}

} // namespace palvero
