/*
 * Stands between a settings screen and the stored settings. Setters normalise the value where
 * needed, most compare it with the stored one, and then they wait for the write. They do not
 * notify: the stored settings' notifiers do, and the constructor forwards those signals. State of
 * its own is limited to the selected section and the answer to the biometric query, which starts
 * during construction and arrives whenever the platform replies.
 */
#include "viewmodels/settings/settings_view_model.h"

#include "global/app_settings.h"
#include "services/desktop/autostart_service.h"
#include "toolkit/mounted.h"

namespace palvero {

namespace {

// Blank text counts as not set: "  " gives the fallback, and other text loses its outer blanks.
QString orDefault(const QString &value, const char *fallback)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QString::fromLatin1(fallback) : trimmed;
}

} // namespace

SettingsViewModel::SettingsViewModel(AppSettings &settings, AutostartService &autostart,
                                     BiometricAuthService biometric, QObject *parent)
    : ChangeNotifier(parent), _settings(settings), _autostart(autostart), _biometric(biometric)
{
    const ChangeNotifier *notifiers[] = {
        &settings.isDarkModeNotifier,  &settings.localeNotifier,      &settings.regionFormatNotifier,
        &settings.dateFormatNotifier,  &settings.startViewNotifier,   &settings.closeToTrayNotifier,
        &settings.autoStartNotifier,   &settings.biometricLoginEnabledNotifier,
        &settings.saveCredentialsNotifier,
    };
    // The connections are kept so that dispose() can cut them before the object itself goes.
    for (const ChangeNotifier *notifier : notifiers)
        _settingsListener.append(connect(notifier, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners));
    // Not waited for; the platform's answer comes in later.
    auto testing = refreshBiometricSupport();
    // Destroying the task object does not stop the coroutine, which runs on after the constructor
    // has returned.
    Q_UNUSED(testing);
}

SettingsViewModel::~SettingsViewModel()
{
    dispose();
}

QCoro::Task<> SettingsViewModel::refreshBiometricSupport()
{
    // The model may be destroyed before the platform answers; the late answer is then dropped.
    Mounted self(this);
    auto asking = _biometric.isSupported();
    const bool supported = co_await asking;
    if (!self)
        co_return;
    _biometricSupported = supported;
    // Tells "not supported" apart from "not answered yet", since _biometricSupported is false in
    // both cases.
    _biometricTested = true;
    notifyListeners();
}

void SettingsViewModel::setSelectedIndex(int index)
{
    if (index == _selectedIndex)
        return;
    _selectedIndex = index;
    notifyListeners();
}

QString SettingsViewModel::localeCode() const
{
    // "de_DE" gives "de"; the territory is cut off.
    return _settings.locale().name().section(QLatin1Char('_'), 0, 0);
}

QCoro::Task<> SettingsViewModel::setLocaleCode(QString code)
{
    // " DE " becomes "de", and everything else, "fr" as well as an empty code, becomes "en".
    const QString normalised = code.trimmed().toLower() == QLatin1String("de") ? QStringLiteral("de")
                                                                               : QStringLiteral("en");
    // Compares the language alone, so choosing "de" while "de_AT" is stored writes nothing.
    if (normalised == localeCode())
        co_return;
    auto saving = _settings.saveLocale(normalised);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setDarkMode(bool value)
{
    if (value == _settings.isDarkMode())
        co_return;
    auto saving = _settings.saveThemeMode(value);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setRegionFormat(QString value)
{
    // Normalised before the comparison, so a blank value writes nothing when the default is
    // already stored.
    const QString normalised = orDefault(value, AppSettings::kDefaultRegionFormat);
    if (normalised == _settings.regionFormat())
        co_return;
    auto saving = _settings.saveRegionFormat(normalised);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setDateFormat(QString value)
{
    const QString normalised = orDefault(value, AppSettings::kDefaultDateFormat);
    if (normalised == _settings.dateFormat())
        co_return;
    auto saving = _settings.saveDateFormat(normalised);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setStartView(QString value)
{
    const QString normalised = orDefault(value, AppSettings::kDefaultStartView);
    if (normalised == _settings.startView())
        co_return;
    auto saving = _settings.saveStartView(normalised);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setCloseToTray(bool value)
{
    if (value == _settings.closeToTray())
        co_return;
    auto saving = _settings.saveCloseToTray(value);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setRememberMe(bool value)
{
    auto saving = _settings.setRememberMeEnabled(value);
    co_await saving;
}

QCoro::Task<> SettingsViewModel::setBiometricLoginEnabled(bool value)
{
    auto saving = _settings.saveBiometricLoginEnabled(value);
    co_await saving;
}

QCoro::Task<std::optional<QString>> SettingsViewModel::setAutoStart(bool value)
{
    if (value == _settings.autoStart())
        co_return std::nullopt;
    // The model may be gone once the autostart change has finished, so the write after it uses
    // this local reference instead of the member.
    AppSettings &settings = _settings;
    try {
        // If this fails, the catch block returns before anything is stored, and the setting keeps
        // its old value.
        auto changing = value ? _autostart.enable() : _autostart.disable();
        co_await changing;
        auto saving = settings.saveAutoStart(value);
        co_await saving;
    } catch (const std::exception &error) {
        // The failure is returned as text instead of being thrown, so the caller has to look at
        // the result.
        co_return QStringLiteral("Autostart konnte nicht geändert werden: ") + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

void SettingsViewModel::dispose()
{
    for (const QMetaObject::Connection &connection : std::as_const(_settingsListener))
        disconnect(connection);
    // With the list empty, the destructor's second call to dispose() has nothing left to
    // disconnect.
    _settingsListener.clear();
}

} // namespace palvero
