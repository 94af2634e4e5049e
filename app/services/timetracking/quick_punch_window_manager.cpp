#include "services/timetracking/quick_punch_window_manager.h"

#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "mervane_shared/json.h"
#include "toolkit/mounted.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <stdexcept>

namespace palvero {

namespace {

engine::MultiWindow &windowsOf(EngineContext &context)
{
    auto *windows = enginePlugin<engine::MultiWindow>(context);
    if (!windows)
        throw std::runtime_error("multi-window facility not available");
    return *windows;
}

QCoro::Task<> pause(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

} // namespace

QuickPunchWindowManager::QuickPunchWindowManager(EngineContext &context, QObject *parent)
    : QObject(parent), _context(context)
{
    if (auto *windows = enginePlugin<engine::MultiWindow>(context)) {
        QPointer<QuickPunchWindowManager> self(this);
        windows->setWindowsChangedListener([self, windows] {
            if (self && self->_subscribed && self->_windowId && !windows->windowExists(*self->_windowId))
                self->_windowId.reset();
        });
        _subscribed = true;
    }
}

QCoro::Task<> QuickPunchWindowManager::dispose()
{
    if (_subscribed) {
        if (auto *windows = enginePlugin<engine::MultiWindow>(_context))
            windows->setWindowsChangedListener({});
        _subscribed = false;
    }
    co_return;
}

QCoro::Task<qint64> QuickPunchWindowManager::createAndShow(const QString &arguments)
{
    Mounted self(this);
    engine::MultiWindow &windows = windowsOf(_context);
    const qint64 id = windows.createWindow(arguments);
    auto waiting = pause(kShowDelay);
    co_await waiting;
    if (!self)
        co_return id;
    if (windows.showWindow(id))
        co_return id;
    _context.log().warn(QStringLiteral("QuickPunch show() failed; recreating window"));
    const qint64 again = windows.createWindow(arguments);
    auto waitingAgain = pause(kShowDelay);
    co_await waitingAgain;
    if (!self)
        co_return again;
    windows.showWindow(again);
    co_return again;
}

QCoro::Task<> QuickPunchWindowManager::showOrCreate(QString companyId, QString token, QString userId)
{
    if (_busy)
        co_return;
    _busy = true;
    Mounted self(this);
    struct BusyReset {
        const Mounted<QuickPunchWindowManager> &owner;
        ~BusyReset()
        {
            if (owner)
                owner->_busy = false;
        }
    } reset{self};

    _context.log().info(QStringLiteral("QuickPunch showOrCreate start (user=%1, company=%2)").arg(userId, companyId));
    Json arguments = Json::object();
    arguments["kind"] = "quick_punch";
    arguments["token"] = token.toStdString();
    arguments["userId"] = userId.toStdString();
    arguments["companyId"] = companyId.toStdString();
    arguments["isDarkMode"] = _context.settings().isDarkMode();
    const QString argumentText = QString::fromStdString(arguments.dump());

    engine::MultiWindow &windows = windowsOf(_context);
    qint64 id = 0;
    if (_windowId && windows.windowExists(*_windowId)) {
        id = *_windowId;
        auto updating = windows.invokeMethod(id, QStringLiteral("updateContext"), argumentText);
        co_await updating;
        if (!self)
            co_return;
        windows.showWindow(id);
    } else {
        auto creating = createAndShow(argumentText);
        id = co_await creating;
        if (!self)
            co_return;
        _windowId = id;
    }
    try {
        auto raising = windows.invokeMethod(id, QStringLiteral("bringToFront"), QVariant());
        co_await raising;
    } catch (const std::exception &) {
        if (self)
            _context.log().warn(QStringLiteral("QuickPunch bringToFront invoke failed"));
    }
    if (!self)
        co_return;
    _context.log().info(QStringLiteral("QuickPunch showOrCreate done (windowId=%1)").arg(id));
}

} // namespace palvero
