/*
 * Moves the user's settings between the preferences layer and a set of notifiers, and the session
 * token between memory and the credential store. `init` awaits one load after another and puts
 * each result in its notifier; most savers go the other way, writing first and setting the
 * notifier once the write returns. A coroutine can still be suspended when the object is
 * destroyed, so those that touch members after an await hold a QPointer and test it first. The
 * token methods share `_sessionOnlyToken` and one credential-store entry, and reading prefers the
 * session copy. Until `init` has run, the notifiers hold their defaults.
 */
#include "global/app_settings.h"

#include "engine/credential_store.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace palvero {

namespace {

// Names of the preferences, without the layer's prefix.
namespace key {
// These literals are the names the values are stored under, mixed spelling included: changing one
// leaves the old value unread, and the setting falls back to its default.
const QString locale = QStringLiteral("locale");
const QString isDarkMode = QStringLiteral("isDarkMode");
const QString isProd = QStringLiteral("isProd");
const QString updateChannel = QStringLiteral("updateChannel");
const QString regionFormat = QStringLiteral("regionFormat");
const QString dateFormat = QStringLiteral("dateFormat");
const QString startView = QStringLiteral("startView");
const QString closeToTray = QStringLiteral("closeToTray");
const QString closeToTrayHintShown = QStringLiteral("closeToTrayHintShown");
const QString autoStart = QStringLiteral("autoStart");
const QString biometricLoginEnabled = QStringLiteral("biometric_login_enabled");
const QString saveCredentials = QStringLiteral("saveCredentials");
const QString autoLogin = QStringLiteral("autoLogin");
const QString email = QStringLiteral("email");
const QString clientInstanceId = QStringLiteral("client_instance_id");
// Written only by earlier versions; moved to the credential store by `init`.
const QString plainFileToken = QStringLiteral("auth_token");
} // namespace key

// Strips both ends and puts the fallback in place of a blank result: " DE " gives "DE", three
// spaces give the fallback. The region, date and start-view savers use it; their loads return the
// stored text untrimmed.
QString trimmedOr(const QString &value, const char *fallback)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QLatin1String(fallback) : trimmed;
}

// One source for the entry name, so that writing, reading, deleting and migrating all reach the
// same secret.
QString tokenEntry()
{
    return QLatin1String(AppSettings::kAuthTokenEntry);
}

} // namespace

// Keeps references to the context and its preferences, so both must outlive this object.
AppSettings::AppSettings(EngineContext &context, QObject *parent)
    : QObject(parent), _context(context), _prefs(context.preferences())
{
}

AppSettings::~AppSettings() = default;

// Applied on loading as well as on saving, so an odd stored value does not reach the notifier: "
// Beta " gives "beta", while "nightly" or a missing key gives "stable".
QString AppSettings::_normalizeUpdateChannel(const std::optional<QString> &value)
{
    if (value && value->trimmed().toLower() == QLatin1String("beta"))
        return QStringLiteral("beta");
    return QLatin1String(kDefaultUpdateChannel);
}

// Looked up anew on each call rather than cached. The result may be null, and each caller tests it
// before use.
engine::CredentialStore *AppSettings::credentialStore() const
{
    engine::PluginRegistrar *registrar = _context.registrar();
    return registrar ? registrar->plugin<engine::CredentialStore>(engine::CredentialStore::pluginName())
                     : nullptr;
}

// The flag limits the warning to one per object, since both saving and migrating a token can run
// into the missing store.
void AppSettings::warnNoCredentialStore()
{
    if (_warnedNoCredentialStore)
        return;
    _warnedNoCredentialStore = true;
    _context.log().warn(QStringLiteral(
        "No credential store available; the session token is not remembered for the next start"));
}

// --- loading -----------------------------------------------------------------------------

QCoro::Task<> AppSettings::init()
{
    // The coroutine frame holds a bare `this`, which does not keep the object alive across a
    // suspension. The QPointer turns null on destruction, so each await below is followed by a
    // test before the next member is touched.
    QPointer self(this);
    const QString locale = co_await loadLocale();
    if (!self)
        co_return;
    localeNotifier.setValue(QLocale(locale));
    const bool darkMode = co_await loadThemeMode();
    if (!self)
        co_return;
    isDarkModeNotifier.setValue(darkMode);
    const bool isProd = co_await loadIsProd();
    if (!self)
        co_return;
    isProdNotifier.setValue(isProd);
    const QString channel = co_await loadUpdateChannel();
    if (!self)
        co_return;
    updateChannelNotifier.setValue(channel);
    const QString regionFormat = co_await loadRegionFormat();
    if (!self)
        co_return;
    regionFormatNotifier.setValue(regionFormat);
    const QString dateFormat = co_await loadDateFormat();
    if (!self)
        co_return;
    dateFormatNotifier.setValue(dateFormat);
    const QString startView = co_await loadStartView();
    if (!self)
        co_return;
    startViewNotifier.setValue(startView);
    const bool closeToTray = co_await loadCloseToTray();
    if (!self)
        co_return;
    closeToTrayNotifier.setValue(closeToTray);
    const bool hintShown = co_await loadCloseToTrayHintShown();
    if (!self)
        co_return;
    closeToTrayHintShownNotifier.setValue(hintShown);
    const bool autoStart = co_await loadAutoStart();
    if (!self)
        co_return;
    autoStartNotifier.setValue(autoStart);
    // Stays an optional up to the notifier, so that a choice never made remains distinct from a
    // stored false.
    const std::optional<bool> biometric = co_await loadBiometricLoginEnabled();
    if (!self)
        co_return;
    biometricLoginEnabledNotifier.setValue(biometric);
    const bool saveCredentials = co_await loadSaveCredentials();
    if (!self)
        co_return;
    saveCredentialsNotifier.setValue(saveCredentials);

    // The returned id is not needed here; the call is made so that `_clientInstanceId` is filled
    // and a new id is written during start-up.
    co_await getOrCreateClientInstanceId();
    if (!self)
        co_return;
    // No test follows because nothing of the object is used after this last step.
    co_await migratePlainFileToken();
}

// Name and fallback are taken by value: they then live in the coroutine frame, where references to
// a caller's temporaries could dangle once the task is suspended.
QCoro::Task<QString> AppSettings::loadText(QString name, QString fallback)
{
    const std::optional<QString> value = co_await _prefs.getString(std::move(name));
    co_return value.value_or(fallback);
}

QCoro::Task<bool> AppSettings::loadFlag(QString name, bool fallback)
{
    const std::optional<bool> value = co_await _prefs.getBool(std::move(name));
    co_return value.value_or(fallback);
}

// Not a coroutine itself: it hands on the task of `loadText`, which already owns copies of its
// arguments.
QCoro::Task<QString> AppSettings::loadLocale()
{
    return loadText(key::locale, QLatin1String(kDefaultLocale));
}

QCoro::Task<bool> AppSettings::loadThemeMode()
{
    return loadFlag(key::isDarkMode, kDefaultDarkMode);
}

QCoro::Task<bool> AppSettings::loadIsProd()
{
    return loadFlag(key::isProd, kDefaultIsProd);
}

QCoro::Task<QString> AppSettings::loadUpdateChannel()
{
    // Has to be a coroutine, unlike its neighbours, because the value is normalised after it
    // arrives.
    co_return _normalizeUpdateChannel(co_await _prefs.getString(key::updateChannel));
}

QCoro::Task<QString> AppSettings::loadRegionFormat()
{
    return loadText(key::regionFormat, QLatin1String(kDefaultRegionFormat));
}

QCoro::Task<QString> AppSettings::loadDateFormat()
{
    return loadText(key::dateFormat, QLatin1String(kDefaultDateFormat));
}

QCoro::Task<QString> AppSettings::loadStartView()
{
    return loadText(key::startView, QLatin1String(kDefaultStartView));
}

QCoro::Task<bool> AppSettings::loadCloseToTray()
{
    return loadFlag(key::closeToTray, kDefaultCloseToTray);
}

QCoro::Task<bool> AppSettings::loadCloseToTrayHintShown()
{
    return loadFlag(key::closeToTrayHintShown, kDefaultCloseToTrayHintShown);
}

QCoro::Task<bool> AppSettings::loadAutoStart()
{
    return loadFlag(key::autoStart, kDefaultAutoStart);
}

QCoro::Task<std::optional<bool>> AppSettings::loadBiometricLoginEnabled()
{
    return _prefs.getBool(key::biometricLoginEnabled);
}

QCoro::Task<bool> AppSettings::loadSaveCredentials()
{
    return loadFlag(key::saveCredentials, kDefaultSaveCredentials);
}

// Has no notifier and no part in `init`; a caller that needs the flag has to await this load.
QCoro::Task<bool> AppSettings::loadAutoLogin()
{
    return loadFlag(key::autoLogin, kDefaultAutoLogin);
}

QCoro::Task<QString> AppSettings::loadEmail()
{
    // The parentheses matter: without them `trimmed` would be applied to the task instead of the
    // awaited text.
    co_return (co_await loadText(key::email, QString())).trimmed();
}

// --- saving ------------------------------------------------------------------------------
// Each saver waits for the file write, then sets the notifier; the write's failure is not
// reported (the layer's memory copy keeps the value for this run).

QCoro::Task<> AppSettings::saveLocale(QString code)
{
    // The same pattern runs through the savers below: the write happens even if the object dies
    // meanwhile, and just the notifier step is then skipped.
    QPointer self(this);
    co_await _prefs.setString(key::locale, code);
    if (self)
        localeNotifier.setValue(QLocale(code));
}

QCoro::Task<> AppSettings::saveThemeMode(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::isDarkMode, value);
    if (self)
        isDarkModeNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveIsProd(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::isProd, value);
    if (self)
        isProdNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveUpdateChannel(QString value)
{
    // Normalised once up front, so the file and the notifier receive the same text.
    const QString channel = _normalizeUpdateChannel(value);
    QPointer self(this);
    co_await _prefs.setString(key::updateChannel, channel);
    if (self)
        updateChannelNotifier.setValue(channel);
}

QCoro::Task<> AppSettings::saveRegionFormat(QString value)
{
    // The local lives in the coroutine frame, so it is still valid for the notifier after the
    // write has suspended.
    const QString format = trimmedOr(value, kDefaultRegionFormat);
    QPointer self(this);
    co_await _prefs.setString(key::regionFormat, format);
    if (self)
        regionFormatNotifier.setValue(format);
}

QCoro::Task<> AppSettings::saveDateFormat(QString value)
{
    const QString format = trimmedOr(value, kDefaultDateFormat);
    QPointer self(this);
    co_await _prefs.setString(key::dateFormat, format);
    if (self)
        dateFormatNotifier.setValue(format);
}

QCoro::Task<> AppSettings::saveStartView(QString value)
{
    const QString view = trimmedOr(value, kDefaultStartView);
    QPointer self(this);
    co_await _prefs.setString(key::startView, view);
    if (self)
        startViewNotifier.setValue(view);
}

QCoro::Task<> AppSettings::saveCloseToTray(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::closeToTray, value);
    if (self)
        closeToTrayNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveCloseToTrayHintShown()
{
    // Takes no value because the hint goes one way, from not shown to shown; nothing here resets
    // it.
    QPointer self(this);
    co_await _prefs.setBool(key::closeToTrayHintShown, true);
    if (self)
        closeToTrayHintShownNotifier.setValue(true);
}

QCoro::Task<> AppSettings::saveAutoStart(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::autoStart, value);
    if (self)
        autoStartNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveBiometricLoginEnabled(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::biometricLoginEnabled, value);
    if (self)
        biometricLoginEnabledNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveSaveCredentials(bool value)
{
    QPointer self(this);
    co_await _prefs.setBool(key::saveCredentials, value);
    if (self)
        saveCredentialsNotifier.setValue(value);
}

QCoro::Task<> AppSettings::saveAutoLogin(bool value)
{
    // Needs no QPointer, as no member is touched after the await. The same holds for `saveEmail`.
    co_await _prefs.setBool(key::autoLogin, value);
}

QCoro::Task<> AppSettings::saveEmail(QString value)
{
    co_await _prefs.setString(key::email, value);
}

QCoro::Task<> AppSettings::setRememberMeEnabled(bool enabled)
{
    QPointer self(this);
    co_await saveSaveCredentials(enabled);
    // Switching on ends here and leaves e-mail and token alone; switching off carries on to forget
    // both.
    if (!self || enabled)
        co_return;
    // Stores an empty text rather than removing the key; `loadEmail` answers "" in either case.
    co_await saveEmail(QString());
    if (self)
        co_await clearAuthToken();
}

// --- the token ---------------------------------------------------------------------------

QCoro::Task<> AppSettings::deleteRememberedToken()
{
    // Without a store there is nothing to delete, and the call ends quietly with no warning.
    if (engine::CredentialStore *store = credentialStore())
        co_await store->deleteSecret(tokenEntry());
}

// Has three outcomes: a token for this session in memory, a token written to the store, or, for a
// blank token with `persist`, a deleted entry. A failed or impossible write sets
// `_rememberFailed`, which `takeRememberFailure` reads and clears.
QCoro::Task<> AppSettings::saveAuthToken(QString token, bool persist)
{
    const QString trimmed = token.trimmed();
    // Cleared before any branch, so that a failure of an earlier login is not reported for this
    // one.
    _rememberFailed = false;
    if (!persist) {
        // Set before the await, so a `loadAuthToken` running while the deletion is pending already
        // finds the new token.
        _sessionOnlyToken = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        // A token remembered from an earlier login must go, or the next start would pick it up
        // although this login was not to be remembered.
        co_await deleteRememberedToken();
        co_return;
    }
    if (trimmed.isEmpty()) {
        co_await deleteRememberedToken();
        co_return;
    }
    // `loadAuthToken` prefers the session copy, so an older one left here would hide the token
    // about to be stored.
    _sessionOnlyToken.reset();
    engine::CredentialStore *store = credentialStore();
    // Without the store "remember me" is lost; the running session keeps the token the login
    // holds in memory, and the next start asks for the password.
    if (!store) {
        warnNoCredentialStore();
        _rememberFailed = true;
        co_return;
    }
    QPointer self(this);
    const bool stored = co_await store->writeSecret(tokenEntry(), trimmed);
    // After destruction neither the flag nor the context may be touched; after success there is
    // nothing left to do.
    if (!self || stored)
        co_return;
    _rememberFailed = true;
    // The store's reason goes in brackets and is left out when blank, which avoids an empty " ()"
    // in the log. The token itself is not part of the message.
    const QString reason = store->lastError().trimmed();
    _context.log().warn(QStringLiteral("Could not remember the session token in the credential store")
                        + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')'))
                        + QStringLiteral("; the next start asks for the password"));
}

QCoro::Task<QString> AppSettings::loadAuthToken()
{
    // Answers without touching the store when a session token is held. Otherwise a missing store
    // and a missing entry both give "", so callers cannot tell the two apart.
    if (_sessionOnlyToken && !_sessionOnlyToken->trimmed().isEmpty())
        co_return _sessionOnlyToken->trimmed();
    engine::CredentialStore *store = credentialStore();
    if (!store)
        co_return QString();
    const std::optional<QString> remembered = co_await store->readSecret(tokenEntry());
    co_return remembered.value_or(QString()).trimmed();
}

QCoro::Task<> AppSettings::clearAuthToken()
{
    // Dropped before the await, so the session copy is gone at once even while the store is still
    // deleting.
    _sessionOnlyToken.reset();
    co_await deleteRememberedToken();
}

QCoro::Task<> AppSettings::migratePlainFileToken()
{
    QPointer self(this);
    // A missing key is the normal case once the move has been made, and ends the work here.
    const std::optional<QString> plain = co_await _prefs.getString(key::plainFileToken);
    if (!self || !plain)
        co_return;
    const QString token = plain->trimmed();
    // A blank value is not worth moving, but its key is still removed below.
    if (!token.isEmpty()) {
        if (engine::CredentialStore *store = credentialStore()) {
            const std::optional<QString> held = co_await store->readSecret(tokenEntry());
            if (!self)
                co_return;
            // A token already in the store wins over the one from the file. Example: the store
            // holds "A" and the file "B"; "A" stays and "B" is dropped.
            if (held.value_or(QString()).trimmed().isEmpty())
                co_await store->writeSecret(tokenEntry(), token);
        } else {
            warnNoCredentialStore();
        }
        // The awaited write may have outlived the object, and the removal below uses `_prefs`.
        if (!self)
            co_return;
    }
    // Removed also when the credential store could not take it: the token must not stay in a
    // plain file, and the user signs in again at worst.
    co_await _prefs.removeValue(key::plainFileToken);
}

// Tries memory, then the file, then makes a new id. The memory copy is what keeps the answer the
// same for later callers, even if the write fails.
QCoro::Task<QString> AppSettings::getOrCreateClientInstanceId()
{
    if (_clientInstanceId && !_clientInstanceId->trimmed().isEmpty())
        co_return QString(*_clientInstanceId); // a copy: an lvalue would be moved from
    QPointer self(this);
    const std::optional<QString> stored = co_await _prefs.getString(key::clientInstanceId);
    // With the object gone the id can be neither cached nor created, so the caller gets what the
    // file held, or "".
    if (!self)
        co_return stored.value_or(QString()).trimmed();
    // A concurrent caller may have settled the id while this one waited for the file.
    if (_clientInstanceId && !_clientInstanceId->trimmed().isEmpty())
        co_return QString(*_clientInstanceId); // a copy: an lvalue would be moved from
    // A blank stored id counts as missing and is replaced like an absent one.
    QString id = stored.value_or(QString()).trimmed();
    const bool created = id.isEmpty();
    if (created)
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Cached before the write suspends: a second caller arriving during the write then gets this
    // id instead of generating another.
    _clientInstanceId = id;
    if (created)
        co_await _prefs.setString(key::clientInstanceId, id);
    co_return id;
}

} // namespace palvero
