/*
 * Reuses one remembered pop-up window: each request sends its text to that window or creates a new
 * one, waits briefly, shows it and raises it. `_windowId` is the state the steps share; it is
 * checked against the facility's listing before use and cleared when the window does not answer or
 * cannot be shown. `_showing` keeps two runs from overlapping. The object can go away while a
 * coroutine waits, so the coroutines test `self` before they go on. The retry helper at the end
 * shares just the pause with the class.
 */
#include "services/appointments/popup_window_core.h"

#include "engine/multi_window.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "toolkit/mounted.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>

#include <stdexcept>

namespace palvero {

namespace popup_window_core_detail {

// Turns an absent facility into `MissingPluginError`, the one type `retryIfMissingPlugin` repeats
// on; `showOrCreate` catches it as a plain `std::exception` and logs it.
engine::MultiWindow &windowsOf(EngineContext &context)
{
    auto *windows = enginePlugin<engine::MultiWindow>(context);
    if (!windows)
        throw MissingPluginError("multi-window facility not available");
    return *windows;
}

QCoro::Task<> pause(std::chrono::milliseconds delay)
{
    // The timer lives in the coroutine frame, so it outlasts the wait on it.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

} // namespace popup_window_core_detail

namespace pwc = popup_window_core_detail;

PopupWindowCore::PopupWindowCore(EngineContext &context, QString warnPrefix, std::chrono::milliseconds showDelay,
                                 QObject *parent)
    : QObject(parent), _context(context), _warnPrefix(std::move(warnPrefix)), _showDelay(showDelay)
{
}

void PopupWindowCore::syncWindowExistence()
{
    if (!_windowId)
        return;
    try {
        if (!pwc::windowsOf(_context).windowIds().contains(*_windowId))
            _windowId.reset();
    } catch (...) { // without a listing the window stays remembered
    }
}

QCoro::Task<qint64> PopupWindowCore::getOrCreateController(QString argumentText)
{
    Mounted self(this);
    syncWindowExistence();
    engine::MultiWindow &windows = pwc::windowsOf(_context);
    if (_windowId) {
        const qint64 id = *_windowId;
        bool updated = true;
        try {
            const QString method = QStringLiteral("updateContext");
            auto updating = windows.invokeMethod(id, method, argumentText);
            co_await updating;
        } catch (...) { // a window that does not answer is replaced below
            updated = false;
        }
        // The result must be an id, so a vanished object is reported by throwing; the handler in
        // `showOrCreate` then finds its own `self` gone and returns without a log line.
        if (!self)
            throw std::runtime_error("popup manager gone");
        if (updated)
            co_return id;
        // The remembered id may have changed during the wait, so only the id that failed to answer
        // is forgotten.
        if (_windowId == id)
            _windowId.reset();
    }
    const qint64 id = windows.createWindow(argumentText);
    _windowId = id;
    co_return id;
}

QCoro::Task<> PopupWindowCore::showOrCreate(QString argumentText)
{
    if (_showing)
        co_return;
    // Set before the first wait, so a call that arrives during one is turned away above.
    _showing = true;
    Mounted self(this);
    SessionLog &log = _context.log();
    try {
        syncWindowExistence();
        auto first = getOrCreateController(argumentText);
        qint64 id = co_await first;
        auto waiting = pwc::pause(_showDelay);
        co_await waiting;
        if (!self)
            co_return;
        if (!pwc::windowsOf(_context).showWindow(id)) {
            // Clearing the id makes the next call create a window instead of updating the one that
            // failed: if 7 cannot be shown, 8 is made and tried. A second failure throws and ends
            // in the warning.
            if (_windowId == id)
                _windowId.reset();
            auto second = getOrCreateController(argumentText);
            id = co_await second;
            auto waitingAgain = pwc::pause(_showDelay);
            co_await waitingAgain;
            if (!self)
                co_return;
            if (!pwc::windowsOf(_context).showWindow(id))
                throw std::runtime_error("the pop-up window could not be shown");
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        log.warn(_warnPrefix + QString::fromUtf8(error.what()));
        _showing = false;
        co_return;
    }
    // A windows-changed notification may have cleared the id since the window was shown; then
    // there is nothing to raise.
    if (_windowId) {
        try {
            const QString method = QStringLiteral("bringToFront");
            auto front = pwc::windowsOf(_context).invokeMethod(*_windowId, method, QVariant());
            co_await front;
        } catch (...) { // the window is shown already; the raise is a courtesy
        }
    }
    if (self)
        _showing = false;
}

QCoro::Task<qint64> retryIfMissingPlugin(std::function<qint64()> attempt, SessionLog &log, QString logPrefix,
                                         QString what, int attempts, std::chrono::milliseconds wait)
{
    bool warned = false;
    // With the defaults of 20 tries and 50 ms there are at most 19 waits, 950 ms in all, before
    // the last miss is rethrown. The first try runs even when `attempts` is zero or less.
    for (int i = 1;; ++i) {
        try {
            co_return attempt();
        } catch (const MissingPluginError &) {
            if (i >= attempts)
                throw;
            if (!warned) {
                log.warn(logPrefix + what + QStringLiteral(" missing plugin; retrying..."));
                warned = true;
            }
        }
        // C++ does not allow `co_await` inside a catch block, so the wait stands after it.
        auto waiting = pwc::pause(wait);
        co_await waiting;
    }
}

} // namespace palvero
