#pragma once

// The window-management plug-in: the engine's own top-level window.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::WindowManager) and register under `WindowManager::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <functional>

namespace palvero::engine {

class WindowManager {
public:
    virtual ~WindowManager() = default;

    static QString pluginName() { return QStringLiteral("window_manager"); }

    using CloseListener = std::function<void()>;
    /// Prepares the window for the calls below; repeated calls change nothing.
    virtual void ensureInitialized() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void focus() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual bool isAlwaysOnTop() const = 0;
    /// While set, a close request by the user does not close the window; the close listener
    /// hears of it instead.
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void setCloseListener(CloseListener listener) = 0;
    /// Closes the window for good, whatever prevent-close says.
    virtual void destroy() = 0;
    /// Whether the window is the active one (has the input focus).
    virtual bool hasFocus() const { return false; }
    /// The native window handle; 0 without a native window.
    virtual quintptr nativeHandle() const { return 0; }
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::WindowManager, "org.palvero.engine.WindowManager/1")
