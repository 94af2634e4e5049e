/*
 * Passes hotkey lookups and changes on to the keybindings service and keeps no copy of them. A
 * change reaches listeners through the service's own signal, which the constructor forwards, so
 * the setters do not notify. The service must outlive this object.
 */
#include "viewmodels/settings/controls_settings_view_model.h"

#include "services/desktop/keybindings_service.h"

namespace palvero {

ControlsSettingsViewModel::ControlsSettingsViewModel(KeybindingsService &keybindings, QObject *parent)
    : ChangeNotifier(parent), _keybindings(keybindings),
      _listener(connect(&keybindings, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners))
{
}

ControlsSettingsViewModel::~ControlsSettingsViewModel()
{
    dispose();
}

engine::HotKey ControlsSettingsViewModel::hotKeyFor(const QString &actionId) const
{
    return _keybindings.hotKeyFor(actionId);
}

QCoro::Task<> ControlsSettingsViewModel::setHotKey(QString actionId, engine::HotKey hotKey)
{
    auto setting = _keybindings.setHotKey(std::move(actionId), std::move(hotKey));
    co_await setting;
}

QCoro::Task<> ControlsSettingsViewModel::resetToDefault(QString actionId)
{
    auto resetting = _keybindings.resetToDefault(std::move(actionId));
    co_await resetting;
}

// May run before the destructor calls it again: disconnecting a connection that is already cut
// does nothing.
void ControlsSettingsViewModel::dispose()
{
    disconnect(_listener);
}

} // namespace palvero
