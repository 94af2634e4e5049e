#include "engine/plugin_registrar.h"
#include "services/messenger/desktop_taskbar_attention.h"
#include "tests/services/messenger/fake_windows.h"
#include "toolkit/clock.h"

#include <QtTest/QTest>

using namespace palvero;
using namespace palvero::test;

class TestDesktopTaskbarAttention final : public QObject {
    Q_OBJECT

    struct Fixture {
        FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
        FakeMainWindow window;
        FakeWindowAttention attention;
        engine::PluginRegistrar registrar;
        DesktopTaskbarAttention flash{&registrar, clock};
        Fixture()
        {
            registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
            registrar.registerPlugin(engine::WindowAttention::pluginName(), &attention);
        }
    };

private Q_SLOTS:
    void messagesInsideTheThrottleFlashOnce_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QStringList>("flashes");
        QTest::addColumn<int>("stopAtMs");
        QTest::newRow("500 ms apart") << 500 << QStringList{QStringLiteral("flash:42")} << 5000;
        QTest::newRow("900 ms apart") << 900 << QStringList{QStringLiteral("flash:42"), QStringLiteral("flash:42")} << 5900;
    }
    void messagesInsideTheThrottleFlashOnce()
    {
        QFETCH(int, gapMs);
        QFETCH(QStringList, flashes);
        QFETCH(int, stopAtMs);
        Fixture f;
        f.flash.flashOnNewMessage();
        f.clock.advanceMs(gapMs);
        f.flash.flashOnNewMessage();
        QCOMPARE(f.attention.calls, flashes);
        f.clock.advanceMs(stopAtMs - gapMs - 1);
        QCOMPARE(f.attention.calls, flashes);
        f.clock.advanceMs(1);
        QCOMPARE(f.attention.calls, flashes + QStringList{QStringLiteral("stop:42")});
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void focusedOrHiddenStopsAtOnce_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("focused");
        QTest::newRow("focused") << true << true;
        QTest::newRow("hidden") << false << false;
    }
    void focusedOrHiddenStopsAtOnce()
    {
        QFETCH(bool, visible);
        QFETCH(bool, focused);
        Fixture f;
        f.flash.flashOnNewMessage();
        f.clock.advanceMs(1000);
        f.window.visible = visible;
        f.window.focused = focused;
        f.flash.flashOnNewMessage();
        QCOMPARE(f.attention.calls, (QStringList{QStringLiteral("flash:42"), QStringLiteral("stop:42")}));
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void handleZeroCallsNothingButKeepsThrottleAndTimer()
    {
        Fixture f;
        f.window.handle = 0;
        f.flash.flashOnNewMessage();
        QVERIFY(f.attention.calls.isEmpty());
        QCOMPARE(f.clock.pendingTimers(), 1);
        f.window.handle = 42;
        f.clock.advanceMs(500);
        f.flash.flashOnNewMessage(); // throttled by the flash that had no window
        QVERIFY(f.attention.calls.isEmpty());
        f.clock.advanceMs(4500);
        QCOMPARE(f.attention.calls, QStringList{QStringLiteral("stop:42")});
    }

    void withoutWindowManagerNothingHappens()
    {
        FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
        engine::PluginRegistrar registrar;
        DesktopTaskbarAttention flash{&registrar, clock};
        flash.flashOnNewMessage();
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDesktopTaskbarAttention)
#include "tst_desktop_taskbar_attention.moc"
