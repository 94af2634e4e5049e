#include "services/desktop/tray_service.h"

#include "engine/tray.h"
#include "engine/window_manager.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "l10n/app_localizations.h"
#include "services/desktop/keybindings_service.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QPointer>

namespace palvero {

TrayService::TrayService(EngineContext &context, KeybindingsService *keybindings, QString iconPath,
                         QObject *parent)
    : QObject(parent), _context(context), _keybindings(keybindings), _iconPath(std::move(iconPath)),
      _exit(std::make_unique<OrderlyExit>(exitSteps(), this))
{
}

TrayService::~TrayService() = default;

void TrayService::setExitLimits(OrderlyExit::Limits limits)
{
    // Only before an exit started; a running exit keeps its own copy of the steps.
    if (!_exit->isExiting())
        _exit = std::make_unique<OrderlyExit>(exitSteps(), limits, this);
}

QCoro::Task<> TrayService::init()
{
    if (_initialized)
        co_return;
    _initialized = true;
    QPointer<TrayService> self(this);
    if (auto *tray = enginePlugin<engine::Tray>(_context)) {
        tray->setIcon(_iconPath);
        tray->setToolTip(QStringLiteral("Palvero Hub"));
        const AppLocalizations &texts = _context.localizations();
        tray->setMenu({{QString::fromLatin1(kMenuShow), texts.trayOpen(), false},
                       {{}, {}, true},
                       {QString::fromLatin1(kMenuQuit), texts.trayQuit(), false}});
        tray->setActivationListener([self] {
            if (self)
                self->handleMenu(QString::fromLatin1(kMenuShow));
        });
        tray->setMenuListener([self](const QString &key) {
            if (self)
                self->handleMenu(key);
        });
        if (tray->isAvailable())
            tray->show();
    }
    if (auto *window = enginePlugin<engine::WindowManager>(_context)) {
        window->setPreventClose(true);
        window->setCloseListener([self] {
            if (self)
                fireAndForget(self->onWindowClose(), self->_context.log(),
                              QStringLiteral("Closing the main window failed"));
        });
    }
    _listening = true;
}

void TrayService::handleMenu(const QString &key)
{
    if (!_listening)
        return;
    if (key == QLatin1String(kMenuQuit)) {
        fireAndForget(exitApp(), _context.log(), QStringLiteral("Exit from the tray failed"));
        return;
    }
    if (key == QLatin1String(kMenuShow)) {
        if (auto *window = enginePlugin<engine::WindowManager>(_context)) {
            window->show();
            window->focus();
        }
    }
}

QCoro::Task<> TrayService::onWindowClose()
{
    if (_exit->isExiting())
        co_return;
    // The one-time hint of the first close into the tray comes with the desktop integration.
    // Without a tray to come back from, a hidden window would leave the program running
    // unseen, so closing ends it instead.
    const auto *tray = enginePlugin<engine::Tray>(_context);
    if (_context.settings().closeToTray() && tray && tray->isAvailable()) {
        if (auto *window = enginePlugin<engine::WindowManager>(_context))
            window->hide();
        co_return;
    }
    auto exiting = exitApp();
    co_await exiting;
}

QCoro::Task<> TrayService::exitApp()
{
    auto running = _exit->run();
    co_await running;
}

OrderlyExit::Steps TrayService::exitSteps()
{
    EngineContext *context = &_context;
    QPointer<TrayService> self(this);
    OrderlyExit::Steps steps;
    steps.hideMainWindow = [context] {
        if (auto *window = enginePlugin<engine::WindowManager>(*context))
            window->hide();
    };
    steps.preExitHook = [self]() -> QCoro::Task<> {
        if (!self || !self->preExitHook)
            co_return;
        auto hook = self->preExitHook;
        auto running = hook();
        co_await running;
    };
    steps.unregisterAllHotkeys = [self]() -> QCoro::Task<> {
        if (self && self->_keybindings)
            self->_keybindings->unregisterAll();
        co_return;
    };
    steps.allowMainWindowClose = [context]() -> QCoro::Task<> {
        if (auto *window = enginePlugin<engine::WindowManager>(*context))
            window->setPreventClose(false);
        co_return;
    };
    steps.disposeTrayService = [self] {
        if (!self)
            return;
        self->_listening = false;
        if (auto *tray = enginePlugin<engine::Tray>(self->_context)) {
            tray->setActivationListener({});
            tray->setMenuListener({});
        }
    };
    steps.destroyTrayIcon = [context]() -> QCoro::Task<> {
        if (auto *tray = enginePlugin<engine::Tray>(*context))
            tray->destroy();
        co_return;
    };
    steps.destroyMainWindow = [context]() -> QCoro::Task<> {
        if (auto *window = enginePlugin<engine::WindowManager>(*context))
            window->destroy();
        co_return;
    };
    steps.exitProcess = [context] { AppShutdown::of(*context).exit(); };
    return steps;
}

} // namespace palvero
