/*
 * Turns input events seen across the application into away and back reports. Once
 * ensureInitialized() has installed the event filter, input on a window that counts passes a
 * minimum-gap check, clears the away state and starts the idle countdown again. When the countdown
 * runs out, the state becomes away. A report goes out only when that state changes, not for each
 * input. forEngine() supplies the presence report and the window filter for one engine.
 */
#include "utils/afk_idle_tracker.h"

#include "api/messenger/presence_api.h"
#include "engine/window_manager.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "toolkit/clock.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

namespace palvero {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::HoverMove:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// A monotonic clock, so a change of the system time cannot stretch or shrink the gap between
// inputs.
qint64 steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes the API object by value: the coroutine frame then owns it across the await, after the
// calling lambda's local is gone.
QCoro::Task<> report(PresenceApi presence, bool afk)
{
    auto sending = presence.setAfk(afk);
    co_await sending;
}

} // namespace

// The initial activity time is read through the member _now, as the parameter has been moved from;
// _now must therefore be declared before _lastActivityUs.
AfkIdleTracker::AfkIdleTracker(const Clock &timers, Now now, Report report, WindowFilter counts,
                               std::chrono::milliseconds idleLimit, QObject *parent)
    : QObject(parent), _now(std::move(now)), _report(std::move(report)), _counts(std::move(counts)),
      _idleLimit(idleLimit), _timer(timers.createTimer()), _lastActivityUs(_now())
{
}

AfkIdleTracker::~AfkIdleTracker()
{
    if (_initialized && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

std::unique_ptr<AfkIdleTracker> AfkIdleTracker::forEngine(EngineContext &context, Now now,
                                                          std::chrono::milliseconds idleLimit)
{
    QPointer<EngineContext> guard(&context);
    auto sendReport = [guard](bool afk) {
        if (!guard)
            return;
        PresenceApi presence(guard->api(), guard->token(), guard->settings());
        fireAndForget(report(presence, afk), guard->log(), QStringLiteral("Presence report"));
    };
    // Input of the other engines' windows (quick punch, pop-ups) does not count; the main
    // window's own pop-ups (menus, drop-down lists) are its transient children.
    auto counts = [guard](QWindow *window) {
        const auto *manager = guard ? enginePlugin<engine::WindowManager>(*guard) : nullptr;
        const quintptr main = manager ? manager->nativeHandle() : 0;
        // Without a main window handle to compare with, input of any window counts.
        if (main == 0)
            return true;
        for (QWindow *w = window; w; w = w->transientParent()) {
            // handle() is tested first because winId() would create a native window that does not
            // exist yet.
            if (w->handle() && quintptr(w->winId()) == main)
                return true;
        }
        return false;
    };
    return std::make_unique<AfkIdleTracker>(context.clock(), now ? std::move(now) : Now(&steadyMicroseconds),
                                            std::move(sendReport), std::move(counts), idleLimit);
}

void AfkIdleTracker::ensureInitialized()
{
    if (_initialized)
        return;
    _initialized = true;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // The countdown starts here, so a user who never touches the application still becomes away.
    _restartTimer();
}

bool AfkIdleTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Each input reaches its window first and then the widgets inside; counting at the window
    // sees it once. The cheap tests come first: most events are ignored by the time rule.
    if (!isInput(event->type()) || !watched->isWindowType())
        return false;
    // Measured from the last accepted input: with inputs at 0, 0.6 and 1.2 gaps, the second is
    // dropped and the third counts.
    if (_now() - _lastActivityUs < kMinGapUs)
        return false;
    if (_counts && !_counts(static_cast<QWindow *>(watched)))
        return false;
    _onActivity();
    return false;
}

void AfkIdleTracker::_onActivity()
{
    const qint64 now = _now();
    if (now - _lastActivityUs < kMinGapUs)
        return;
    _lastActivityUs = now;
    if (_afk)
        _setAfk(false);
    _restartTimer();
}

void AfkIdleTracker::_restartTimer()
{
    QPointer<AfkIdleTracker> self(this);
    _timer->start(_idleLimit, [self] {
        if (self)
            self->_setAfk(true);
    });
}

void AfkIdleTracker::_setAfk(bool value)
{
    if (value == _afk)
        return;
    // Stored before reporting, so a nested call with the same value returns early.
    _afk = value;
    if (_report)
        _report(value);
}

} // namespace palvero
