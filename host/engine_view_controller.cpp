#include "host/engine_view_controller.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace palvero::host {

EngineViewController::EngineViewController(PalveroEngineEntry entry, engine::EngineProject project,
                                           QSize clientSize, qint64 windowId, QString windowArguments,
                                           QObject *parent)
    : QObject(parent), _entry(entry), _project(std::move(project)), _clientSize(clientSize),
      _windowId(windowId), _windowArguments(std::move(windowArguments))
{
}

EngineViewController::~EngineViewController()
{
    // The view's code lives in the application library; it goes before anything else of the engine.
    delete _view.data();
}

bool EngineViewController::start()
{
    if (_started)
        return _view;
    _started = true;
    if (!_entry)
        return false;
    const engine::EngineLaunch launch{&_project, &_registrar};
    _view = _entry(&launch);
    if (!_view)
        return false;
    _view->resize(_clientSize);
    _view->installEventFilter(this);
    return true;
}

void EngineViewController::setHostWindow(QWidget *window, std::function<void()> destroyWindow)
{
    _hostWindow = window;
    _destroyWindow = std::move(destroyWindow);
}

void EngineViewController::destroyHostWindow()
{
    QTimer::singleShot(0, this, [this] {
        if (_destroyWindow)
            _destroyWindow();
    });
}

void EngineViewController::addTopLevelEventHandler(QObject *owner, EventHandler handler)
{
    _handlers.push_back({owner, std::move(handler)});
}

bool EngineViewController::handleTopLevelEvent(QEvent *event)
{
    for (const Handler &entry : _handlers)
        if (entry.owner && entry.handler(event))
            return true;
    return false;
}

void EngineViewController::reloadSystemFonts()
{
    if (!_view)
        return;
    QEvent change(QEvent::ApplicationFontChange);
    QApplication::sendEvent(_view, &change);
    _view->update();
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback)
{
    _nextFrame = std::move(callback);
}

void EngineViewController::forceRedraw()
{
    // Queued so that the application's pending layout work lands in the frame.
    QTimer::singleShot(0, this, [this] {
        // While the application's root is still pending there is nothing to draw yet: clearing
        // the mark asks again.
        if (!_view || _view->property(engine::kRootFramePendingProperty).toBool())
            return;
        if (_view->isVisible())
            _view->update();
        else
            // One pixel off screen is enough for the frame's paint event and the layout before
            // it; painting the whole view here cost a full extra frame before the window showed.
            _view->grab(QRect(0, 0, 1, 1));
    });
}

bool EngineViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == engine::kRootFramePendingProperty
        && !_view->property(engine::kRootFramePendingProperty).toBool() && _nextFrame) {
        forceRedraw();
    }
    if (watched == _view && event->type() == QEvent::Paint && _nextFrame
        && !_view->property(engine::kRootFramePendingProperty).toBool()) {
        // After the paint has finished, not inside it.
        QTimer::singleShot(0, this, [this] {
            if (auto callback = std::exchange(_nextFrame, nullptr))
                callback();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace palvero::host
