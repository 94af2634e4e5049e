// Global hotkeys as X11 key grabs, on a private X server: a registered combination pressed by
// xdotool (also with Num Lock on) runs its action; a combination another client holds is
// refused; without a display every registration is refused.

#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "host/plugins/x11_global_hotkeys.h"
#include "services/desktop/keybindings_service.h"
#include "tests/support/test_app_folder.h"
#include "tests/support/x_display.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tst_x11_global_hotkeys {

using namespace palvero;

namespace {

// A coroutine that is finished as soon as it is called. The callbacks below can return it and stay
// plain lambdas themselves.
QCoro::Task<> noop()
{
    co_return;
}

// Runs the keybindings service on the real X11 plug-in; nullopt as the display stands for a
// session without X11. The plug-in is registered before the context is made, and the service comes
// last.
struct Engine {
    explicit Engine(std::optional<QString> display) : hotkeys(std::move(display))
    {
        registrar.registerPlugin(engine::GlobalHotkeys::pluginName(), &hotkeys);
        context = std::make_unique<EngineContext>(&registrar);
        context->log().start(context->dataDirs().logsDir().absolutePath());
        QCoro::waitFor(context->preferences().installIfNeeded());
        service = std::make_unique<KeybindingsService>(*context);
        // The count rises when the service calls the action; the returned task has nothing left to
        // do.
        service->onFocusMain = [this] {
            ++focusMain;
            return noop();
        };
        service->onQuickPunch = [this] {
            ++quickPunch;
            return noop();
        };
    }
    // Gives an empty string if the log can't be opened, in which case the checks on its content
    // fail.
    QString log() const
    {
        QFile file(context->log().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Destruction runs from the bottom up: service, context, registrar, then the plug-in, so users
    // go before what they point to.
    test::TestAppFolder folder;
    host::X11GlobalHotkeys hotkeys;
    engine::PluginRegistrar registrar;
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<KeybindingsService> service;
    int focusMain = 0;
    int quickPunch = 0;
};

} // namespace

class TestX11GlobalHotkeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without Xvfb or xdotool, or if the server does not start, _haveServer stays false and the
    // tests that press keys are skipped.
    void initTestCase()
    {
        if (!test::PrivateXServer::isInstalled() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return;
        _haveServer = _server.start();
    }

    void withoutADisplayEveryRegistrationIsRefused()
    {
        Engine e(std::nullopt);
        QCOMPARE(e.hotkeys.unavailableReason(),
                 std::optional<QString>("no X11 display: global hotkeys need an X11 session"));
        // The returned optional holds the reason for a refusal and is empty on success. An empty
        // key and action will do here, as the missing display is what gets reported.
        QCOMPARE(QCoro::waitFor(e.hotkeys.registerHotkey({}, {})),
                 std::optional<QString>("no X11 display: global hotkeys need an X11 session"));
        QCoro::waitFor(e.service->init());
        // The service has more than one action to register but must warn about the missing display
        // once.
        QCOMPARE(e.log().count(QStringLiteral("[WARN] KeybindingsService: no X11 display")), 1);
    }

    void aPressedCombinationRunsItsAction()
    {
        if (!_haveServer)
            QSKIP("needs Xvfb and xdotool");
        Engine e(_server.display());
        QCoro::waitFor(e.service->init());
        QCOMPARE(e.service->registrationError(QStringLiteral("general.focus_main")), std::optional<QString>());
        QVERIFY(xdotool({"key", "alt+c"}));
        // The key press reaches the plug-in through the event loop some time after xdotool has
        // ended, so the count is polled.
        QTRY_COMPARE(e.focusMain, 1);
        QVERIFY(xdotool({"key", "alt+b"}));
        QTRY_COMPARE(e.quickPunch, 1);

        // With Num Lock on the key state carries Mod2; its own grab catches it.
        QVERIFY(xdotool({"key", "Num_Lock"}));
        QVERIFY(xdotool({"key", "alt+c"}));
        QTRY_COMPARE(e.focusMain, 2);
        // Num Lock is a toggle, so pressing it again takes Mod2 out of the key state for the steps
        // below.
        QVERIFY(xdotool({"key", "Num_Lock"}));

        // Once released, the combination no longer arrives: one grabbed afterwards and pressed
        // after it does, and the X server delivers a client's events in order.
        QCoro::waitFor(e.service->unregisterAll());
        int probed = 0;
        engine::HotKey probe;
        probe.identifier = QStringLiteral("probe");
        probe.keyId = 'z';
        probe.modifiers = {engine::HotKeyModifier::alt};
        // Registered with the plug-in directly, so the service plays no part in the probe.
        QCOMPARE(QCoro::waitFor(e.hotkeys.registerHotkey(probe, [&probed] { ++probed; })), std::optional<QString>());
        QVERIFY(xdotool({"key", "alt+c"}));
        QVERIFY(xdotool({"key", "alt+z"}));
        QTRY_COMPARE(probed, 1);
        // The probe has arrived, so an alt+c still grabbed would have been counted before it; the
        // count stays at 2.
        QCOMPARE(e.focusMain, 2);
    }

    void aCombinationHeldByAnotherClientIsRefused()
    {
        if (!_haveServer)
            QSKIP("needs Xvfb and xdotool");
        // A connection of its own makes this a separate client to the server, and key grabs belong
        // to clients.
        Display *other = test::openDisplay(_server.display());
        QVERIFY(other);
        const Window root = DefaultRootWindow(other);
        const KeyCode b = XKeysymToKeycode(other, XK_b);
        XGrabKey(other, b, Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
        // Xlib buffers requests. Without this round trip the grab could reach the server after the
        // plug-in's own, and then nothing would be refused.
        XSync(other, False);

        Engine e(_server.display());
        QCoro::waitFor(e.service->init());
        const std::optional<QString> refused = e.service->registrationError(QStringLiteral("general.quick_punch"));
        // Only the beginning is fixed; what follows the bracket is compared with the log below.
        QVERIFY(refused && refused->startsWith(QLatin1String("the X server refused the key grab (")));
        QVERIFY(e.log().contains(QStringLiteral("[WARN] KeybindingsService: register failed for general.quick_punch: ")
                                 + *refused));
        // The other action keeps working.
        QVERIFY(xdotool({"key", "alt+c"}));
        QTRY_COMPARE(e.focusMain, 1);
        XUngrabKey(other, b, Mod1Mask, root);
        XCloseDisplay(other);
    }

private:
    // Points xdotool at the private server, so the keys don't land in the desktop session of
    // whoever runs the tests. True means it ended within 5 seconds with exit code 0, not that a
    // hotkey has run.
    bool xdotool(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), _server.display());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    test::PrivateXServer _server;
    bool _haveServer = false;
};

} // namespace tst_x11_global_hotkeys

// A QCoreApplication is enough, as the display name is handed to the plug-in and no Qt window is
// shown.
QTEST_GUILESS_MAIN(tst_x11_global_hotkeys::TestX11GlobalHotkeys)
#include "tst_x11_global_hotkeys.moc"
