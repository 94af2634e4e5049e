/*
 * Tests how one engine starts and ends: parsing of start arguments, the startup flags, the
 * hand-over between two instances, a failed start, secondary windows, the tray and the orderly
 * exit. Most tests create a temporary app folder first, then an Engine, which bundles a context, a
 * host widget and recorders for exit codes, routes and created roots. They drive it through
 * runEngineMain inside QCoro::waitFor and then check the recorders, the fakes and the text of the
 * engine's log file. Fakes and the registrar are declared before the Engine that uses them, so
 * they outlive it.
 */
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "engine/app_entry.h"
#include "global/app_settings.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/services/desktop/desktop_fakes.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/clock.h"
#include "utils/app_data_dirs.h"
#include "utils/app_shutdown.h"
#include "app_startup.h"
#include "utils/session_log.h"
#include "utils/single_instance.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

using namespace palvero;

namespace {

QString logText(const EngineContext &context)
{
    // Opens the file afresh for each call, so a later call sees lines logged since the last one.
    // If the file can't be opened, the result is an empty string.
    QFile file(context.log().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// One engine under test: its context, the host view and the recorded process exits.
struct Engine {
    // The handler records each exit code in exitCodes, so a test can go on after the engine asked
    // to exit. It captures this, so the Engine has to stay at the same address for as long as the
    // context may call it.
    explicit Engine(engine::PluginRegistrar *registrar = nullptr) : context(registrar)
    {
        host.setLayout(new QVBoxLayout);
        AppShutdown::of(context).setProcessExit([this](int code) { exitCodes << code; });
    }
    QWidget host;
    EngineContext context;
    QList<int> exitCodes;
    QStringList routes;
    int rootsMade = 0;

    // Builds the options for one run. Tests pass port 0 for a first instance and read the real
    // port back from SingleInstance; a second instance gets that port, so that the two meet.
    EngineMainOptions options(quint16 port)
    {
        EngineMainOptions made;
        made.singleInstancePort = port;
        // Counts the roots and hands back a plain label with a callback that stores every location
        // it is given. A count of 0 therefore proves that the run ended or branched off before the
        // main root was built.
        made.createRoot = [this](EngineContext &, MainAppProviders &, QWidget *) {
            ++rootsMade;
            return MainAppRoot{new QLabel(QStringLiteral("root")),
                               [this](const QString &location) { routes << location; }};
        };
        return made;
    }
};

// The arguments and options are taken by value and so live in the coroutine frame, but the engine
// is a bare pointer and must outlive the task. The callers block in QCoro::waitFor, which keeps
// their local Engine alive.
QCoro::Task<> runMain(Engine *engine, QStringList arguments, EngineMainOptions options)
{
    auto running = runEngineMain(engine->context, std::move(arguments), &engine->host, std::move(options));
    co_await running;
}

QCoro::Task<> saveDarkMode(AppSettings *settings)
{
    auto saving = settings->saveThemeMode(true);
    co_await saving;
}

QCoro::Task<> pressQuickPunch(EngineContext *context, QuickPunchWindowManager *quickPunch)
{
    auto pressed = onQuickPunchHotkey(*context, *quickPunch);
    co_await pressed;
}

// QCoro tasks start running when they are called, not when they are awaited. All three exit
// requests are therefore under way before the first co_await, which makes them overlap; awaiting
// each one directly would test three requests in a row instead.
QCoro::Task<> exitTwiceWithTrayQuit(TrayService *tray, EngineContext *context)
{
    auto first = tray->exitApp();
    auto second = tray->exitApp();
    auto requested = AppShutdown::of(*context).request();
    co_await first;
    co_await second;
    co_await requested;
}

// Stores the token whatever remember is. With false, the credential store holds a token while the
// setting is off, which is the case the credential store test needs.
QCoro::Task<> rememberToken(AppSettings *settings, bool remember)
{
    auto remembering = settings->saveSaveCredentials(remember);
    co_await remembering;
    auto storing = settings->saveAuthToken(QStringLiteral("stored-token"), true);
    co_await storing;
}

// Saves the settings that, together with --autostart, lead to a start hidden in the tray:
// remember-me with a stored token, autoStart and closeToTray. If one is missing, startHiddenToTray
// stays false, as the rows of startupFlags_data show.
QCoro::Task<> setUpHiddenStart(AppSettings *settings)
{
    auto remembering = rememberToken(settings, true);
    co_await remembering;
    auto autostarting = settings->saveAutoStart(true);
    co_await autostarting;
    auto closing = settings->saveCloseToTray(true);
    co_await closing;
}

// Uses the overload that gathers its inputs from the context, unlike startupFlags, which passes
// them in by hand. This is the path that may read the credential store.
QCoro::Task<StartupFlags> flagsOf(EngineContext *context)
{
    auto deciding = decideStartupFlags(*context, false);
    co_return co_await deciding;
}

// Tries to listen on the port itself, so a port that is still held gives false. The probe closes
// when the function returns and does not keep the port.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name plus
// _data, which supplies its rows. Renaming one of a pair without the other breaks that link.
class TestAppStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin a match on the whole argument, at any position, after trimming and without
    // regard to case: "  --AutoStart " counts, while "--autostart=1" and "--autostartx" do not.
    void autostartArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("autostart");
        QTest::newRow("none") << QStringList() << false;
        QTest::newRow("exact") << QStringList{QStringLiteral("--autostart")} << true;
        QTest::newRow("blanks and capitals") << QStringList{QStringLiteral("x"), QStringLiteral("  --AutoStart ")} << true;
        QTest::newRow("prefix only") << QStringList{QStringLiteral("--autostart=1")} << false;
        QTest::newRow("inside a text") << QStringList{QStringLiteral("--autostartx")} << false;
    }
    void autostartArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, autostart);
        QCOMPARE(hasAutostartArgument(arguments), autostart);
    }

    void startupFlags_data()
    {
        // autostart, remember-me, stored token, auto-login setting, autoStart, closeToTray
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("autoLoginPref");
        QTest::addColumn<bool>("autoStartSetting");
        QTest::addColumn<bool>("closeToTray");
        // The last two columns are the expected results. Auto-login needs remember-me, a token
        // that isn't blank, and either an autostart or the auto-login setting. Starting hidden
        // needs auto-login plus autostart, autoStart and closeToTray. For example, autostart with
        // the setting off still gives true and true, but turning closeToTray off leaves auto-login
        // true and hidden false.
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("hidden");
        const QString token = QStringLiteral("t0k");
        QTest::newRow("by hand, auto-login off") << false << true << token << false << true << true << false << false;
        QTest::newRow("by hand, auto-login on") << false << true << token << true << true << true << true << false;
        QTest::newRow("autostart ignores auto-login") << true << true << token << false << true << true << true << true;
        QTest::newRow("autostart, remember-me off") << true << false << token << true << true << true << false << false;
        QTest::newRow("autostart, blank token") << true << true << QStringLiteral("  ") << true << true << true << false << false;
        QTest::newRow("autostart, closeToTray off") << true << true << token << true << true << false << true << false;
        QTest::newRow("autostart, autoStart off") << true << true << token << true << false << true << true << false;
    }
    void startupFlags()
    {
        QFETCH(bool, autostart);
        QFETCH(bool, remember);
        QFETCH(QString, token);
        QFETCH(bool, autoLoginPref);
        QFETCH(bool, autoStartSetting);
        QFETCH(bool, closeToTray);
        QFETCH(bool, autoLogin);
        QFETCH(bool, hidden);
        // The values are matched by position, and five of the six are bools, so a swapped pair
        // would still compile. The order must follow the fields of StartupFlagInputs.
        const StartupFlagInputs inputs{autostart, remember, token, autoLoginPref, autoStartSetting, closeToTray};
        const StartupFlags flags = decideStartupFlags(inputs);
        QCOMPARE(flags.autostart, autostart);
        QCOMPARE(flags.autoLogin, autoLogin);
        QCOMPARE(flags.startHiddenToTray, hidden);
    }

    // The inputs have the auto-login setting off, yet the line shows autoLogin=true, because
    // autostart stands in for it. The token appears only as hasStoredToken, not as its text.
    void startupFlagsLineNamesEveryInput()
    {
        const StartupFlagInputs inputs{true, true, QStringLiteral("t"), false, true, true};
        QCOMPARE(startupFlagsLine(decideStartupFlags(inputs), inputs),
                 QStringLiteral("StartupFlags: autostart=true startHiddenToTray=true autoLogin=true "
                                "(autoStart=true closeToTray=true hasStoredToken=true autoLoginPref=false)"));
    }

    // The arguments are logged as one JSON array, so quotes inside an argument come out escaped.
    // Only the token value of the JSON object is replaced by ***; the object without a token, the
    // array text and the non-ASCII word pass through unchanged.
    void entrypointLineMasksTokens()
    {
        const QStringList arguments{QStringLiteral("multi_window"), QStringLiteral("1"),
                                    QStringLiteral(R"({"kind":"quick_punch","token":"secret","userId":"u1"})"),
                                    QStringLiteral(R"({"kind":"x"})"), QStringLiteral("[1,2]"),
                                    QStringLiteral("Grüße")};
        const QString line = entrypointArgumentsLine(arguments);
        QVERIFY(!line.contains(QStringLiteral("secret")));
        QCOMPARE(line, QStringLiteral("Entrypoint args: [\"multi_window\",\"1\","
                                      "\"{\\\"kind\\\":\\\"quick_punch\\\",\\\"token\\\":\\\"***\\\",\\\"userId\\\":\\\"u1\\\"}\","
                                      "\"{\\\"kind\\\":\\\"x\\\"}\",\"[1,2]\",\"Grüße\"]"));
    }

    void mainApplicationStartsInOrder()
    {
        test::TestAppFolder folder;
        Engine engine;
        // A new host doesn't have the property yet, so the value checked after the run comes from
        // the run.
        QVERIFY(engine.host.property(engine::kRootFramePendingProperty).isNull());
        QCoro::waitFor(runMain(&engine, {QStringLiteral("--autostart")}, engine.options(0)));

        QCOMPARE(engine.rootsMade, 1);
        QCOMPARE(engine.exitCodes, QList<int>());
        QVERIFY(engine.host.findChild<QLabel *>());
        QCOMPARE(engine.host.property(engine::kRootFramePendingProperty).toBool(), false);
        QVERIFY(SingleInstance::current(engine.context));
        QVERIFY(AppShutdown::of(engine.context).hasHandler());
        MainAppProviders *providers = MainAppProviders::of(engine.context);
        QVERIFY(providers);
        QVERIFY(providers->startupFlags().autostart);

        const QString log = logText(engine.context);
        const qsizetype arguments = log.indexOf(QStringLiteral("[INFO] Entrypoint args: [\"--autostart\"]"));
        const qsizetype flags = log.indexOf(QStringLiteral("[INFO] StartupFlags: autostart=true"));
        // indexOf gives -1 for missing text. Requiring arguments >= 0 and flags > arguments thus
        // proves both that the two lines exist and that the arguments were logged first. On
        // failure the whole log is printed.
        QVERIFY2(arguments >= 0 && flags > arguments, qPrintable(log));

        // Before sign-in the quick-punch hotkey only focuses the main window.
        QCoro::waitFor(pressQuickPunch(&engine.context, &providers->quickPunchWindows()));
        QVERIFY(logText(engine.context).contains(
            QStringLiteral("[INFO] Hotkey pressed: general.quick_punch\n")));
        QVERIFY(logText(engine.context).contains(
            QStringLiteral("[INFO] Hotkey ignored: session not ready (user/company/token missing)\n")));
        // The press was logged but no window was opened, so there is no window id.
        QVERIFY(!providers->quickPunchWindows().windowId());
    }

    // The second engine finds the first one on the shared port, passes its link on and exits with
    // code 0 before it decides flags or builds a root. The percent-encoded url value
    // %2Fsettings%2Fappearance reaches the first engine as the route /settings/appearance.
    void secondStartHandsOverAndExits()
    {
        test::TestAppFolder folder;
        Engine first;
        QCoro::waitFor(runMain(&first, {}, first.options(0)));
        // The first engine was started with port 0, so the port it really got has to be asked for
        // here.
        const quint16 port = SingleInstance::current(first.context)->port();

        Engine second;
        // Its own log file: the name has the start time to the second.
        second.context.setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
        QCoro::waitFor(runMain(&second, {QStringLiteral("palvero-hub://open?url=%2Fsettings%2Fappearance")},
                               second.options(port)));
        QCOMPARE(second.exitCodes, QList<int>{0});
        QCOMPARE(second.rootsMade, 0);
        QVERIFY(!logText(second.context).contains(QStringLiteral("StartupFlags")));
        // The link may arrive after the second run has finished, so this check keeps the event
        // loop going until the route shows up or the time runs out.
        QTRY_COMPARE(first.routes, QStringList{QStringLiteral("/settings/appearance")});
        QCOMPARE(first.exitCodes, QList<int>());
    }

    // An exception from createRoot must not escape runEngineMain: it is logged, the
    // single-instance port is given up and the process exit is asked for with code 1.
    void failureBeforeRootReleasesThePort()
    {
        test::TestAppFolder folder;
        Engine engine;
        EngineMainOptions options = engine.options(0);
        quint16 port = 0;
        options.createRoot = [&port, &engine](EngineContext &, MainAppProviders &, QWidget *) -> MainAppRoot {
            // The port has to be read here, while the instance still exists; after the run
            // SingleInstance::current gives null.
            port = SingleInstance::current(engine.context)->port();
            throw std::runtime_error("no root today");
        };
        QCoro::waitFor(runMain(&engine, {}, options));

        QCOMPARE(engine.exitCodes, QList<int>{1});
        QVERIFY(port != 0);
        QVERIFY(!SingleInstance::current(engine.context));
        QVERIFY(portIsFree(port));
        const QString log = logText(engine.context);
        QVERIFY(log.contains(QStringLiteral("[ERROR] Uncaught zone error: no root today\n")));
        QVERIFY(log.contains(QStringLiteral("[ERROR] Stack trace unavailable (std::runtime_error)\n")));
        // No root was put in place, so the host still counts as waiting for its first frame.
        QCOMPARE(engine.host.property(engine::kRootFramePendingProperty).toBool(), true);
    }

    // Runs a main and a secondary engine in one process and one app folder. The arguments starting
    // with multi_window choose the secondary path, which must not touch the main engine's
    // settings, token or log.
    void secondaryEngineKeepsItsOwnState()
    {
        test::TestAppFolder folder;
        Engine main;
        QCoro::waitFor(runMain(&main, {}, main.options(0)));
        QCoro::waitFor(saveDarkMode(&main.context.settings()));
        main.context.setSessionToken(QStringLiteral("main-token"));

        Engine secondary;
        // The name of a log file comes from the start time, so a fixed, different time keeps the
        // two engines from sharing one file.
        secondary.context.setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0))));
        const QString windowArguments = QStringLiteral(
            R"({"kind":"quick_punch","token":"window-token","userId":"u1","companyId":"c1","isDarkMode":true})");
        QCoro::waitFor(runMain(&secondary, {QStringLiteral("multi_window"), QStringLiteral("1"), windowArguments},
                               secondary.options(0)));
        // Set after the main engine's token, so a token shared between contexts would show up
        // below as a changed main token.
        secondary.context.setSessionToken(QStringLiteral("window-token"));

        // No guard, no providers, no main-application root, and the settings stay at their defaults.
        QCOMPARE(secondary.rootsMade, 0);
        QVERIFY(!SingleInstance::current(secondary.context));
        QVERIFY(!MainAppProviders::of(secondary.context));
        QCOMPARE(secondary.context.settings().isDarkMode(), false);
        QCOMPARE(main.context.settings().isDarkMode(), true);
        QCOMPARE(main.context.sessionToken(), std::optional<QString>(QStringLiteral("main-token")));

        QVERIFY(secondary.context.log().filePath() != main.context.log().filePath());
        const QString secondaryLog = logText(secondary.context);
        // The window arguments are a JSON text inside a JSON array, so each quote in the log has a
        // backslash before it. The pattern has to include those backslashes.
        QVERIFY(secondaryLog.contains(QStringLiteral("\\\"token\\\":\\\"***\\\"")));
        QVERIFY(secondaryLog.contains(QStringLiteral("\\\"userId\\\":\\\"u1\\\"")));
        QVERIFY(!secondaryLog.contains(QStringLiteral("window-token")));
        QVERIFY(!logText(main.context).contains(QStringLiteral("multi_window")));
    }

    // The close button asks the tray service from the start, but the icon waits for the window's
    // first frame on screen: the toolkit's look-up of a tray blocks on the session bus.
    void trayIconFollowsTheFirstFrameOnScreen()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        test::FakeTray tray;
        test::FakeWindowManager window;
        registrar.registerPlugin(engine::Tray::pluginName(), &tray);
        registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
        Engine engine(&registrar);
        QCoro::waitFor(runMain(&engine, {}, engine.options(0)));
        // Close handling is already in place before the window was ever shown, although the tray
        // has not been called yet.
        QVERIFY(window.preventClose);
        QVERIFY(window.closeListener);

        // The host's first frame is painted off screen, before the window shows.
        engine.host.grab(QRect(0, 0, 1, 1));
        // Gives work queued by the off-screen paint a chance to run, so the empty call list below
        // means that the paint did not trigger the tray.
        QCoreApplication::processEvents();
        QCOMPARE(tray.calls, QStringList());

        engine.host.show();
        // Compares the full list, so the order icon, tooltip, show matters and an extra call fails
        // the test.
        QTRY_COMPARE(tray.calls, (QStringList{QStringLiteral("icon"), QStringLiteral("tooltip:Palvero Hub"),
                                              QStringLiteral("show")}));
        QVERIFY(window.preventClose);
    }

    // A start hidden to the tray hides the window after its first frame; when the desktop has
    // no tray there is no icon to come back from, so the window shows again.
    void hiddenStartShowsTheWindowAgainWithoutATray_data()
    {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("with a tray") << true;
        QTest::newRow("without a tray") << false;
    }
    void hiddenStartShowsTheWindowAgainWithoutATray()
    {
        QFETCH(bool, trayAvailable);
        test::TestAppFolder folder;
        // The autostart entry goes to the temporary folder, not the user's desktop session.
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        // The variable belongs to the whole process, and a failing check returns from the test
        // early, so a scope guard puts it back on every way out. It is declared before the Engine
        // and therefore runs after the Engine is gone. An empty saved value leads to unsetting the
        // variable.
        const auto restoreConfigHome = qScopeGuard([&configHome] {
            if (configHome.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", configHome);
        });
        engine::PluginRegistrar registrar;
        test::FakeTray tray;
        tray.available = trayAvailable;
        test::FakeWindowManager window;
        test::FakeCredentialStore store;
        registrar.registerPlugin(engine::Tray::pluginName(), &tray);
        registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
        registrar.registerPlugin(engine::CredentialStore::pluginName(), &store);
        Engine engine(&registrar);
        // The preferences and settings are prepared before the run, so that the start finds the
        // saved values when it decides its flags.
        QCoro::waitFor(engine.context.preferences().installIfNeeded());
        QCoro::waitFor(engine.context.settings().init());
        QCoro::waitFor(setUpHiddenStart(&engine.context.settings()));

        QCoro::waitFor(runMain(&engine, {QStringLiteral("--autostart")}, engine.options(0)));
        // Confirms that the settings above really led to a hidden start; otherwise the checks
        // below would say nothing about it.
        QVERIFY(MainAppProviders::of(engine.context)->startupFlags().startHiddenToTray);
        // The root's hide after its first frame.
        engine.host.show();
        engine.host.hide();
        // The tooltip call is expected with and without a tray, so it serves as the sign that the
        // tray set-up has got that far. The event pass after it lets follow-up work run before the
        // results are compared.
        QTRY_VERIFY(tray.calls.contains(QStringLiteral("tooltip:Palvero Hub")));
        QCoreApplication::processEvents();
        // Exactly one of the two is shown: the tray icon when a tray is available, the window when
        // it is not.
        QCOMPARE(tray.calls.contains(QStringLiteral("show")), trayAvailable);
        QCOMPARE(window.calls.contains(QStringLiteral("show")), !trayAvailable);
        QCOMPARE(engine.exitCodes, QList<int>());
    }

    // Without remember-me a stored token decides nothing, so the credential store stays closed.
    void startupFlagsOpenTheCredentialStoreOnlyWithRememberMe_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("stored");
        QTest::newRow("remember-me") << true << 1 << QStringLiteral("hasStoredToken=true");
        QTest::newRow("no remember-me") << false << 0 << QStringLiteral("hasStoredToken=false");
    }
    void startupFlagsOpenTheCredentialStoreOnlyWithRememberMe()
    {
        QFETCH(bool, remember);
        QFETCH(int, reads);
        QFETCH(QString, stored);
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        test::FakeCredentialStore store;
        registrar.registerPlugin(engine::CredentialStore::pluginName(), &store);
        Engine engine(&registrar);
        // runEngineMain is not used in this test, so the log, the preferences and the settings
        // have to be started by hand before anything is saved or logged.
        QVERIFY(engine.context.log().start(engine.context.dataDirs().logsDir().absolutePath()));
        QCoro::waitFor(engine.context.preferences().installIfNeeded());
        QCoro::waitFor(engine.context.settings().init());
        QCoro::waitFor(rememberToken(&engine.context.settings(), remember));
        // The token is in the store for both rows. The expected hasStoredToken=false without
        // remember-me therefore comes from the setting, not from an empty store.
        QVERIFY(!store.secrets.isEmpty());
        // Drops the reads made during set-up, so the count covers only the decision about the
        // flags.
        store.reads = 0;

        const StartupFlags flags = QCoro::waitFor(flagsOf(&engine.context));
        QCOMPARE(store.reads, reads);
        QCOMPARE(flags.autoLogin, false); // the auto-login setting is off by default
        QVERIFY(logText(engine.context).contains(stored));
    }

    // Two tray exits and one direct shutdown request overlap, and together they may run the
    // pre-exit hook and the process exit only once.
    void orderlyExitRunsOnce()
    {
        test::TestAppFolder folder;
        Engine engine;
        QCoro::waitFor(runMain(&engine, {}, engine.options(0)));
        TrayService &tray = MainAppProviders::of(engine.context)->tray();
        int hooks = 0;
        auto original = tray.preExitHook;
        // Wraps the installed hook instead of replacing it: the count goes up and the original
        // still runs, which the port check at the end depends on. The original is captured by
        // value, so it stays valid after the member is overwritten.
        tray.preExitHook = [&hooks, original] {
            ++hooks;
            return original();
        };
        QCoro::waitFor(exitTwiceWithTrayQuit(&tray, &engine.context));
        QCOMPARE(hooks, 1);
        QCOMPARE(engine.exitCodes, QList<int>{0});
        // The pre-exit hook released the port.
        QVERIFY(!SingleInstance::current(engine.context));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class, for the test to link.
QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
