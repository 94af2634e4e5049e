#include "host/plugins/qt_tray.h"

#include <QtGui/QIcon>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

namespace palvero::host {

QtTray::QtTray(QObject *parent) : QObject(parent)
{
}

QtTray::~QtTray() = default;

bool QtTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon &QtTray::icon()
{
    if (!_icon) {
        _icon = new QSystemTrayIcon(this);
        connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Context && _activation)
                _activation();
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
    icon().setContextMenu(menu.get());
    _menu = std::move(menu); // the old menu goes after the icon no longer shows it
}

void QtTray::show()
{
    icon().show();
}

void QtTray::destroy()
{
    if (_icon) {
        _icon->hide();
        delete _icon;
        _icon = nullptr;
    }
    _menu.reset();
}

} // namespace palvero::host
