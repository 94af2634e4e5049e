// The hotkey bindings: the stored forms read and rewritten, defaults, changes saved and
// registered again, and refusals that leave the other actions working.

#include "global/engine_context.h"
#include "services/desktop/keybindings_service.h"
#include "tests/services/desktop/desktop_fakes.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtTest/QtTest>

namespace tst_keybindings_service {

using namespace palvero;
using namespace palvero::test;
using engine::HotKey;
using engine::HotKeyKeyKind;
using engine::HotKeyModifier;
using Mods = QList<HotKeyModifier>;

} // namespace tst_keybindings_service
// The macro has to stand at global scope, which is why the test's namespace is closed before it
// and opened again after it. The data table below needs the metatype to carry an optional hotkey
// in a column.
Q_DECLARE_METATYPE(std::optional<palvero::engine::HotKey>)
namespace tst_keybindings_service {

namespace {

// Builds an engine context around a fake hotkey plug-in and the service on top of it, but leaves
// init() to the test, so that a test can first store text or set up refusals.
struct Fixture {
    Fixture()
    {
        registrar.registerPlugin(engine::GlobalHotkeys::pluginName(), &hotkeys);
        context = std::make_unique<EngineContext>(&registrar);
        // warnings() reads the log's file, so the log is started before the service exists and can
        // write to it.
        context->log().start(context->dataDirs().logsDir().absolutePath());
        QCoro::waitFor(context->preferences().installIfNeeded());
        service = std::make_unique<KeybindingsService>(*context);
    }

    // Writes the text as it is, past the service's own encoding, which lets a test plant older
    // forms and broken JSON.
    void store(const QString &text) { QCoro::waitFor(context->preferences().setString("keybindings", text)); }
    std::optional<QString> stored() { return QCoro::waitFor(context->preferences().getString("keybindings")); }
    // Gives the warnings in the order they were logged, without their leading fields; an
    // unreadable log gives an empty list.
    QStringList warnings() const
    {
        QFile file(context->log().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList found;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            if (line.contains(QLatin1String("[WARN]")))
                found << line.section(QStringLiteral("] "), 2);
        return found;
    }
    // Keeps the order of registration, which the tests compare along with the ids.
    QStringList registeredIds() const
    {
        QStringList ids;
        for (const auto &entry : hotkeys.registered)
            ids << entry.hotKey.identifier;
        return ids;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // service goes before the context it refers to, and the context before the fake and the
    // registrar.
    TestAppFolder folder;
    engine::PluginRegistrar registrar;
    FakeHotkeys hotkeys;
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<KeybindingsService> service;
};

// Builds an expected hotkey of system scope. The modifiers are compared in the order given, so
// callers list them in the service's order, such as alt before control before shift.
HotKey logical(quint64 key, Mods modifiers, const char *id = "general.quick_punch")
{
    return {QString::fromLatin1(id), HotKeyKeyKind::logical, key, modifiers, engine::HotKeyScope::system};
}

} // namespace

// The first test feeds stored JSON straight to the decoder. The others run the whole service on a
// fresh Fixture and check three results against each other: the text in the preferences, the
// registrations in the fake plug-in and the hotkey the service reports.
class TestKeybindingsService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesEveryStoredForm_data()
    {
        QTest::addColumn<Json>("stored");
        QTest::addColumn<std::optional<HotKey>>("expected");
        const auto physical = [](quint64 key, Mods modifiers) {
            return HotKey{"a", HotKeyKeyKind::physical, key, modifiers, engine::HotKeyScope::system};
        };
        const auto logicalA = [](quint64 key, Mods modifiers) {
            return HotKey{"a", HotKeyKeyKind::logical, key, modifiers, engine::HotKeyScope::system};
        };
        // "Shift " loses its blank and its capital, and control comes out before shift although it
        // was stored after it.
        QTest::newRow("current form, names cleaned and ordered")
            << Json::parse(R"({"v":1,"key_type":"logical","key_value":98,"modifiers":["Shift ","ctrl"]})")
            << std::optional(logicalA(98, {HotKeyModifier::control, HotKeyModifier::shift}));
        // "win" is read as meta, and the unknown name "x" is dropped without spoiling the rest of
        // the entry.
        QTest::newRow("physical type")
            << Json::parse(R"({"key_type":"physical","key_value":458758,"modifiers":["win","capslock","fn","x"]})")
            << std::optional(physical(458758, {HotKeyModifier::capsLock, HotKeyModifier::fn, HotKeyModifier::meta}));
        // Without a type only a usage of the keyboard page is a physical key.
        QTest::newRow("no type, keyboard usage") << Json::parse(R"({"key_value":458809,"modifiers":["alt"]})")
                                                 << std::optional(physical(458809, {HotKeyModifier::alt}));
        QTest::newRow("no type, a letter") << Json::parse(R"({"key_value":98,"modifiers":["alt"]})")
                                           << std::optional(logicalA(98, {HotKeyModifier::alt}));
        // 4294969345 is 0x100000801, beyond the keyboard page, so it is logical. The missing
        // modifiers field counts as an empty list.
        QTest::newRow("no type, above the page")
            << Json::parse(R"({"key_value":4294969345})") << std::optional(logicalA(0x100000801, {}));
        // "keyK" becomes the lower-case letter 'k'. The stored identifier "x" and the scope
        // "inapp" have no effect: the result has the id passed to the decoder and system scope.
        QTest::newRow("oldest form with a key name")
            << Json::parse(R"({"keyCode":"keyK","modifiers":["alt","control"],"identifier":"x","scope":"inapp"})")
            << std::optional(logicalA('k', {HotKeyModifier::alt, HotKeyModifier::control}));
        QTest::newRow("oldest form, function key")
            << Json::parse(R"({"keyCode":"f5","modifiers":[]})") << std::optional(logicalA(0x100000805, {}));
        // In this form the field inside "key" decides the kind: "keyId" makes a logical key,
        // "usageCode" in the next row a physical one.
        QTest::newRow("newer form, logical")
            << Json::parse(R"({"identifier":"x","key":{"keyId":99},"modifiers":["meta"],"scope":"system"})")
            << std::optional(logicalA(99, {HotKeyModifier::meta}));
        QTest::newRow("newer form, physical")
            << Json::parse(R"({"key":{"usageCode":458758},"modifiers":["shift","alt"]})")
            << std::optional(physical(458758, {HotKeyModifier::alt, HotKeyModifier::shift}));
        // A key name that cannot be read gives no hotkey at all, not one with a key of 0. The same
        // goes for the next row, where modifiers are stored without a key.
        QTest::newRow("unreadable key name") << Json::parse(R"({"keyCode":"wheel"})") << std::optional<HotKey>();
        QTest::newRow("nothing to read") << Json::parse(R"({"v":1,"modifiers":["alt"]})") << std::optional<HotKey>();
    }

    void decodesEveryStoredForm()
    {
        QFETCH(Json, stored);
        QFETCH(std::optional<HotKey>, expected);
        // The id comes from the argument, so each row expects "a" whatever its JSON says.
        QCOMPARE(KeybindingsService::_decodeHotKey(QStringLiteral("a"), stored), expected);
    }

    void noStoredValueRegistersBothDefaultsAndWritesNothing()
    {
        Fixture f;
        QCoro::waitFor(f.service->init());
        QCOMPARE(f.registeredIds(), (QStringList{"general.focus_main", "general.quick_punch"}));
        QCOMPARE(f.hotkeys.registered.at(0).hotKey, logical('c', {HotKeyModifier::alt}, "general.focus_main"));
        QCOMPARE(f.hotkeys.registered.at(1).hotKey, logical('b', {HotKeyModifier::alt}));
        // Still no value: defaults are registered without being written, so an untouched setup
        // stays without an entry in the preferences.
        QCOMPARE(f.stored(), std::optional<QString>());
        // An unknown id is answered with alt and 'b' under the id that was asked for, not with an
        // error.
        QCOMPARE(f.service->hotKeyFor(QStringLiteral("no.such")), logical('b', {HotKeyModifier::alt}, "no.such"));
    }

    void olderFormsAreRewrittenOnceAndUnknownIdsKeptButNeverRegistered()
    {
        Fixture f;
        // Three cases in one text: an id the service does not know, an entry without "v", and the
        // oldest form. The blanks around the braces are there to be gone after the rewrite.
        f.store(QStringLiteral(R"( {"other.action":{"v":1,"key_type":"logical","key_value":120,"modifiers":[]},)"
                               R"("general.quick_punch":{"key_type":"logical","key_value":98,"modifiers":["ctrl","Shift "]},)"
                               R"("general.focus_main":{"keyCode":"keyK","modifiers":["alt"]}} )"));
        QCoro::waitFor(f.service->init());
        // Entries keep their stored order. The unknown one passes through unchanged, "Shift " is
        // stored clean, and "keyK" turns into key value 107, the code of 'k'.
        QCOMPARE(f.stored(),
                 std::optional<QString>(QStringLiteral(
                     R"({"other.action":{"v":1,"key_type":"logical","key_value":120,"modifiers":[]},)"
                     R"("general.quick_punch":{"v":1,"key_type":"logical","key_value":98,"modifiers":["control","shift"]},)"
                     R"("general.focus_main":{"v":1,"key_type":"logical","key_value":107,"modifiers":["alt"]}})")));
        // Registration follows the service's own order of actions: quick punch is stored first
        // here but registered second.
        QCOMPARE(f.registeredIds(), (QStringList{"general.focus_main", "general.quick_punch"}));
        QCOMPARE(f.hotkeys.registered.at(1).hotKey,
                 logical('b', {HotKeyModifier::control, HotKeyModifier::shift}));
    }

    void invalidStoredTextKeepsTheDefaults()
    {
        Fixture f;
        f.store(QStringLiteral("{not json"));
        QCoro::waitFor(f.service->init());
        // The broken text stays as it was, so falling back to the defaults does not overwrite what
        // the user had stored.
        QCOMPARE(f.stored(), std::optional<QString>(QStringLiteral("{not json")));
        QCOMPARE(f.service->hotKeyFor(QStringLiteral("general.focus_main")).keyId, quint64('c'));
    }

    void changesSaveThenRegisterThenNotify()
    {
        Fixture f;
        QCoro::waitFor(f.service->init());
        QStringList seen;
        // The slot takes down the stored text and the registered ids at the moment of the signal.
        // That is how the order is proved: had the signal come before saving or registering, the
        // recorded line would lack the new state.
        connect(f.service.get(), &ChangeNotifier::changed, this, [&] {
            seen << f.stored().value_or(QString()) + QStringLiteral(" | ") + f.registeredIds().join(',');
        });
        // A recorded hotkey may come with a foreign id, another scope and unordered modifiers.
        // setHotKey() has to replace the first two and sort the last, as the comparison below
        // shows.
        HotKey recorded = logical(0x100000805, {HotKeyModifier::shift, HotKeyModifier::alt});
        recorded.identifier = QStringLiteral("recorded");
        recorded.scope = engine::HotKeyScope::inapp;
        QCoro::waitFor(f.service->setHotKey(QStringLiteral("general.focus_main"), recorded));
        QCOMPARE(f.service->hotKeyFor(QStringLiteral("general.focus_main")),
                 logical(0x100000805, {HotKeyModifier::alt, HotKeyModifier::shift}, "general.focus_main"));
        QCOMPARE(f.hotkeys.registered.at(0).hotKey.keyId, quint64(0x100000805));
        QCOMPARE(seen.size(), 1);
        // The text holds just the changed action; quick punch is still at its default and has no
        // entry. 4294969349 is 0x100000805 in decimal.
        QCOMPARE(seen.at(0), QStringLiteral(R"({"general.focus_main":{"v":1,"key_type":"logical","key_value":4294969349,)"
                                            R"("modifiers":["alt","shift"]}} | general.focus_main,general.quick_punch)"));

        // Reset at the default still saves and registers again.
        const int unregisters = f.hotkeys.unregisterCalls;
        QCoro::waitFor(f.service->resetToDefault(QStringLiteral("general.quick_punch")));
        // One more unregister call shows that the reset went through a full round of registration,
        // though the combination did not change.
        QCOMPARE(f.hotkeys.unregisterCalls, unregisters + 1);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(f.service->hotKeyFor(QStringLiteral("general.quick_punch")), logical('b', {HotKeyModifier::alt}));
        QCoro::waitFor(f.service->resetToDefault(QStringLiteral("general.focus_main")));
        // Resetting removes the action's entry. With the last one gone an empty object remains
        // stored, not a missing value.
        QCOMPARE(f.stored(), std::optional<QString>(QStringLiteral("{}")));
    }

    void aRefusedRegistrationLeavesTheOtherWorking()
    {
        Fixture f;
        int focused = 0;
        // The counting happens in the outer, ordinary lambda. The inner one is a coroutine made
        // from a temporary, so it captures nothing that could be gone by the time it runs on.
        f.service->onFocusMain = [&focused]() -> QCoro::Task<> {
            ++focused;
            return [] () -> QCoro::Task<> { co_return; }();
        };
        // Both actions on one combination: the system refuses the second grab.
        f.hotkeys.refuse = [&f](const HotKey &hotKey) -> std::optional<QString> {
            if (hotKey.identifier == QLatin1String("general.quick_punch") && !f.hotkeys.registered.isEmpty())
                return QStringLiteral("taken");
            return std::nullopt;
        };
        QCoro::waitFor(f.service->init());
        QCoro::waitFor(f.service->setHotKey(QStringLiteral("general.quick_punch"), logical('c', {HotKeyModifier::alt})));
        QCOMPARE(f.registeredIds(), QStringList{"general.focus_main"});
        QCOMPARE(f.warnings().last(), QStringLiteral("KeybindingsService: register failed for general.quick_punch: taken"));
        QCOMPARE(f.service->registrationError(QStringLiteral("general.quick_punch")), std::optional<QString>("taken"));
        // The error belongs to one action: the refused one keeps the system's reason, the other
        // has none.
        QCOMPARE(f.service->registrationError(QStringLiteral("general.focus_main")), std::optional<QString>());
        QVERIFY(f.hotkeys.press(QStringLiteral("general.focus_main")));
        // The handler may run through the event loop, so the count is waited for and not read at
        // once.
        QTRY_COMPARE(focused, 1);
    }

    void noDisplayRefusesEveryRegistrationAndSaysSoOnce()
    {
        Fixture f;
        f.hotkeys.unavailable = QStringLiteral("no X11 display: global hotkeys need an X11 session");
        QCoro::waitFor(f.service->init());
        QCoro::waitFor(f.service->resetToDefault(QStringLiteral("general.focus_main")));
        // The service asks whether hotkeys are available before it tries any, so the plug-in sees
        // no attempt.
        QVERIFY(f.hotkeys.attempts.isEmpty());
        // Two rounds of registration, from init() and from the reset, leave a single warning.
        QCOMPARE(f.warnings(), QStringList{"KeybindingsService: no X11 display: global hotkeys need an X11 session"});
        for (const KeybindingAction &action : KeybindingsService::actions())
            QCOMPARE(f.service->registrationError(action.id), f.hotkeys.unavailable);
    }
};

} // namespace tst_keybindings_service

QTEST_GUILESS_MAIN(tst_keybindings_service::TestKeybindingsService)
#include "tst_keybindings_service.moc"
