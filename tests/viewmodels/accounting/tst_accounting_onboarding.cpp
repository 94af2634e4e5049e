/*
 * Checks the accounting onboarding: the choice object behind the presets and switches, the test
 * for a configured module, and the save that sends two PUT calls in a fixed order. The preferences
 * go first; the configured call follows once they were stored, and a refusal or lost connection at
 * the first step stops the rest. The save cases script both routes, run save to its end and look
 * at three outcomes: the requests sent, the messages collected in _messages, and the session's
 * user. A false from finished means that the failure left the task for its caller to handle.
 */
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "viewmodels/accounting/accounting_onboarding.h"

#include <QtTest/QtTest>

namespace tst_accounting_onboarding {

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;
using Item = AccountingNavItem;
using Mode = AccountingOnboardingMode;

namespace {

const QByteArray kUpdate = "/api/user/preferences/update";
const QByteArray kConfigured = "/api/user/plugins/configured";

// The server's answer to the update: the whole preferences record, with the given accounting part
// beside an unrelated "other" entry.
Json preferencesReply(const Json &accounting)
{
    return {{"preferences", {{"user_id", "u1"}, {"prefs", {{"accounting", accounting}, {"other", 1}}}}}};
}

} // namespace

class TstAccountingOnboarding final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // The "keep" entry belongs to no onboarding field; the cases use it to see whether
        // existing accounting preferences survive.
        mervane_shared::User user = test::accountingUser(
            QStringLiteral("u1"), {}, Json{{"accounting", {{"keep", "me"}, {"sidebar_hidden_items", Json::array()}}}});
        mervane_shared::UserPluginConfig other;
        other.pluginId = QStringLiteral("other-module");
        other.isConfigured = true;
        mervane_shared::UserPluginConfig stale;
        stale.pluginId = QString::fromLatin1(kAccountingPluginId);
        stale.isConfigured = false;
        // The other module's configured entry comes first, so a check that ignored the plugin id
        // would wrongly report accounting as configured.
        user.pluginConfigs = QList{other, stale};
        test::signIn(session(), user, {test::company("c1", "Alpha", false, CompanyRole::owner)});
    }
    void cleanup()
    {
        _engine.reset();
        // Qt Test runs the test functions on one object, so messages left here would leak into the
        // next case.
        _messages.clear();
    }

    // Item visibility, mode and the advanced flag move separately. showAll makes the items match
    // the expert preset but leaves mode at simple, while applyModePreset(expert) also turns
    // advanced on. Hiding a single item then matches neither preset, and result still carries the
    // expert mode.
    void choiceFollowsPresetsAndSwitches()
    {
        AccountingOnboardingChoice choice;
        QVERIFY(choice.matchesSimplePreset());
        QVERIFY(!choice.advanced());
        choice.showAll();
        QVERIFY(choice.matchesExpertPreset() && !choice.matchesSimplePreset());
        QCOMPARE(choice.mode(), Mode::simple); // the chip shows expert, the stored mode stays
        choice.applyModePreset(Mode::expert);
        QVERIFY(choice.advanced());
        choice.setItemVisible(Item::units, false);
        QVERIFY(!choice.matchesExpertPreset() && !choice.matchesSimplePreset());
        QCOMPARE(choice.result().mode, Mode::expert);
        choice.setAdvanced(false);
        QVERIFY(!choice.result().advanced);
    }

    void configuredIsTheFirstAccountingEntry()
    {
        // A copy of the session's user, so the edits below do not reach the session.
        mervane_shared::User user = *session().user();
        QVERIFY(!isAccountingConfigured(user));
        mervane_shared::UserPluginConfig done;
        done.pluginId = QString::fromLatin1(kAccountingPluginId);
        done.isConfigured = true;
        // The list is now other, accounting false, accounting true; the search stops at the second
        // entry.
        user.pluginConfigs->append(done); // after an unconfigured one: still not configured
        QVERIFY(!isAccountingConfigured(user));
        user.pluginConfigs = QList{done};
        QVERIFY(isAccountingConfigured(user));
    }

    void simpleStoresFortyEightKeysThenMarksConfigured()
    {
        AccountingOnboardingChoice choice;
        // Differs on purpose from what is sent: the hidden list "x" can reach the session by way
        // of the reply and in no other way.
        const Json stored = {{"keep", "me"}, {"sidebar_hidden_items", Json::array({"x"})}};
        _engine->backend.on("PUT", kUpdate, reply(200, preferencesReply(stored)));
        _engine->backend.on("PUT", kConfigured,
                            reply(200, Json{{"plugin_config", {{"plugin_id", kAccountingPluginId}, {"is_configured", true}}}}));
        int notices = 0;
        connect(&session(), &ChangeNotifier::changed, this, [&notices] { ++notices; });
        QVERIFY(QCoro::waitFor(test::finished(save(choice.result()))));

        const QList<test::RecordedRequest> requests = _engine->backend.requests();
        QCOMPARE(requests.size(), 2);
        // The onboarding fields are laid over the accounting preferences the user already had, so
        // "keep" is sent along.
        const Json accounting = requests.at(0).json()["prefs"]["accounting"];
        QCOMPARE(accounting["keep"], Json("me"));
        QCOMPARE(accounting["sidebar_hidden_items"].size(), std::size_t(48));
        // The keys go out in sorted order; agedPayables would come before this one, but the simple
        // preset leaves it visible.
        QCOMPARE(accounting["sidebar_hidden_items"].front(), Json("agedReceivables"));
        QCOMPARE(accounting["onboarding"], Json({{"version", 1}, {"mode", "simple"}, {"advanced", false}}));
        QCOMPARE(requests.at(1).json(), Json({{"plugin_id", kAccountingPluginId}}));

        // Both answers change the user, but they are handed to the session in one step, so
        // listeners wake once.
        QCOMPARE(notices, 1);
        const mervane_shared::User &user = *session().user();
        QCOMPARE(user.preferences->prefs["accounting"], stored);
        // Since the first accounting entry decides, this holds only because the new entry takes
        // the place of the unconfigured one; appended behind it, it would have no effect.
        QVERIFY(isAccountingConfigured(user));
        QCOMPARE(user.pluginConfigs->size(), 2); // the other module's entry, then the new one
        QCOMPARE(user.pluginConfigs->first().pluginId.value_or(QString()), QStringLiteral("other-module"));
        QVERIFY(_messages.isEmpty());
    }

    // The message is the reply's "error" text when there is one, otherwise a fixed fallback, which
    // also covers a body that cannot be parsed.
    void refusedPreferencesSendNoConfiguredCall_data()
    {
        QTest::addColumn<test::FakeReply>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("error") << reply(422, Json{{"error", "Invalid prefs"}}) << "Invalid prefs";
        QTest::newRow("no error") << reply(500, Json::object()) << "Failed to save preferences";
        QTest::newRow("body not JSON") << test::replyRaw(502, "<html>") << "Failed to save preferences";
    }
    void refusedPreferencesSendNoConfiguredCall()
    {
        QFETCH(test::FakeReply, answer);
        QFETCH(QString, message);
        _engine->backend.on("PUT", kUpdate, answer);
        int notices = 0;
        connect(&session(), &ChangeNotifier::changed, this, [&notices] { ++notices; });
        // Expert mode, advanced on, nothing hidden. The task finishes normally, because a refusal
        // by the server is dealt with inside the save by showing the message.
        QVERIFY(QCoro::waitFor(test::finished(save({Mode::expert, true, {}}))));
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(_messages, QStringList{message});
        QCOMPARE(notices, 0);
        QVERIFY(!isAccountingConfigured(*session().user()));
    }

    // A transport failure after the preferences were stored goes on to the caller's guard with
    // no message of its own, and the stored preferences still reach the session.
    void failureAfterStoringStillHandsOverThePreferences()
    {
        const Json stored = {{"sidebar_hidden_items", Json::array()}, {"onboarding", {{"mode", "expert"}}}};
        _engine->backend.on("PUT", kUpdate, reply(200, preferencesReply(stored)));
        _engine->backend.on("PUT", kConfigured, reply(200).dropped());
        // The second call gets no answer at all, which leaves the save as a failure, unlike an
        // error status on the same call.
        QVERIFY(!QCoro::waitFor(test::finished(save({Mode::expert, true, {}}))));
        QVERIFY(_messages.isEmpty());
        QCOMPARE(session().user()->preferences->prefs["accounting"], stored);
        QVERIFY(!isAccountingConfigured(*session().user()));
    }

    // A lost connection while storing goes on to the caller's guard: nothing shown, nothing marked.
    void lostConnectionOnThePreferencesStopsUnshown()
    {
        _engine->backend.on("PUT", kUpdate, reply(200).dropped());
        QVERIFY(!QCoro::waitFor(test::finished(save({Mode::expert, true, {}}))));
        QVERIFY(_messages.isEmpty());
        QCOMPARE(_engine->backend.requests().size(), 1);
        // The session still has the preferences from init, since nothing came back to replace
        // them.
        QCOMPARE(session().user()->preferences->prefs["accounting"]["keep"], Json("me"));
    }

    // An error status from the configured call is neither shown nor passed on: the save finishes
    // normally, the preferences are kept, and the module stays unconfigured.
    void otherOutcomesOfTheConfiguredCallPassSilently()
    {
        _engine->backend.on("PUT", kUpdate, reply(200, preferencesReply(Json::object())));
        _engine->backend.on("PUT", kConfigured, reply(500, Json{{"error", "x"}}));
        QVERIFY(QCoro::waitFor(test::finished(save({Mode::simple, false, {}}))));
        QVERIFY(_messages.isEmpty());
        QVERIFY(!isAccountingConfigured(*session().user()));
        // The session takes the accounting part of the reply as it is, so an empty object there
        // also removes "keep" and the old hidden list.
        QCOMPARE(session().user()->preferences->prefs["accounting"], Json::object());
    }

private:
    SessionState &session() { return _engine->context->session(); }

    // Hands back the task without waiting for it. The callback writes into this object and the
    // task works on the engine's session, so a caller must run it to its end before cleanup; the
    // cases do so with waitFor.
    QCoro::Task<> save(AccountingOnboardingResult result)
    {
        EngineContext &context = *_engine->context;
        return saveAccountingOnboarding(context.api(), context.session(),
                                        [this](const QString &message) { _messages << message; }, std::move(result));
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
    QStringList _messages;
};

} // namespace tst_accounting_onboarding

// The Q_OBJECT class is defined in a source file and not in a header, so the moc output has to be
// included below for its meta-object to be built.
QTEST_GUILESS_MAIN(tst_accounting_onboarding::TstAccountingOnboarding)
#include "tst_accounting_onboarding.moc"
