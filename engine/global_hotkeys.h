#pragma once

// The global-hotkey plug-in: key combinations that reach the application from anywhere.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::GlobalHotkeys) and register under `GlobalHotkeys::pluginName()`.

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <algorithm>
#include <functional>
#include <optional>

namespace palvero::engine {

/// In the facility's canonical order, which every hot key keeps.
enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };
enum class HotKeyScope { system, inapp };
/// A logical key means what the key types or does; a physical one where it sits.
enum class HotKeyKeyKind { logical, physical, unknown };

/// Key identifiers. Physical keys are USB HID usages of the keyboard page; logical keys that
/// type a character are its code point (letters in lower case), the others lie above 32 bits.
namespace hotkey_keys {
constexpr quint64 kUsbKeyboardPageFirst = 0x70000;
constexpr quint64 kUsbKeyboardPageLast = 0x7FFFF;
constexpr quint64 kPhysicalControlLeft = 0x700E0;
constexpr quint64 kPhysicalShiftLeft = 0x700E1;
constexpr quint64 kPhysicalAltLeft = 0x700E2;
constexpr quint64 kPhysicalMetaLeft = 0x700E3;
constexpr quint64 kPhysicalControlRight = 0x700E4;
constexpr quint64 kPhysicalShiftRight = 0x700E5;
constexpr quint64 kPhysicalAltRight = 0x700E6;
constexpr quint64 kPhysicalMetaRight = 0x700E7;
constexpr quint64 kPhysicalCapsLock = 0x70039;

constexpr quint64 kSpace = 0x20;
constexpr quint64 kBackspace = 0x100000008;
constexpr quint64 kTab = 0x100000009;
constexpr quint64 kEnter = 0x10000000D;
constexpr quint64 kEscape = 0x10000001B;
constexpr quint64 kDelete = 0x10000007F;
constexpr quint64 kArrowDown = 0x100000301;
constexpr quint64 kArrowLeft = 0x100000302;
constexpr quint64 kArrowRight = 0x100000303;
constexpr quint64 kArrowUp = 0x100000304;
constexpr quint64 kEnd = 0x100000305;
constexpr quint64 kHome = 0x100000306;
constexpr quint64 kPageDown = 0x100000307;
constexpr quint64 kPageUp = 0x100000308;
constexpr quint64 kInsert = 0x100000407;
/// F1; F2 ... F24 follow one by one.
constexpr quint64 kF1 = 0x100000801;
} // namespace hotkey_keys

struct HotKey {
    QString identifier;
    HotKeyKeyKind kind = HotKeyKeyKind::logical;
    quint64 keyId = 0;
    QList<HotKeyModifier> modifiers;
    HotKeyScope scope = HotKeyScope::system;

    bool operator==(const HotKey &) const = default;
};

/// Sorted into the canonical order, each at most once.
inline QList<HotKeyModifier> canonicalModifiers(QList<HotKeyModifier> modifiers)
{
    std::sort(modifiers.begin(), modifiers.end());
    modifiers.erase(std::unique(modifiers.begin(), modifiers.end()), modifiers.end());
    return modifiers;
}

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    static QString pluginName() { return QStringLiteral("global_hotkeys"); }

    using Handler = std::function<void()>;
    /// Why no combination can be registered at all in this session; none where they can.
    virtual std::optional<QString> unavailableReason() const { return std::nullopt; }
    /// Grabs the combination system-wide and calls `onPressed` at each press. Completes with
    /// none once registered, else with the reason the system refused it.
    virtual QCoro::Task<std::optional<QString>> registerHotkey(HotKey hotKey, Handler onPressed) = 0;
    /// Releases every combination this plug-in holds.
    virtual QCoro::Task<> unregisterAll() = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::GlobalHotkeys, "org.palvero.engine.GlobalHotkeys/1")
