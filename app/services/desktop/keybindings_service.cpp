/*
 * Keeps the global hotkeys of a fixed list of actions and runs the matching callback when one is
 * pressed. Stored bindings are read into _custom, which hotKeyFor consults before the defaults,
 * and _registerAll hands the results to the plug-in. A change edits _custom, writes the whole list
 * back, then releases and registers everything again. The outcome per action lands in
 * _registrationErrors. Coroutines can be suspended while the service is destroyed, hence the
 * QPointer and the copied callbacks.
 */
#include "services/desktop/keybindings_service.h"

#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "mervane_shared/json_text.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace palvero {

using engine::HotKey;
using engine::HotKeyKeyKind;
using engine::HotKeyModifier;
namespace keys = engine::hotkey_keys;

namespace {

HotKey altPlus(char letter, const QString &identifier)
{
    // The logical key id of a letter is its lower-case character code, so 'c' gives 99 and 'b'
    // gives 98, the same ids keyFromCodeName finds for "keyC" and "keyB".
    return {identifier, HotKeyKeyKind::logical, quint64(letter), {HotKeyModifier::alt}, engine::HotKeyScope::system};
}

// Holds its own copy of the callback, whose captures a coroutine lambda may still use after
// the service has gone.
QCoro::Task<> runCallback(KeybindingsService::Callback run)
{
    auto running = run();
    co_await running;
}

std::optional<HotKeyModifier> modifierFromString(const QString &raw)
{
    // Case and outer spaces do not matter, so " Ctrl " reads as control. Every name modifierName
    // writes must stay accepted here, or a saved modifier would vanish on the next load.
    const QString name = raw.trimmed().toLower();
    if (name == QLatin1String("alt"))
        return HotKeyModifier::alt;
    if (name == QLatin1String("control") || name == QLatin1String("ctrl"))
        return HotKeyModifier::control;
    if (name == QLatin1String("shift"))
        return HotKeyModifier::shift;
    if (name == QLatin1String("meta") || name == QLatin1String("win"))
        return HotKeyModifier::meta;
    if (name == QLatin1String("caps_lock") || name == QLatin1String("capslock"))
        return HotKeyModifier::capsLock;
    if (name == QLatin1String("fn"))
        return HotKeyModifier::fn;
    return std::nullopt;
}

const char *modifierName(HotKeyModifier modifier)
{
    switch (modifier) {
    case HotKeyModifier::alt:
        return "alt";
    case HotKeyModifier::capsLock:
        return "caps_lock";
    case HotKeyModifier::control:
        return "control";
    case HotKeyModifier::fn:
        return "fn";
    case HotKeyModifier::meta:
        return "meta";
    case HotKeyModifier::shift:
        return "shift";
    }
    return "alt";
}

QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

QList<HotKeyModifier> modifiersOf(const Json &value)
{
    QList<HotKeyModifier> modifiers;
    if (!value.is_array())
        return modifiers;
    for (const Json &element : value) {
        // Unknown names are skipped one by one: ["ctrl", "foo"] keeps control. An element that is
        // no string is compared by its JSON text and so matches nothing.
        if (const auto modifier = modifierFromString(textOf(element)))
            modifiers.append(*modifier);
    }
    return engine::canonicalModifiers(modifiers);
}

/// The key names of the oldest stored form ("keyB", "digit1", "f5", "escape", ...).
std::optional<std::pair<HotKeyKeyKind, quint64>> keyFromCodeName(const QString &name)
{
    static const QHash<QString, quint64> named{
        {QStringLiteral("space"), keys::kSpace},         {QStringLiteral("backspace"), keys::kBackspace},
        {QStringLiteral("tab"), keys::kTab},             {QStringLiteral("enter"), keys::kEnter},
        {QStringLiteral("escape"), keys::kEscape},       {QStringLiteral("delete"), keys::kDelete},
        {QStringLiteral("arrowdown"), keys::kArrowDown}, {QStringLiteral("arrowleft"), keys::kArrowLeft},
        {QStringLiteral("arrowright"), keys::kArrowRight}, {QStringLiteral("arrowup"), keys::kArrowUp},
        {QStringLiteral("home"), keys::kHome},           {QStringLiteral("end"), keys::kEnd},
        {QStringLiteral("pageup"), keys::kPageUp},       {QStringLiteral("pagedown"), keys::kPageDown},
        {QStringLiteral("insert"), keys::kInsert},
    };
    const QString lower = name.trimmed().toLower();
    if (const auto it = named.constFind(lower); it != named.cend())
        return std::pair{HotKeyKeyKind::logical, *it};
    if (lower.size() == 4 && lower.startsWith(QLatin1String("key")) && lower.at(3).isLetter())
        return std::pair{HotKeyKeyKind::logical, quint64(lower.at(3).unicode())};
    // "digit1" gives the character code of '1', 49, not the number 1.
    if (lower.size() == 6 && lower.startsWith(QLatin1String("digit")) && lower.at(5).isDigit())
        return std::pair{HotKeyKeyKind::logical, quint64(lower.at(5).unicode())};
    if (lower.startsWith(QLatin1Char('f'))) {
        bool ok = false;
        const int number = lower.mid(1).toInt(&ok);
        // "f5" gives kF1 + 4, which relies on the ids of the function keys being consecutive;
        // "f0", "f25" and "foo" fall through to none.
        if (ok && number >= 1 && number <= 24)
            return std::pair{HotKeyKeyKind::logical, keys::kF1 + quint64(number - 1)};
    }
    return std::nullopt;
}

std::optional<quint64> unsignedOf(const Json &value)
{
    // The JSON parser stores non-negative integers as unsigned, while a value built in code from a
    // signed type may be signed; both are accepted. Negative numbers, fractions, strings and null
    // give none.
    if (value.is_number_unsigned())
        return value.get<quint64>();
    if (value.is_number_integer() && value.get<qint64>() >= 0)
        return quint64(value.get<qint64>());
    return std::nullopt;
}

} // namespace

const QList<KeybindingAction> &KeybindingsService::actions()
{
    // Built once and not changed afterwards, so references to its elements stay valid across the
    // waits in _registerAll. Each default carries the id of its own action as identifier.
    static const QList<KeybindingAction> list{
        {QString::fromLatin1(kFocusMain), QStringLiteral("Hauptfenster in den Vordergrund holen"),
         QStringLiteral("General"), altPlus('c', QString::fromLatin1(kFocusMain))},
        {QString::fromLatin1(kQuickPunch), QStringLiteral("Einbuchen-Fenster öffnen"),
         QStringLiteral("Plugins.Activity"), altPlus('b', QString::fromLatin1(kQuickPunch))},
    };
    return list;
}

KeybindingsService::KeybindingsService(EngineContext &context, QObject *parent)
    : ChangeNotifier(parent), _context(context)
{
}

QCoro::Task<> KeybindingsService::init()
{
    if (_initialized)
        co_return;
    // Set before the first wait, so a second call made while loading is under way returns at once,
    // without waiting for the first to finish.
    _initialized = true;
    auto loading = _loadFromPrefs();
    co_await loading;
    // Registration reads _custom through hotKeyFor, so loading has to come first.
    auto registering = _registerAll();
    co_await registering;
    notifyListeners();
}

HotKey KeybindingsService::hotKeyFor(const QString &actionId) const
{
    for (const auto &[id, hotKey] : _custom) {
        if (id == actionId)
            return hotKey;
    }
    for (const KeybindingAction &action : actions()) {
        if (action.id == actionId)
            return action.defaultHotKey;
    }
    return altPlus('b', actionId);
}

QCoro::Task<> KeybindingsService::setHotKey(QString actionId, HotKey hotKey)
{
    // The caller's identifier and scope are ignored: the action id and the system scope take their
    // place. The modifiers go through the same canonicalModifiers as those read from storage.
    const HotKey stored{actionId, hotKey.kind, hotKey.keyId, engine::canonicalModifiers(hotKey.modifiers),
                        engine::HotKeyScope::system};
    bool replaced = false;
    for (auto &entry : _custom) {
        if (entry.first == actionId) {
            entry.second = stored;
            replaced = true;
        }
    }
    if (!replaced)
        _custom.append({actionId, stored});
    // A failing save throws out of here, so registration and notification are then skipped.
    auto saving = _saveToPrefs();
    co_await saving;
    auto registering = _registerAll();
    co_await registering;
    notifyListeners();
}

QCoro::Task<> KeybindingsService::resetToDefault(QString actionId)
{
    // With no entry left, hotKeyFor falls back to the action's default. An id without an entry
    // changes nothing here, yet saving and registering still run.
    _custom.removeIf([&actionId](const auto &entry) { return entry.first == actionId; });
    auto saving = _saveToPrefs();
    co_await saving;
    auto registering = _registerAll();
    co_await registering;
    notifyListeners();
}

QCoro::Task<> KeybindingsService::unregisterAll()
{
    if (auto *hotkeys = enginePlugin<engine::GlobalHotkeys>(_context)) {
        auto releasing = hotkeys->unregisterAll();
        co_await releasing;
    }
}

std::optional<HotKey> KeybindingsService::_decodeHotKey(const QString &actionId, const Json &value)
{
    // The lookups below need an object, as value() throws on anything else. Returning none lets
    // _loadFromPrefs skip this one entry, whereas an exception would end its whole loop.
    if (!value.is_object())
        return std::nullopt;
    HotKey hotKey;
    hotKey.identifier = actionId;
    hotKey.scope = engine::HotKeyScope::system;
    const auto keyValue = value.find("key_value");
    // The fields present choose the form, newest first. An integer key_value settles it: a
    // negative one gives none, and the older forms are not tried.
    if (keyValue != value.end() && keyValue->is_number_integer()) {
        const std::optional<quint64> id = unsignedOf(*keyValue);
        if (!id)
            return std::nullopt;
        hotKey.keyId = *id;
        hotKey.modifiers = modifiersOf(value.value("modifiers", Json()));
        const Json type = value.value("key_type", Json());
        const QString typeText = type.is_string() ? QString::fromStdString(type.get<std::string>()) : QString();
        if (typeText == QLatin1String("physical"))
            hotKey.kind = HotKeyKeyKind::physical;
        else if (typeText == QLatin1String("logical"))
            hotKey.kind = HotKeyKeyKind::logical;
        else
            // Without a type, only a usage of the keyboard page names a place on the keyboard.
            hotKey.kind = *id >= keys::kUsbKeyboardPageFirst && *id <= keys::kUsbKeyboardPageLast
                              ? HotKeyKeyKind::physical
                              : HotKeyKeyKind::logical;
        return hotKey;
    }
    // The plug-in's own JSON of a hot key, as earlier versions stored it.
    const auto keyCode = value.find("keyCode");
    // {"keyCode": "keyB", "modifiers": ["alt"]} becomes logical key 98 with alt; a name that
    // keyFromCodeName does not know gives none.
    if (keyCode != value.end() && keyCode->is_string()) {
        const auto key = keyFromCodeName(QString::fromStdString(keyCode->get<std::string>()));
        if (!key)
            return std::nullopt;
        hotKey.kind = key->first;
        hotKey.keyId = key->second;
        hotKey.modifiers = modifiersOf(value.value("modifiers", Json()));
        return hotKey;
    }
    const auto key = value.find("key");
    if (key == value.end() || !key->is_object())
        return std::nullopt;
    // keyId wins when both are present; usageCode is tried only when keyId is missing or not a
    // non-negative integer. {"key": {"keyId": 98}} reads as logical key 98 without modifiers.
    if (const auto logical = unsignedOf(key->value("keyId", Json()))) {
        hotKey.kind = HotKeyKeyKind::logical;
        hotKey.keyId = *logical;
    } else if (const auto physical = unsignedOf(key->value("usageCode", Json()))) {
        hotKey.kind = HotKeyKeyKind::physical;
        hotKey.keyId = *physical;
    } else {
        return std::nullopt;
    }
    hotKey.modifiers = modifiersOf(value.value("modifiers", Json()));
    return hotKey;
}

Json KeybindingsService::_encodeHotKey(const HotKey &hotKey)
{
    // The default Alt + C is written with key_type "logical", key_value 99 and modifiers ["alt"].
    Json object = Json::object();
    object["v"] = 1;
    switch (hotKey.kind) {
    case HotKeyKeyKind::logical:
        object["key_type"] = "logical";
        object["key_value"] = hotKey.keyId;
        break;
    case HotKeyKeyKind::physical:
        object["key_type"] = "physical";
        object["key_value"] = hotKey.keyId;
        break;
    case HotKeyKeyKind::unknown:
        // No key_value goes with this kind, so _decodeHotKey gives none for such an entry and the
        // next load skips it.
        object["key_type"] = "unknown";
        break;
    }
    Json modifiers = Json::array();
    for (HotKeyModifier modifier : hotKey.modifiers)
        modifiers.push_back(modifierName(modifier));
    object["modifiers"] = std::move(modifiers);
    return object;
}

QCoro::Task<> KeybindingsService::_loadFromPrefs()
{
    try {
        auto reading = _context.preferences().getString(QString::fromLatin1(kPreferenceKey));
        const QString text = (co_await reading).value_or(QString()).trimmed();
        if (text.isEmpty())
            co_return;
        const Json decoded = mervane_shared::parseJson(text);
        if (decoded.is_discarded() || !decoded.is_object())
            co_return;
        bool anyDecoded = false;
        // Ids are not checked against actions(): an entry for an id not listed there is kept and
        // saved again but not registered.
        for (const auto &[id, value] : decoded.items()) {
            const QString actionId = QString::fromStdString(id);
            const std::optional<HotKey> hotKey = _decodeHotKey(actionId, value);
            if (!hotKey)
                continue;
            _custom.removeIf([&actionId](const auto &entry) { return entry.first == actionId; });
            _custom.append({actionId, *hotKey});
            anyDecoded = true;
        }
        // Writing back turns entries of the older forms into the current one. Entries that could
        // not be decoded are not in _custom, so they drop out of the stored text; when none could
        // be decoded, that text is left as it is.
        if (anyDecoded) {
            auto saving = _saveToPrefs();
            co_await saving;
        }
    } catch (...) { // a stored text that cannot be read leaves the defaults; entries read so far stay
    }
}

QCoro::Task<> KeybindingsService::_saveToPrefs()
{
    Json object = Json::object();
    for (const auto &[id, hotKey] : _custom)
        object[id.toStdString()] = _encodeHotKey(hotKey);
    auto writing = _context.preferences().setString(QString::fromLatin1(kPreferenceKey),
                                                    QString::fromStdString(object.dump()));
    // The store reports failure by its result; the exception carries it to setHotKey and
    // resetToDefault, while _loadFromPrefs swallows it.
    if (!co_await writing)
        throw std::runtime_error("the preferences file could not be written");
}

QCoro::Task<> KeybindingsService::_registerAll()
{
    // Turns null when the service is destroyed during a wait; the hotkey callbacks hold it too, as
    // they can be called long after this method has ended.
    QPointer<KeybindingsService> self(this);
    engine::GlobalHotkeys *hotkeys = enginePlugin<engine::GlobalHotkeys>(_context);
    if (!hotkeys) {
        for (const KeybindingAction &action : actions())
            _registrationErrors.insert(action.id, QStringLiteral("no global-hotkey facility"));
        co_return;
    }
    if (const std::optional<QString> reason = hotkeys->unavailableReason()) {
        // This method runs again after every change, so the flag keeps the log to one such warning
        // per service.
        if (!_reportedUnavailable) {
            _reportedUnavailable = true;
            _warn(QStringLiteral("KeybindingsService: ") + *reason);
        }
        for (const KeybindingAction &action : actions())
            _registrationErrors.insert(action.id, *reason);
        co_return;
    }
    // A failed release is only logged; the registrations are tried all the same.
    try {
        auto releasing = hotkeys->unregisterAll();
        co_await releasing;
    } catch (const std::exception &error) {
        _warn(QStringLiteral("KeybindingsService: unregisterAll failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    for (const KeybindingAction &action : actions()) {
        HotKey hotKey = hotKeyFor(action.id);
        hotKey.identifier = action.id;
        const QString id = action.id;
        std::optional<QString> error;
        try {
            auto registering = hotkeys->registerHotkey(hotKey, [self, id] {
                if (self)
                    self->runAction(id);
            });
            error = co_await registering;
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        if (!self)
            co_return;
        // A success stores an empty optional, which clears the error of an earlier attempt. A
        // failure does not stop the loop, so the remaining actions still get their turn.
        _registrationErrors.insert(id, error);
        if (error)
            _warn(QStringLiteral("KeybindingsService: register failed for ") + id + QStringLiteral(": ") + *error);
    }
}

void KeybindingsService::_warn(const QString &message)
{
    qDebug().noquote() << message;
    _context.log().warn(message);
}

void KeybindingsService::runAction(const QString &actionId)
{
    // The empty Callback() makes the whole expression a temporary, so this is a copy of the
    // member, kept alive by the reference until the method ends.
    const Callback &callback = actionId == QLatin1String(kFocusMain)    ? onFocusMain
                               : actionId == QLatin1String(kQuickPunch) ? onQuickPunch
                                                                        : Callback();
    // Covers an unknown id and a callback not yet set; calling an empty std::function would throw.
    if (!callback)
        return;
    fireAndForget(runCallback(callback), _context.log(), QStringLiteral("Hotkey ") + actionId + QStringLiteral(" failed"));
}

} // namespace palvero
