#include "services/timetracking/quick_punch_window_manager.h"

#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "global/windows_changed_listeners.h"
#include "mervane_shared/json.h"
#include "toolkit/mounted.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>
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

QString idText(qint64 id)
{
    return QString::number(id);
}

} // namespace

QuickPunchWindowManager::QuickPunchWindowManager(EngineContext &context, QObject *parent,
                                                 std::chrono::milliseconds showDelay)
    : QObject(parent), _context(context), _showDelay(showDelay)
{
    if (auto *windows = enginePlugin<engine::MultiWindow>(context)) {
        QPointer<QuickPunchWindowManager> self(this);
        windows_changed::subscribe(*windows, this, [self] {
            if (self && self->_subscribed)
                self->_syncWindowExistence();
        });
        _subscribed = true;
    }
}

QString QuickPunchWindowManager::argumentText(const QString &token, const QString &userId, const QString &companyId,
                                              bool isDarkMode, bool isProd)
{
    Json arguments = Json::object();
    arguments["kind"] = "quick_punch";
    arguments["token"] = token.toStdString();
    arguments["userId"] = userId.toStdString();
    arguments["companyId"] = companyId.toStdString();
    arguments["isDarkMode"] = isDarkMode;
    // A secondary engine reads no settings file: without this it would send the session's token
    // to the production host while the session is on the development server.
    arguments["isProd"] = isProd;
    return QString::fromStdString(arguments.dump());
}

QCoro::Task<> QuickPunchWindowManager::dispose()
{
    if (_subscribed) {
        _subscribed = false;
        if (auto *windows = enginePlugin<engine::MultiWindow>(_context))
            windows_changed::unsubscribe(*windows, this);
    }
    co_return;
}

void QuickPunchWindowManager::closeWindow()
{
    if (!_windowId)
        return;
    const qint64 id = *_windowId;
    _windowId.reset();
    auto *windows = enginePlugin<engine::MultiWindow>(_context);
    if (!windows || !windows->closeWindow(id))
        _context.log().warn(QStringLiteral("QuickPunch window could not be closed: windowId=") + idText(id));
    else
        _context.log().info(QStringLiteral("QuickPunch window closed: windowId=") + idText(id));
}

void QuickPunchWindowManager::_syncWindowExistence()
{
    if (!_windowId)
        return;
    QList<qint64> ids;
    try {
        ids = windowsOf(_context).windowIds();
    } catch (const std::exception &) { // a listing that fails says nothing about the window: keep it
        return;
    }
    if (ids.contains(*_windowId))
        return;
    _context.log().info(QStringLiteral("QuickPunch cached window no longer exists; clearing"));
    _windowId.reset();
}

qint64 QuickPunchWindowManager::createWindow(const QString &arguments)
{
    const qint64 id = windowsOf(_context).createWindow(arguments);
    if (id < 0)
        throw std::runtime_error("quick-punch window could not be created");
    return id;
}

void QuickPunchWindowManager::show(qint64 windowId)
{
    if (!windowsOf(_context).showWindow(windowId))
        throw std::runtime_error("window " + std::to_string(windowId) + " could not be shown");
}

QCoro::Task<> QuickPunchWindowManager::pause()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire early
    timer.start(_showDelay);
    co_await timer;
}

QCoro::Task<qint64> QuickPunchWindowManager::_getOrCreateController(QString arguments)
{
    Mounted self(this);
    _syncWindowExistence();
    if (_windowId) {
        const qint64 cached = *_windowId;
        bool updated = true;
        try {
            auto updating = windowsOf(_context).invokeMethod(cached, QStringLiteral("updateContext"), arguments);
            co_await updating;
        } catch (const std::exception &) { // answered below by a new window
            updated = false;
        }
        if (!self)
            throw std::runtime_error("quick-punch window manager gone");
        if (updated)
            co_return cached;
        _context.log().warn(QStringLiteral("QuickPunch updateContext failed; recreating window"));
        _windowId.reset();
        const qint64 id = createWindow(arguments);
        _context.log().info(QStringLiteral("QuickPunch recreated windowId=") + idText(id));
        _windowId = id;
        co_return id;
    }
    _context.log().info(QStringLiteral("QuickPunch creating new window"));
    const qint64 id = createWindow(arguments);
    _context.log().info(QStringLiteral("QuickPunch created windowId=") + idText(id));
    _windowId = id;
    co_return id;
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

    _context.log().info(QStringLiteral("QuickPunch showOrCreate start (user=") + userId
                        + QStringLiteral(", company=") + companyId + QLatin1Char(')'));
    _syncWindowExistence();
    const QString arguments =
        argumentText(token, userId, companyId, _context.settings().isDarkMode(), _context.settings().isProd());

    qint64 id = co_await _getOrCreateController(arguments);
    if (!self)
        co_return;
    co_await pause();
    if (!self)
        co_return;
    bool shown = true;
    try {
        show(id);
    } catch (const std::exception &) { // one more try below, with a new window
        shown = false;
    }
    if (shown) {
        _context.log().info(QStringLiteral("QuickPunch show() returned for windowId=") + idText(id));
    } else {
        _context.log().warn(QStringLiteral("QuickPunch show() failed; recreating window"));
        if (_windowId == id)
            _windowId.reset();
        id = co_await _getOrCreateController(arguments);
        if (!self)
            co_return;
        co_await pause();
        if (!self)
            co_return;
        show(id);
        _context.log().info(QStringLiteral("QuickPunch show() returned for recreated windowId=") + idText(id));
    }

    if (_windowId) {
        try {
            auto raising = windowsOf(_context).invokeMethod(*_windowId, QStringLiteral("bringToFront"), QVariant());
            co_await raising;
        } catch (const std::exception &) {
            if (self)
                _context.log().warn(QStringLiteral("QuickPunch bringToFront invoke failed"));
        }
        if (!self)
            co_return;
    }
    _context.log().info(QStringLiteral("QuickPunch showOrCreate done (windowId=")
                        + (_windowId ? idText(*_windowId) : QStringLiteral("null")) + QLatin1Char(')'));
}

} // namespace palvero
