#include "host/plugins/qt_tray.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

#include <utility>

namespace palvero::host {

QtTray::QtTray(QObject *parent) : QObject(parent)
{
}

QtTray::~QtTray()
{
    // The icon goes before the menu it shows.
    delete std::exchange(_icon, nullptr);
}

bool QtTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon &QtTray::icon()
{
    if (!_icon) {
        _icon = new QSystemTrayIcon(this);
        // The toolkit reports a left press as Trigger and the second press of a pair as
        // DoubleClick; both are presses here, and the service decides what a pair means.
        connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!_mouse)
                return;
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                _mouse(MouseEvent::leftMouseDown);
            else if (reason == QSystemTrayIcon::Context)
                _mouse(MouseEvent::rightMouseUp);
        });
    }
    return *_icon;
}

void QtTray::setIcon(const QString &iconPath)
{
    icon().setIcon(QIcon(iconPath));
}

void QtTray::setToolTip(const QString &text)
{
    icon().setToolTip(text);
}

void QtTray::setMenu(const QList<engine::TrayMenuItem> &items)
{
    auto menu = std::make_unique<QMenu>();
    for (const engine::TrayMenuItem &item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.label);
        connect(action, &QAction::triggered, this, [this, key = item.key] {
            if (_menuListener)
                _menuListener(key);
        });
    }
    // Handed to the icon so that the desktop gets it exported: a tray host that shows only
    // exported menus shows it itself and never asks the program to pop one up.
    icon().setContextMenu(menu.get());
    _menu = std::move(menu);
}

void QtTray::popUpMenu()
{
    // A tray that shows the icon's menu itself has opened it before it reports the request.
    if (_menu && !_menu->isVisible())
        _menu->popup(QCursor::pos());
}

void QtTray::show()
{
    icon().show();
}

void QtTray::setAvailableListener(AvailableListener listener)
{
    _availableListener = std::move(listener);
    if (!_availableListener) {
        if (_availablePoll)
            _availablePoll->stop();
        return;
    }
    if (!_availablePoll) {
        _availablePoll = new QTimer(this);
        _availablePoll->setInterval(kAvailablePoll);
        connect(_availablePoll, &QTimer::timeout, this, &QtTray::pollAvailable);
    }
    _availablePoll->start();
}

void QtTray::pollAvailable()
{
    if (!_availableListener || !isAvailable())
        return;
    _availablePoll->stop();
    // Once: the listener may set a new one while it runs.
    AvailableListener listener = std::exchange(_availableListener, nullptr);
    listener();
}

void QtTray::destroy()
{
    _availableListener = nullptr;
    if (_availablePoll)
        _availablePoll->stop();
    if (_icon) {
        _icon->hide();
        delete _icon;
        _icon = nullptr;
    }
    _menu.reset();
}

} // namespace palvero::host
