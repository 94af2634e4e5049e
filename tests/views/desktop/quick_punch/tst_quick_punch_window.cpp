// The quick-punch window in its scope, against a fake backend and a fake window facility: the
// arguments and their errors, the form filled from the running entry, punching and its bodies.

#include "api/api.h"
#include "api/backend_endpoints.h"
#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "viewmodels/timetracking/quick_punch_view_model.h"
#include "viewmodels/timetracking/timetracking_punch_view_model.h"
#include "views/common/activity_scope.h"
#include "views/desktop/quick_punch/quick_punch_module.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <memory>

using namespace palvero;
using palvero::test::reply;

namespace {

// Shared by the window arguments, the expected Authorization header and the log checks, which
// search the log text for exactly this value.
const QString kToken = QStringLiteral("qp-token-91c2");

// Plays the window plug-in for one engine. Tests act as the main engine by calling the stored
// handler, and read from the call list what the window did to itself. Q_INTERFACES is what lets
// qobject_cast find the interface on this object.
class FakeWindows final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    QString ownArguments;
    // Empty until the window has found the plug-in and registered itself, so tests wait for it
    // before sending a message.
    MethodHandler handler;
    // Records show and hide with the window id, as in "hide 3"; the other operations leave no
    // trace here.
    QStringList calls;

    qint64 createWindow(const QString &) override { return -1; }
    QList<qint64> windowIds() const override { return {0, 3}; }
    bool windowExists(qint64 id) const override { return id == 0 || id == 3; }
    // The window under test is number 3, which is why the tests look for "show 3" and "hide 3".
    // Ids 0 and 3 are the two that exist.
    qint64 currentWindowId() const override { return 3; }
    QString currentWindowArguments() const override { return ownArguments; }
    bool showWindow(qint64 id) override
    {
        calls << QStringLiteral("show %1").arg(id);
        return true;
    }
    bool hideWindow(qint64 id) override
    {
        calls << QStringLiteral("hide %1").arg(id);
        return true;
    }
    bool closeWindow(qint64) override { return true; }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    // Completes at once with a null value, so a caller awaiting an answer from another window is
    // not held up.
    QCoro::Task<QVariant> invokeMethod(qint64, QString, QVariant) override { co_return QVariant(); }
    void setMethodHandler(MethodHandler h) override { handler = std::move(h); }
    void setWindowsChangedListener(WindowsChangedListener) override {}
};

// Builds the JSON text that a window gets at creation and again with updateContext. A null
// companyId leaves the key out altogether, which makes the context incomplete. isProd is false,
// the opposite of the engine's built-in setting, so following it can be observed.
QString arguments(const char *companyId = "c1", bool dark = false)
{
    Json args = Json::object();
    args["kind"] = "quick_punch";
    args["token"] = kToken.toStdString();
    args["userId"] = "u1";
    if (companyId)
        args["companyId"] = companyId;
    args["isDarkMode"] = dark;
    args["isProd"] = false;
    return QString::fromStdString(args.dump());
}

// Two projects, so the combo box holds three rows once loaded: no project, Alpha, Beta.
Json projects()
{
    return {{"projects", Json::array({{{"id", "p1"}, {"name", "Alpha"}}, {{"id", "p2"}, {"name", "Beta"}}})}};
}

// Task ids carry the project id in front: tasks("p2") gives p2-t1 for Montage and p2-t2 for
// Planung.
Json tasks(const char *project)
{
    const std::string prefix = project;
    return {{"tasks", Json::array({{{"id", prefix + "-t1"}, {"name", "Montage"}},
                                   {{"id", prefix + "-t2"}, {"name", "Planung"}}})}};
}

// Open, since its end is null. Its project and task are both the second in their lists, so a form
// that merely took the first row would not pass.
Json runningEntry()
{
    return {{"entry",
             {{"id", "e7"}, {"company_id", "c1"}, {"user_id", "u1"}, {"start", "2026-12-15T08:00:00Z"},
              {"end", nullptr}, {"company_project_id", "p2"}, {"company_project", "Beta"},
              {"company_task_id", "p2-t2"}, {"company_task", "Planung"}, {"description", "Aufmaß"},
              {"billable", false}}}};
}

/// A secondary engine as start-up leaves it: built-in settings (production), no token; the
/// production base points nowhere, so a request sent there fails instead of leaving the machine.
struct Window {
    // Order matters: plug-in, endpoints, module and replies are in place before the window widget
    // is created, because it may start looking for the plug-in and loading data from then on.
    explicit Window(const QString &initial, bool running = false, bool projectsFail = false)
    {
        registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
        BackendEndpoints endpoints = BackendEndpoints::defaults();
        endpoints.developmentApi = backend.httpBase().resolved(QUrl(QStringLiteral("api/")));
        endpoints.productionApi = QUrl(QStringLiteral("http://127.0.0.1:9/api/"));
        context.setBackendEndpoints(endpoints);
        context.log().start(context.dataDirs().logsDir().absolutePath());
        registerQuickPunchModule(context.moduleRegistry());
        windows.ownArguments = initial;
        // With projectsFail just the project list answers 500. Tasks and the running entry still
        // load, so the entry is known while its project is missing from the list.
        backend.on("GET", "/api/projects/list",
                   projectsFail ? reply(500, Json{{"error", "kaputt"}}).repeated() : reply(200, projects()).repeated());
        // The same tasks come back whichever project is asked for, so after choosing Alpha the
        // rows still carry p2 ids. Tests on Alpha look no further than row 0.
        backend.on("GET", "/api/tasks/list", reply(200, tasks("p2")).repeated());
        backend.on("GET", "/api/timetracking/running",
                   reply(200, running ? runningEntry() : Json{{"entry", nullptr}}).repeated());
        scope = std::make_unique<ActivityScope>(context);
        // Created without a parent and then handed to the scope as its root; this struct keeps a
        // plain pointer for lookups. The 5 ms is the pause between attempts to find the plug-in,
        // so twenty attempts take about 100 ms.
        app = new QuickPunchWindowApp(context, initial, nullptr, std::chrono::milliseconds(5));
        scope->setRoot(app);
        scope->resize(420, 320);
        scope->show();
    }

    template <typename T>
    T *find(const char *name) const
    {
        // Null when no child has that name and type. The object names are what ties these tests to
        // the view, so a rename there has to be followed here.
        return app->findChild<T *>(QString::fromLatin1(name));
    }
    QLabel *label(const char *name) const { return find<QLabel>(name); }
    QComboBox *project() const { return find<QComboBox>("quickPunchProject"); }
    QComboBox *task() const { return find<QComboBox>("quickPunchTask"); }
    QPushButton *punch() const { return find<QPushButton>("quickPunchPunch"); }
    QWidget *form() const { return find<QWidget>("quickPunchForm"); }
    TimetrackingPunchViewModel &punchModel() const { return scope->punchViewModel(); }
    QuickPunchViewModel &model() const { return scope->quickPunchViewModel(); }

    // The list must also be non-empty, because before the first load starts nothing is loading
    // either. After a failed load this stays false, so that case waits for the error label
    // instead.
    bool loaded() const { return !model().loadingProjects() && !model().projects().isEmpty(); }
    // Acts like a user's choice: setCurrentIndex alone does not emit activated. A text that is not
    // listed fails the check, which returns from this helper and not from the calling test.
    void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // Takes the path without its "/api/" prefix and compares it whole, keeping the order in which
    // requests arrived. Callers use value(0), which yields an empty request instead of reading
    // past the end when none was sent.
    QList<test::RecordedRequest> requestsTo(const char *path) const
    {
        QList<test::RecordedRequest> found;
        for (const test::RecordedRequest &request : backend.requests())
            if (request.path() == QByteArray("/api/") + path)
                found << request;
        return found;
    }
    // Reads the file afresh at each call, so it can be polled while the window is still logging. A
    // file that cannot be opened reads as empty text.
    QString logText() const
    {
        QFile file(context.log().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The order of these members is needed: the context is built with the registrar's address, and
    // on destruction the scope goes first, then the context, with the folder last.
    test::TestAppFolder folder;
    test::FakeBackend backend;
    FakeWindows windows;
    engine::PluginRegistrar registrar;
    EngineContext context{&registrar};
    std::unique_ptr<ActivityScope> scope;
    QuickPunchWindowApp *app = nullptr;
};

} // namespace

// Each test builds its own Window, waits with QTRY until the asynchronous start has reached the
// state it needs, then acts through widgets or the stored handler. Checks fall on label texts,
// recorded requests and recorded window calls.
class TestQuickPunchWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void incompleteArgumentsDisableTheFormUntilUpdateContext()
    {
        Window window(arguments(nullptr));
        // The handler is registered even though the context is incomplete; without it the
        // updateContext below could not repair the window.
        QTRY_VERIFY(window.windows.handler);
        QVERIFY(window.label("quickPunchNotReady")->isVisible());
        QCOMPARE(window.label("quickPunchNotReady")->text(),
                 QStringLiteral("Nicht bereit: Bitte im Hauptfenster einloggen und eine Firma auswählen."));
        QCOMPARE(window.label("quickPunchError")->text(), QStringLiteral("Ungültiger Kontext (token/user/company fehlt)."));
        QVERIFY(!window.form()->isEnabled());
        QVERIFY(!window.punch()->isEnabled());
        QVERIFY(window.backend.requests().isEmpty());
        // The arguments did hold a token. It must not be taken over alone, since an incomplete
        // context is refused as a whole.
        QVERIFY(!window.context.sessionToken());

        window.windows.handler(QStringLiteral("updateContext"), arguments("c1"));
        QTRY_VERIFY(window.loaded());
        QVERIFY(!window.label("quickPunchNotReady")->isVisible());
        QVERIFY(!window.label("quickPunchError")->isVisible());
        QTRY_VERIFY(window.form()->isEnabled());
        QVERIFY(window.punch()->isEnabled());
        QCOMPARE(window.punch()->text(), QStringLiteral("Einstempeln"));
        // No project, Alpha and Beta.
        QCOMPARE(window.project()->count(), 3);
        QCOMPARE(window.project()->itemText(0), QStringLiteral("— Kein Projekt —"));
        // The window follows the environment of the main engine, with the token it was given.
        QVERIFY(!window.context.settings().isProd());
        const test::RecordedRequest request = window.requestsTo("projects/list").value(0);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + kToken.toUtf8());
        QVERIFY(!window.logText().contains(kToken));
    }

    void undecodableArgumentsAreLoggedWithoutTheirText()
    {
        Window window(arguments("c1"));
        QTRY_VERIFY(window.loaded());
        // Cut off after the first pair, with the token in plain sight, so an error message that
        // quoted its input would put it in the log.
        const QString broken = QStringLiteral("{\"token\":\"%1\",").arg(kToken);
        window.windows.handler(QStringLiteral("updateContext"), broken);
        // Well-formed JSON whose token has the wrong type, so this one gets past the parser and
        // fails when the fields are read.
        window.windows.handler(QStringLiteral("updateContext"), QStringLiteral("{\"token\": 5}"));
        window.windows.handler(QStringLiteral("updateContext"), QVariant(42)); // no text: ignored
        QVERIFY(window.windows.handler(QStringLiteral("other"), QVariant()).isNull());
        const QString log = window.logText();
        // One error for the truncated text and one for the wrong type; the number 42 and the
        // unknown method add none.
        QCOMPARE(log.count(QStringLiteral("[ERROR] QuickPunchWindow: failed to apply args: ")), 2);
        QVERIFY(!log.contains(kToken));
        QVERIFY(window.form()->isEnabled());
        // A refused update leaves the earlier context in force, with the form still usable.
        QCOMPARE(window.app->arguments()->companyId, QStringLiteral("c1"));
    }

    void runningEntrySelectsItsProjectThenItsTask()
    {
        Window window(arguments("c1"), true);
        // The task is the last thing to be selected, as its list depends on the project. Once it
        // shows, the checks below need no waiting.
        QTRY_COMPARE(window.task()->currentText(), QStringLiteral("Planung"));
        QCOMPARE(window.project()->currentText(), QStringLiteral("Beta"));
        QVERIFY(window.label("quickPunchRunning")->isVisible());
        QCOMPARE(window.label("quickPunchRunning")->text(), QStringLiteral("Du bist aktuell eingestempelt."));
        QCOMPARE(window.punch()->text(), QStringLiteral("Ausstempeln"));
        QCOMPARE(window.find<QPlainTextEdit>("quickPunchDescription")->toPlainText(), QStringLiteral("Aufmaß"));
        // The clock-in test sends billable true with this box untouched, so the cleared state here
        // comes from the entry.
        QVERIFY(!window.find<QCheckBox>("quickPunchBillable")->isChecked());
    }

    void aUsersChoiceIsKeptButNoProjectTakesThePendingOneAgain()
    {
        Window window(arguments("c1"), true);
        QTRY_COMPARE(window.task()->currentText(), QStringLiteral("Planung"));
        window.choose(window.project(), QStringLiteral("Alpha"));
        QCOMPARE(window.task()->currentIndex(), 0);
        // Waits for Alpha's tasks, so the notification that follows refreshes the form in its
        // settled state and would expose a jump back to the entry's project.
        QTRY_VERIFY(!window.model().loadingTasks(QStringLiteral("p1")));
        window.model().notifyListeners();
        QCOMPARE(window.project()->currentText(), QStringLiteral("Alpha"));

        // The record is emptied after the last call has ended; a late request could otherwise be
        // taken for one caused by the next choice.
        QTRY_COMPARE(window.context.api().callsUnderWay(), 0);
        window.backend.clear();
        window.choose(window.project(), QStringLiteral("— Kein Projekt —"));
        QCOMPARE(window.task()->currentIndex(), 0);
        QVERIFY(!window.task()->isEnabled());
        QCOMPARE(window.context.api().callsUnderWay(), 0); // a load of tasks goes out with the choice
        QVERIFY(window.requestsTo("tasks/list").isEmpty());
        window.model().notifyListeners();
        // With no project chosen, the entry's project counts as still pending, so the next refresh
        // selects Beta again. A real choice such as Alpha is left alone.
        QCOMPARE(window.project()->currentText(), QStringLiteral("Beta"));
    }

    void clockOutSendsTheFormAndHidesTheWindow()
    {
        Window window(arguments("c1"), true);
        QTRY_COMPARE(window.task()->currentText(), QStringLiteral("Planung"));
        window.find<QPlainTextEdit>("quickPunchDescription")->setPlainText(QStringLiteral("Fertig"));
        window.find<QCheckBox>("quickPunchBillable")->setChecked(true);
        // The reply has to be in place before the click, which sends the request.
        window.backend.on("POST", "/api/timetracking/clockout", reply(200, Json{{"ok", true}}));
        window.punch()->click();
        QTRY_VERIFY(window.windows.calls.contains(QStringLiteral("hide 3")));
        const Json body = window.requestsTo("timetracking/clockout").value(0).json();
        // The entry, project and task ids come from the running entry, while the description and
        // billable flag below are the values edited in the form.
        QCOMPARE(body["entry_id"], Json("e7"));
        QCOMPARE(body["project_id"], Json("p2"));
        QCOMPARE(body["task_id"], Json("p2-t2"));
        QCOMPARE(body["description"], Json("Fertig"));
        QCOMPARE(body["billable"], Json(true));
        QTRY_COMPARE(window.punch()->text(), QStringLiteral("Einstempeln"));
    }

    // Projects that fail to load must not make the clock-out clear the entry's booking.
    void clockOutKeepsTheEntrysProjectWhileItIsNotListed()
    {
        Window window(arguments("c1"), true, true);
        QTRY_COMPARE(window.label("quickPunchError")->text(), QStringLiteral("Projekte konnten nicht geladen werden"));
        // The project list and the running entry are separate requests, so the error and the
        // button text are each waited for.
        QTRY_COMPARE(window.punch()->text(), QStringLiteral("Ausstempeln"));
        // The form shows no project, yet the body must carry p2 and p2-t2. Sending what the combo
        // box shows would lose the booking.
        QCOMPARE(window.project()->currentIndex(), 0);
        window.find<QPlainTextEdit>("quickPunchDescription")->setPlainText(QStringLiteral("   "));
        window.backend.on("POST", "/api/timetracking/clockout", reply(200, Json{{"ok", true}}));
        window.punch()->click();
        QTRY_COMPARE(window.requestsTo("timetracking/clockout").size(), 1);
        const Json body = window.requestsTo("timetracking/clockout").value(0).json();
        QCOMPARE(body["project_id"], Json("p2"));
        QCOMPARE(body["task_id"], Json("p2-t2"));
        // The description goes out as typed; the punch view model trims only a clock-in's.
        QCOMPARE(body["description"], Json("   "));
    }

    void darkModeOfANewContextFadesIn()
    {
        Window window(arguments("c1"));
        QTRY_VERIFY(window.loaded());
        const QColor light = window.app->palette().color(QPalette::Window);
        // The first context is applied without a fade, so an overlay found later belongs to the
        // update.
        QVERIFY(!window.app->findChild<QLabel *>(QStringLiteral("themeFade")));
        window.windows.handler(QStringLiteral("updateContext"), arguments("c1", true));
        QTRY_VERIFY(window.app->palette().color(QPalette::Window) != light);
        // The old look lies over the new one and fades out over 200 ms.
        QVERIFY(window.app->findChild<QLabel *>(QStringLiteral("themeFade")));
        QTRY_VERIFY_WITH_TIMEOUT(!window.app->findChild<QLabel *>(QStringLiteral("themeFade")), 2000);
    }

    // A blank description must leave the key out of the body, not send an empty string. " Rüsten "
    // goes out trimmed, as "Rüsten".
    void clockInSendsNoBlankDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << QStringLiteral("   ") << false;
        QTest::newRow("text") << QStringLiteral(" Rüsten ") << true;
    }

    void clockInSendsNoBlankDescription()
    {
        QFETCH(QString, description);
        QFETCH(bool, sent);
        Window window(arguments("c1"));
        QTRY_VERIFY(window.loaded());
        QTRY_VERIFY(window.form()->isEnabled());
        window.choose(window.project(), QStringLiteral("Beta"));
        // No task plus two tasks. The wait is needed because the tasks are loaded after the
        // project is chosen, and Montage cannot be picked before.
        QTRY_COMPARE(window.task()->count(), 3);
        window.choose(window.task(), QStringLiteral("Montage"));
        window.find<QPlainTextEdit>("quickPunchDescription")->setPlainText(description);
        window.backend.on("POST", "/api/timetracking/clockin", reply(200, Json{{"id", "e9"}, {"billable", true}}));
        window.punch()->click();
        QTRY_VERIFY(window.windows.calls.contains(QStringLiteral("hide 3")));
        const Json body = window.requestsTo("timetracking/clockin").value(0).json();
        QCOMPARE(body.contains("description"), sent);
        if (sent)
            QCOMPARE(body["description"], Json("Rüsten"));
        QCOMPARE(body["project_id"], Json("p2"));
        QCOMPARE(body["task_id"], Json("p2-t1"));
        // The box was not touched, so this is the form's starting value.
        QCOMPARE(body["billable"], Json(true));
    }

    void refusedPunchShowsTheServersErrorAndStaysOpen()
    {
        Window window(arguments("c1"));
        QTRY_VERIFY(window.loaded());
        QTRY_VERIFY(window.punch()->isEnabled());
        window.backend.on("POST", "/api/timetracking/clockin", reply(400, Json{{"error", "Monat ist abgeschlossen"}}));
        window.punch()->click();
        // The label joins the "Exception: " prefix to the server's error field. Its arrival also
        // marks the end of the punch, so the checks that nothing was hidden and that the button
        // works again come after it.
        QTRY_COMPARE(window.label("quickPunchError")->text(), QStringLiteral("Exception: Monat ist abgeschlossen"));
        QVERIFY(window.label("quickPunchError")->isVisible());
        QVERIFY(!window.windows.calls.contains(QStringLiteral("hide 3")));
        QVERIFY(window.punch()->isEnabled());
    }

    void bringToFrontShowsTheWindow()
    {
        Window window(arguments("c1"));
        QTRY_VERIFY(window.windows.handler);
        // The message carries no arguments; a null value must be enough to show the window.
        window.windows.handler(QStringLiteral("bringToFront"), QVariant());
        QTRY_VERIFY(window.windows.calls.contains(QStringLiteral("show 3")));
    }

    // Right after a new engine starts its window plug-in may not be there yet.
    void aLatePluginIsRetried()
    {
        Window window(arguments("c1"));
        // Relies on the window not having fetched the plug-in when the constructor returns: no
        // event loop runs in between, so its first attempt finds nothing.
        window.registrar.unregisterPlugin(engine::MultiWindow::pluginName());
        // One wait step of QTRY lets at most a dozen of the 5 ms retries go by, well within the 20.
        QTRY_VERIFY(window.logText().contains(
            QStringLiteral("[WARN] QuickPunchWindow: getCurrentWindow missing plugin; retrying...")));
        QVERIFY(!window.windows.handler);
        // The same object is registered again, so the handler checked next is the one that was
        // still empty above.
        window.registrar.registerPlugin(engine::MultiWindow::pluginName(), &window.windows);
        QTRY_VERIFY(window.windows.handler);
        // Several attempts have failed by now, but the warning is written for the first one alone.
        QCOMPARE(window.logText().count(QStringLiteral("[WARN] QuickPunchWindow: getCurrentWindow missing plugin; retrying...")),
                 1);
        QVERIFY(!window.label("quickPunchError")->isVisible());
    }

    void aPluginThatNeverComesShowsTheInitError()
    {
        Window window(arguments("c1"));
        window.registrar.unregisterPlugin(engine::MultiWindow::pluginName());
        // The error appears when the attempts are used up, after roughly 20 times 5 ms, well
        // inside the default wait of QTRY.
        QTRY_COMPARE(window.label("quickPunchError")->text(),
                     QStringLiteral("Fenster-Initialisierung fehlgeschlagen (siehe Log)."));
        QVERIFY(window.logText().contains(QStringLiteral("[ERROR] QuickPunchWindow: initWindow failed: ")));
    }
};

QTEST_MAIN(TestQuickPunchWindow)
#include "tst_quick_punch_window.moc"
