#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace palvero {

class AppSettings;
class LocalizationScope;
class SessionLog;
class ToggleSwitch;

/// The release-channel switch: "BETA" or "STABLE" and a switch that is on for "beta",
/// following the "updateChannel" setting. Turning it only saves the setting; the login scope
/// hears the change and checks for updates again.
class UpdateChannelSwitch final : public QFrame {
    Q_OBJECT
public:
    UpdateChannelSwitch(AppSettings &settings, const LocalizationScope &texts, SessionLog &log,
                        QWidget *parent = nullptr);

private:
    void sync();

    AppSettings &_settings;
    const LocalizationScope &_texts;
    SessionLog &_log;
    QLabel *_label;
    ToggleSwitch *_switch;
};

} // namespace palvero
