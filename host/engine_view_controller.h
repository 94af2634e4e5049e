#pragma once

#include "engine/app_entry.h"
#include "engine/engine_project.h"
#include "engine/plugin_registrar.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace palvero::host {

/// One engine and its view: the registrar its plug-ins are registered on, the application's
/// entry run with the project's arguments, and the root view the application returned.
class EngineViewController final : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<bool(QEvent *event)>;

    /// `windowId` and `windowArguments` name the engine's window for the multi-window plug-in.
    EngineViewController(PalveroEngineEntry entry, engine::EngineProject project, QSize clientSize,
                         qint64 windowId = 0, QString windowArguments = {}, QObject *parent = nullptr);
    ~EngineViewController() override;

    engine::PluginRegistrar &registrar() { return _registrar; }
    const engine::EngineProject &project() const { return _project; }
    qint64 windowId() const { return _windowId; }
    const QString &windowArguments() const { return _windowArguments; }

    /// Runs the application's entry once; true when the engine and its view exist.
    bool start();
    bool hasEngine() const { return _entry != nullptr; }
    QWidget *view() const { return _view.data(); }

    /// The top-level window the view is embedded in, and how to destroy it for good.
    void setHostWindow(QWidget *window, std::function<void()> destroyWindow);
    QWidget *hostWindow() const { return _hostWindow.data(); }
    /// Destroys the host window later from the event loop, never inside the caller's stack.
    void destroyHostWindow();

    /// Plug-ins that answer top-level window events; the first that answers true wins.
    void addTopLevelEventHandler(QObject *owner, EventHandler handler);
    bool handleTopLevelEvent(QEvent *event);

    void reloadSystemFonts();
    /// `callback` runs once, right after the view's next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    /// Draws a frame even while the window is still hidden, so that a frame callback fires.
    void forceRedraw();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handler {
        QPointer<QObject> owner;
        EventHandler handler;
    };

    PalveroEngineEntry _entry;
    engine::EngineProject _project;
    QSize _clientSize;
    qint64 _windowId;
    QString _windowArguments;
    engine::PluginRegistrar _registrar;
    QPointer<QWidget> _view;
    QPointer<QWidget> _hostWindow;
    std::function<void()> _destroyWindow;
    std::vector<Handler> _handlers;
    std::function<void()> _nextFrame;
    bool _started = false;
};

} // namespace palvero::host
