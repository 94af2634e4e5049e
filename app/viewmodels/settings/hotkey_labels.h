#pragma once

#include "engine/global_hotkeys.h"

#include <QtCore/QString>

#include <optional>

namespace palvero::hotkey_labels {

/// "Alt", "Caps", "Ctrl", "Fn", "Win", "Shift".
QString modifierLabel(engine::HotKeyModifier modifier);
/// The character a logical key types (a function key its name); empty for other keys.
QString displayLabel(quint64 logicalKeyId);
/// The key's text in a binding: the display label (upper-cased when one character), else
/// "Key(0x<hex>)"; a physical key is always "Key(0x<hex>)".
QString formatKeyboardKey(const engine::HotKey &hotKey);
/// The modifiers' labels in the hot key's order and the key's text, joined by " + ".
QString hotKeyLabel(const engine::HotKey &hotKey);
/// A recorded key's name: its display label, else a fixed name for the common keys without one
/// ("Esc", "Enter", "Space", ...), else "Key(0x<hex>)".
QString formatLogicalKey(quint64 logicalKeyId);

/// The logical key of a Qt key code (one table for every key the recorder can record); none for
/// a key that has no logical id here.
std::optional<quint64> logicalKeyForQtKey(int qtKey);

} // namespace palvero::hotkey_labels
