/*
 * Turns files dragged onto the engine's window into a list of local paths for one listener. The
 * controller feeds window events to handleWindowEvent(), which claims a drag or drop by returning
 * true and leaves other events alone.
 */
#include "host/plugins/qt_file_drop.h"

#include "host/engine_view_controller.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

namespace palvero::host {

namespace {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    // Links that are not local files are skipped, so a drag of web addresses alone gives an empty
    // list.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

QtFileDrop::QtFileDrop(EngineViewController &controller) : QObject(&controller), _controller(controller)
{
    controller.addTopLevelEventHandler(this, [this](QEvent *event) { return handleWindowEvent(event); });
}

void QtFileDrop::setDropListener(DropListener listener)
{
    _listener = std::move(listener);
    // Setting an empty listener switches drops off again.
    if (QWidget *window = _controller.hostWindow())
        window->setAcceptDrops(bool(_listener));
}

bool QtFileDrop::handleWindowEvent(QEvent *event)
{
    if (!_listener)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both events.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (localPaths(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        _listener(paths);
        return true;
    }
    default:
        return false;
    }
}

} // namespace palvero::host
