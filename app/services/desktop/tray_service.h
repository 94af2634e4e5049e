#pragma once

#include "utils/app_shutdown.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class EngineContext;
class KeybindingsService;
class OneShotTimer;

/// The tray icon and menu, the main window's close handling and the orderly exit of the
/// main application, which every way of quitting ends in.
class TrayService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kMenuShow = "show";
    static constexpr const char *kMenuQuit = "quit";
    /// A second press within this time of the first opens the window.
    static constexpr std::chrono::milliseconds kDoubleClickWindow{450};
    /// A lone first press is forgotten after this time.
    static constexpr std::chrono::milliseconds kClickReset{500};

    TrayService(EngineContext &context, KeybindingsService *keybindings, QString iconPath,
                QObject *parent = nullptr);
    ~TrayService() override;

    /// Awaited by the exit before the hotkeys go; set by the start-up.
    std::function<QCoro::Task<>()> preExitHook;
    /// Shows the one-time close-to-tray hint over the application's screens and answers whether
    /// the user chose to quit; none while no screen exists to show it over. Set by the root.
    using CloseHint = std::function<QCoro::Task<std::optional<bool>>()>;
    CloseHint closeToTrayHint;

    /// Once: tray icon, tooltip and menu, the tray's and the window's listeners, and the main
    /// window's close button asks this service from then on.
    QCoro::Task<> init();
    /// Once: only the main window's close button, which asks this service from then on. The
    /// start-up does this before the window shows and leaves the icon for later: the tray's
    /// look-up on the session bus can take longer than the rest of the start.
    void watchWindowClose();
    bool isInitialized() const { return _initialized; }
    /// The icon is in a tray, so a hidden window can be brought back from it.
    bool isIconShown() const;
    bool isExiting() const { return _exit->isExiting(); }

    void onTrayIconMouseDown();
    void onTrayIconRightMouseUp();
    void onTrayMenuItemClick(const QString &key);
    /// The user closed the main window: into the tray when close-to-tray is on and the icon is
    /// shown to come back from, else the orderly exit.
    QCoro::Task<> onWindowClose();
    void showMainWindow();
    void hideMainWindow();
    /// The orderly exit; a call while it runs returns at once.
    QCoro::Task<> exitApp();
    void dispose();

    /// True only when the user chose "Beenden" in the hint.
    QCoro::Task<bool> _maybeShowCloseToTrayHint();

    /// Test seam: the time limits of the exit's steps.
    void setExitLimits(OrderlyExit::Limits limits);

private:
    OrderlyExit::Steps exitSteps();
    void showIcon();

    EngineContext &_context;
    KeybindingsService *_keybindings;
    QString _iconPath;
    bool _initialized = false;
    bool _windowWatched = false;
    bool _iconShown = false;
    bool _hintOpen = false;
    std::optional<QDateTime> _lastClick;
    std::unique_ptr<OneShotTimer> _clickTimer;
    std::unique_ptr<OrderlyExit> _exit;
};

} // namespace palvero
