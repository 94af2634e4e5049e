#include "utils/app_shutdown.h"

#include "global/engine_context.h"
#include "utils/single_instance.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace palvero {

namespace {

/// Tells the step's waiter that the step has ended (success or failure).
class StepDone final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool finished = false;
Q_SIGNALS:
    void done();
};

QCoro::Task<> runStep(std::function<QCoro::Task<>()> step, std::shared_ptr<StepDone> done)
{
    try {
        if (step) {
            auto running = step();
            co_await running;
        }
    } catch (...) { // the exit goes on whatever a step does
    }
    done->finished = true;
    Q_EMIT done->done();
}

// Waits for the step at most `limit`; a step that overruns goes on by itself unobserved.
QCoro::Task<> runStepWithin(std::function<QCoro::Task<>()> step, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<StepDone>();
    auto running = runStep(std::move(step), done);
    if (done->finished)
        co_return;
    auto waiting = qCoro(done.get(), &StepDone::done, limit);
    co_await waiting;
}

void runSync(const std::function<void()> &step)
{
    try {
        if (step)
            step();
    } catch (...) { // the exit goes on whatever a step does
    }
}

} // namespace

AppShutdown::AppShutdown(QObject *parent) : QObject(parent) {}

AppShutdown &AppShutdown::of(const EngineContext &context)
{
    return context.shutdown();
}

QCoro::Task<> AppShutdown::request()
{
    if (!_handler)
        co_return;
    Handler handler = _handler;
    auto running = handler();
    co_await running;
}

void AppShutdown::exit(int code)
{
    if (_processExit) {
        _processExit(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

QCoro::Task<> PreExitHook::run(PreExitHook hook, EngineContext &context)
{
    runSync(hook.closeWebSocket);
    if (hook.disposeQuickPunchWindows) {
        try {
            auto disposing = hook.disposeQuickPunchWindows();
            co_await disposing;
        } catch (...) { // the exit goes on whatever a step does
        }
    }
    if (SingleInstance *guard = SingleInstance::current(context)) {
        try {
            auto disposing = guard->dispose();
            co_await disposing;
        } catch (...) { // the exit goes on whatever a step does
        }
    }
}

OrderlyExit::OrderlyExit(Steps steps, QObject *parent) : OrderlyExit(std::move(steps), Limits{}, parent)
{
}

OrderlyExit::OrderlyExit(Steps steps, Limits limits, QObject *parent)
    : QObject(parent), _steps(std::move(steps)), _limits(limits)
{
}

QCoro::Task<> OrderlyExit::run()
{
    if (_exiting)
        co_return;
    _exiting = true;
    // The steps are copied so that the exit runs to its end even if this object goes away.
    const Steps steps = _steps;
    const Limits limits = _limits;
    runSync(steps.hideMainWindow);
    if (steps.preExitHook) {
        try {
            auto hook = steps.preExitHook();
            co_await hook;
        } catch (...) { // the exit goes on whatever a step does
        }
    }
    auto unregisterAllHotkeys = runStepWithin(steps.unregisterAllHotkeys, limits.unregisterHotkeys);
    co_await unregisterAllHotkeys;
    auto allowMainWindowClose = runStepWithin(steps.allowMainWindowClose, limits.allowClose);
    co_await allowMainWindowClose;
    runSync(steps.disposeTrayService);
    auto destroyTrayIcon = runStepWithin(steps.destroyTrayIcon, limits.destroyTrayIcon);
    co_await destroyTrayIcon;
    auto destroyMainWindow = runStepWithin(steps.destroyMainWindow, limits.destroyMainWindow);
    co_await destroyMainWindow;
    runSync(steps.exitProcess);
}

} // namespace palvero

#include "app_shutdown.moc"
