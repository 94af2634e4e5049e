#pragma once

// The multi-window plug-in: secondary windows, each with an engine of its own, their argument
// texts and named method calls between windows. Each engine has its own instance, which knows
// the engine's window. Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::MultiWindow) and register under `MultiWindow::pluginName()`.

#include <QCoro/QCoroTask>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <stdexcept>

namespace palvero::engine {

class MultiWindow {
public:
    virtual ~MultiWindow() = default;

    static QString pluginName() { return QStringLiteral("multi_window"); }

    /// The main window's id; secondary windows get ids from 1 up, never reused.
    static constexpr qint64 kMainWindowId = 0;

    /// The answer to a method call; an invalid QVariant is none.
    using MethodHandler = std::function<QVariant(const QString &method, const QVariant &arguments)>;
    using WindowsChangedListener = std::function<void()>;

    /// Creates a hidden secondary window whose engine starts with the entry-point arguments
    /// "multi_window", its id and `arguments`. Answers the new window's id.
    virtual qint64 createWindow(const QString &arguments) = 0;
    /// Ids of the windows that exist, the main window included.
    virtual QList<qint64> windowIds() const = 0;
    virtual bool windowExists(qint64 windowId) const = 0;

    /// The id of this engine's window.
    virtual qint64 currentWindowId() const = 0;
    /// The argument text this engine's window was created with; empty for the main window.
    virtual QString currentWindowArguments() const = 0;

    /// Operations on another window (or this one) by id; false when the window does not exist.
    virtual bool showWindow(qint64 windowId) = 0;
    virtual bool hideWindow(qint64 windowId) = 0;
    virtual bool closeWindow(qint64 windowId) = 0;
    virtual bool setWindowFrame(qint64 windowId, const QRect &frame) = 0;
    virtual bool setWindowTitle(qint64 windowId, const QString &title) = 0;

    /// Calls `method` with one argument (a map, a text, or none) on the window's method handler.
    /// Always delivered later from the event loop, never inside this call. Throws
    /// `WindowMethodError` when the window does not exist or has no handler.
    virtual QCoro::Task<QVariant> invokeMethod(qint64 windowId, QString method, QVariant arguments) = 0;
    /// Answers every method call addressed to this engine's window; an empty handler removes it.
    virtual void setMethodHandler(MethodHandler handler) = 0;

    /// Called, later from the event loop, whenever a window was created or went away.
    virtual void setWindowsChangedListener(WindowsChangedListener listener) = 0;
};

/// A method call that could not be delivered.
class WindowMethodError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::MultiWindow, "org.palvero.engine.MultiWindow/1")
