// The quick-punch window end to end inside one process: the host's real multi-window plug-in
// with a main and a secondary engine, the development backend as its own process. The main
// engine's session is on the development server; the window must follow it there.

#include "app_startup.h"
#include "engine/app_entry.h"
#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "host/engine_view_controller.h"
#include "host/main_window.h"
#include "host/platform/window_platform.h"
#include "host/plugins/multi_window_hub.h"
#include "mervane_shared/models/company.h"
#include "mervane_shared/models/user.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/devserver/devserver_process.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/session_log.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"

#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace palvero;

namespace {

// Gives fixed answers, so scale and theme do not depend on the machine's screens or desktop
// settings. The theme listener is dropped, so no theme change is reported through this object
// during the run.
class QuietPlatform final : public host::WindowPlatform {
public:
    int dpiNearest(QPoint) const override { return 96; }
    double devicePixelRatioNearest(QPoint) const override { return 1.0; }
    std::optional<bool> appsUseLightTheme() const override { return true; }
    void setDarkTitleBar(QWidget *, bool) override {}
    void addThemeChangedListener(QObject *, std::function<void()>) override {}
};

// What the engines are pointed at; set by the test before the main window opens.
struct Backends {
    QUrl development;
    QUrl production;
    // Set by testEntry once the main engine has started, so it is null before the window opens.
    // Not owned: the context belongs to that engine's root widget.
    EngineContext *main = nullptr;
};
// Global because the entry is called with nothing but the launch data, which leaves no parameter
// for the test's addresses or for handing the main context back.
Backends g_backends;

// Starts from the defaults, so endpoints other than the two API bases keep their built-in values.
// testEntry calls it straight after creating a context, before the application's start-up runs on
// it.
void pointAtBackends(EngineContext &context)
{
    BackendEndpoints endpoints = BackendEndpoints::defaults();
    endpoints.developmentApi = g_backends.development;
    endpoints.productionApi = g_backends.production;
    context.setBackendEndpoints(endpoints);
}

// The application's entry as the engines run it; the main engine gets only what the hotkey needs.
QWidget *testEntry(const engine::EngineLaunch *launch)
{
    auto *root = new QWidget;
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    // Parented to the root widget, so the context goes away together with the engine's view.
    auto *context = new EngineContext(launch->registrar, root);
    pointAtBackends(*context);
    const QStringList arguments = launch->project->entrypointArguments;
    // The argument list tells the two kinds of engine apart. Without "multi_window" the engine
    // counts as the main one: its context is published for the test and its root stays empty, with
    // no application start-up.
    if (!arguments.contains(QStringLiteral("multi_window"))) {
        g_backends.main = context;
        return root;
    }
    EngineMainOptions options;
    options.singleInstancePort = 0;
    // A secondary engine goes through the application's own start-up, so the quick-punch window is
    // chosen from the arguments and built as it is outside the test.
    runEngineMain(*context, arguments, root, std::move(options));
    return root;
}

// Wraps the hotkey handler in a task that waitFor can run to its end. The pointers are copied into
// the coroutine, while the objects behind them must live until it finishes; the test blocks on it,
// so they do.
QCoro::Task<> pressHotkey(EngineContext *context, QuickPunchWindowManager *manager)
{
    auto pressed = onQuickPunchHotkey(*context, *manager);
    co_await pressed;
}

// Gives an empty string both for a missing key and for a value that is no string. A null
// company_project_id therefore fails an isEmpty check just as a missing one does.
QString text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

// One test walks the whole path: log in at the server, copy that session into the main engine,
// press the hotkey, find the second engine's widgets through the hub, punch in there, then ask the
// server what is running. Widgets are driven directly, since both engines live in this process.
class TestQuickPunchTwoEngines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hotkeyOpensTheWindowWhichPunchesInOnTheDevelopmentServer()
    {
        // Locals are destroyed in reverse order, so this folder and the data directory outlive the
        // server process and the engines declared further down.
        test::TestAppFolder folder;
        QTemporaryDir data;
        DevServerProcess server(data.path());
        QVERIFY2(server.start(), server.output().constData());
        const QString token =
            server.login(QStringLiteral("jonas.keller@demo.palvero.example"), QStringLiteral("demo-werkstatt"));
        QVERIFY(!token.isEmpty());
        // The ids are read back from the server because the main session and the final query for
        // the running entry must name the same user and company.
        const QString userId = text(server.call("GET", QStringLiteral("auth/me"), QByteArray(), token).body, "id");
        const Json companies = server.call("GET", QStringLiteral("company/list"), QByteArray(), token).body["companies"];
        const QString companyId = text(companies[0], "company_id");
        QVERIFY(!userId.isEmpty() && !companyId.isEmpty());

        test::FakeBackend production; // must hear nothing
        // The port comes from the started server, so the address is built here. It has to be set
        // before Open, which runs the entry that reads it.
        g_backends.development = QUrl(QStringLiteral("http://127.0.0.1:%1/api/").arg(server.port()));
        g_backends.production = production.httpBase().resolved(QUrl(QStringLiteral("api/")));

        engine::EngineProject project{QDir::tempPath(), {}};
        QuietPlatform platform;
        // The hub and the main window share one entry function, so the second engine is pointed at
        // the same two addresses as the first.
        host::MultiWindowHub hub(testEntry, project, platform);
        host::MainWindow window(project, testEntry, platform, hub);
        QVERIFY(window.Open(QStringLiteral("Palvero Hub"), QPoint(10, 10), QSize(800, 600)));
        // Valid from here on, because a successful Open has already run the entry for the main
        // engine.
        EngineContext &main = *g_backends.main;
        main.log().start(main.dataDirs().logsDir().absolutePath());
        // Must happen before the hotkey: the new window takes its environment from the main
        // engine, and the built-in setting is production.
        main.settings().isProdNotifier.setValue(false);
        main.setSessionToken(token);
        mervane_shared::User user;
        user.id = userId;
        main.session().setUser(user);
        main.session().setCompanies(QList<mervane_shared::Company>{*mervane_shared::Company::fromJson(companies[0])});
        main.session().setSelectedCompany(*mervane_shared::Company::fromJson(companies[0]));
        QuickPunchWindowManager manager(main);

        QCoro::waitFor(pressHotkey(&main, &manager));
        // The first window created through the hub has id 1 here, and the lookup on the hub
        // depends on that number.
        QCOMPARE(manager.windowId(), std::optional<qint64>(1));
        host::EngineViewController *secondary = hub.engineOf(1);
        QVERIFY(secondary);
        QTRY_VERIFY(secondary->hostWindow()->isVisible());
        QuickPunchWindowApp *app = nullptr;
        // The assignment is repeated at each poll until the widget exists, because the second
        // engine may still be building its view after the window is visible.
        QTRY_VERIFY((app = secondary->view()->findChild<QuickPunchWindowApp *>()));
        auto *punch = app->findChild<QPushButton *>(QStringLiteral("quickPunchPunch"));
        auto *projects = app->findChild<QComboBox *>(QStringLiteral("quickPunchProject"));
        // Row 0 stands for no project, so a count above 1 means that projects have arrived. The
        // longer limit leaves time for a real server process.
        QTRY_VERIFY_WITH_TIMEOUT(punch->isEnabled() && projects->count() > 1, 10000);
        QCOMPARE(punch->text(), QStringLiteral("Einstempeln"));
        projects->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test
        // emits it itself.
        Q_EMIT projects->activated(1);
        punch->click();
        // The window hides after an accepted punch, so the query below waits for this and cannot
        // overtake the clock-in.
        QTRY_VERIFY_WITH_TIMEOUT(!secondary->hostWindow()->isVisible(), 10000);

        const DevReply running = server.call(
            "GET", QStringLiteral("timetracking/running?user_id=%1&company_id=%2").arg(userId, companyId), QByteArray(),
            token);
        QCOMPARE(running.status, 200);
        QVERIFY(running.body["entry"].is_object());
        // A non-empty id shows that the project chosen in the combo box reached the server along
        // with the punch.
        QVERIFY(!text(running.body["entry"], "company_project_id").isEmpty());
        QVERIFY(production.requests().isEmpty());

        // Both engines write to the application folder's logs.
        QDirIterator logs(main.dataDirs().logsDir().absolutePath(), QDir::Files, QDirIterator::Subdirectories);
        // Counted so that an empty log folder fails the test; otherwise the loop would have
        // checked nothing and still passed.
        int files = 0;
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(token.toUtf8()), qPrintable(file.fileName()));
            ++files;
        }
        QVERIFY(files >= 1);
        window.Close();
    }
};

QTEST_MAIN(TestQuickPunchTwoEngines)
#include "tst_quick_punch_two_engines.moc"
