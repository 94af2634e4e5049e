/*
 * Turns key ids and modifiers into readable text, and Qt key codes into the logical ids this text
 * is made from. hotKeyLabel() builds a whole binding out of modifierLabel() and
 * formatKeyboardKey(), while formatLogicalKey() names a single key and knows more names. Both
 * start from displayLabel() and fall back to the hexadecimal form, so a key without a name still
 * shows something. The functions keep no state beyond two constant tables.
 */
#include "viewmodels/settings/hotkey_labels.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

namespace palvero::hotkey_labels {

namespace keys = engine::hotkey_keys;

namespace {

QString hexKey(quint64 id)
{
    return QStringLiteral("Key(0x") + QString::number(id, 16) + QLatin1Char(')');
}

// Relies on the ids of F1 to F24 being consecutive, from kF1 to kF1 + 23.
bool isFunctionKey(quint64 id)
{
    return id >= keys::kF1 && id < keys::kF1 + 24;
}

} // namespace

QString modifierLabel(engine::HotKeyModifier modifier)
{
    switch (modifier) {
    case engine::HotKeyModifier::alt:
        return QStringLiteral("Alt");
    case engine::HotKeyModifier::capsLock:
        return QStringLiteral("Caps");
    case engine::HotKeyModifier::control:
        return QStringLiteral("Ctrl");
    case engine::HotKeyModifier::fn:
        return QStringLiteral("Fn");
    case engine::HotKeyModifier::meta:
        return QStringLiteral("Win");
    case engine::HotKeyModifier::shift:
        return QStringLiteral("Shift");
    }
    return {};
}

QString displayLabel(quint64 id)
{
    // Tested before the character range; kF1 + 4 gives "F5".
    if (isFunctionKey(id))
        return QStringLiteral("F") + QString::number(id - keys::kF1 + 1);
    // Characters lie below 32 bits; the space types nothing one could read.
    if (id > 0x20 && id <= 0x10FFFF && id != 0x7F) {
        const char32_t codePoint = char32_t(id);
        return QString::fromUcs4(&codePoint, 1);
    }
    return {};
}

QString formatKeyboardKey(const engine::HotKey &hotKey)
{
    // A physical key's id is not a character, so it must not go through displayLabel().
    if (hotKey.kind != engine::HotKeyKeyKind::logical)
        return hexKey(hotKey.keyId);
    const QString label = displayLabel(hotKey.keyId);
    if (label.isEmpty())
        return hexKey(hotKey.keyId);
    // "a" becomes "A", while "F5" stays as it is. A character of two UTF-16 units also has size 2
    // and is left unchanged.
    return label.size() == 1 ? label.toUpper() : label;
}

// Control and shift with the logical key "k" give "Ctrl + Shift + K"; without modifiers the key's
// text stands alone.
QString hotKeyLabel(const engine::HotKey &hotKey)
{
    QStringList parts;
    for (engine::HotKeyModifier modifier : hotKey.modifiers)
        parts << modifierLabel(modifier);
    parts << formatKeyboardKey(hotKey);
    return parts.join(QStringLiteral(" + "));
}

QString formatLogicalKey(quint64 id)
{
    const QString label = displayLabel(id);
    if (!label.isEmpty())
        return label.size() == 1 ? label.toUpper() : label;
    // Consulted after the display label came back empty. formatKeyboardKey() does not use these
    // names, so the same key can read differently there.
    static const QHash<quint64, QString> named{
        {keys::kEscape, QStringLiteral("Esc")},       {keys::kEnter, QStringLiteral("Enter")},
        {keys::kSpace, QStringLiteral("Space")},      {keys::kTab, QStringLiteral("Tab")},
        {keys::kBackspace, QStringLiteral("Backspace")}, {keys::kDelete, QStringLiteral("Del")},
        {keys::kArrowUp, QStringLiteral("Up")},       {keys::kArrowDown, QStringLiteral("Down")},
        {keys::kArrowLeft, QStringLiteral("Left")},   {keys::kArrowRight, QStringLiteral("Right")},
    };
    return named.value(id, hexKey(id));
}

std::optional<quint64> logicalKeyForQtKey(int qtKey)
{
    // Several Qt codes share one id: Return and the keypad's Enter are both kEnter, and Backtab,
    // which Qt reports for Shift+Tab, is kTab.
    static const QHash<int, quint64> special{
        {Qt::Key_Space, keys::kSpace},         {Qt::Key_Backspace, keys::kBackspace},
        {Qt::Key_Tab, keys::kTab},             {Qt::Key_Backtab, keys::kTab},
        {Qt::Key_Return, keys::kEnter},        {Qt::Key_Enter, keys::kEnter},
        {Qt::Key_Escape, keys::kEscape},       {Qt::Key_Delete, keys::kDelete},
        {Qt::Key_Down, keys::kArrowDown},      {Qt::Key_Left, keys::kArrowLeft},
        {Qt::Key_Right, keys::kArrowRight},    {Qt::Key_Up, keys::kArrowUp},
        {Qt::Key_End, keys::kEnd},             {Qt::Key_Home, keys::kHome},
        {Qt::Key_PageDown, keys::kPageDown},   {Qt::Key_PageUp, keys::kPageUp},
        {Qt::Key_Insert, keys::kInsert},
    };
    if (const auto it = special.constFind(qtKey); it != special.cend())
        return *it;
    // Both ranges run in step, so Qt::Key_F5 gives kF1 + 4, which displayLabel() turns back into
    // "F5".
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return keys::kF1 + quint64(qtKey - Qt::Key_F1);
    // Qt names a character key by its upper-case code point; the logical id is the lower case.
    if (qtKey > 0x20 && qtKey <= 0x10FFFF && qtKey < Qt::Key_Escape) {
        // Qt::Key_A is 0x41 and gives 0x61, the id of "a". Digits and signs have no lower case and
        // keep their code.
        const char32_t lower = QChar::toLower(char32_t(qtKey));
        return quint64(lower);
    }
    // Modifier keys pressed alone end here, such as Qt::Key_Shift, whose code lies above the
    // character range.
    return std::nullopt;
}

} // namespace palvero::hotkey_labels
