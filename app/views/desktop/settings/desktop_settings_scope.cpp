/*
 * Owns the autostart service and the two view models behind the settings screen, and fills itself
 * with that screen. Construction follows the member order in the class: the settings model needs
 * the service, and the screen needs both models, so that order has to stay.
 */
#include "views/desktop/settings/desktop_settings_scope.h"

#include "global/engine_context.h"
#include "services/desktop/autostart_service.h"
#include "viewmodels/settings/controls_settings_view_model.h"
#include "viewmodels/settings/settings_view_model.h"
#include "views/desktop/settings/desktop_settings_screen.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopSettingsScope::DesktopSettingsScope(EngineContext &context, KeybindingsService &keybindings,
                                           const QString &category, QWidget *parent)
    : QWidget(parent), _autostart(std::make_unique<AutostartService>(context.log())),
      _settings(std::make_unique<SettingsViewModel>(context.settings(), *_autostart)),
      _controls(std::make_unique<ControlsSettingsViewModel>(keybindings)),
      _screen(new DesktopSettingsScreen(context, *_settings, *_controls, category, this))
{
    setObjectName(QStringLiteral("DesktopSettingsScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
}

// The explicit delete is needed because `~QWidget` deletes children only after this class's own
// members are destroyed. It also takes the screen off the child list, so it isn't deleted twice.
DesktopSettingsScope::~DesktopSettingsScope()
{
    // The screen goes before the models it shows.
    delete _screen;
}

} // namespace palvero
