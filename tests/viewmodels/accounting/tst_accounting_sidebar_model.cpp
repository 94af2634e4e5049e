/*
 * Drives AccountingSidebarModel through customize mode, saving and listing, against a scripted
 * backend and a UI object that records snack messages. init() signs in a user whose preferences
 * hide taxCodes, builds the model and collects its mode callback in _modes; the tests then toggle
 * items, save, and compare the request, the sets and those records. Edits show in hidden() at
 * once, while storedHidden() changes with the preferences a reply brings back. cleanup() drops the
 * model, the engine and the records, so no test sees another's state.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "viewmodels/accounting/accounting_sidebar_model.h"

#include <QtTest/QtTest>

namespace tst_accounting_sidebar_model {

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;
using Item = AccountingNavItem;

namespace {

const QByteArray kUpdate = "/api/user/preferences/update";

// One hidden item next to two unrelated entries: onboarding sits in the same accounting map and
// must reappear in the saved body, while timetracking lies outside that map and is not sent.
const Json kStoredPrefs = {{"accounting",
                            {{"sidebar_hidden_items", Json::array({"taxCodes"})},
                             {"onboarding", {{"version", 1}, {"mode", "simple"}, {"advanced", false}}}}},
                           {"timetracking", {{"view", "week"}}}};

} // namespace

class TstAccountingSidebarModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The model takes the engine's api and session, so the engine exists and the user is
        // signed in before the model is built.
        _engine = std::make_unique<test::ShellTestEngine>();
        test::signIn(session(), test::accountingUser(QStringLiteral("u1"), QMap<QString, bool>{}, kStoredPrefs),
                     {test::company("c1", "Alpha", false, CompanyRole::user)});
        // The translator returns the key itself, so a snack can be compared as
        // "accounting.sidebar.saved" whatever the language.
        _model = std::make_unique<AccountingSidebarModel>(
            _engine->context->api(), session(), _ui, [](const QString &key) { return key; });
        _model->setCustomizeModeCallback([this](bool on) { _modes.append(on); });
    }
    void cleanup()
    {
        // The model goes first because it was built from the engine's api and session. _ui and
        // _modes are plain members that outlive a test, so they are emptied here; init() does not
        // do it.
        _model.reset();
        _engine.reset();
        _ui = {};
        _modes.clear();
    }

    void unchangedSaveSendsNothing()
    {
        // Nothing is toggled between entering and saving, so the model skips the PUT but still
        // reports the end of the mode: true, then false.
        _model->enterCustomizeMode();
        QVERIFY(QCoro::waitFor(test::finished(_model->saveAndExitCustomizeMode())));
        QVERIFY(_engine->backend.requests().isEmpty());
        QVERIFY(!_model->isCustomizing());
        QCOMPARE(_modes, (QList<bool>{true, false}));
    }

    // The list is sorted by code point, and the rest of the accounting map rides along.
    void savedBodyKeepsTheOtherAccountingKeys()
    {
        _engine->backend.on("PUT", kUpdate,
                            reply(200, Json{{"preferences", {{"user_id", "u1"}, {"prefs", {{"accounting", {{"sidebar_hidden_items",
                                                                                                            Json::array({"cashAccounts", "taxCodes", "units"})}}}}}}}}));
        _model->enterCustomizeMode();
        // Starting from taxCodes, the toggles add units and then cashAccounts; the body must hold
        // cashAccounts, taxCodes, units.
        _model->toggleVisibility(Item::units);
        _model->toggleVisibility(Item::cashAccounts);
        _model->toggleVisibility(Item::agedPayables); // a placeholder: ignored
        QVERIFY(QCoro::waitFor(test::finished(_model->saveAndExitCustomizeMode())));
        const Json body = _engine->backend.lastRequest().json();
        QCOMPARE(body, Json({{"prefs",
                              {{"accounting",
                                {{"sidebar_hidden_items", Json::array({"cashAccounts", "taxCodes", "units"})},
                                 {"onboarding", {{"version", 1}, {"mode", "simple"}, {"advanced", false}}}}}}}}));
        QVERIFY(!_model->isCustomizing());
        QCOMPARE(_ui.snacks, QStringList{"accounting.sidebar.saved"});
        // The stored set comes from the preferences in the reply, which is why the scripted answer
        // carries the full list.
        QCOMPARE(_model->storedHidden(), (AccountingNavSet{Item::cashAccounts, Item::taxCodes, Item::units}));
    }

    void failedSaveStaysInCustomizeMode_data()
    {
        // "message" is compared as a prefix of the snack. After the rows ending in a colon and a
        // blank, further detail may follow unchecked; an error text sent by the server takes the
        // place of the standard message.
        QTest::addColumn<test::FakeReply>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("error text") << reply(400, Json{{"error", "Bad prefs"}}) << "Bad prefs";
        QTest::newRow("no error") << reply(500, Json::object()) << "Failed to save preferences";
        QTest::newRow("dropped") << reply(200).dropped() << "Failed to save preferences: ";
        QTest::newRow("200 not an object") << test::replyRaw(200, "ok") << "Failed to save preferences: ";
    }
    void failedSaveStaysInCustomizeMode()
    {
        QFETCH(test::FakeReply, answer);
        QFETCH(QString, message);
        _engine->backend.on("PUT", kUpdate, answer);
        _model->enterCustomizeMode();
        _model->toggleVisibility(Item::units);
        QVERIFY(QCoro::waitFor(test::finished(_model->saveAndExitCustomizeMode())));
        QVERIFY(_model->isCustomizing());
        QVERIFY(!_model->isSaving());
        // The edit is kept so that the save can be tried again, and _modes holds just the true
        // from entering because the mode never ended.
        QVERIFY(_model->hidden().contains(Item::units));
        QCOMPARE(_modes, QList<bool>{true});
        QCOMPARE(_ui.snacks.size(), 1);
        QVERIFY2(_ui.snacks.first().startsWith(message), qPrintable(_ui.snacks.first()));
    }

    void togglesAndSavesAreIgnoredWhileSaving()
    {
        // Holding the reply keeps the first save under way while another toggle and another save
        // are tried.
        test::ReplyHandle held = _engine->backend.on("PUT", kUpdate, reply(200, Json::object()).held());
        _model->enterCustomizeMode();
        _model->toggleVisibility(Item::units);
        auto saving = test::finished(_model->saveAndExitCustomizeMode());
        QVERIFY(_model->isSaving());
        _model->toggleVisibility(Item::journals);
        // This save has to finish while the reply is still held, so it can't be waiting for the
        // first one. The request count of 1 below shows that it sent nothing.
        QVERIFY(QCoro::waitFor(test::finished(_model->saveAndExitCustomizeMode())));
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QVERIFY(QCoro::waitFor(std::move(saving)));
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(_model->hidden(), (AccountingNavSet{Item::taxCodes, Item::units}));
        // 200 without "preferences" still ends the mode; the stored set stays as it was.
        QVERIFY(!_model->isCustomizing());
        QCOMPARE(_model->storedHidden(), AccountingNavSet{Item::taxCodes});
    }

    void editsSurviveUnrelatedSessionChanges()
    {
        _model->enterCustomizeMode();
        _model->toggleVisibility(Item::units);
        // A company change alters the session but not the preferences, so the model must not fall
        // back to the stored taxCodes and lose units.
        session().setSelectedCompany(session().companies()->first());
        QVERIFY(_model->hidden().contains(Item::units));
    }

    void listingLeavesOutHiddenPlaceholdersAndRefusedItems()
    {
        mervane_shared::User user = *session().user();
        user.preferences = mervane_shared::UserPreferences(
            QStringLiteral("u1"),
            Json{{"accounting", {{"sidebar_hidden_items", Json::array({"chartOfAccounts", "journals", "journalEntries",
                                                                        "journalLines", "openingBalances", "fixedAssets",
                                                                        "depreciationSchedules", "agedPayables"})}}}});
        // The model already exists at this point, so it has to follow preferences that enter the
        // session later.
        session().setUser(user);
        const auto keysOf = [](const QList<AccountingSection> &sections) {
            QStringList keys;
            for (const AccountingSection &section : sections)
                keys << accountingSectionKey(section.id);
            return keys;
        };
        const QList<AccountingSection> normal = _model->listedSections({});
        // With its items hidden, the normal listing leaves out the ledgerJournal section itself,
        // not just the items.
        QVERIFY(!keysOf(normal).contains(QStringLiteral("ledgerJournal")));
        QVERIFY(!normal.first().items.contains(Item::invoices));
        QVERIFY(!normal.first().items.contains(Item::quotationsOffers));
        for (const AccountingSection &section : normal)
            QVERIFY(!section.items.contains(Item::agedPayables) && !section.items.contains(Item::salesByProduct));
        _model->enterCustomizeMode();
        const QList<AccountingSection> customizing =
            _model->listedSections({{QStringLiteral("accounting.invoices.read"), true}});
        // Customize mode lists the hidden section again, so its items can be switched back on.
        // invoices appears because the map now grants its read permission; quotationsOffers stays
        // out.
        QVERIFY(keysOf(customizing).contains(QStringLiteral("ledgerJournal")));
        QVERIFY(customizing.first().items.contains(Item::invoices));
        QVERIFY(!customizing.first().items.contains(Item::quotationsOffers));
    }

    void withoutUserTheEntryIsDisabled()
    {
        session().setUser(std::nullopt);
        QVERIFY(!_model->canCustomize());
        // persistHidden() is called directly, past canCustomize(), so it has to notice the missing
        // user itself and answer false without a request.
        QCOMPARE(QCoro::waitFor(test::caught(_model->persistHidden({Item::units}))), std::optional(false));
        QVERIFY(_engine->backend.requests().isEmpty());
    }

private:
    SessionState &session() { return _engine->context->session(); }

    // Members are destroyed in reverse order, so _model goes before _ui and _engine, from which it
    // was built.
    std::unique_ptr<test::ShellTestEngine> _engine;
    test::FakeAccountingUi _ui;
    std::unique_ptr<AccountingSidebarModel> _model;
    QList<bool> _modes;
};

} // namespace tst_accounting_sidebar_model

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_GUILESS_MAIN(tst_accounting_sidebar_model::TstAccountingSidebarModel)
#include "tst_accounting_sidebar_model.moc"
