#pragma once

#include "engine/global_hotkeys.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMetaObject>

namespace palvero {

class KeybindingsService;

/// The Controls section's view of the hotkey bindings; it notifies whenever the service does.
class ControlsSettingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit ControlsSettingsViewModel(KeybindingsService &keybindings, QObject *parent = nullptr);
    ~ControlsSettingsViewModel() override;

    KeybindingsService &keybindings() const { return _keybindings; }
    engine::HotKey hotKeyFor(const QString &actionId) const;
    QCoro::Task<> setHotKey(QString actionId, engine::HotKey hotKey);
    QCoro::Task<> resetToDefault(QString actionId);

    void dispose();

private:
    KeybindingsService &_keybindings;
    QMetaObject::Connection _listener;
};

} // namespace palvero
