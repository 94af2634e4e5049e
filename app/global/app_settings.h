#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace palvero::engine {
class CredentialStore;
}

namespace palvero {

class EngineContext;
class WindowsSharedPreferencesStore;

/// The engine's local settings: one notifier per setting, filled from the preferences file by
/// `init` (main engine only; secondary engines keep the initial values) and written back by the
/// savers. A save writes the file first, then sets the notifier, which tells its listeners only
/// when the value really changed; a failed file write is not reported.
///
/// The bearer token never goes to the preferences file: it is kept in memory for this session,
/// or, with remember-me, in the credential-store plug-in under "auth_token".
class AppSettings final : public QObject {
    Q_OBJECT
public:
    /// Entry of the remembered token in the credential store.
    static constexpr const char *kAuthTokenEntry = "auth_token";

    // Values of the text settings when their key is missing.
    static constexpr const char *kDefaultLocale = "en";
    static constexpr const char *kDefaultUpdateChannel = "stable";
    static constexpr const char *kDefaultRegionFormat = "DE";
    static constexpr const char *kDefaultDateFormat = "YYYY-MM-DD";
    static constexpr const char *kDefaultStartView = "Dashboard";
    // Values of the flags when their key is missing.
    static constexpr bool kDefaultDarkMode = false;
    static constexpr bool kDefaultIsProd = true;
    static constexpr bool kDefaultCloseToTray = true;
    static constexpr bool kDefaultCloseToTrayHintShown = false;
    static constexpr bool kDefaultAutoStart = false;
    static constexpr bool kDefaultSaveCredentials = false;
    static constexpr bool kDefaultAutoLogin = false;

    explicit AppSettings(EngineContext &context, QObject *parent = nullptr);
    ~AppSettings() override;

    ValueNotifier<QLocale> localeNotifier{QLocale(QLatin1String(kDefaultLocale))};
    ValueNotifier<bool> isDarkModeNotifier{kDefaultDarkMode};
    ValueNotifier<bool> isProdNotifier{kDefaultIsProd};
    ValueNotifier<QString> updateChannelNotifier{QLatin1String(kDefaultUpdateChannel)};
    ValueNotifier<QString> regionFormatNotifier{QLatin1String(kDefaultRegionFormat)};
    ValueNotifier<QString> dateFormatNotifier{QLatin1String(kDefaultDateFormat)};
    ValueNotifier<QString> startViewNotifier{QLatin1String(kDefaultStartView)};
    ValueNotifier<bool> closeToTrayNotifier{kDefaultCloseToTray};
    ValueNotifier<bool> closeToTrayHintShownNotifier{kDefaultCloseToTrayHintShown};
    ValueNotifier<bool> autoStartNotifier{kDefaultAutoStart};
    /// None while the key was never stored.
    ValueNotifier<std::optional<bool>> biometricLoginEnabledNotifier{std::nullopt};
    /// Remember me.
    ValueNotifier<bool> saveCredentialsNotifier{kDefaultSaveCredentials};

    QLocale locale() const { return localeNotifier.value(); }
    bool isDarkMode() const { return isDarkModeNotifier.value(); }
    bool isProd() const { return isProdNotifier.value(); }
    QString updateChannel() const { return updateChannelNotifier.value(); }
    QString regionFormat() const { return regionFormatNotifier.value(); }
    QString dateFormat() const { return dateFormatNotifier.value(); }
    QString startView() const { return startViewNotifier.value(); }
    bool closeToTray() const { return closeToTrayNotifier.value(); }
    bool closeToTrayHintShown() const { return closeToTrayHintShownNotifier.value(); }
    bool autoStart() const { return autoStartNotifier.value(); }
    bool saveCredentials() const { return saveCredentialsNotifier.value(); }

    /// Loads every notifier in the table's order, then makes sure of the client instance id,
    /// then moves a token left in the preferences file by earlier versions into the
    /// credential store.
    QCoro::Task<> init();

    // Each load answers the stored value, or the default when the key is missing or holds a
    // value of another kind.
    /// The stored language code as it is ("en" when missing).
    QCoro::Task<QString> loadLocale();
    QCoro::Task<bool> loadThemeMode();
    QCoro::Task<bool> loadIsProd();
    /// Normalised: "beta" or "stable".
    QCoro::Task<QString> loadUpdateChannel();
    QCoro::Task<QString> loadRegionFormat();
    QCoro::Task<QString> loadDateFormat();
    QCoro::Task<QString> loadStartView();
    QCoro::Task<bool> loadCloseToTray();
    QCoro::Task<bool> loadCloseToTrayHintShown();
    QCoro::Task<bool> loadAutoStart();
    QCoro::Task<std::optional<bool>> loadBiometricLoginEnabled();
    QCoro::Task<bool> loadSaveCredentials();
    QCoro::Task<bool> loadAutoLogin();
    /// Trimmed; "" when missing.
    QCoro::Task<QString> loadEmail();

    /// Stores the code as given; the notifier gets a locale of that code.
    QCoro::Task<> saveLocale(QString code);
    QCoro::Task<> saveThemeMode(bool value);
    QCoro::Task<> saveIsProd(bool value);
    /// Stores "beta" when the value reads "beta" after trimming and lower-casing, else "stable".
    QCoro::Task<> saveUpdateChannel(QString value);
    /// Trimmed; blank stores "DE".
    QCoro::Task<> saveRegionFormat(QString value);
    /// Trimmed; blank stores "YYYY-MM-DD".
    QCoro::Task<> saveDateFormat(QString value);
    /// Trimmed; blank stores "Dashboard".
    QCoro::Task<> saveStartView(QString value);
    QCoro::Task<> saveCloseToTray(bool value);
    /// Always stores true.
    QCoro::Task<> saveCloseToTrayHintShown();
    QCoro::Task<> saveAutoStart(bool value);
    QCoro::Task<> saveBiometricLoginEnabled(bool value);
    QCoro::Task<> saveSaveCredentials(bool value);
    QCoro::Task<> saveAutoLogin(bool value);
    /// Stored as given.
    QCoro::Task<> saveEmail(QString value);

    /// Saves remember-me; switching it off also empties the stored e-mail and forgets the token.
    QCoro::Task<> setRememberMeEnabled(bool enabled);

    /// `persist`: keep the trimmed token in the credential store for later starts (a blank
    /// token deletes the stored one); otherwise keep it for this session only and delete the
    /// stored one. Without a credential store, or when it refuses the write, nothing is kept.
    QCoro::Task<> saveAuthToken(QString token, bool persist);
    /// True once when "remember me" could not keep the last token for the next start (no or a
    /// failing credential store), so that the signed-in screen can say so; false afterwards.
    bool takeRememberFailure() { return std::exchange(_rememberFailed, false); }
    /// The session-only token when it is not blank, else the remembered one, trimmed, else "".
    QCoro::Task<QString> loadAuthToken();
    /// Forgets the session-only token and deletes the remembered one.
    QCoro::Task<> clearAuthToken();

    /// This installation's id towards the backend: a random version-4 UUID, created and stored
    /// on first use, the same for the rest of the engine's life (and across starts when the
    /// write succeeded).
    QCoro::Task<QString> getOrCreateClientInstanceId();

    static QString _normalizeUpdateChannel(const std::optional<QString> &value);

private:
    engine::CredentialStore *credentialStore() const;
    void warnNoCredentialStore();
    QCoro::Task<> migratePlainFileToken();
    QCoro::Task<QString> loadText(QString name, QString fallback);
    QCoro::Task<bool> loadFlag(QString name, bool fallback);
    QCoro::Task<> deleteRememberedToken();

    EngineContext &_context;
    WindowsSharedPreferencesStore &_prefs;
    std::optional<QString> _sessionOnlyToken;
    std::optional<QString> _clientInstanceId;
    bool _warnedNoCredentialStore = false;
    bool _rememberFailed = false;
};

} // namespace palvero
