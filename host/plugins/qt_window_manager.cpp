/*
 * Carries out the engine's window requests on the controller's host window and lets the engine
 * hold back a close. Operations ask the controller for the window afresh and do nothing, or answer
 * false or zero, when there is none. Close requests come in through an event handler installed by
 * the constructor, which swallows them while prevention is on and tells the listener afterwards.
 * The on-top flag may live on the native window rather than on the widget, so its setter and
 * getter must look in the same place.
 */
#include "host/plugins/qt_window_manager.h"

#include "host/engine_view_controller.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace palvero::host {

QtWindowManager::QtWindowManager(EngineViewController &controller) : QObject(&controller), _controller(controller)
{
    controller.addTopLevelEventHandler(this, [this](QEvent *event) { return handleWindowEvent(event); });
}

// Returns true only for a close it has refused. Other events, and closes while prevention is off,
// pass through untouched.
bool QtWindowManager::handleWindowEvent(QEvent *event)
{
    if (event->type() != QEvent::Close || !_preventClose)
        return false;
    // An ignored close event leaves the window open.
    event->ignore();
    // The listener runs from the event loop, after the close event has been delivered, so it may
    // destroy the window. With `this` as context, the call is dropped if this object goes first.
    if (_closeListener)
        QTimer::singleShot(0, this, [this] {
            // The listener may have been cleared since the timer was set.
            if (_closeListener)
                _closeListener();
        });
    return true;
}

void QtWindowManager::show()
{
    if (QWidget *window = _controller.hostWindow())
        window->show();
}

void QtWindowManager::hide()
{
    if (QWidget *window = _controller.hostWindow())
        window->hide();
}

bool QtWindowManager::isVisible() const
{
    const QWidget *window = _controller.hostWindow();
    return window && window->isVisible();
}

void QtWindowManager::focus()
{
    if (QWidget *window = _controller.hostWindow()) {
        // Raising changes only the stacking order; the keyboard focus has to be asked for
        // separately.
        window->raise();
        window->activateWindow();
    }
}

bool QtWindowManager::isMinimized() const
{
    const QWidget *window = _controller.hostWindow();
    return window && window->isMinimized();
}

void QtWindowManager::restore()
{
    // Clears only the minimized bit, so a window that was maximized as well comes back maximized,
    // not at its normal size.
    if (QWidget *window = _controller.hostWindow())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::setAlwaysOnTop(bool onTop)
{
    QWidget *window = _controller.hostWindow();
    if (!window || isAlwaysOnTop() == onTop)
        return;
    // On a window that exists natively the flag goes to it directly: the widget's own flag change
    // would destroy and recreate the native window, which loses the keyboard focus the pulse is for.
    if (QWindow *native = window->windowHandle()) {
        native->setFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    // With no native window yet, the flag waits on the widget and is applied when one is created.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

bool QtWindowManager::isAlwaysOnTop() const
{
    const QWidget *window = _controller.hostWindow();
    if (!window)
        return false;
    // The native flags come first because setAlwaysOnTop leaves the widget's own flags unchanged
    // once a native window exists.
    const QWindow *native = window->windowHandle();
    return (native ? native->flags() : window->windowFlags()).testFlag(Qt::WindowStaysOnTopHint);
}

bool QtWindowManager::hasFocus() const
{
    const QWidget *window = _controller.hostWindow();
    return window && window->isActiveWindow();
}

quintptr QtWindowManager::nativeHandle() const
{
    // winId() would create a native window for one that has none yet.
    const QWidget *window = _controller.hostWindow();
    // Zero stands for "no native window", a handle that X11WindowAttention::flashFrame ignores.
    return window && window->testAttribute(Qt::WA_WState_Created) ? quintptr(window->winId()) : 0;
}

void QtWindowManager::destroy()
{
    _controller.destroyHostWindow();
}

} // namespace palvero::host
