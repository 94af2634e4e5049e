// The secondary-window dispatch, the main window's method handler and the focus pulse, on an
// engine with fake window plug-ins.

#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "engine/window_manager.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "views/common/activity_scope.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "multi_window_entry.h"
#include "global/module_registry.h"
#include "global/windows_changed_listeners.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTask>

#include <QtTest/QtTest>
#include <QtWidgets/QVBoxLayout>

namespace tst_multi_window_entry {

using namespace palvero;

namespace {

// Fake plug-in that knows one window, id 0, which is also the current one. Creating a window
// answers -1 and the window operations answer false, so the tests work through three fields: the
// arguments it reports and the two callbacks it keeps.
class FakeMultiWindow final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    // The text currentWindowArguments() reports. A test has to set it before the dispatch runs,
    // because it is read through the plug-in at that time.
    QString arguments;
    // Keeps the installed handler so that a test can call it directly, as a message from another
    // window would.
    MethodHandler handler;

    qint64 createWindow(const QString &) override { return -1; }
    QList<qint64> windowIds() const override { return {0}; }
    bool windowExists(qint64 id) const override { return id == 0; }
    qint64 currentWindowId() const override { return 0; }
    QString currentWindowArguments() const override { return arguments; }
    bool showWindow(qint64) override { return false; }
    bool hideWindow(qint64) override { return false; }
    bool closeWindow(qint64) override { return false; }
    bool setWindowFrame(qint64, const QRect &) override { return false; }
    bool setWindowTitle(qint64, const QString &) override { return false; }
    // The co_return makes this a coroutine that finishes without waiting, so a caller gets an
    // invalid QVariant and no delay.
    QCoro::Task<QVariant> invokeMethod(qint64, QString, QVariant) override { co_return QVariant(); }
    void setMethodHandler(MethodHandler h) override { handler = std::move(h); }
    // There is a single slot and a later call overwrites it, so several subscribers can be served
    // only if one listener passes the news on to them.
    void setWindowsChangedListener(WindowsChangedListener l) override { changed = std::move(l); }
    WindowsChangedListener changed;
};

// Records show, focus, restore and the always-on-top switch in call order, so that the focus pulse
// can be checked as a sequence. The remaining methods leave no trace in the list.
class FakeWindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowManager)
public:
    // Starting minimized makes the first pulse go through restore(), which clears the flag, so a
    // second pulse on the same fake takes the path without it.
    bool minimized = true, onTop = false;
    QStringList calls;

    void ensureInitialized() override {}
    void show() override { calls << QStringLiteral("show"); }
    void hide() override {}
    bool isVisible() const override { return true; }
    void focus() override { calls << QStringLiteral("focus"); }
    bool isMinimized() const override { return minimized; }
    void restore() override { calls << QStringLiteral("restore"); minimized = false; }
    // The bool is formatted as a number, so the entries read top=1 and top=0.
    void setAlwaysOnTop(bool top) override { calls << QStringLiteral("top=%1").arg(top); onTop = top; }
    bool isAlwaysOnTop() const override { return onTop; }
    void setPreventClose(bool) override {}
    bool isPreventClose() const override { return false; }
    void setCloseListener(CloseListener) override {}
    void destroy() override {}
};

// Reads the log back from disk, one entry per non-empty line, and gives an empty list if the file
// can't be opened.
QStringList logLines(const SessionLog &log)
{
    QFile file(log.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // The section runs from the first "] " to the end of the line and keeps later separators:
    // "[12:00] [INFO] a" becomes "[INFO] a", so the level stays part of the compared text.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.section(QStringLiteral("] "), 1); // without the time stamp
    return lines;
}

// The engine most tests here run on. The context is built while the registrar is still empty and
// the constructor body adds the plug-ins afterwards, so they have to be looked up at the time of
// use.
struct Engine {
    Engine()
    {
        registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
        registrar.registerPlugin(engine::WindowManager::pluginName(), &manager);
        // The log must be running before the tested call, since dispatchByKind compares what was
        // written to its file.
        context.log().start(context.dataDirs().logsDir().absolutePath());
    }
    // Members are destroyed in reverse order: the context goes before the registrar it points to,
    // and the registrar before the two fakes whose addresses it was given. Keep this order when
    // adding members.
    test::TestAppFolder folder;
    FakeMultiWindow windows;
    FakeWindowManager manager;
    engine::PluginRegistrar registrar;
    EngineContext context{&registrar};
};

// Converts a UTF-8 literal and does not parse it, so malformed text would pass through unchanged.
QString json(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestMultiWindowEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two routes lead to a secondary window: a multi_window marker in the argument list, or the
    // text the window plug-in reports for the current window. The rows cover both, with good,
    // broken and missing JSON.
    void dispatchByKind_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("ownArguments");
        // Stays true for rows without a root: an engine recognised as a subwindow does not fall
        // back to being the main application when its arguments are unusable.
        QTest::addColumn<bool>("secondary");
        QTest::addColumn<QString>("root"); // empty: none
        // These are beginnings of log lines, not whole lines, so a row can leave out text that
        // varies.
        QTest::addColumn<QStringList>("lines");

        const QString quickPunch = json("{\"kind\":\"quick_punch\",\"token\":\"t\"}");
        QTest::newRow("main application") << QStringList{QStringLiteral("--autostart")} << QString() << false
                                          << QString() << QStringList{};
        // The marker is padded and in mixed case and still matches. The JSON has a leading space,
        // yet the expected length is that of the bare text, 34 and not 35, so it is trimmed before
        // it is measured.
        QTest::newRow("multi_window with quick punch")
            << QStringList{QStringLiteral(" Multi_Window "), QStringLiteral("3"), QStringLiteral(" ") + quickPunch}
            << QString() << true << QStringLiteral("QuickPunchWindowApp")
            << QStringList{QStringLiteral("[INFO] Subwindow engine detected (multi_window), mwIndex=0, argsLen=3, rawArgsLen=%1")
                               .arg(quickPunch.size()),
                           QStringLiteral("[INFO] Subwindow kind=quick_punch -> starting QuickPunchWindowApp")};
        // The marker is at index 1 and the JSON belongs two places after it, at index 3, which a
        // list of three does not have. The plug-in's own text holds valid quick punch JSON here,
        // but it is not used as a substitute, so no root appears.
        QTest::newRow("multi_window without JSON")
            << QStringList{QStringLiteral("x"), QStringLiteral("multi_window"), QStringLiteral("1")} << quickPunch
            << true << QString()
            << QStringList{QStringLiteral("[INFO] Subwindow engine detected (multi_window), mwIndex=1, argsLen=3, rawArgsLen=0"),
                           QStringLiteral("[WARN] Subwindow engine detected but rawArgs missing")};
        // The text has 5 characters and no closing brace. The expected warning stops after the
        // colon, which leaves the parser's own message open.
        QTest::newRow("multi_window with unparsable JSON")
            << QStringList{QStringLiteral("multi_window"), QStringLiteral("1"), QStringLiteral("{nope")} << QString()
            << true << QString()
            << QStringList{QStringLiteral("[INFO] Subwindow engine detected (multi_window), mwIndex=0, argsLen=3, rawArgsLen=5"),
                           QStringLiteral("[WARN] Subwindow args parse failed: ")};
        // Valid JSON of 16 characters with an unknown kind: the detection line is logged, no
        // warning follows and no root is made.
        QTest::newRow("multi_window with another kind")
            << QStringList{QStringLiteral("multi_window"), QStringLiteral("1"), json("{\"kind\":\"other\"}")}
            << QString() << true << QString()
            << QStringList{QStringLiteral("[INFO] Subwindow engine detected (multi_window), mwIndex=0, argsLen=3, rawArgsLen=16")};
        // With an empty argument list the plug-in's text decides. Its surrounding spaces do no
        // harm, and this route logs a different line, without index and lengths.
        QTest::newRow("own arguments, message pop-up")
            << QStringList{} << json(" {\"kind\":\"messenger_message_popup\"} ") << true
            << QStringLiteral("MessengerMessagePopupWindowApp")
            << QStringList{QStringLiteral("[INFO] Current engine has messenger_message_popup args -> starting MessengerMessagePopupWindowApp")};
        QTest::newRow("own arguments, reminder pop-up")
            << QStringList{} << json("{\"kind\":\"timetracking_appointment_reminder_popup\"}") << true
            << QStringLiteral("TimetrackingAppointmentReminderPopupWindowApp")
            << QStringList{QStringLiteral("[INFO] Current engine has timetracking_appointment_reminder_popup args -> starting TimetrackingAppointmentReminderPopupWindowApp")};
        // Text that is not blank is enough to count as secondary. Unlike on the marker route, a
        // failed parse logs nothing here.
        QTest::newRow("own arguments unparsable: nothing, silently")
            << QStringList{} << QStringLiteral("{nope") << true << QString() << QStringList{};
        // Valid JSON, but an array has no kind to read, so the outcome is the same as for broken
        // text.
        QTest::newRow("own arguments not an object") << QStringList{} << QStringLiteral("[1]") << true << QString()
                                                     << QStringList{};
        // Only spaces count as no arguments at all, which leads to the main application.
        QTest::newRow("own arguments blank: main") << QStringList{} << QStringLiteral("  ") << false << QString()
                                                   << QStringList{};
    }

    // Takes each row through both stages: first the decision and its log lines, then the window
    // built from that decision.
    void dispatchByKind()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, ownArguments);
        QFETCH(QString, root);
        QFETCH(QStringList, lines);
        Engine engine;
        engine.windows.arguments = ownArguments;

        const SecondaryWindowDecision decision = decideSecondaryWindow(arguments, engine.context);
        // QTEST compares with the named column of the current row, which is why "secondary" is not
        // fetched above.
        QTEST(decision.isSecondaryWindow, "secondary");
        // The kind is optional, and a decision without one is compared as an empty name.
        QCOMPARE(decision.kind ? secondaryWindowRootName(*decision.kind) : QString(), root);

        QStringList written = logLines(engine.context.log());
        written.removeFirst(); // the log's own first line
        // Comparing the sizes first catches surplus lines and keeps the index in the loop below
        // within range.
        QCOMPARE(written.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(written.at(i).startsWith(lines.at(i)), qPrintable(written.at(i)));

        QWidget host;
        // The layout is given the host as its parent, which installs it there and makes the host
        // delete it.
        new QVBoxLayout(&host);
        // Also run for rows that are not secondary or have no kind; these must leave the host
        // without a scope. waitFor returns once the task is done, so the result can be looked up
        // straight away.
        QCoro::waitFor(runSecondaryWindow(engine.context, decision, &host, 0));
        auto *scope = host.findChild<ActivityScope *>();
        QCOMPARE(scope != nullptr, !root.isEmpty());
        if (scope) {
            QCOMPARE(scope->root()->objectName(), root);
            // The root carries the very text the decision kept, which is how a window gets at its
            // arguments.
            QCOMPARE(scope->root()->property("windowArguments").toString(), decision.argumentText);
            // The way back from a root to its scope must lead to the same object.
            QCOMPARE(ActivityScope::of(scope->root()), scope);
        }
    }

    // An entry in the module registry takes the place of the root that the kind would otherwise
    // get. Its two functions note their calls in steps, which shows their order and what the
    // launch handed to them.
    void aRegisteredWindowIsPreparedThenMadeWithItsLaunch()
    {
        Engine engine;
        QStringList steps;
        // The entry consists of the kind's text, a coroutine that prepares, and a function that
        // makes the root. Both capture steps by reference, so the list has to outlive the run.
        engine.context.moduleRegistry().addSecondaryWindow(
            {secondaryWindowKindText(SecondaryWindowKind::QuickPunch),
             [&steps](const SecondaryWindowLaunch &launch) -> QCoro::Task<> {
                 steps << QStringLiteral("prepare %1").arg(launch.singleInstancePort);
                 co_return;
             },
             [&steps](const SecondaryWindowLaunch &launch) -> QWidget * {
                 steps << QStringLiteral("root ") + launch.arguments;
                 auto *root = new QWidget;
                 root->setObjectName(QStringLiteral("registeredRoot"));
                 return root;
             }});
        // A kind can be registered once. The second attempt is refused although its functions are
        // empty, and the run below shows that the first entry is still in force.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 engine.context.moduleRegistry().addSecondaryWindow(
                                     {secondaryWindowKindText(SecondaryWindowKind::QuickPunch), {}, {}}));

        const QString arguments = json(R"({"kind":"quick_punch"})");
        QWidget host;
        new QVBoxLayout(&host);
        // The decision is written out by hand as secondary flag, kind and argument text, so this
        // test does not depend on the dispatch. The port 4711 has to turn up in the launch.
        QCoro::waitFor(runSecondaryWindow(engine.context, {true, SecondaryWindowKind::QuickPunch, arguments}, &host, 4711));
        QCOMPARE(steps, QStringList({QStringLiteral("prepare 4711"), QStringLiteral("root ") + arguments}));
        auto *scope = host.findChild<ActivityScope *>();
        QVERIFY(scope);
        // The name tells the registered widget from the usual root, which would be called
        // QuickPunchWindowApp.
        QCOMPARE(scope->root()->objectName(), QStringLiteral("registeredRoot"));
    }

    // The plug-in has room for one listener, so windows_changed has to share it among owners. The
    // test counts the calls per owner while owners are added, deleted, replaced and unsubscribed.
    void everyWindowsChangedSubscriberHearsUntilItGoes()
    {
        FakeMultiWindow windows;
        int first = 0, second = 0;
        QObject firstOwner;
        // On the heap, so that it can be deleted in the middle of the test.
        auto *secondOwner = new QObject;
        windows_changed::subscribe(windows, &firstOwner, [&first] { ++first; });
        windows_changed::subscribe(windows, secondOwner, [&second] { ++second; });
        QVERIFY(windows.changed);
        windows.changed();
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);

        // Deleting the owner is enough to end its subscription. The next change raises first to 2
        // and leaves second at 1.
        delete secondOwner;
        windows.changed();
        QCOMPARE(second, 1);
        // Subscribing again replaces the owner's first listener; unsubscribing ends it.
        windows_changed::subscribe(windows, &firstOwner, [&first] { first += 10; });
        windows.changed();
        // 2 plus 10 gives 12; if the earlier listener were still there as well, the count would be
        // 13.
        QCOMPARE(first, 12);
        windows_changed::unsubscribe(windows, &firstOwner);
        windows.changed();
        QCOMPARE(first, 12);
    }

    // With no plug-in registered, the question about arguments is answered with nullopt and the
    // decision falls to the main application, but installing the handler throws, as there is
    // nothing to install it in.
    void withoutWindowFacilityTheEngineIsTheMainApplication()
    {
        test::TestAppFolder folder;
        engine::PluginRegistrar registrar;
        EngineContext context(&registrar);
        QCOMPARE(tryGetCurrentEngineArguments(context), std::nullopt);
        QVERIFY(!decideSecondaryWindow({}, context).isSecondaryWindow);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, installMainWindowMethodHandler(context, {}));
    }

    // The arguments come as a map or as JSON text, hence the QVariant column. Rows with an empty
    // event stand for calls that must be ignored without an error.
    void mainWindowMethodHandler_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("event"); // empty: none dispatched, no pulse

        // A filled other_user_id makes this a direct chat. The event carries the trimmed company
        // and user ids and leaves out the conversation id and the title.
        QTest::newRow("direct chat") << QStringLiteral("messenger.openChat")
                                     << QVariant(QVariantMap{{"company_id", " c1 "}, {"conversation_id", "k9"},
                                                             {"other_user_id", " u7 "}, {"title", "T"}})
                                     << json("{\"request_id\":\"ui.messenger.open_dm\",\"payload\":{\"company_id\":\"c1\",\"other_user_id\":\"u7\"}}");
        // A user id of spaces counts as missing, which turns the call into a group chat with
        // conversation id and title, both trimmed.
        QTest::newRow("group chat") << QStringLiteral("messenger.openChat")
                                    << QVariant(QVariantMap{{"company_id", "c1"}, {"conversation_id", " k9 "},
                                                            {"other_user_id", "  "}, {"title", " Team "}})
                                    << json("{\"request_id\":\"ui.messenger.open_group\",\"payload\":{\"company_id\":\"c1\",\"conversation_id\":\"k9\",\"title\":\"Team\"}}");
        QTest::newRow("chat as JSON text")
            << QStringLiteral("messenger.openChat")
            << QVariant(json("{\"company_id\":\"c1\",\"conversation_id\":\"k9\",\"other_user_id\":\"u7\"}"))
            << json("{\"request_id\":\"ui.messenger.open_dm\",\"payload\":{\"company_id\":\"c1\",\"other_user_id\":\"u7\"}}");
        // The conversation id is required even for a direct chat, whose event does not contain it.
        QTest::newRow("chat without conversation id")
            << QStringLiteral("messenger.openChat") << QVariant(QVariantMap{{"company_id", "c1"}, {"other_user_id", "u7"}})
            << QString();
        QTest::newRow("chat without company id")
            << QStringLiteral("messenger.openChat") << QVariant(QVariantMap{{"conversation_id", "k9"}}) << QString();
        // The times must pass through as unchanged text. In zones such as Europe/Berlin the clock
        // skips 02:30 on this date, so a conversion to local time and back could shift it.
        QTest::newRow("appointments day carries everything along")
            << QStringLiteral("timetracking.openAppointmentsDay")
            << QVariant(json("{\"company_id\":\"c1\",\"appointment_id\":\"a5\",\"starts_at\":\"2026-03-29T02:30:00\",\"ends_at\":\"2026-03-29T04:00:00\"}"))
            << json("{\"request_id\":\"ui.desktop.open_timetracking_day_from_popup\",\"payload\":{\"company_id\":\"c1\",\"appointment_id\":\"a5\",\"starts_at\":\"2026-03-29T02:30:00\",\"ends_at\":\"2026-03-29T04:00:00\"}}");
        QTest::newRow("appointments day without start")
            << QStringLiteral("timetracking.openAppointmentsDay") << QVariant(QVariantMap{{"company_id", "c1"}})
            << QString();
        QTest::newRow("unparsable text") << QStringLiteral("messenger.openChat") << QVariant(QStringLiteral("{x"))
                                         << QString();
        // The arguments would do for a chat, so it is the method name alone that gets the call
        // ignored.
        QTest::newRow("other method") << QStringLiteral("bringToFront")
                                      << QVariant(QVariantMap{{"company_id", "c1"}, {"conversation_id", "k9"}})
                                      << QString();
    }

    void mainWindowMethodHandler()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, event);
        Engine engine;
        QList<Json> events;
        // The three ids feed one list, so an event sent under the wrong id is noticed too.
        for (const char *id : {"ui.messenger.open_dm", "ui.messenger.open_group",
                               "ui.desktop.open_timetracking_day_from_popup"})
            engine.context.events().registerListener(QString::fromLatin1(id),
                                                     [&events](const Json &e) { events.append(e); });
        int pulses = 0;
        // The pulse is passed in as a function, so the test counts it and does not touch the
        // window manager.
        installMainWindowMethodHandler(engine.context, [&](const QString &m, const QVariant &a) {
            return handleMainWindowMethod(engine.context, [&pulses] { ++pulses; }, m, a);
        });
        QVERIFY(engine.windows.handler);

        const QVariant result = engine.windows.handler(method, arguments);
        // The answer is an invalid QVariant whether the call was acted on or ignored, so the
        // sender can't tell the two apart.
        QVERIFY(!result.isValid());
        if (event.isEmpty()) {
            QCOMPARE(events.size(), 0);
            QCOMPARE(pulses, 0);
        } else {
            QCOMPARE(events.size(), 1);
            // Parsing and dumping the expected text gives both sides the same formatting, so
            // spacing in the row does not matter.
            QCOMPARE(QString::fromStdString(events.first().dump()), QString::fromStdString(Json::parse(event.toStdString()).dump()));
            QCOMPARE(pulses, 1);
        }
    }

    // Checks the pulse at two moments: while the window is held on top, and after the delay has
    // let it go.
    void focusPulseRestoresShowsAndLiftsForAMoment()
    {
        Engine engine;
        // A QCoro task starts at once and runs to its first wait, so the four calls have been made
        // when this returns. The task is kept to be awaited below.
        auto pulse = focusMainWindow(engine.context, std::chrono::milliseconds(20));
        QCOMPARE(engine.manager.calls, (QStringList{"restore", "show", "focus", "top=1"}));
        QCoro::waitFor(pulse);
        QCOMPARE(engine.manager.calls.last(), QStringLiteral("top=0"));

        // The first pulse restored the window, so this one has no restore call. Clearing the list
        // keeps the two sequences apart.
        engine.manager.calls.clear();
        QCoro::waitFor(focusMainWindow(engine.context, std::chrono::milliseconds(1)));
        QCOMPARE(engine.manager.calls, (QStringList{"show", "focus", "top=1", "top=0"}));
    }
};

} // namespace tst_multi_window_entry

// With Qt Widgets in the build this sets up a QApplication, which the QWidget hosts need.
QTEST_MAIN(tst_multi_window_entry::TestMultiWindowEntry)
#include "tst_multi_window_entry.moc"
