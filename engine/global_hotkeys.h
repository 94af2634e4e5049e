#pragma once

// The global-hotkey plug-in: key combinations that reach the application from anywhere.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::GlobalHotkeys) and register under `GlobalHotkeys::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QKeySequence>
#include <functional>

namespace palvero::engine {

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    static QString pluginName() { return QStringLiteral("global_hotkeys"); }

    using Listener = std::function<void(const QString &id)>;
    /// Binds `keys` to `id`, replacing an earlier binding of that id; false when the system
    /// refused the combination (taken by another program, or not supported here).
    virtual bool registerHotkey(const QString &id, const QKeySequence &keys) = 0;
    virtual void unregisterHotkey(const QString &id) = 0;
    virtual void unregisterAll() = 0;
    /// Called with the id of each pressed hotkey.
    virtual void setListener(Listener listener) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::GlobalHotkeys, "org.palvero.engine.GlobalHotkeys/1")
