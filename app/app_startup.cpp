/*
 * Brings up one engine and decides from its arguments what it becomes: a secondary window, a
 * second launch that hands over to the running instance, or the main application. `runEngineMain`
 * is the spine; for the main application it goes from the log through the single-instance guard,
 * settings, hotkeys, startup flags and providers to the root view, and each stage relies on the
 * ones before it. The tray icon comes last, after the first paint. Callbacks that may fire late
 * hold the context or the tray through `QPointer` and do nothing once it is gone. An error before
 * the root runs gives the guard back and ends the process.
 */
#include "app_startup.h"

#include "app_modules.h"
#include "mervane_shared/json_text.h"

#include "engine/app_entry.h"
#include "engine/window_manager.h"
#include "routes/app_router.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "mervane_shared/json.h"
#include "services/desktop/autostart_service.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "toolkit/after_first_paint.h"
#include "utils/app_shutdown.h"
#include "utils/fire_and_forget.h"
#include "utils/idle_and_push.h"
#include "utils/session_log.h"
#include "utils/start_route.h"
#include "utils/termination_signals.h"
#include "utils/windows_shared_preferences_store.h"
#include "websockets/ws_handler.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <cxxabi.h>
#include <exception>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace palvero {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

/// Console output of the application also goes to the session log of the engine that installed
/// the bridge. Qt's message handler is one per process, so the first engine (the main window's)
/// owns it until its context goes away.
class ConsoleLogBridge final {
public:
    static void install(EngineContext &context)
    {
        if (s_log)
            return;
        // Set before the handler goes in, so the first message handed to `handle` already finds
        // its log.
        s_log = &context.log();
        s_previous = qInstallMessageHandler(&ConsoleLogBridge::handle);
        QObject::connect(&context, &QObject::destroyed, [] {
            qInstallMessageHandler(s_previous);
            s_log = nullptr;
            s_previous = nullptr;
        });
    }

private:
    // Each message is written to the log as info, whatever its type, and then passed on with its
    // type to the earlier handler or Qt's own output, so the console loses nothing.
    static void handle(QtMsgType type, const QMessageLogContext &where, const QString &message)
    {
        if (s_log)
            s_log->info(message);
        if (s_previous)
            s_previous(type, where, message);
        else
            qt_message_output(type, where, message);
    }

    static inline SessionLog *s_log = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

/// The ERROR pair of an error that nothing else caught. C++ exceptions carry no stack, so the
/// second line names the error's type instead.
void logUncaught(EngineContext &context, const QString &text, const char *typeName)
{
    context.log().error(QStringLiteral("Uncaught zone error: ") + text);
    QString type = QStringLiteral("unknown");
    // A null name means that something other than a `std::exception` was thrown; the type then
    // stays "unknown".
    if (typeName) {
        int status = 0;
        // The demangled text is allocated with malloc and so has to go through `std::free`.
        // "St13runtime_error" becomes "std::runtime_error"; if demangling fails, the raw name is
        // logged.
        std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(typeName, nullptr, nullptr, &status),
                                                          std::free);
        type = QString::fromUtf8(status == 0 && demangled ? demangled.get() : typeName);
    }
    context.log().error(QStringLiteral("Stack trace unavailable (") + type + QLatin1Char(')'));
}

void startSessionLog(EngineContext &context, const QStringList &arguments)
{
    try {
        if (!context.log().start(context.dataDirs().logsDir().absolutePath()))
            return;
        context.log().info(entrypointArgumentsLine(arguments));
    } catch (...) { // without a log the engine runs silently
    }
}

// A context without the plugin is passed over. The main start calls this twice, so
// `ensureInitialized` has to bear being repeated.
void initWindowManager(EngineContext &context)
{
    if (auto *window = enginePlugin<engine::WindowManager>(context))
        window->ensureInitialized();
}

// Starts the focusing without waiting for it, which lets plain callbacks use it; a failure ends up
// in the log.
void pulseFocus(EngineContext &context)
{
    fireAndForget(focusMainWindow(context), context.log(), QStringLiteral("Focus pulse"));
}

// Called from the guard's exit callback and from termination signals, either of which may come
// after the context has gone.
void requestShutdown(QPointer<EngineContext> context)
{
    if (context)
        fireAndForget(context->shutdown().request(), context->log(), QStringLiteral("Shutdown request"));
}

QCoro::Task<> exitThroughTray(QPointer<TrayService> tray)
{
    if (!tray)
        co_return;
    try {
        auto exiting = tray->exitApp();
        co_await exiting;
    } catch (...) { // whoever asked goes on to end the process itself (the update installation)
    }
}

QCoro::Task<> startTray(QPointer<TrayService> tray, bool startedHidden)
{
    auto starting = tray->init();
    // The service can be destroyed during this wait, hence the second test of `tray` below; the
    // first was made by the caller just before the start.
    co_await starting;
    // A window hidden with no icon to come back from would leave the program running unseen;
    // a tray that turns up later still gets its icon, the window just stays open.
    if (tray && startedHidden && !tray->isIconShown())
        tray->showMainWindow();
}

/// The tray icon once the window is on screen: the toolkit looks for a tray on the session bus
/// first, which blocks, and where no bus runs can take longer than the whole start. Without a
/// host view there is no window to wait for.
void startTrayOnScreen(EngineContext &context, QPointer<QWidget> host, QPointer<TrayService> tray,
                       bool startedHidden)
{
    // The start may run much later, at the first paint, so it holds guarded pointers only and
    // tests both again.
    QPointer<EngineContext> contextGuard(&context);
    const auto start = [contextGuard, tray, startedHidden] {
        if (contextGuard && tray)
            fireAndForget(startTray(tray, startedHidden), contextGuard->log(), QStringLiteral("Tray start"));
    };
    if (host)
        runAfterFirstPaintOnScreen(host, start);
    else
        start();
}

} // namespace

// Blanks and case are ignored, but the whole argument must match: " --AutoStart " counts,
// "--autostart=1" does not.
bool hasAutostartArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.trimmed().toLower() == QLatin1String("--autostart"))
            return true;
    }
    return false;
}

// Keeps session tokens out of the log. An argument that parses as a JSON object with a "token"
// key, such as {"id":1,"token":"abc"}, is listed as {"id":1,"token":"***"}; other arguments are
// listed as they came.
QString entrypointArgumentsLine(const QStringList &arguments)
{
    Json list = Json::array();
    for (const QString &argument : arguments) {
        const std::string text = argument.toStdString();
        Json decoded = mervane_shared::parseJson(text);
        if (!decoded.is_discarded() && decoded.is_object() && decoded.contains("token")) {
            decoded["token"] = "***";
            list.push_back(decoded.dump());
        } else {
            list.push_back(text);
        }
    }
    // By default `dump` throws on text that is not valid UTF-8; the replace handler puts a
    // substitute character there instead. The indent of -1 keeps the list on one line.
    return QStringLiteral("Entrypoint args: ")
           + QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// An autostart signs in whenever a token is remembered; a start by hand also needs the auto-login
// preference. With a stored token, both tray settings on and that preference off, an autostart
// gives `autoLogin` and `startHiddenToTray` true, while a start by hand gives both false. Hiding
// requires `autoLogin`, so a start that cannot sign in by itself keeps its window. A token of
// blanks counts as none.
StartupFlags decideStartupFlags(const StartupFlagInputs &inputs)
{
    const bool hasStoredToken = inputs.saveCredentials && !inputs.storedToken.trimmed().isEmpty();
    StartupFlags flags;
    flags.autostart = inputs.autostart;
    flags.autoLogin = inputs.autostart ? hasStoredToken : hasStoredToken && inputs.autoLoginPref;
    flags.startHiddenToTray = inputs.autostart && inputs.autoStart && inputs.closeToTray && flags.autoLogin;
    return flags;
}

// Reports the stored token only as true or false, never its text. `hasStoredToken` is worked out
// here a second time, so a change to the rule in `decideStartupFlags` has to be made here too.
QString startupFlagsLine(const StartupFlags &flags, const StartupFlagInputs &inputs)
{
    const bool hasStoredToken = inputs.saveCredentials && !inputs.storedToken.trimmed().isEmpty();
    return QStringLiteral("StartupFlags: autostart=") + boolText(flags.autostart)
           + QStringLiteral(" startHiddenToTray=") + boolText(flags.startHiddenToTray)
           + QStringLiteral(" autoLogin=") + boolText(flags.autoLogin) + QStringLiteral(" (autoStart=")
           + boolText(inputs.autoStart) + QStringLiteral(" closeToTray=") + boolText(inputs.closeToTray)
           + QStringLiteral(" hasStoredToken=") + boolText(hasStoredToken) + QStringLiteral(" autoLoginPref=")
           + boolText(inputs.autoLoginPref) + QLatin1Char(')');
}

// Collects the inputs for the overload above from the settings, which must be loaded by then. A
// standard exception on the way is logged and answered with default-built flags, so the start goes
// on.
QCoro::Task<StartupFlags> decideStartupFlags(EngineContext &context, bool autostart)
{
    try {
        StartupFlagInputs inputs;
        inputs.autostart = autostart;
        AppSettings &settings = context.settings();
        auto remembering = settings.loadSaveCredentials();
        inputs.saveCredentials = co_await remembering;
        // Without remember-me a stored token counts for nothing, and the credential store is
        // left alone until it is needed: opening it costs a session-bus round and its libraries.
        if (inputs.saveCredentials) {
            auto token = settings.loadAuthToken();
            inputs.storedToken = co_await token;
        }
        auto autoLogin = settings.loadAutoLogin();
        inputs.autoLoginPref = co_await autoLogin;
        inputs.autoStart = settings.autoStart();
        inputs.closeToTray = settings.closeToTray();
        const StartupFlags flags = decideStartupFlags(inputs);
        context.log().info(startupFlagsLine(flags, inputs));
        co_return flags;
    } catch (const std::exception &error) {
        context.log().warn(QStringLiteral("Autostart StartupFlags decision failed: ") + errorText(error));
    }
    co_return StartupFlags{};
}

QCoro::Task<> onFocusMainHotkey(EngineContext &context)
{
    context.log().info(QStringLiteral("Hotkey pressed: general.focus_main"));
    auto pulsing = focusMainWindow(context);
    co_await pulsing;
}

// Needs a user with an id, a selected company and a token that is not blank. If one is missing,
// the main window comes forward instead. A failure to open the punch window is only logged and
// does not bring up the main window.
QCoro::Task<> onQuickPunchHotkey(EngineContext &context, QuickPunchWindowManager &quickPunch)
{
    context.log().info(QStringLiteral("Hotkey pressed: general.quick_punch"));
    const SessionState &session = context.session();
    const std::optional<QString> userId = session.user() ? session.user()->id : std::nullopt;
    const std::optional<QString> companyId = session.selectedCompanyId();
    const QString token = context.sessionToken().value_or(QString()).trimmed();
    if (userId && companyId && !token.isEmpty()) {
        try {
            auto showing = quickPunch.showOrCreate(*companyId, token, *userId);
            co_await showing;
        } catch (const std::exception &error) {
            context.log().error(QStringLiteral("Failed to open quick punch window: ") + errorText(error));
            context.log().error(QStringLiteral("Stack trace unavailable (") + QString::fromUtf8(typeid(error).name())
                                + QLatin1Char(')'));
        }
        co_return;
    }
    context.log().info(QStringLiteral("Hotkey ignored: session not ready (user/company/token missing)"));
    auto pulsing = focusMainWindow(context);
    co_await pulsing;
}

// Arguments and options are taken by value because the coroutine runs on after its caller has
// returned, whereas `context` is a reference and has to outlive it. `host` may be null or vanish
// during a wait, so after the first one it is reached through `hostGuard`.
QCoro::Task<> runEngineMain(EngineContext &context, QStringList arguments, QWidget *host, EngineMainOptions options)
{
    QPointer<QWidget> hostGuard(host);
    if (host)
        host->setProperty(engine::kRootFramePendingProperty, true);
    // The mark is set before the first wait and taken back once a secondary window has run or the
    // root is in place.
    const auto framePending = [hostGuard](bool pending) {
        if (hostGuard)
            hostGuard->setProperty(engine::kRootFramePendingProperty, pending);
    };
    ConsoleLogBridge::install(context);

    // These three outlive the try block because the clean-up at the end reads them. It has to
    // stand there: C++ allows no `co_await` inside a catch handler, so the handlers only log and
    // set `failed`.
    QPointer<SingleInstance> guard;
    bool rootRunning = false;
    bool failed = false;
    try {
        // Every engine knows the modules; the main application's also makes their providers.
        registerAppModules(context.moduleRegistry());
        const bool autostart = hasAutostartArgument(arguments);
        const std::optional<QString> startRoute = tryExtractStartupRoute(arguments);
        // There is no root to navigate yet, so the route is parked in the context.
        if (startRoute)
            setPendingAppRoute(context, *startRoute);
        startSessionLog(context, arguments);
        try {
            initWindowManager(context);
        } catch (const std::exception &error) {
            context.log().warn(QStringLiteral("Window manager initialisation failed: ") + errorText(error));
        }

        // Has to be settled before the guard is asked for; a secondary window would otherwise look
        // like a second launch and be sent away.
        SecondaryWindowDecision decision = decideSecondaryWindow(arguments, context);
        if (decision.isSecondaryWindow) {
            auto running = runSecondaryWindow(context, std::move(decision), host, options.singleInstancePort);
            co_await running;
            framePending(false);
            co_return;
        }

        // Comes before preferences, settings and the autostart entry, so a second launch ends
        // without having touched them. The route goes along for the running instance.
        auto acquiring = SingleInstance::tryAcquireOrActivateExisting(context, startRoute, options.singleInstancePort);
        guard = co_await acquiring;
        if (!guard) {
            // Another instance runs and has been told to activate or navigate.
            context.shutdown().exit(0);
            co_return;
        }
        QPointer<EngineContext> contextGuard(&context);
        guard->onExit = [contextGuard] { requestShutdown(contextGuard); };

        // Each step is awaited before the next: preferences, then settings, then the autostart
        // entry, which is matched against the value just loaded.
        auto installing = context.preferences().installIfNeeded();
        co_await installing;
        auto loading = context.settings().init();
        co_await loading;
        AutostartService autostartService(context.log());
        auto autostartEntry = autostartService.ensureMatchesSetting(context.settings().autoStartNotifier.value());
        co_await autostartEntry;
        // Unlike the first call, this one has no handler of its own: an exception here fails the
        // start.
        initWindowManager(context);

        // Shared with `onNavigate`, which is set now while the root is still empty. A route that
        // arrives before `go` is filled in is parked like the startup route.
        auto root = std::make_shared<MainAppRoot>();
        guard->onActivate = [&context] { pulseFocus(context); };
        guard->onNavigate = [&context, root](const QString &route) {
            pulseFocus(context);
            if (!root->go) {
                setPendingAppRoute(context, route);
                return;
            }
            try {
                root->go(route);
            } catch (const std::exception &) { // the root cannot navigate now: it takes the route later
                setPendingAppRoute(context, route);
            }
        };

        try {
            installMainWindowMethodHandler(context, [&context](const QString &method, const QVariant &methodArguments) {
                return handleMainWindowMethod(
                    context, [&context] { pulseFocus(context); }, method, methodArguments);
            });
        } catch (const std::exception &error) {
            context.log().warn(QStringLiteral("Main window method handler setup failed: ") + errorText(error));
        }

        auto *quickPunch = new QuickPunchWindowManager(context, &context);
        // The session state is the context's own, empty until the sign-in fills it.
        auto *keybindings = new KeybindingsService(context, &context);
        // Both callbacks are in place before `init()`, so a hotkey finds its action from the
        // moment it is registered.
        keybindings->onFocusMain = [&context] { return onFocusMainHotkey(context); };
        keybindings->onQuickPunch = [&context, quickPunch] { return onQuickPunchHotkey(context, *quickPunch); };
        auto registering = keybindings->init();
        co_await registering;

        auto *tray = new TrayService(context, keybindings, options.trayIconPath, &context);
        // The close button is the service's from the start; the icon follows the first frame.
        tray->watchWindowClose();

        auto decidingFlags = decideStartupFlags(context, autostart);
        const StartupFlags flags = co_await decidingFlags;

        QPointer<TrayService> trayGuard(tray);
        // From here on a shutdown request goes through the tray service, or finishes at once if
        // that is gone.
        context.shutdown().setHandler([trayGuard] { return exitThroughTray(trayGuard); });
        // A TERM from the desktop's session end, ^C in a terminal or a hang-up end the program
        // the same orderly way as the tray's quit, so queued rows, preferences and the port go.
        auto *terminations = new TerminationSignals(&context);
        QObject::connect(terminations, &TerminationSignals::received, &context, [contextGuard](int signal) {
            if (!contextGuard)
                return;
            contextGuard->log().info(QStringLiteral("Received ") + TerminationSignals::nameOf(signal)
                                     + QStringLiteral(", ending the program"));
            requestShutdown(contextGuard);
        });
        // The hook is put together only when the exit runs; both steps are handed over as
        // functions for `PreExitHook::run` to call.
        tray->preExitHook = [&context, quickPunch]() {
            PreExitHook hook;
            hook.closeWebSocket = [&context] { context.ws().close(); };
            hook.disposeQuickPunchWindows = [quickPunch] { return quickPunch->dispose(); };
            return PreExitHook::run(std::move(hook), context);
        };

        // The providers must exist before the root, since `createRoot` is given them. The context
        // owns them; `providers` is only a borrowed pointer.
        context.setMainAppProviders(
            std::make_unique<MainAppProviders>(context, *quickPunch, *keybindings, *tray, flags));
        MainAppProviders *providers = context.mainAppProviders();
        providers->afkIdleTracker().ensureInitialized();
        providers->pushNotifications().initialize();

        // The host is tested again, as it may have been closed during the waits above.
        if (options.createRoot && hostGuard) {
            MainAppRoot made = options.createRoot(context, *providers, hostGuard);
            *root = made;
            if (made.widget) {
                // Adding to a layout also makes the host the parent. Without a layout the parent
                // is set by hand, unless the root was already built inside the host.
                if (QLayout *layout = hostGuard->layout())
                    layout->addWidget(made.widget);
                else if (made.widget->parentWidget() != hostGuard)
                    made.widget->setParent(hostGuard);
            }
        }
        // Set before the last steps, so an error in them is logged but leaves the visible program
        // running with its guard.
        rootRunning = true;
        framePending(false);
        startTrayOnScreen(context, hostGuard, trayGuard, flags.startHiddenToTray);
    } catch (const std::exception &error) {
        logUncaught(context, errorText(error), typeid(error).name());
        failed = true;
    } catch (...) {
        logUncaught(context, QStringLiteral("unknown error"), nullptr);
        failed = true;
    }

    // Applies only to a main instance that holds the guard but has no root to show.
    if (failed && guard && !rootRunning) {
        // A windowless process must not keep the port: every later start would hand over to it.
        try {
            auto releasing = guard->dispose();
            co_await releasing;
        } catch (...) {
            context.log().warn(QStringLiteral("Releasing the single-instance guard failed: ")
                               + exceptionReason(std::current_exception()));
        }
        // Reached even when the release failed. The guard is given back first, so the port is free
        // before the process ends with code 1.
        context.shutdown().exit(1);
    }
}

} // namespace palvero
