#pragma once

#include "engine/global_hotkeys.h"
#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class EngineContext;

/// One action that a global hotkey can run.
struct KeybindingAction {
    QString id;
    QString label;
    QString group;
    engine::HotKey defaultHotKey;
};

/// The global hotkeys of the main engine: the fixed actions, the user's replacements of their
/// default combinations (kept under the preference "keybindings") and their registration with
/// the global-hotkey plug-in. Every change saves, then registers everything again, then
/// notifies.
class KeybindingsService final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr const char *kFocusMain = "general.focus_main";
    static constexpr const char *kQuickPunch = "general.quick_punch";
    static constexpr const char *kPreferenceKey = "keybindings";

    using Callback = std::function<QCoro::Task<>()>;

    explicit KeybindingsService(EngineContext &context, QObject *parent = nullptr);

    /// The actions in the order they are shown and registered.
    static const QList<KeybindingAction> &actions();

    /// Run when the hotkey of its action is pressed; set by the start-up.
    Callback onFocusMain;
    Callback onQuickPunch;

    /// Once: loads the stored bindings, registers all, notifies.
    QCoro::Task<> init();
    bool isInitialized() const { return _initialized; }

    /// The user's binding, else the action's default; Alt + B for an id not in the list.
    engine::HotKey hotKeyFor(const QString &actionId) const;
    /// Keeps key and modifiers under the action's id; a failing save reaches the caller.
    QCoro::Task<> setHotKey(QString actionId, engine::HotKey hotKey);
    QCoro::Task<> resetToDefault(QString actionId);
    /// Releases every hotkey of this engine.
    QCoro::Task<> unregisterAll();

    /// Why the action's combination is not registered now; none while it is.
    std::optional<QString> registrationError(const QString &actionId) const
    {
        return _registrationErrors.value(actionId);
    }

    /// One stored hot key, the current form and both older ones; none when it cannot be read.
    static std::optional<engine::HotKey> _decodeHotKey(const QString &actionId, const Json &value);
    static Json _encodeHotKey(const engine::HotKey &hotKey);
    /// The user's replacements in the order they were first set.
    const QList<std::pair<QString, engine::HotKey>> &customBindings() const { return _custom; }

private:
    QCoro::Task<> _loadFromPrefs();
    QCoro::Task<> _saveToPrefs();
    QCoro::Task<> _registerAll();
    void _warn(const QString &message);
    void runAction(const QString &actionId);

    EngineContext &_context;
    QList<std::pair<QString, engine::HotKey>> _custom;
    QHash<QString, std::optional<QString>> _registrationErrors;
    bool _initialized = false;
    bool _reportedUnavailable = false;
};

} // namespace palvero
