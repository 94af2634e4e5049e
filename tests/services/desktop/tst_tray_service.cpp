// The tray icon's double click, the main window's close into the tray with its one-time hint,
// and the orderly exit's limits and re-entry guard.

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "tests/services/desktop/desktop_fakes.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/clock.h"
#include "utils/app_shutdown.h"
#include "utils/windows_shared_preferences_store.h"

#include <QtCore/QTimer>
#include <QtTest/QtTest>

namespace tst_tray_service {

using namespace palvero;
using namespace palvero::test;


namespace {

// A free function and not a capturing lambda, because a coroutine copies its parameters into its
// frame but not a lambda's captures. The count goes up when the hint is asked for, before the
// answer is given.
QCoro::Task<std::optional<bool>> answerWith(std::optional<bool> answer, int *asked)
{
    ++*asked;
    co_return answer;
}

// Puts the tray service on fakes for tray, window and hotkeys, with a clock and a process exit
// that the test controls. The constructor runs the service's init(), so the tests start with its
// effects in place.
struct TrayFixture {
    explicit TrayFixture(bool withTray = true)
    {
        // Set before init(), which shows the icon only if a tray is available at that moment.
        tray.available = withTray;
        registrar.registerPlugin(engine::Tray::pluginName(), &tray);
        registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
        registrar.registerPlugin(engine::GlobalHotkeys::pluginName(), &hotkeys);
        context = std::make_unique<EngineContext>(&registrar);
        auto fixed = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // The context takes over the clock, so the plain pointer is kept first. It stays valid as
        // long as the context holds this clock.
        clock = fixed.get();
        context->setClock(std::move(fixed));
        QCoro::waitFor(context->preferences().installIfNeeded());
        QCoro::waitFor(context->settings().init());
        // Replaces the real end of the process: the test program lives on and records the code and
        // the number of exits.
        context->shutdown().setProcessExit([this](int code) {
            exitCode = code;
            ++exits;
        });
        // Both services are children of the context and are deleted with it, so the fixture keeps
        // plain pointers. The keybindings are not initialised here; the test that needs registered
        // hotkeys does that itself.
        keybindings = new KeybindingsService(*context, context.get());
        service = new TrayService(*context, keybindings, QStringLiteral("icon.svg"), context.get());
        QCoro::waitFor(service->init());
    }

    // Installs a hint that answers at once. Without this call the service has no hint to show,
    // which is a case of its own in the closing table.
    void answerHint(std::optional<bool> answer)
    {
        service->closeToTrayHint = [this, answer] { return answerWith(answer, &hintAsked); };
    }

    // The fakes stand before the context so that they outlive it and the services it owns.
    TestAppFolder folder;
    engine::PluginRegistrar registrar;
    FakeTray tray;
    FakeWindowManager window;
    FakeHotkeys hotkeys;
    std::unique_ptr<EngineContext> context;
    FixedClock *clock = nullptr;
    KeybindingsService *keybindings = nullptr;
    TrayService *service = nullptr;
    // -1 stands for "no exit yet", so it cannot be mistaken for the regular code 0.
    int exitCode = -1;
    int exits = 0;
    int hintAsked = 0;
};

} // namespace

// The tests call the listeners that the service installed in the fakes, as the platform would, and
// read the outcome from the recorded calls, the settings and the exit count. Time for double
// clicks comes from the fixed clock; the exit's limits run on real timers.
class TestTrayService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initSetsIconMenuAndPreventClose()
    {
        TrayFixture f;
        // The exact list also fixes the order: the icon and its tooltip are set before the icon is
        // shown.
        QCOMPARE(f.tray.calls, (QStringList{"icon", "tooltip:Palvero Hub", "show"}));
        QCOMPARE(f.tray.menu.size(), 3);
        QCOMPARE(f.tray.menu.at(0).label, QStringLiteral("Öffnen"));
        QVERIFY(f.tray.menu.at(1).separator);
        QCOMPARE(f.tray.menu.at(2).label, QStringLiteral("Beenden"));
        QVERIFY(f.window.preventClose);
        f.tray.mouse(engine::Tray::MouseEvent::rightMouseUp);
        QCOMPARE(f.tray.calls.last(), QStringLiteral("popUp"));
    }

    // Offsets of left presses from the first one, in ms, and how often the window opens.
    void doubleClickOpensTheWindow_data()
    {
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<int>("opened");
        QTest::newRow("400 ms apart") << QList<int>{0, 400} << 1;
        QTest::newRow("460 ms apart") << QList<int>{0, 460} << 0;
        // The gap of 460 ms is too long, so the first press is dropped and the second takes its
        // place. The third follows it by 860 - 460 = 400 ms and opens the window.
        QTest::newRow("460 then 400: the second starts a pair") << QList<int>{0, 460, 860} << 1;
        // A pair is used up once it has opened the window. The press at 700 starts afresh,
        // otherwise the 300 ms since the second press would open it again.
        QTest::newRow("a third press 300 ms after a pair") << QList<int>{0, 400, 700} << 1;
        // The gap of 449 ms still makes a pair, so the window opens at the second press, and the
        // one at 900 stands alone.
        QTest::newRow("the clearing timer forgets a lone press") << QList<int>{0, 449, 900} << 1;
    }

    void doubleClickOpensTheWindow()
    {
        QFETCH(QList<int>, presses);
        QFETCH(int, opened);
        TrayFixture f;
        f.window.minimized = true;
        int at = 0;
        for (int offset : presses) {
            // The clock moves by differences while the table holds offsets from the first press:
            // 0, 460, 860 advances it by 0, 460 and 400.
            f.clock->advanceMs(offset - at);
            at = offset;
            f.tray.mouse(engine::Tray::MouseEvent::leftMouseDown);
        }
        // Equal counts of show, restore and focus mean that each opening did all three; restore is
        // expected because the window starts minimized.
        QCOMPARE(f.window.calls.count(QStringLiteral("show")), opened);
        QCOMPARE(f.window.calls.count(QStringLiteral("restore")), opened);
        QCOMPARE(f.window.calls.count(QStringLiteral("focus")), opened);
    }

    void closingTheWindow_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("withTray");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("hasHint");
        QTest::addColumn<bool>("exited");
        QTest::addColumn<bool>("hintStored");
        QTest::addColumn<bool>("closeToTrayAfter");
        // An answer of false keeps the program in the tray and true ends it. Either one marks the
        // hint as shown.
        QTest::newRow("hint OK") << true << true << std::optional<bool>(false) << true << false << true << true;
        // A click beside the dialog answers like "OK".
        QTest::newRow("hint Beenden") << true << true << std::optional<bool>(true) << true << true << true << false;
        // No answer means that nobody saw the hint: the window still hides, but the hint is not
        // marked as shown and can come at a later close.
        QTest::newRow("no screen to show the hint over")
            << true << true << std::optional<bool>() << true << false << false << true;
        QTest::newRow("no hint installed") << true << true << std::optional<bool>() << false << false << false << true;
        QTest::newRow("close to tray off") << false << true << std::optional<bool>(false) << true << true << false << false;
        // Without a tray the close ends the program, yet the setting stays on.
        QTest::newRow("no system tray") << true << false << std::optional<bool>(false) << true << true << false << true;
    }

    void closingTheWindow()
    {
        QFETCH(bool, closeToTray);
        QFETCH(bool, withTray);
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, hasHint);
        QFETCH(bool, exited);
        QFETCH(bool, hintStored);
        QFETCH(bool, closeToTrayAfter);
        TrayFixture f(withTray);
        QCoro::waitFor(f.context->settings().saveCloseToTray(closeToTray));
        if (hasHint)
            f.answerHint(answer);
        // Short limits keep an exit step that gets no answer from holding up the test. They have
        // to be set before the close that may start the exit.
        f.service->setExitLimits({std::chrono::milliseconds(50), std::chrono::milliseconds(50),
                                  std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
        f.window.closeListener();
        // With no exit expected this passes at once, as the count is still 0. The wait for "hide"
        // on the next line is what lets such a close get done; an exit hides the window too.
        QTRY_COMPARE(f.exits, exited ? 1 : 0);
        QTRY_VERIFY(f.window.calls.contains(QStringLiteral("hide")));
        QCOMPARE(f.window.calls.contains(QStringLiteral("destroy")), exited);
        const bool asked = hasHint && closeToTray && withTray;
        QCOMPARE(f.hintAsked, asked ? 1 : 0);
        QCOMPARE(f.context->settings().closeToTrayHintShown(), hintStored);
        // Loading again checks the stored value and not just the one held in memory.
        QCOMPARE(QCoro::waitFor(f.context->settings().loadCloseToTrayHintShown()), hintStored);
        QCOMPARE(f.context->settings().closeToTray(), closeToTrayAfter);
        if (exited)
            QCOMPARE(f.exitCode, 0);

        // Only a close that stayed in the tray with a stored hint can be repeated; after an exit
        // the service ignores further input.
        if (hintStored && !exited) {
            // The hint never comes back.
            f.window.closeListener();
            QTRY_COMPARE(f.window.calls.count(QStringLiteral("hide")), 2);
            QCOMPARE(f.hintAsked, 1);
        }
    }

    // A start before the desktop's panel: no tray at first, then one. The window only hides
    // into a tray whose icon is shown.
    void aTrayThatAppearsAfterStart_data()
    {
        QTest::addColumn<bool>("appears");
        QTest::addColumn<bool>("goesAgain");
        QTest::addColumn<bool>("exited");
        QTest::newRow("closed before the tray appears") << false << false << true;
        QTest::newRow("closed after it appeared") << true << false << false;
        QTest::newRow("closed after it went away again") << true << true << true;
    }

    void aTrayThatAppearsAfterStart()
    {
        QFETCH(bool, appears);
        QFETCH(bool, goesAgain);
        QFETCH(bool, exited);
        TrayFixture f(false);
        f.answerHint(false);
        f.service->setExitLimits({std::chrono::milliseconds(50), std::chrono::milliseconds(50),
                                  std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
        // Icon and tooltip are set even without a tray, and only "show" is missing. The listener
        // checked next is how the service learns of a tray later.
        QCOMPARE(f.tray.calls, (QStringList{"icon", "tooltip:Palvero Hub"}));
        QVERIFY(f.tray.availableListener);
        QVERIFY(!f.service->isIconShown());
        if (appears) {
            f.tray.appear();
            QCOMPARE(f.tray.calls.count(QStringLiteral("show")), 1);
            QVERIFY(f.service->isIconShown());
            // The icon's menu and clicks work as after a start with a tray.
            f.tray.mouse(engine::Tray::MouseEvent::rightMouseUp);
            QCOMPARE(f.tray.calls.last(), QStringLiteral("popUp"));
        }
        // Only the flag changes and no listener is called, so the service has to ask for the tray
        // again when the window closes instead of relying on the icon it showed earlier.
        if (goesAgain)
            f.tray.available = false;

        f.window.closeListener();
        QTRY_COMPARE(f.exits, exited ? 1 : 0);
        QTRY_VERIFY(f.window.calls.contains(QStringLiteral("hide")));
        QCOMPARE(f.window.calls.contains(QStringLiteral("destroy")), exited);
        // The hint speaks of the tray: it is only shown when closing hides into one.
        QCOMPARE(f.hintAsked, exited ? 0 : 1);
        if (exited)
            QCOMPARE(f.exitCode, 0);
    }

    void aTrayThatAppearsAfterTheExitStartedShowsNoIcon()
    {
        TrayFixture f(false);
        f.service->setExitLimits({std::chrono::milliseconds(50), std::chrono::milliseconds(50),
                                  std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
        QCoro::waitFor(f.service->exitApp());
        QCOMPARE(f.exits, 1);
        // The availability listener may still fire after the exit. Showing the icon then would
        // bring it back for a program that is ending.
        f.tray.appear();
        QVERIFY(!f.tray.calls.contains(QStringLiteral("show")));
    }

    void aHotkeyFacilityThatNeverAnswersDelaysTheExitByTwoSeconds()
    {
        TrayFixture f;
        QCoro::waitFor(f.keybindings->init());
        // Set after init(), which unregisters hotkeys too and would otherwise meet the hanging
        // call itself.
        f.hotkeys.hang = true;
        // The limit's timer is coarse: it fires within 5 % of its 2 s. Qt fires timers in deadline
        // order, so a precise timer of the test's own started before it with less, or after it
        // with more, sees the exit still waiting, or over, whatever the load.
        bool first = false;
        std::optional<bool> overBeforeLimit;
        std::optional<bool> overAfterLimit;
        // Each timer notes whether the first exit was over when it fired, so the two values
        // bracket the limit without measuring any time.
        const auto ownTimer = [&](std::chrono::milliseconds interval, std::optional<bool> *seen) {
            auto *timer = new QTimer(f.context.get());
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, [&first, seen] { *seen = first; });
            timer->start(interval);
        };
        // Started before the exit. 1800 ms lies under the earliest end of the 2 s limit, 1900 ms
        // at 5 %, and the 2500 ms started after the exit lie above the latest, 2100 ms.
        ownTimer(std::chrono::milliseconds(1800), &overBeforeLimit);
        // The lambda is a temporary that is gone at the end of this statement while its coroutine
        // still waits. Service and flag are therefore passed as parameters, which the coroutine's
        // frame keeps, and not captured.
        auto running = [](TrayService *service, bool *done) -> QCoro::Task<> {
            co_await service->exitApp();
            *done = true;
        }(f.service, &first);
        ownTimer(std::chrono::milliseconds(2500), &overAfterLimit);
        // A second exit while the first runs returns at once and does not interleave.
        QCoro::Task<> second = f.service->exitApp();
        QVERIFY(second.isReady());
        QVERIFY(QCoro::waitFor(finished(std::move(second))));
        // The second call has come back without ending the process; the exit is left to the first
        // one.
        QCOMPARE(f.exits, 0);
        // The wait is for the later timer and not for the exit itself, so both notes are there
        // when they are compared. The 20 s are just room for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(overAfterLimit.has_value(), 20000);
        QCOMPARE(overBeforeLimit, std::optional<bool>(false));
        QCOMPARE(overAfterLimit, std::optional<bool>(true));
        QVERIFY(first);
        QCOMPARE(f.exits, 1);
        QCOMPARE(f.exitCode, 0);
        QCOMPARE(f.hotkeys.unregisterCalls, 2); // the init's, then the exit's
        // The exit lifts the hold on closing, takes the tray icon away and clears its mouse
        // listener.
        QVERIFY(!f.window.preventClose);
        QVERIFY(f.tray.calls.contains(QStringLiteral("destroy")));
        QVERIFY(!f.tray.mouse);

        // Everything is ignored once exiting.
        f.tray.calls.clear();
        f.window.calls.clear();
        f.service->onTrayMenuItemClick(QStringLiteral("show"));
        f.service->onTrayIconRightMouseUp();
        // The fixed clock does not move between these two presses, so before the exit they would
        // count as a double click and open the window.
        f.service->onTrayIconMouseDown();
        f.service->onTrayIconMouseDown();
        QVERIFY(f.tray.calls.isEmpty());
        QVERIFY(f.window.calls.isEmpty());
    }
};

} // namespace tst_tray_service

QTEST_GUILESS_MAIN(tst_tray_service::TestTrayService)
#include "tst_tray_service.moc"
