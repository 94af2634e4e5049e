/*
 * Tests a ProfileViewModel on an EngineContext whose outside world is replaced: a fake backend for
 * HTTP and the web socket, a fake credential store and a window fake. The cases cover loading and
 * saving preferences, initials, the sign-in switches, logout and presence visibility. They check
 * both what the view model reports and what reached the session, the settings, the windows and the
 * backend. init() builds these parts in order of dependence and cleanup() takes them down in
 * reverse.
 */
#include "api/backend_endpoints.h"
#include "engine/credential_store.h"
#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "viewmodels/profile/profile_view_model.h"
#include "websockets/ws_handler.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>

namespace tst_profile_view_model {

using namespace palvero;
using test::reply;


namespace {

// Full paths as the backend sees them; the "/api/" part comes from the base address set in init().
const QByteArray kGet = "/api/user/preferences/get";
const QByteArray kUpdate = "/api/user/preferences/update";

/// Records which windows were closed.
class ClosingWindows final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    // Window 0 is there from the start and is also the one currentWindowId() reports.
    QList<qint64> ids{0};
    QList<qint64> closed;
    qint64 createWindow(const QString &) override
    {
        // The id is fixed, so a case can tell the created window by 7 but should create no more
        // than one.
        ids << 7;
        return 7;
    }
    QList<qint64> windowIds() const override { return ids; }
    bool windowExists(qint64 id) const override { return ids.contains(id); }
    qint64 currentWindowId() const override { return 0; }
    QString currentWindowArguments() const override { return {}; }
    bool showWindow(qint64) override { return true; }
    bool hideWindow(qint64) override { return true; }
    bool closeWindow(qint64 id) override
    {
        closed << id;
        ids.removeAll(id);
        return true;
    }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    QCoro::Task<QVariant> invokeMethod(qint64, QString, QVariant) override { co_return QVariant(); }
    void setMethodHandler(MethodHandler) override {}
    void setWindowsChangedListener(WindowsChangedListener) override {}
};

Json preferencesReply(Json prefs)
{
    return {{"preferences", {{"user_id", "u1"}, {"prefs", std::move(prefs)}, {"last_state", Json::object()}}}};
}

// For tasks without a result. A failed QVERIFY returns from this helper alone, so the calling case
// is marked as failed but runs on. Tasks whose value is needed go through QCoro::waitFor()
// directly.
void waitFor(QCoro::Task<> task)
{
    QVERIFY(QCoro::waitFor(test::finished(std::move(task))));
}

} // namespace

class TstProfileViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The two fakes are plain members that live through the whole run, so they are emptied
        // here; the other parts are built anew.
        _windows.closed.clear();
        _windows.ids = {0};
        _credentials.secrets.clear();
        _folder = std::make_unique<test::TestAppFolder>();
        _backend = std::make_unique<test::FakeBackend>();
        _registrar = std::make_unique<engine::PluginRegistrar>();
        // The plugins are registered before the context is built from the registrar.
        _registrar->registerPlugin(engine::CredentialStore::pluginName(), &_credentials);
        _registrar->registerPlugin(engine::MultiWindow::pluginName(), &_windows);
        _context = std::make_unique<EngineContext>(_registrar.get());
        _context->setBackendEndpoints(BackendEndpoints::sameForBoth(
            _backend->httpBase().resolved(QUrl(QStringLiteral("api/"))), _backend->wsUrl()));
        _context->log().start(_context->dataDirs().logsDir().absolutePath());
        _context->setSessionToken(QStringLiteral("tok-1"));
        _context->session().setUser(test_user());
        _quickPunch = std::make_unique<QuickPunchWindowManager>(*_context, nullptr, std::chrono::milliseconds(1));
        _vm = std::make_unique<ProfileViewModel>(ProfileViewModel::Services{
            _context->api(), _context->session(), _context->settings(), _context->token(),
            ChatApi(_context->api(), _context->settings()), &_context->ws(), _quickPunch.get()});
    }
    void cleanup()
    {
        // The view model goes first because it holds pointers to the context's web socket handler
        // and to the quick punch manager. The context goes before the registrar it was built from.
        _vm.reset();
        _quickPunch.reset();
        _context.reset();
        _registrar.reset();
        _backend.reset();
        _folder.reset();
    }

    // Text is trimmed and compared without regard to case, and a number is true unless it is 0.
    // Other text, lists and null give the fallback. In the first five rows the fallback is the
    // opposite of the expected value, so a result that ignored the stored value would fail.
    void prefBoolReadsLeniently_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        QTest::newRow("bool") << Json(false) << true << false;
        QTest::newRow("TRUE with blanks") << Json("  TRUE ") << false << true;
        QTest::newRow("false text") << Json("false") << true << false;
        QTest::newRow("zero") << Json(0) << true << false;
        QTest::newRow("two") << Json(2) << false << true;
        QTest::newRow("other text") << Json("ja") << true << true;
        QTest::newRow("list") << Json::array({true}) << false << false;
        QTest::newRow("null") << Json(nullptr) << true << true;
    }
    void prefBoolReadsLeniently()
    {
        QFETCH(Json, value);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        _backend->on("GET", kGet, reply(200, preferencesReply({{"k", value}})));
        waitFor(_vm->loadPreferences());
        QCOMPARE(_vm->prefBool(QStringLiteral("k"), fallback), expected);
        QCOMPARE(_vm->prefBool(QStringLiteral("missing"), fallback), fallback);
    }

    // The first two words count, not the first and last: "anna maria berger" gives "AM". A quote
    // mark before a letter is skipped, but a word of punctuation alone keeps its sign, and a blank
    // label gives "?". The last row needs a letter made of two UTF-16 units to be taken whole.
    void initials_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three words") << "  anna   maria  berger " << "AM";
        QTest::newRow("one word") << "jonas" << "J";
        QTest::newRow("empty") << "   " << "?";
        QTest::newRow("e-mail") << "miriam@example.com" << "M";
        QTest::newRow("quoted nickname") << QStringLiteral("Miriam „Mimi“ Hoffmann") << "MM";
        QTest::newRow("punctuation only") << "Anna -" << "A-";
        QTest::newRow("beyond the basic plane") << QStringLiteral("\U0001D4D0nna Berger") << QStringLiteral("\U0001D4D0B");
    }
    void initials()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        QCOMPARE(profileInitials(label), expected);
    }

    void loadFailuresGiveTheirTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error text") << 500 << Json{{"error", "DB down"}} << "DB down";
        QTest::newRow("no error text") << 401 << Json::object() << "Failed to load preferences";
    }
    void loadFailuresGiveTheirTexts()
    {
        QFETCH(int, status);
        QFETCH(Json, body);
        QFETCH(QString, expected);
        _backend->on("GET", kGet, reply(status, body));
        waitFor(_vm->loadPreferences());
        QCOMPARE(_vm->error().value_or(QString()), expected);
        QVERIFY(!_vm->loading());
    }

    void aSaveSendsOnlyItsKeyAndTheSessionTakesTheReply()
    {
        _backend->on("GET", kGet, reply(200, preferencesReply({{"profile.show_email", true}})));
        waitFor(_vm->loadPreferences());
        test::ReplyHandle held = _backend->on(
            "PUT", kUpdate, reply(200, preferencesReply({{"profile.show_email", true}, {"profile.display_name", "Mia"}})).held());
        auto saving = _vm->saveDisplayName(QStringLiteral("  Mia  "));
        QVERIFY(_vm->saving());
        // A second change while one is sent is dropped.
        waitFor(_vm->patchPrefs({{"notifications.sound", false}}));
        QTRY_VERIFY(held.isWaiting());
        held.release();
        waitFor(std::move(saving));
        const QList<test::RecordedRequest> puts = requestsOf("PUT");
        QCOMPARE(puts.size(), 1);
        // The loaded show_email is not sent along: the body holds the changed key alone, with the
        // name trimmed.
        QCOMPARE(puts[0].json().dump(), Json({{"prefs", {{"profile.display_name", "Mia"}}}}).dump());
        QCOMPARE(_vm->displayName(), QStringLiteral("Mia"));
        QCOMPARE(_context->session().user()->preferences->prefs.value("profile.display_name", std::string()),
                 std::string("Mia"));
        QVERIFY(!_vm->saving());
    }

    void aFailedSaveKeepsTheStoredValue()
    {
        _backend->on("GET", kGet, reply(200, preferencesReply({{"privacy.telemetry", false}})));
        waitFor(_vm->loadPreferences());
        _backend->on("PUT", kUpdate, reply(500, Json{{"error", "kaputt"}}));
        waitFor(_vm->patchPrefs({{"privacy.telemetry", true}}));
        QCOMPARE(_vm->error().value_or(QString()), QStringLiteral("kaputt"));
        // The fallback is true here, so false can only come from the stored value that the failed
        // save left in place.
        QCOMPARE(_vm->prefBool(QStringLiteral("privacy.telemetry"), true), false);
    }

    // Automatic sign-in needs saved credentials. Switching it on therefore switches saving on too,
    // and switching saving off ends both and empties the credential store.
    void theSignInSwitchesPullEachOther()
    {
        waitFor(_vm->loadLocalAuthPrefs());
        QVERIFY(!_vm->saveCredentials() && !_vm->autoLogin());
        waitFor(_vm->setAutoLogin(true));
        QVERIFY(_vm->saveCredentials() && _vm->autoLogin());
        QVERIFY(QCoro::waitFor(_context->settings().loadSaveCredentials()));
        // Switching it on keeps the session's token for the next start.
        QCOMPARE(QCoro::waitFor(_context->settings().loadAuthToken()), QStringLiteral("tok-1"));
        waitFor(_vm->setSaveCredentials(false));
        QVERIFY(!_vm->autoLogin());
        QVERIFY(!QCoro::waitFor(_context->settings().loadAutoLogin()));
        QVERIFY(_credentials.secrets.isEmpty());
    }

    void logoutEndsTheSession_data()
    {
        QTest::addColumn<bool>("clearSaved");
        QTest::newRow("box left empty") << false;
        QTest::newRow("box ticked") << true;
    }
    // Builds up everything a logout has to end: saved email, both switches, an open web socket and
    // a quick punch window. The box decides about the email and the switches; the rest goes in
    // both rows.
    void logoutEndsTheSession()
    {
        QFETCH(bool, clearSaved);
        AppSettings &settings = _context->settings();
        waitFor(settings.saveEmail(QStringLiteral("miriam@example.com")));
        waitFor(_vm->setAutoLogin(true));
        waitFor(_context->ws().connect(QStringLiteral("tok-1")));
        QTRY_COMPARE(_backend->wsOpenCount(), 1);
        waitFor(_quickPunch->showOrCreate(QStringLiteral("c1"), QStringLiteral("tok-1"), QStringLiteral("u1")));
        QCOMPARE(_quickPunch->windowId(), std::optional<qint64>(7));

        waitFor(_vm->performLogout(clearSaved));
        QVERIFY(!_context->sessionToken());
        QVERIFY(!_context->session().user());
        QVERIFY(!_context->session().companies());
        // The closing reaches the backend through the event loop, so the count is waited for.
        QTRY_COMPARE(_backend->wsOpenCount(), 0);
        QVERIFY(!_context->ws().isConnected());
        QCOMPARE(_windows.closed, QList<qint64>{7});
        QVERIFY(!_quickPunch->windowId());
        // The stored token goes even when the box is left empty and the switches stay on.
        QVERIFY(_credentials.secrets.isEmpty());
        QCOMPARE(QCoro::waitFor(settings.loadEmail()), clearSaved ? QString() : QStringLiteral("miriam@example.com"));
        QCOMPARE(QCoro::waitFor(settings.loadSaveCredentials()), !clearSaved);
        QCOMPARE(QCoro::waitFor(settings.loadAutoLogin()), !clearSaved);
    }

    void visibilityWithoutCompanySendsNoCompany()
    {
        _backend->on("PUT", "/api/presence/settings/update", reply(200, Json{{"settings", Json::object()}}));
        waitFor(_vm->setPresenceScope(QStringLiteral("selected_company")));
        const QList<test::RecordedRequest> puts = requestsOf("PUT");
        QCOMPARE(puts.size(), 1);
        const Json body = puts[0].json();
        QVERIFY(!body.contains("selected_company_id"));
        QCOMPARE(body.value("visibility_scope", std::string()), std::string("selected_company"));
        // The answer's settings are empty, so the scope shown is the one that was asked for.
        QCOMPARE(_vm->visibilityScope(), QStringLiteral("selected_company"));
        QVERIFY(!_vm->presenceBusy());
    }

private:
    static mervane_shared::User test_user()
    {
        mervane_shared::User user;
        user.id = QStringLiteral("u1");
        user.email = QStringLiteral("miriam@example.com");
        return user;
    }
    QList<test::RecordedRequest> requestsOf(const QByteArray &method) const
    {
        QList<test::RecordedRequest> out;
        for (const test::RecordedRequest &request : _backend->requests())
            if (request.method == method)
                out << request;
        return out;
    }

    std::unique_ptr<test::TestAppFolder> _folder;
    std::unique_ptr<test::FakeBackend> _backend;
    // Registered by address, so both fakes are declared before the registrar and outlive it.
    test::FakeCredentialStore _credentials;
    ClosingWindows _windows;
    std::unique_ptr<engine::PluginRegistrar> _registrar;
    std::unique_ptr<EngineContext> _context;
    std::unique_ptr<QuickPunchWindowManager> _quickPunch;
    std::unique_ptr<ProfileViewModel> _vm;
};

} // namespace tst_profile_view_model

QTEST_GUILESS_MAIN(tst_profile_view_model::TstProfileViewModel)
#include "tst_profile_view_model.moc"
