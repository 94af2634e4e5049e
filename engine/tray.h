#pragma once

// The tray plug-in: the engine's icon and menu in the system tray.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::Tray) and register under `Tray::pluginName()`.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>

namespace palvero::engine {

struct TrayMenuItem {
    QString key;
    QString label;
    bool separator = false; ///< a line; key and label are ignored
};

class Tray {
public:
    virtual ~Tray() = default;

    static QString pluginName() { return QStringLiteral("tray"); }

    /// What the icon reports of the pointer: left-button presses (each press of a double click
    /// too) and the right button's menu request.
    enum class MouseEvent { leftMouseDown, rightMouseUp };
    using MouseListener = std::function<void(MouseEvent event)>;
    using MenuListener = std::function<void(const QString &key)>;
    using AvailableListener = std::function<void()>;
    /// False when the desktop offers no system tray.
    virtual bool isAvailable() const = 0;
    /// Called once when a tray that was missing appears (a panel that starts after the
    /// program); the plug-in watches for it while a listener is set. An empty one stops it.
    virtual void setAvailableListener(AvailableListener listener) = 0;
    virtual void setIcon(const QString &iconPath) = 0;
    virtual void setToolTip(const QString &text) = 0;
    /// Replaces the menu; each item is shown with its label and reported by its key.
    virtual void setMenu(const QList<TrayMenuItem> &items) = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    /// Shows the menu at the pointer.
    virtual void popUpMenu() = 0;
    virtual void setMouseListener(MouseListener listener) = 0;
    virtual void setMenuListener(MenuListener listener) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::Tray, "org.palvero.engine.Tray/1")
