/*
 * Declares the multi-window interface as a single engine sees it: the calls that take a window id
 * can reach other windows, while the current id, the arguments and the two callbacks concern this
 * engine alone. The object is a child of its controller and shares the hub with others.
 */
#pragma once

#include "engine/multi_window.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;
class MultiWindowHub;

/// One engine's view of the process's windows.
class QtMultiWindow final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    QtMultiWindow(EngineViewController &controller, MultiWindowHub &hub);
    ~QtMultiWindow() override;

    qint64 createWindow(const QString &arguments) override;
    QList<qint64> windowIds() const override;
    bool windowExists(qint64 windowId) const override;
    qint64 currentWindowId() const override { return _windowId; }
    QString currentWindowArguments() const override { return _arguments; }
    bool showWindow(qint64 windowId) override;
    bool hideWindow(qint64 windowId) override;
    bool closeWindow(qint64 windowId) override;
    bool setWindowFrame(qint64 windowId, const QRect &frame) override;
    bool setWindowTitle(qint64 windowId, const QString &title) override;
    QCoro::Task<QVariant> invokeMethod(qint64 windowId, QString method, QVariant arguments) override;
    void setMethodHandler(MethodHandler handler) override;
    void setWindowsChangedListener(WindowsChangedListener listener) override;

private:
    // Not owned; the hub must outlive this object, whose destructor still calls it.
    MultiWindowHub &_hub;
    qint64 _windowId;
    QString _arguments;
    // May be empty, in which case window changes are ignored.
    WindowsChangedListener _listener;
};

} // namespace palvero::host
