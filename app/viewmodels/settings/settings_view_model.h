#pragma once

#include "toolkit/change_notifier.h"
#include "viewmodels/login/login_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMetaObject>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class AppSettings;
class AutostartService;

/// The app settings screen's state: the visible section and the biometric support test. The
/// setting values themselves stay in `AppSettings`; every stored change of the nine settings
/// the screen shows notifies this model, whoever made it.
class SettingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kAppearance = 0;
    static constexpr int kLanguage = 1;
    static constexpr int kControls = 2;

    SettingsViewModel(AppSettings &settings, AutostartService &autostart, BiometricAuthService biometric = {},
                      QObject *parent = nullptr);
    ~SettingsViewModel() override;

    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);
    bool biometricSupported() const { return _biometricSupported; }
    bool biometricTested() const { return _biometricTested; }
    QCoro::Task<> refreshBiometricSupport();

    AppSettings &settings() const { return _settings; }
    /// "de" or "en".
    QString localeCode() const;

    // Each writes only a value that differs from the stored one (remember-me and biometrics
    // always write) and completes once it is stored.
    QCoro::Task<> setLocaleCode(QString code);
    QCoro::Task<> setDarkMode(bool value);
    QCoro::Task<> setRegionFormat(QString value);
    QCoro::Task<> setDateFormat(QString value);
    QCoro::Task<> setStartView(QString value);
    QCoro::Task<> setCloseToTray(bool value);
    QCoro::Task<> setRememberMe(bool value);
    QCoro::Task<> setBiometricLoginEnabled(bool value);
    /// Changes the autostart entry first and stores the setting only after that succeeded;
    /// answers the failure's text, none on success or when nothing changes.
    QCoro::Task<std::optional<QString>> setAutoStart(bool value);

    void dispose();

private:
    AppSettings &_settings;
    AutostartService &_autostart;
    BiometricAuthService _biometric;
    QList<QMetaObject::Connection> _settingsListener;
    int _selectedIndex = 0;
    bool _biometricSupported = false;
    bool _biometricTested = false;
};

} // namespace palvero
