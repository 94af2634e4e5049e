// The main engine's quick-punch window manager against a multi-window facility that can fail
// each of its steps, checked by the calls it makes and the log lines it writes.

#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "mervane_shared/json.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <stdexcept>

using namespace palvero;

namespace {

// A distinctive text, so that a search of the whole log shows whether the token was written there.
const QString kToken = QStringLiteral("secret-token-7f3a");

// Stands in for the window facility and records the calls in order. Window 0 is the main window
// and exists from the start. The fake doesn't drop windows by itself: a test removes an id and, if
// the manager is to hear of it, calls the listener.
class FakeWindows final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    QList<qint64> ids{0};
    QStringList calls;
    QStringList createdWith;
    QVariantList updateArguments;
    bool failListing = false;
    // These two count how many further calls are to fail, while the bool switches hold until they
    // are reset.
    int failUpdates = 0;
    int failShows = 0;
    bool failBringToFront = false;
    WindowsChangedListener listener;
    qint64 next = 1;

    QElapsedTimer sinceCreate;
    // Milliseconds from the latest create to the latest show; -1 until a window has been shown.
    qint64 showAfterCreateMs = -1;

    qint64 createWindow(const QString &arguments) override
    {
        sinceCreate.start();
        createdWith << arguments;
        calls << QStringLiteral("create");
        ids << next;
        return next++;
    }
    QList<qint64> windowIds() const override
    {
        if (failListing)
            throw std::runtime_error("listing failed");
        return ids;
    }
    bool windowExists(qint64 id) const override { return ids.contains(id); }
    qint64 currentWindowId() const override { return 0; }
    QString currentWindowArguments() const override { return {}; }
    bool showWindow(qint64 id) override
    {
        // Recorded before the outcome is decided, so a show that fails appears in the list too.
        calls << QStringLiteral("show %1").arg(id);
        showAfterCreateMs = sinceCreate.elapsed();
        if (failShows > 0) {
            --failShows;
            return false;
        }
        return ids.contains(id);
    }
    bool hideWindow(qint64) override { return true; }
    bool closeWindow(qint64) override { return true; }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    QCoro::Task<QVariant> invokeMethod(qint64 id, QString method, QVariant arguments) override
    {
        calls << QStringLiteral("%1 %2").arg(method).arg(id);
        if (method == QLatin1String("updateContext"))
            updateArguments << arguments;
        QTimer later; // calls are always answered from the event loop
        later.setSingleShot(true);
        later.start(0);
        co_await later;
        // The decrement comes after the comparison: with failUpdates at 1 the first updateContext
        // fails and leaves 0, and the next one succeeds. Methods other than updateContext follow
        // failBringToFront.
        const bool fail = method == QLatin1String("updateContext") ? failUpdates-- > 0 : failBringToFront;
        // Checked after the wait, so a window removed in the meantime fails like one without a
        // handler.
        if (fail || !ids.contains(id))
            throw engine::WindowMethodError("no handler");
        co_return QVariant();
    }
    void setMethodHandler(MethodHandler) override {}
    void setWindowsChangedListener(WindowsChangedListener l) override { listener = std::move(l); }
};

// Wraps the task without a result in one that returns an int, so that press can tell success from
// failure by whether a value came back. The company and user strings live in this coroutine's
// frame until the await is over.
QCoro::Task<int> pressed(QuickPunchWindowManager *manager, QString company)
{
    const QString user = QStringLiteral("u1");
    auto showing = manager->showOrCreate(company, kToken, user);
    co_await showing;
    co_return 0;
}

struct Engine {
    // The body runs after all members are built, so the manager already exists when the log file
    // is started.
    Engine()
    {
        context.log().start(context.dataDirs().logsDir().absolutePath());
    }

    // Keeps the QuickPunch lines and cuts each after its first "] ", which leaves the level and
    // the message. The varying start of a line is gone, so tests can compare the rest exactly.
    QStringList logLines() const
    {
        QFile file(context.log().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QLatin1String("QuickPunch")))
                lines << line.section(QStringLiteral("] "), 1);
        return lines;
    }
    // The whole file, unfiltered, for checks that a text appears nowhere in it.
    QString logText() const
    {
        QFile file(context.log().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // True when showOrCreate ended without an exception. That includes a press ignored because
    // another is running, so tests also look at the recorded calls.
    bool press(const QString &company = QStringLiteral("c1"), QString *error = nullptr)
    {
        return QCoro::waitFor(test::caught(pressed(&manager, company), error)).has_value();
    }

    // The order of the members matters: the folder comes first, the windows and the registrar
    // precede the context and the manager that use them, and destruction runs the other way round.
    test::TestAppFolder folder;
    FakeWindows windows;
    engine::PluginRegistrar registrar;
    EngineContext context{&registrar};
    // Made once the plug-in is registered, as start-up does.
    std::unique_ptr<QuickPunchWindowManager> made{[this] {
        registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
        // The 30 ms are the pause between creating a window and showing it, kept short for the
        // tests. firstPressCreatesWaitsShowsAndBringsToFront measures it.
        return std::make_unique<QuickPunchWindowManager>(context, nullptr, std::chrono::milliseconds(30));
    }()};
    QuickPunchWindowManager &manager = *made;
};

QString startLine(const char *company = "c1")
{
    return QStringLiteral("[INFO] QuickPunch showOrCreate start (user=u1, company=%1)").arg(QLatin1String(company));
}

} // namespace

// Tests build their own Engine, so log lines, recorded calls and window numbers start afresh, and
// the first window made is number 1.
class TestQuickPunchWindowManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPressCreatesWaitsShowsAndBringsToFront()
    {
        Engine engine;
        QVERIFY(engine.press());
        QVERIFY2(engine.windows.showAfterCreateMs >= 30, qPrintable(QString::number(engine.windows.showAfterCreateMs)));
        QCOMPARE(engine.windows.calls, (QStringList{"create", "show 1", "bringToFront 1"}));
        // Compared as text, so the order of the keys and the lack of spaces count too. The light,
        // production values are what a fresh engine's settings give.
        QCOMPARE(engine.windows.createdWith,
                 QStringList{QStringLiteral("{\"kind\":\"quick_punch\",\"token\":\"%1\",\"userId\":\"u1\","
                                            "\"companyId\":\"c1\",\"isDarkMode\":false,\"isProd\":true}")
                                 .arg(kToken)});
        QCOMPARE(engine.logLines(), (QStringList{startLine(), "[INFO] QuickPunch creating new window",
                                                 "[INFO] QuickPunch created windowId=1",
                                                 "[INFO] QuickPunch show() returned for windowId=1",
                                                 "[INFO] QuickPunch showOrCreate done (windowId=1)"}));
        QCOMPARE(engine.manager.windowId(), std::optional<qint64>(1));
        QVERIFY(!engine.manager.isBusy());
        QVERIFY(!engine.logText().contains(kToken));
    }

    // The two flags are opposite in both rows, so a mix-up of one for the other would fail.
    void argumentTextCarriesDarkModeAndEnvironment_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("prod");
        QTest::newRow("dark, development") << true << false;
        QTest::newRow("light, production") << false << true;
    }

    void argumentTextCarriesDarkModeAndEnvironment()
    {
        QFETCH(bool, dark);
        QFETCH(bool, prod);
        Engine engine;
        engine.context.settings().isDarkModeNotifier.setValue(dark);
        engine.context.settings().isProdNotifier.setValue(prod);
        QVERIFY(engine.press());
        const Json sent = Json::parse(engine.windows.createdWith.value(0).toStdString());
        QCOMPARE(sent["isDarkMode"], Json(dark));
        QCOMPARE(sent["isProd"], Json(prod));
        QStringList keys;
        for (const auto &item : sent.items())
            keys << QString::fromStdString(item.key());
        // The expected order isn't alphabetical, so this holds only while Json keeps its keys in
        // the order they were added.
        QCOMPARE(keys, (QStringList{"kind", "token", "userId", "companyId", "isDarkMode", "isProd"}));
    }

    void secondPressHandsTheNewContextToTheWindow()
    {
        Engine engine;
        QVERIFY(engine.press());
        engine.windows.calls.clear();
        QVERIFY(engine.press(QStringLiteral("c2")));
        // No "create" here: the existing window gets the new context before it is shown again.
        QCOMPARE(engine.windows.calls, (QStringList{"updateContext 1", "show 1", "bringToFront 1"}));
        QCOMPARE(engine.windows.createdWith.size(), 1);
        const Json sent = Json::parse(engine.windows.updateArguments.value(0).toString().toStdString());
        QCOMPARE(sent["companyId"], Json("c2"));
        // The first press wrote five lines, so mid(5) begins with the second press.
        QCOMPARE(engine.logLines().mid(5), (QStringList{startLine("c2"),
                                                        "[INFO] QuickPunch show() returned for windowId=1",
                                                        "[INFO] QuickPunch showOrCreate done (windowId=1)"}));
    }

    // The facility's listing decides: a window it no longer lists is made anew, one it cannot
    // list is kept.
    void vanishedWindowIsMadeAnewAndAFailedListingKeepsIt()
    {
        Engine engine;
        QVERIFY(engine.press());
        engine.windows.failListing = true;
        engine.windows.listener();
        // A listing that throws says nothing about the window, so its id is kept.
        QCOMPARE(engine.manager.windowId(), std::optional<qint64>(1));

        engine.windows.failListing = false;
        // The listener isn't called this time, so the press itself has to find out that the window
        // is gone. The fake doesn't reuse numbers, hence window 2.
        engine.windows.ids.removeAll(1);
        engine.windows.calls.clear();
        QVERIFY(engine.press());
        QCOMPARE(engine.windows.calls, (QStringList{"create", "show 2", "bringToFront 2"}));
        QCOMPARE(engine.logLines().mid(5),
                 (QStringList{startLine(), "[INFO] QuickPunch cached window no longer exists; clearing",
                              "[INFO] QuickPunch creating new window", "[INFO] QuickPunch created windowId=2",
                              "[INFO] QuickPunch show() returned for windowId=2",
                              "[INFO] QuickPunch showOrCreate done (windowId=2)"}));
    }

    void windowChangeNotificationForgetsAVanishedWindow()
    {
        Engine engine;
        QVERIFY(engine.press());
        engine.windows.ids.removeAll(1);
        // Here the notification alone clears the id, without another press.
        engine.windows.listener();
        QVERIFY(!engine.manager.windowId());
        QVERIFY(engine.logLines().contains("[INFO] QuickPunch cached window no longer exists; clearing"));
    }

    void failingUpdateContextRecreatesTheWindow()
    {
        Engine engine;
        QVERIFY(engine.press());
        engine.windows.failUpdates = 1;
        engine.windows.calls.clear();
        QVERIFY(engine.press(QStringLiteral("c2")));
        // After the failed update, window 1 isn't shown again; a new one takes its place with the
        // new context. The fake doesn't record closeWindow, so this list can't tell whether the
        // old window was closed.
        QCOMPARE(engine.windows.calls, (QStringList{"updateContext 1", "create", "show 2", "bringToFront 2"}));
        QCOMPARE(engine.logLines().mid(5),
                 (QStringList{startLine("c2"), "[WARN] QuickPunch updateContext failed; recreating window",
                              "[INFO] QuickPunch recreated windowId=2",
                              "[INFO] QuickPunch show() returned for windowId=2",
                              "[INFO] QuickPunch showOrCreate done (windowId=2)"}));
    }

    // One failed show leads to a second window, which succeeds. With two failures the second
    // window fails as well, and the press ends with an error instead of trying a third.
    void failedShowRecreatesOnceThenFails()
    {
        Engine engine;
        engine.windows.failShows = 1;
        QVERIFY(engine.press());
        QCOMPARE(engine.windows.calls, (QStringList{"create", "show 1", "create", "show 2", "bringToFront 2"}));
        QCOMPARE(engine.logLines(),
                 (QStringList{startLine(), "[INFO] QuickPunch creating new window",
                              "[INFO] QuickPunch created windowId=1",
                              "[WARN] QuickPunch show() failed; recreating window",
                              "[INFO] QuickPunch creating new window", "[INFO] QuickPunch created windowId=2",
                              "[INFO] QuickPunch show() returned for recreated windowId=2",
                              "[INFO] QuickPunch showOrCreate done (windowId=2)"}));

        Engine failing;
        failing.windows.failShows = 2;
        QString error;
        QVERIFY(!failing.press(QStringLiteral("c1"), &error));
        QVERIFY(error.contains(QLatin1String("could not be shown")));
        // The busy state must end on failure too, or later presses would be ignored.
        QVERIFY(!failing.manager.isBusy());
        QVERIFY(!failing.windows.calls.contains(QStringLiteral("bringToFront 2")));
    }

    void bringToFrontFailureIsOnlyLogged()
    {
        Engine engine;
        engine.windows.failBringToFront = true;
        QVERIFY(engine.press());
        // Four lines come before the warning: start, creating, created and shown. The press still
        // counts as done.
        QCOMPARE(engine.logLines().mid(4), (QStringList{"[WARN] QuickPunch bringToFront invoke failed",
                                                        "[INFO] QuickPunch showOrCreate done (windowId=1)"}));
    }

    void twoQuickPressesHandleTheFirstOnly()
    {
        Engine engine;
        // The task runs up to its first suspension as soon as it is called, so the manager is busy
        // before anything is awaited.
        auto first = engine.manager.showOrCreate(QStringLiteral("c1"), kToken, QStringLiteral("u1"));
        QVERIFY(engine.manager.isBusy());
        // The second press returns without an error but leaves no call and no log line; its
        // company c2 is dropped, not queued.
        QVERIFY(engine.press(QStringLiteral("c2")));
        QCoro::waitFor(test::finished(std::move(first)));
        QCOMPARE(engine.windows.calls, (QStringList{"create", "show 1", "bringToFront 1"}));
        QCOMPARE(engine.logLines().first(), startLine());
        QVERIFY(!engine.logText().contains(QLatin1String("company=c2")));
    }

    void disposeStopsFollowingTheWindowList()
    {
        Engine engine;
        QVERIFY(engine.press());
        QVERIFY(QCoro::waitFor(test::finished(engine.manager.dispose())));
        engine.windows.ids.removeAll(1);
        engine.windows.listener();
        // Window 1 is gone from the list and the listener was called, yet the id stays. Before
        // dispose the same steps clear it, as windowChangeNotificationForgetsAVanishedWindow
        // shows.
        QVERIFY(engine.manager.windowId() == 1);
    }
};

// Supplies the application object and event loop that the awaited calls need. The .moc include
// must follow because the Q_OBJECT classes are defined in this source file.
QTEST_GUILESS_MAIN(TestQuickPunchWindowManager)
#include "tst_quick_punch_window_manager.moc"
