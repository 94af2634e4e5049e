// The tray menu of a quick-punch window's engine: set up once the tray plug-in is there, and
// its entries handed to the main instance through the single-instance commands.

#include "engine/plugin_registrar.h"
#include "engine/tray.h"
#include "global/engine_context.h"
#include "services/desktop/tray_subwindow_service.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "utils/single_instance.h"

#include <QtTest/QtTest>

namespace tst_tray_subwindow_service {

using namespace palvero;

namespace {

// Stands in for the tray plug-in, keeping the menu and its listener for the test and noting calls
// that touch the icon. Q_INTERFACES makes the Tray interface reachable by a cast from QObject.
class FakeTray final : public QObject, public engine::Tray {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::Tray)
public:
    QList<engine::TrayMenuItem> menu;
    QStringList calls;
    MenuListener listener;

    bool isAvailable() const override { return true; }
    void setIcon(const QString &) override { calls << QStringLiteral("icon"); }
    void setToolTip(const QString &) override { calls << QStringLiteral("tooltip"); }
    // Setting the menu is deliberately absent from the call list, so an empty list means that
    // nothing but the menu was set up.
    void setMenu(const QList<engine::TrayMenuItem> &items) override { menu = items; }
    void show() override { calls << QStringLiteral("show"); }
    void destroy() override {}
    void popUpMenu() override {}
    void setMouseListener(MouseListener) override {}
    void setMenuListener(MenuListener l) override { listener = std::move(l); }
    void setAvailableListener(AvailableListener) override {}
};

// The result may be null, so the caller checks it before asking for the port.
QCoro::Task<SingleInstance *> acquire(EngineContext *context)
{
    auto acquiring = SingleInstance::tryAcquireOrActivateExisting(*context, std::nullopt, 0);
    co_return co_await acquiring;
}

// The 5 ms keep the waiting short: a plug-in registered after 12 ms misses the first try but is
// still found by a later one.
QCoro::Task<> initialize(EngineContext *context, quint16 port)
{
    auto initializing = TraySubwindowService::ensureInitialized(*context, port, std::chrono::milliseconds(5));
    co_await initializing;
}

// Keeps the lines that name this service, since the context's log is shared with other parts.
// Cutting after the first "] " removes the leading field but leaves the level, so the tests can
// tell warnings from information.
QStringList lines(const EngineContext &context)
{
    QFile file(context.log().filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(QLatin1String("TraySubwindowService")))
            found << line.section(QStringLiteral("] "), 1);
    return found;
}

} // namespace

// Each test builds its own context and runs the set-up to its end before looking at anything. The
// first two judge it by the log and the fake's menu; the last picks menu entries and watches what
// arrives at a second context that plays the main instance.
class TestTraySubwindowService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuOnlyOnceTheLatePluginIsThere()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        FakeTray tray;
        EngineContext context(&registrar);
        context.log().start(context.dataDirs().logsDir().absolutePath());
        // Fires inside the event loop that the waiting below runs, thus in the middle of the
        // retries. The port 1 passed there is not used, as no menu entry is picked.
        QTimer::singleShot(12, &context, [&] { registrar.registerPlugin(engine::Tray::pluginName(), &tray); });
        QVERIFY(QCoro::waitFor(test::finished(initialize(&context, 1))));
        // The missing plug-in is reported once, however many tries follow.
        QCOMPARE(lines(context), (QStringList{"[WARN] TraySubwindowService: setContextMenu missing plugin; retrying...",
                                              "[INFO] TraySubwindowService initialized"}));
        QCOMPARE(tray.menu.size(), 3);
        QCOMPARE(tray.menu.at(0).key, QStringLiteral("show"));
        QCOMPARE(tray.menu.at(0).label, QStringLiteral("Öffnen"));
        QVERIFY(tray.menu.at(1).separator);
        QCOMPARE(tray.menu.at(2).key, QStringLiteral("quit"));
        QCOMPARE(tray.menu.at(2).label, QStringLiteral("Beenden"));
        QVERIFY(tray.calls.isEmpty()); // no icon, no tooltip

        // A second set-up on the same context must do nothing: the log still has its two lines.
        QVERIFY(QCoro::waitFor(test::finished(initialize(&context, 1))));
        QCOMPARE(lines(context).size(), 2);
    }

    void aPluginThatNeverComesIsReportedAndSetUpGoesOn()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        context.log().start(context.dataDirs().logsDir().absolutePath());
        QVERIFY(QCoro::waitFor(test::finished(initialize(&context, 1))));
        const QStringList found = lines(context);
        // The first notice of the missing plug-in, the final failure and the closing line. Set-up
        // ends normally, so a window without a tray menu still works on.
        QCOMPARE(found.size(), 3);
        QVERIFY(found.at(1).startsWith(QLatin1String("[WARN] TraySubwindowService: setContextMenu still failing after retries: ")));
        QCOMPARE(found.at(2), QStringLiteral("[INFO] TraySubwindowService initialized"));
    }

    // All windows share one process: the window asks the main instance and leaves the end to it.
    void menuEntriesReachTheMainInstance_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("command");
        QTest::newRow("Öffnen") << QStringLiteral("show") << QStringLiteral("activate");
        QTest::newRow("Beenden") << QStringLiteral("quit") << QStringLiteral("exit");
    }

    void menuEntriesReachTheMainInstance()
    {
        QFETCH(QString, key);
        QFETCH(QString, command);
        test::TestAppFolder folder;
        // The main instance needs no plug-ins here, so it gets no registrar.
        EngineContext mainEngine(nullptr);
        SingleInstance *guard = QCoro::waitFor(acquire(&mainEngine));
        // A port above 0 is needed, because the window's engine is given nothing else to reach the
        // main instance by.
        QVERIFY(guard && guard->port() > 0);
        QStringList received;
        guard->onActivate = [&] { received << QStringLiteral("activate"); };
        guard->onExit = [&] { received << QStringLiteral("exit"); };

        engine::PluginRegistrar registrar;
        FakeTray tray;
        registrar.registerPlugin(engine::Tray::pluginName(), &tray);
        // A context of its own plays the window, so a picked entry can reach the guard through the
        // port alone.
        EngineContext window(&registrar);
        QVERIFY(QCoro::waitFor(test::finished(initialize(&window, guard->port()))));
        // Calls the listener that the service installed, as the plug-in does when an entry is
        // picked.
        tray.listener(key);
        // The command arrives through the event loop, so it is waited for. Comparing the whole
        // list also shows that the other handler was not called.
        QTRY_COMPARE(received, QStringList{command});
    }
};

} // namespace tst_tray_subwindow_service

QTEST_GUILESS_MAIN(tst_tray_subwindow_service::TestTraySubwindowService)
#include "tst_tray_subwindow_service.moc"
