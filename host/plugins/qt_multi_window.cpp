/*
 * Gives one engine access to the process-wide window hub, mostly by forwarding calls with the
 * window id they concern. What belongs to this engine is its own window id and arguments, read
 * once from the controller, and its change listener. The method handler is kept in the hub under
 * that id.
 */
#include "host/plugins/qt_multi_window.h"

#include "host/engine_view_controller.h"
#include "host/plugins/multi_window_hub.h"

namespace palvero::host {

QtMultiWindow::QtMultiWindow(EngineViewController &controller, MultiWindowHub &hub)
    : QObject(&controller), _hub(hub), _windowId(controller.windowId()),
      _arguments(controller.windowArguments())
{
    // Registered once; the lambda reads _listener at each change, so the listener can be replaced
    // or cleared later without registering again.
    _hub.addWindowsChangedListener(this, [this] {
        if (_listener)
            _listener();
    });
}

// The handler is removed only while the hub still maps this id to the parent controller, so
// another engine's entry is left alone.
QtMultiWindow::~QtMultiWindow()
{
    // The engine's handler lives in the engine; it goes with it.
    if (_hub.engineOf(_windowId) == parent())
        _hub.setMethodHandler(_windowId, {});
}

qint64 QtMultiWindow::createWindow(const QString &arguments)
{
    return _hub.createWindow(arguments);
}

QList<qint64> QtMultiWindow::windowIds() const
{
    return _hub.windowIds();
}

bool QtMultiWindow::windowExists(qint64 windowId) const
{
    return _hub.windowExists(windowId);
}

bool QtMultiWindow::showWindow(qint64 windowId)
{
    return _hub.showWindow(windowId);
}

bool QtMultiWindow::hideWindow(qint64 windowId)
{
    return _hub.hideWindow(windowId);
}

bool QtMultiWindow::closeWindow(qint64 windowId)
{
    return _hub.closeWindow(windowId);
}

bool QtMultiWindow::setWindowFrame(qint64 windowId, const QRect &frame)
{
    return _hub.setWindowFrame(windowId, frame);
}

bool QtMultiWindow::setWindowTitle(qint64 windowId, const QString &title)
{
    return _hub.setWindowTitle(windowId, title);
}

QCoro::Task<QVariant> QtMultiWindow::invokeMethod(qint64 windowId, QString method, QVariant arguments)
{
    return _hub.invokeMethod(windowId, std::move(method), std::move(arguments));
}

void QtMultiWindow::setMethodHandler(MethodHandler handler)
{
    _hub.setMethodHandler(_windowId, std::move(handler));
}

void QtMultiWindow::setWindowsChangedListener(WindowsChangedListener listener)
{
    _listener = std::move(listener);
}

} // namespace palvero::host
