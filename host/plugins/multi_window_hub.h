#pragma once

#include "engine/app_entry.h"
#include "engine/engine_project.h"
#include "engine/multi_window.h"

#include <QCoro/QCoroTask>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace palvero::host {

class EngineViewController;
class WindowPlatform;

/// The process's windows for the multi-window plug-in: owns every secondary window and its
/// engine, knows the main engine, and carries method calls between windows, always queued.
class MultiWindowHub final : public QObject {
    Q_OBJECT
public:
    using WindowCreatedCallback = std::function<void(EngineViewController &controller)>;

    /// Secondary engines start from `entry` with the data folder of `mainProject`.
    MultiWindowHub(PalveroEngineEntry entry, engine::EngineProject mainProject, WindowPlatform &platform,
                   QObject *parent = nullptr);
    ~MultiWindowHub() override;

    void setMainEngine(EngineViewController *controller);
    /// Called with each new secondary engine before the application runs in it.
    void setWindowCreatedCallback(WindowCreatedCallback callback) { _windowCreated = std::move(callback); }

    /// Creates a hidden window with its own engine; answers its id, or -1 when the engine or its
    /// view could not be made (nothing is left behind then).
    qint64 createWindow(const QString &arguments);
    QList<qint64> windowIds() const;
    bool windowExists(qint64 windowId) const;
    EngineViewController *engineOf(qint64 windowId) const;

    bool showWindow(qint64 windowId);
    bool hideWindow(qint64 windowId);
    bool closeWindow(qint64 windowId);
    bool setWindowFrame(qint64 windowId, const QRect &frame);
    bool setWindowTitle(qint64 windowId, const QString &title);
    /// Closes every secondary window.
    void closeAll();

    void setMethodHandler(qint64 windowId, engine::MultiWindow::MethodHandler handler);
    /// Delivered from the event loop after this call has returned; throws
    /// `engine::WindowMethodError` when the window or its handler is missing by then.
    QCoro::Task<QVariant> invokeMethod(qint64 windowId, QString method, QVariant arguments);

    /// `listener` hears, later from the event loop, of each created or vanished window for as
    /// long as `context` lives.
    void addWindowsChangedListener(QObject *context, std::function<void()> listener);

private:
    class SecondaryWindow;

    QWidget *nativeWindowOf(qint64 windowId) const;
    void forget(qint64 windowId);
    void notifyWindowsChanged();

    PalveroEngineEntry _entry;
    engine::EngineProject _mainProject;
    WindowPlatform &_platform;
    QPointer<EngineViewController> _mainEngine;
    WindowCreatedCallback _windowCreated;
    std::map<qint64, std::unique_ptr<SecondaryWindow>> _windows;
    QHash<qint64, engine::MultiWindow::MethodHandler> _methodHandlers;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _changedListeners;
    qint64 _nextId = 1;
};

} // namespace palvero::host
