#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>

namespace palvero {

class AutostartService;
class ControlsSettingsViewModel;
class DesktopSettingsScreen;
class EngineContext;
class KeybindingsService;
class SettingsViewModel;

/// Makes the app settings' view models for one visit of the screen and hosts the screen; they
/// live as long as the scope, whatever section the route names meanwhile.
class DesktopSettingsScope final : public QWidget {
    Q_OBJECT
public:
    DesktopSettingsScope(EngineContext &context, KeybindingsService &keybindings, const QString &category,
                         QWidget *parent = nullptr);
    ~DesktopSettingsScope() override;

    SettingsViewModel &settingsViewModel() const { return *_settings; }
    ControlsSettingsViewModel &controlsViewModel() const { return *_controls; }
    DesktopSettingsScreen *screen() const { return _screen; }

private:
    std::unique_ptr<AutostartService> _autostart;
    std::unique_ptr<SettingsViewModel> _settings;
    std::unique_ptr<ControlsSettingsViewModel> _controls;
    DesktopSettingsScreen *_screen;
};

} // namespace palvero
