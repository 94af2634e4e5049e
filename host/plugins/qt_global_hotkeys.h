#pragma once

#include "engine/global_hotkeys.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

namespace palvero::host {

/// Global hotkeys. Grabbing keys from the whole desktop is not wired on this platform yet:
/// every registration is refused (false), as the interface allows, and nothing is grabbed.
class QtGlobalHotkeys final : public QObject, public engine::GlobalHotkeys {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::GlobalHotkeys)
public:
    using QObject::QObject;

    bool registerHotkey(const QString &id, const QKeySequence &keys) override;
    void unregisterHotkey(const QString &id) override { _refused.remove(id); }
    void unregisterAll() override { _refused.clear(); }
    void setListener(Listener listener) override { _listener = std::move(listener); }

private:
    QHash<QString, QKeySequence> _refused;
    Listener _listener;
};

} // namespace palvero::host
