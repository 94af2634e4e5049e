/*
 * Runs the tray icon, decides what closing the main window does, and starts the exit of the
 * program. init sets the tray up and hooks the window's close request; from then on listeners lead
 * to the handlers here. A close hides the window only while closing to the tray is set and the
 * icon is shown, and otherwise goes to exitApp, as does the tray menu's quit item. The exit itself
 * is run by OrderlyExit with the steps built in exitSteps, and the handlers ignore input once it
 * is under way.
 */
#include "services/desktop/tray_service.h"

#include "engine/tray.h"
#include "engine/window_manager.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "services/desktop/keybindings_service.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QPointer>

namespace palvero {

// exitSteps() takes the address of _context while the members are being initialised, so _context
// must be declared before _exit; the initialiser list does not set that order.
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

bool TrayService::isIconShown() const
{
    // A tray that went away since takes the icon with it.
    const auto *tray = enginePlugin<engine::Tray>(_context);
    return _iconShown && tray && tray->isAvailable();
}

void TrayService::showIcon()
{
    auto *tray = enginePlugin<engine::Tray>(_context);
    // The tray may become available only during an exit; the icon must not come back then.
    if (!tray || isExiting())
        return;
    tray->show();
    _iconShown = true;
}

void TrayService::watchWindowClose()
{
    if (_windowWatched)
        return;
    QPointer<TrayService> self(this);
    if (auto *window = enginePlugin<engine::WindowManager>(_context)) {
        window->setCloseListener([self] {
            if (self)
                fireAndForget(self->onWindowClose(), self->_context.log(),
                              QStringLiteral("Closing the main window failed"));
        });
        // Undone by the step allowMainWindowClose in exitSteps.
        window->setPreventClose(true);
    }
    _windowWatched = true;
}

QCoro::Task<> TrayService::init()
{
    if (_initialized)
        co_return;
    QPointer<TrayService> self(this);
    if (auto *tray = enginePlugin<engine::Tray>(_context)) {
        tray->setIcon(_iconPath);
        tray->setToolTip(QStringLiteral("Palvero Hub"));
        tray->setMenu({{QString::fromLatin1(kMenuShow), QStringLiteral("Öffnen"), false},
                       {{}, {}, true},
                       {QString::fromLatin1(kMenuQuit), QStringLiteral("Beenden"), false}});
        tray->setMouseListener([self](engine::Tray::MouseEvent event) {
            if (!self)
                return;
            // Any event but leftMouseDown opens the menu.
            if (event == engine::Tray::MouseEvent::leftMouseDown)
                self->onTrayIconMouseDown();
            else
                self->onTrayIconRightMouseUp();
        });
        tray->setMenuListener([self](const QString &key) {
            if (self)
                self->onTrayMenuItemClick(key);
        });
        if (tray->isAvailable()) {
            showIcon();
        } else {
            // A start before the desktop's panel: the icon follows once the tray is there.
            tray->setAvailableListener([self] {
                if (self)
                    self->showIcon();
            });
        }
    }
    // Also needed without a tray: a close then finds no icon shown and ends the program.
    watchWindowClose();
    _initialized = true;
}

void TrayService::onTrayIconMouseDown()
{
    if (isExiting())
        return;
    const QDateTime now = _context.clock().now();
    // A press exactly kDoubleClickWindow after the first still makes a pair; a later one becomes a
    // new first press.
    if (!_lastClick || _lastClick->msecsTo(now) > kDoubleClickWindow.count()) {
        _lastClick = now;
        if (!_clickTimer)
            _clickTimer = _context.clock().createTimer();
        QPointer<TrayService> self(this);
        // Once this has fired, the next press counts as a first one whatever the clock says.
        _clickTimer->start(kClickReset, [self] {
            if (self)
                self->_lastClick.reset();
        });
        return;
    }
    // Both are cleared so that a third quick press starts a new pair instead of opening the window
    // again.
    _lastClick.reset();
    _clickTimer.reset();
    showMainWindow();
}

void TrayService::onTrayIconRightMouseUp()
{
    if (isExiting())
        return;
    if (auto *tray = enginePlugin<engine::Tray>(_context))
        tray->popUpMenu();
}

void TrayService::onTrayMenuItemClick(const QString &key)
{
    if (isExiting())
        return;
    if (key == QLatin1String(kMenuShow))
        showMainWindow();
    else if (key == QLatin1String(kMenuQuit))
        fireAndForget(exitApp(), _context.log(), QStringLiteral("Exit from the tray failed"));
}

void TrayService::showMainWindow()
{
    auto *window = enginePlugin<engine::WindowManager>(_context);
    if (!window)
        return;
    try {
        if (window->isMinimized())
            window->restore();
        window->show();
        window->focus();
    } catch (...) { // a window that cannot come forward stays where it is
    }
}

void TrayService::hideMainWindow()
{
    auto *window = enginePlugin<engine::WindowManager>(_context);
    if (!window)
        return;
    try {
        window->hide();
    } catch (...) { // a window that cannot hide stays shown
    }
}

QCoro::Task<> TrayService::onWindowClose()
{
    // A further close request while the hint is open is dropped, so there is no second hint.
    if (isExiting() || _hintOpen)
        co_return;
    Mounted self(this);
    // Without an icon to come back from, a hidden window would leave the program running
    // unseen, so closing ends it instead, and there is nothing to hint at.
    if (_context.settings().closeToTray() && isIconShown()) {
        auto asking = _maybeShowCloseToTrayHint();
        const bool quit = co_await asking;
        if (!self)
            co_return;
        if (!quit) {
            hideMainWindow();
            co_return;
        }
        // Choosing to quit also turns closing to the tray off; this is stored before exitApp,
        // because the exit ends the process.
        auto storing = _context.settings().saveCloseToTray(false);
        co_await storing;
        if (!self)
            co_return;
    }
    auto exiting = exitApp();
    co_await exiting;
}

QCoro::Task<bool> TrayService::_maybeShowCloseToTrayHint()
{
    // Here false means hide: a hint already recorded as shown, or none set, leaves nothing to ask.
    if (_context.settings().closeToTrayHintShown() || !closeToTrayHint)
        co_return false;
    Mounted self(this);
    _hintOpen = true;
    // A copy, because the coroutine behind it may use its captures after a wait, when the member
    // could have been replaced or the service destroyed.
    CloseHint hint = closeToTrayHint;
    std::optional<bool> answer;
    try {
        auto asking = hint();
        answer = co_await asking;
    } catch (...) {
        // Left set, the flag would make onWindowClose ignore every later close.
        if (self)
            _hintOpen = false;
        throw;
    }
    if (!self)
        co_return false;
    _hintOpen = false;
    // No answer hides the window without recording the hint as shown, so the next such close asks
    // again.
    if (!answer)
        co_return false;
    auto storing = _context.settings().saveCloseToTrayHintShown();
    co_await storing;
    co_return *answer;
}

QCoro::Task<> TrayService::exitApp()
{
    auto running = _exit->run();
    co_await running;
}

void TrayService::dispose()
{
    // A second call does nothing, since both flags are cleared at the end.
    if (!_initialized && !_windowWatched)
        return;
    _clickTimer.reset();
    _lastClick.reset();
    if (auto *tray = enginePlugin<engine::Tray>(_context)) {
        tray->setMouseListener({});
        tray->setMenuListener({});
        tray->setAvailableListener({});
    }
    if (auto *window = enginePlugin<engine::WindowManager>(_context))
        window->setCloseListener({});
    _initialized = false;
    _windowWatched = false;
}

OrderlyExit::Steps TrayService::exitSteps()
{
    // Steps that touch the service check a QPointer; the others hold only the context, so they
    // still work once the service is gone but need the context to outlive the exit. The order of
    // the assignments means nothing: OrderlyExit decides when each step runs.
    EngineContext *context = &_context;
    QPointer<TrayService> self(this);
    OrderlyExit::Steps steps;
    steps.hideMainWindow = [self] {
        if (self)
            self->hideMainWindow();
    };
    steps.preExitHook = [self]() -> QCoro::Task<> {
        if (!self || !self->preExitHook)
            co_return;
        // Copied so that the hook's captures survive a wait even if the member changes.
        auto hook = self->preExitHook;
        auto running = hook();
        co_await running;
    };
    steps.unregisterAllHotkeys = [self]() -> QCoro::Task<> {
        if (!self || !self->_keybindings)
            co_return;
        auto releasing = self->_keybindings->unregisterAll();
        co_await releasing;
    };
    steps.allowMainWindowClose = [context]() -> QCoro::Task<> {
        if (auto *window = enginePlugin<engine::WindowManager>(*context))
            window->setPreventClose(false);
        co_return;
    };
    steps.disposeTrayService = [self] {
        if (self)
            self->dispose();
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
