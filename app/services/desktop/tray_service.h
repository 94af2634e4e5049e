#pragma once

#include "utils/app_shutdown.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace palvero {

class EngineContext;
class KeybindingsService;

/// The tray icon and menu, the main window's close handling and the orderly exit of the
/// main application.
class TrayService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kMenuShow = "show";
    static constexpr const char *kMenuQuit = "quit";

    TrayService(EngineContext &context, KeybindingsService *keybindings, QString iconPath,
                QObject *parent = nullptr);
    ~TrayService() override;

    /// Awaited by the exit before the hotkeys go; set by the start-up.
    std::function<QCoro::Task<>()> preExitHook;

    /// Once: tray icon, tooltip and menu, and the main window's close button asks this service.
    QCoro::Task<> init();
    bool isInitialized() const { return _initialized; }
    bool isExiting() const { return _exit->isExiting(); }

    /// The user closed the main window: hide it into the tray when close-to-tray is on, else exit.
    QCoro::Task<> onWindowClose();
    /// The orderly exit; a call while it runs returns at once.
    QCoro::Task<> exitApp();

    /// Test seam: the time limits of the exit's steps.
    void setExitLimits(OrderlyExit::Limits limits);

private:
    OrderlyExit::Steps exitSteps();
    void handleMenu(const QString &key);

    EngineContext &_context;
    KeybindingsService *_keybindings;
    QString _iconPath;
    bool _initialized = false;
    bool _listening = false;
    std::unique_ptr<OrderlyExit> _exit;
};

} // namespace palvero
