#include "services/desktop/keybindings_service.h"

#include "engine/global_hotkeys.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "utils/fire_and_forget.h"

#include <QtCore/QPointer>

namespace palvero {

namespace {

// Holds its own copy of the callback, whose captures a coroutine lambda may still use after
// the service has gone.
QCoro::Task<> runCallback(KeybindingsService::Callback run)
{
    auto running = run();
    co_await running;
}

} // namespace

KeybindingsService::KeybindingsService(EngineContext &context, QObject *parent)
    : ChangeNotifier(parent), _context(context)
{
    _bindings.insert(QString::fromLatin1(kFocusMain), QKeySequence(Qt::ALT | Qt::Key_C));
    _bindings.insert(QString::fromLatin1(kQuickPunch), QKeySequence(Qt::ALT | Qt::Key_B));
}

QCoro::Task<> KeybindingsService::init()
{
    if (_initialized)
        co_return;
    if (auto *hotkeys = enginePlugin<engine::GlobalHotkeys>(_context)) {
        QPointer<KeybindingsService> self(this);
        hotkeys->setListener([self](const QString &id) {
            if (self)
                self->handlePressed(id);
        });
        // A combination the system refuses stays unbound; the others still work.
        for (auto it = _bindings.cbegin(); it != _bindings.cend(); ++it)
            hotkeys->registerHotkey(it.key(), it.value());
    }
    _initialized = true;
    notifyListeners();
}

void KeybindingsService::unregisterAll()
{
    if (auto *hotkeys = enginePlugin<engine::GlobalHotkeys>(_context))
        hotkeys->unregisterAll();
}

void KeybindingsService::handlePressed(const QString &action)
{
    const Callback &callback = action == QLatin1String(kFocusMain)    ? onFocusMain
                               : action == QLatin1String(kQuickPunch) ? onQuickPunch
                                                                      : Callback();
    if (!callback)
        return;
    fireAndForget(runCallback(callback), _context.log(),
                  QStringLiteral("Hotkey ") + action + QStringLiteral(" failed"));
}

} // namespace palvero
