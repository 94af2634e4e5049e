/*
 * Creates, finds, drives and closes secondary windows, each with an engine controller of its own,
 * and passes method calls to windows by id. The main window is not in `_windows`; engineOf finds
 * it through `_mainEngine`, and the other operations build on that lookup. A window enters the
 * table before it opens, and a closing one leaves it through forget before it is destroyed. Method
 * handlers are kept apart from the windows and must be removed along with them. Listeners hear of
 * changes on a later event-loop turn.
 */
#include "host/plugins/multi_window_hub.h"

#include "host/engine_view_controller.h"
#include "host/win32_window.h"

#include <QCoro/QCoroTimer>

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace palvero::host {

namespace {

constexpr QPoint kSecondaryOrigin{100, 100};
constexpr QSize kSecondarySize{420, 320};

} // namespace

/// A secondary window and its engine; hidden until the application shows it.
class MultiWindowHub::SecondaryWindow final : public Win32Window {
public:
    SecondaryWindow(MultiWindowHub &hub, qint64 id, QString arguments)
        : Win32Window(hub._platform), _hub(hub), _id(id), _arguments(std::move(arguments))
    {
    }
    // Closed here because, once the base destructor runs, virtual calls no longer reach this
    // class's overrides, ReleaseContent among them, and `_controller` is gone.
    ~SecondaryWindow() override { Close(); }

    EngineViewController *controller() const { return _controller.get(); }

    bool DispatchWindowMessage(QEvent *event) override
    {
        // The controller comes first; an event it handles goes no further.
        if (_controller && _controller->handleTopLevelEvent(event))
            return true;
        if (event->type() == QEvent::ApplicationFontChange && _controller)
            _controller->reloadSystemFonts();
        if (event->type() == QEvent::Close) {
            event->accept();
            // Deferred because forget destroys this window, which is still handling the event. The
            // lambda holds the hub and the id instead of `this`, and the timer is dropped if the
            // hub goes first.
            QTimer::singleShot(0, &_hub, [hub = &_hub, id = _id] { hub->forget(id); });
            return true;
        }
        return Win32Window::DispatchWindowMessage(event);
    }

protected:
    bool CreateContent() override
    {
        // A copy, so the main engine's project keeps its own arguments. Window 3 starts with
        // "multi_window", "3" and the caller's text.
        auto project = _hub._mainProject;
        project.entrypointArguments = {QStringLiteral("multi_window"), QString::number(_id), _arguments};
        _controller = std::make_unique<EngineViewController>(_hub._entry, std::move(project),
                                                             ClientArea().size(), _id, _arguments);
        _controller->setHostWindow(window(), [hub = &_hub, id = _id] { hub->forget(id); });
        // Called before the start, so the callback can prepare the controller before its engine
        // runs.
        if (_hub._windowCreated)
            _hub._windowCreated(*_controller);
        if (!_controller->start())
            return false;
        SetChildWindow(_controller->view());
        return true;
    }

    void ReleaseContent() override { _controller.reset(); }

private:
    MultiWindowHub &_hub;
    qint64 _id;
    QString _arguments;
    std::unique_ptr<EngineViewController> _controller;
};

MultiWindowHub::MultiWindowHub(PalveroEngineEntry entry, engine::EngineProject mainProject,
                               WindowPlatform &platform, QObject *parent)
    : QObject(parent), _entry(entry), _mainProject(std::move(mainProject)), _platform(platform)
{
}

MultiWindowHub::~MultiWindowHub()
{
    // The windows hold a reference to the hub, so they go while its members are still alive.
    _windows.clear();
}

void MultiWindowHub::setMainEngine(EngineViewController *controller)
{
    _mainEngine = controller;
    // Without this, a main engine set later would inherit the handler of the previous one.
    if (!controller)
        _methodHandlers.remove(engine::MultiWindow::kMainWindowId);
}

qint64 MultiWindowHub::createWindow(const QString &arguments)
{
    // Ids only count up, and a failed creation uses one too, so a late forget cannot hit a newer
    // window.
    const qint64 id = _nextId++;
    auto window = std::make_unique<SecondaryWindow>(*this, id, arguments);
    // The engine may ask for its own window while it starts, so it is known before `Open`.
    SecondaryWindow *created = window.get();
    _windows.emplace(id, std::move(window));
    if (!created->Open(QString(), kSecondaryOrigin, kSecondarySize)) {
        // The engine may have set a method handler while it started, so that is undone along with
        // the table entry.
        _windows.erase(id);
        _methodHandlers.remove(id);
        return -1;
    }
    notifyWindowsChanged();
    return id;
}

QList<qint64> MultiWindowHub::windowIds() const
{
    QList<qint64> ids;
    if (_mainEngine)
        ids.append(engine::MultiWindow::kMainWindowId);
    for (const auto &entry : _windows)
        ids.append(entry.first);
    return ids;
}

bool MultiWindowHub::windowExists(qint64 windowId) const
{
    return engineOf(windowId) != nullptr;
}

// Null for an unknown id, and also for a secondary window whose controller CreateContent has not
// made yet. Such a window is already listed by windowIds while windowExists still denies it.
EngineViewController *MultiWindowHub::engineOf(qint64 windowId) const
{
    if (windowId == engine::MultiWindow::kMainWindowId)
        return _mainEngine.data();
    const auto found = _windows.find(windowId);
    return found == _windows.end() ? nullptr : found->second->controller();
}

QWidget *MultiWindowHub::nativeWindowOf(qint64 windowId) const
{
    EngineViewController *controller = engineOf(windowId);
    return controller ? controller->hostWindow() : nullptr;
}

bool MultiWindowHub::showWindow(qint64 windowId)
{
    QWidget *window = nativeWindowOf(windowId);
    if (!window)
        return false;
    // Secondary windows open at one size; one whose content needs more room gets it.
    if (const auto found = _windows.find(windowId); found != _windows.end())
        found->second->GrowToContent();
    window->show();
    // Showing an open window again means bringing it up: a pop-up whose content changed while
    // another window covered it must not stay underneath.
    window->raise();
    return true;
}

bool MultiWindowHub::hideWindow(qint64 windowId)
{
    QWidget *window = nativeWindowOf(windowId);
    if (!window)
        return false;
    window->hide();
    return true;
}

bool MultiWindowHub::closeWindow(qint64 windowId)
{
    EngineViewController *controller = engineOf(windowId);
    if (!controller)
        return false;
    controller->destroyHostWindow();
    return true;
}

bool MultiWindowHub::setWindowFrame(qint64 windowId, const QRect &frame)
{
    QWidget *window = nativeWindowOf(windowId);
    if (!window)
        return false;
    window->setGeometry(frame);
    return true;
}

bool MultiWindowHub::setWindowTitle(qint64 windowId, const QString &title)
{
    QWidget *window = nativeWindowOf(windowId);
    if (!window)
        return false;
    window->setWindowTitle(title);
    return true;
}

void MultiWindowHub::closeAll()
{
    if (_windows.empty())
        return;
    // The table is emptied before any window is destroyed, so code that runs during their teardown
    // finds no secondary windows, and a forget for one of them does nothing. The listeners get one
    // notification for the whole batch.
    auto windows = std::exchange(_windows, {});
    for (const auto &entry : windows)
        _methodHandlers.remove(entry.first);
    windows.clear();
    notifyWindowsChanged();
}

void MultiWindowHub::forget(qint64 windowId)
{
    const auto found = _windows.find(windowId);
    // Both the close event and the callback given to setHostWindow lead here; a second call for
    // the same id ends at this test.
    if (found == _windows.end())
        return;
    // Out of the table first: the engine going down may still ask which windows exist.
    auto window = std::move(found->second);
    _windows.erase(found);
    _methodHandlers.remove(windowId);
    window.reset();
    notifyWindowsChanged();
}

void MultiWindowHub::setMethodHandler(qint64 windowId, engine::MultiWindow::MethodHandler handler)
{
    if (handler)
        _methodHandlers.insert(windowId, std::move(handler));
    else
        _methodHandlers.remove(windowId);
}

// Runs the target's handler on a later event-loop turn, not inside the caller's own call. Failures
// reach the caller as WindowMethodError when it awaits the task.
QCoro::Task<QVariant> MultiWindowHub::invokeMethod(qint64 windowId, QString method, QVariant arguments)
{
    // The hub may be destroyed during the wait, so no member may be touched after it until this
    // pointer has been tested.
    QPointer<MultiWindowHub> self(this);
    QTimer later;
    later.setSingleShot(true);
    later.start(0);
    co_await later;
    if (!self)
        throw engine::WindowMethodError("The window facility is gone");
    // Checked after the wait, since the window may have closed in the meantime.
    if (!windowExists(windowId))
        throw engine::WindowMethodError("No window " + std::to_string(windowId));
    // A copy, so the handler can replace or remove its own registration while it runs.
    const auto handler = _methodHandlers.value(windowId);
    if (!handler)
        throw engine::WindowMethodError("Window " + std::to_string(windowId) + " answers no method calls");
    co_return handler(method, arguments);
}

void MultiWindowHub::addWindowsChangedListener(QObject *context, std::function<void()> listener)
{
    _changedListeners.emplace_back(context, std::move(listener));
}

void MultiWindowHub::notifyWindowsChanged()
{
    // Posted, so listeners do not run in the middle of createWindow or forget. They see the table
    // as it is by then: two changes in one turn give two calls, both with the final state. Nothing
    // is called if the hub is destroyed first.
    QTimer::singleShot(0, this, [this] {
        std::erase_if(_changedListeners, [](const auto &entry) { return !entry.first; });
        // A copy, because a listener may register another while the loop runs.
        const auto listeners = _changedListeners;
        for (const auto &[context, listener] : listeners)
            if (context)
                listener();
    });
}

} // namespace palvero::host
