#pragma once

#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtGui/QKeySequence>

#include <functional>

namespace palvero {

class EngineContext;

/// The global hotkeys: the bindings of the actions, registered with the system once `init` ran.
class KeybindingsService final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kFocusMain = "general.focus_main";
    static constexpr const char *kQuickPunch = "general.quick_punch";

    using Callback = std::function<QCoro::Task<>()>;

    explicit KeybindingsService(EngineContext &context, QObject *parent = nullptr);

    /// Run when the hotkey of its action is pressed; set by the start-up.
    Callback onFocusMain;
    Callback onQuickPunch;

    /// Once: registers every binding and marks the service initialised.
    QCoro::Task<> init();
    bool isInitialized() const { return _initialized; }

    /// The key combination of each action.
    const QHash<QString, QKeySequence> &bindings() const { return _bindings; }
    /// Unregisters every hotkey of this engine.
    void unregisterAll();

private:
    void handlePressed(const QString &action);

    EngineContext &_context;
    QHash<QString, QKeySequence> _bindings;
    bool _initialized = false;
};

} // namespace palvero
