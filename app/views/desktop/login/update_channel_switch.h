#pragma once

#include <QtWidgets/QFrame>

class QLabel;

namespace palvero {

class AppSettings;
class ToggleSwitch;

/// The release-channel switch: "BETA" or "STABLE" and a switch that is on for "beta",
/// following the "updateChannel" setting. Turning it only saves the setting; the login scope
/// hears the change and checks for updates again.
class UpdateChannelSwitch final : public QFrame {
    Q_OBJECT
public:
    explicit UpdateChannelSwitch(AppSettings &settings, QWidget *parent = nullptr);

private:
    void sync();

    AppSettings &_settings;
    QLabel *_label;
    ToggleSwitch *_switch;
};

} // namespace palvero
