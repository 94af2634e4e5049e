#pragma once

#include "engine/tray.h"

#include <QtCore/QObject>

#include <chrono>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace palvero::host {

/// One tray icon of the engine with its menu.
class QtTray final : public QObject, public engine::Tray {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::Tray)
public:
    /// How often a missing tray is looked for: the toolkit announces no tray that appears.
    static constexpr std::chrono::milliseconds kAvailablePoll{2000};

    explicit QtTray(QObject *parent = nullptr);
    ~QtTray() override;

    bool isAvailable() const override;
    void setIcon(const QString &iconPath) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<engine::TrayMenuItem> &items) override;
    void show() override;
    void destroy() override;
    void popUpMenu() override;
    void setMouseListener(MouseListener listener) override { _mouse = std::move(listener); }
    void setMenuListener(MenuListener listener) override { _menuListener = std::move(listener); }
    void setAvailableListener(AvailableListener listener) override;

private:
    QSystemTrayIcon &icon();
    void pollAvailable();

    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon *_icon = nullptr;
    MouseListener _mouse;
    MenuListener _menuListener;
    AvailableListener _availableListener;
    QTimer *_availablePoll = nullptr;
};

} // namespace palvero::host
