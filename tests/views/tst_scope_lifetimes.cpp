// Every module's scope closed with its deepest page open. The pages use the view models and
// services the scope holds, also while they close, so they must go before them. Each test
// opens the page through the scope as a user would, deletes the scope, and lets the event loop
// run on (held replies released afterwards); the sanitizer build reports any use of what the
// scope held.
#include "tests/services/messenger/messenger_test_engine.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/viewmodels/accounting/accounting_fixtures.h"
#include "tests/viewmodels/login_test_engine.h"
#include "tests/viewmodels/plantrail/plantrail_test_engine.h"

#include "app_modules.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "engine/file_dialogs.h"
#include "engine/multi_window.h"
#include "global/app_settings.h"
#include "mervane_shared/models/user_plugin_config.h"
#include "services/desktop/keybindings_service.h"
#include "services/messenger/messenger_service.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/navigator.h"
#include "viewmodels/accounting/accounting_exit_controller.h"
#include "viewmodels/accounting/accounting_nav.h"
#include "viewmodels/home/dashboard_view_model.h"
#include "viewmodels/login/login_view_model.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "views/common/chat/chat_composer.h"
#include "views/common/activity_scope.h"
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/desktop/accounting/desktop_accounting_screen.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/home/dashboard_scope.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/messenger/dm_chat_pane_scope.h"
#include "views/desktop/plantrail/plantrail_module.h"
#include "views/desktop/plantrail/plantrail_scope.h"
#include "views/desktop/profile/profile_scope.h"
#include "views/desktop/quick_punch/quick_punch_module.h"
#include "views/desktop/quick_punch/quick_punch_window_app.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace tst_scope_lifetimes {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// Searches the whole tree below `root` by object name and type. It returns null when no such
// widget exists (yet), so callers that look for a widget built after a reply repeat the look-up
// inside QTRY_VERIFY.
template <typename T> T *child(const QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

/// The engine of the screens that need no more than a signed-in owner of one company with a
/// colleague, and a backend that answers everything else with an empty object.
struct SignedIn {
    SignedIn()
    {
        registerAppModules(engine.context->moduleRegistry());
        engine.backend.setDefaultReply(reply(200, Json::object()).repeated());
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Hoffmann Werkstatt"), true,
                                        CompanyRole::owner);
        // u1 carries the same id as the session's user set below, so the signed-in user is found
        // among the members as owner; u2 is the colleague.
        company.member = QList{person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                                      QStringLiteral("miriam@example.com"), CompanyRole::owner),
                               person(QStringLiteral("u2"), QStringLiteral("Jonas"), QStringLiteral("Keller"),
                                      QStringLiteral("jonas@example.com"), CompanyRole::user)};
        // The session is filled before a test builds its scope, so the scope finds a company, a
        // selection and a user from the start.
        SessionState &session = engine.context->session();
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(person(QStringLiteral("u1"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"),
                               QStringLiteral("miriam@example.com")));
        window.resize(1280, 800);
    }
    // The body runs before any member is destroyed, so the context is still whole while the close
    // is awaited. Without an open database, current() is null and there is nothing to wait for.
    ~SignedIn()
    {
        // The screens' queue look-ups answer before the engine and its log go.
        if (const auto database = engine.context->databaseProvider().current())
            (void)QCoro::waitFor(finished(database->close()));
    }
    /// Shows `scope` filling the window.
    template <typename Scope> Scope *show(Scope *scope)
    {
        // The window takes ownership, so a scope left behind by a check that failed early is
        // deleted with it. Reparenting comes before window.show(): a child present at that moment
        // is shown along with its parent, one added later would need a show() of its own.
        scope->setParent(&window);
        // The window has no layout, so the scope gets the window's 1280 x 800 by hand.
        scope->resize(window.size());
        // The wait for exposure is a courtesy to the platform, its result is dropped; the tests go
        // on by their own conditions.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QCoreApplication::processEvents();
        return scope;
    }

    // Declared before the window and therefore destroyed after it: a scope still in the window
    // goes while the engine it refers to exists.
    ShellTestEngine engine;
    QWidget window;
};

/// The window facility of a secondary window: it is window 3, and answers nothing else.
class OwnWindow final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    // Handed out by currentWindowArguments(); a test fills it in before it builds what reads it.
    QString ownArguments;

    qint64 createWindow(const QString &) override { return -1; }
    // Has to agree with windowExists() and currentWindowId(): 0 and 3 exist, and 3 is the window
    // itself.
    QList<qint64> windowIds() const override { return {0, 3}; }
    bool windowExists(qint64 id) const override { return id == 0 || id == 3; }
    qint64 currentWindowId() const override { return 3; }
    QString currentWindowArguments() const override { return ownArguments; }
    bool showWindow(qint64) override { return true; }
    bool hideWindow(qint64) override { return true; }
    bool closeWindow(qint64) override { return true; }
    bool setWindowFrame(qint64, const QRect &) override { return true; }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    // Finishes without suspending and yields an invalid QVariant, so a caller awaiting another
    // window is not held up.
    QCoro::Task<QVariant> invokeMethod(qint64, QString, QVariant) override { co_return QVariant(); }
    void setMethodHandler(MethodHandler) override {}
    void setWindowsChangedListener(WindowsChangedListener) override {}
};

/// Waits until every backend call of the engine has been answered and taken in by its caller
/// up to its next wait, and what the callers let go is deleted.
bool settle(EngineContext &context)
{
    // qWaitFor keeps the event loop running while it polls, which is what lets the answers arrive.
    // A call whose reply is still held keeps the count above zero, so held replies must be
    // released first or this gives up after 20 seconds and returns false.
    const bool answered = QTest::qWaitFor([&context] { return context.api().callsUnderWay() == 0; }, 20000);
    // Objects given to deleteLater() are not deleted by a plain processEvents() outside an event
    // loop, so their events are sent explicitly; the null receiver means the objects of this
    // thread, whichever they are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered;
}

/// Deletes the scope, lets what it queued run, then releases the held replies and lets the
/// calls that were left behind take their answers in.
bool closeAndSettle(EngineContext &context, QWidget *scope, std::initializer_list<ReplyHandle *> held = {})
{
    // A direct delete, not deleteLater(): the destructors have run by the next line, while the
    // held calls are still unanswered. A scope with a parent removes itself from it, so the window
    // does not delete it a second time.
    delete scope;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only now may the answers come: each one reaches a caller whose page and scope are already
    // gone, which is the case under test. Released before the delete, they would be taken in by a
    // living page.
    for (ReplyHandle *handle : held)
        handle->release();
    return settle(context);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own engine and backend, so no state passes from one
// to the next. The usual path is to open the page, wait until it has reached the wanted state, and
// call closeAndSettle(); a false result there means that calls were still unanswered after the
// time limit.
class TstScopeLifetimes final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The task page with a subtask rename still in its pause: the page leaves the view model
    // and the rename is sent while the scope closes.
    void plantrailTaskPageWithAPendingRename()
    {
        PlantrailTestEngine engine;
        registerPlantrailModule(engine.context->moduleRegistry());
        auto &b = engine.backend;
        // Answers every route that has no reply of its own below, so a call the page makes on the
        // side does not fail the test.
        b.setDefaultReply(reply(200, Json::object()).repeated());
        b.on("GET", api("plantrail/spaces/list"),
             reply(200, Json{{"spaces", maps({{{"id", "s1"}, {"name", "Werkstatt"}}})}}).repeated());
        b.on("GET", api("plantrail/columns/list"),
             reply(200, Json{{"columns", maps({{{"id", "a"}, {"name", "Backlog"}}})}}).repeated());
        b.on("GET", api("plantrail/projects/list"),
             reply(200, Json{{"projects", maps({{{"id", "p1"}, {"name", "Küche"}}})}}).repeated());
        // One object serves both the board and the single-task request. Its column_id "a" has to
        // match the column listed above, as the ids s1, p1 and t1 have to match those used to
        // navigate further down.
        const Json task = {{"id", "t1"}, {"name", "Fronten"}, {"column_id", "a"}};
        b.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", maps({task})}}).repeated());
        b.on("GET", api("plantrail/tasks/get"), reply(200, Json{{"task", task}}).repeated());
        // The name is the starting point of the rename: typing " 8mm" behind "Bohren" has to send
        // "Bohren 8mm".
        const Json subtask = {{"id", "st1"}, {"task_id", "t1"}, {"name", "Bohren"}, {"is_done", false}, {"position", 0}};
        b.on("GET", api("plantrail/tasks/subtasks/list"), reply(200, Json{{"subtasks", maps({subtask})}}).repeated());
        // The backend takes the request but withholds the answer until release(), so the test can
        // see the rename arrive and still decide when it completes.
        ReplyHandle renamed = b.on("POST", api("plantrail/tasks/subtasks/update"),
                                   reply(200, Json{{"subtask", subtask}}).held());

        QWidget window;
        window.resize(1200, 800);
        auto *scope = new PlantrailScope(*engine.context, &window);
        scope->resize(window.size());
        window.show();
        // The test picks no space itself; the wait ends when the view model has loaded the list
        // and selected s1, its single entry. The project can be chosen only after that.
        QTRY_COMPARE(scope->viewModel().selectedSpaceId(), std::optional<QString>(QStringLiteral("s1")));
        QCoro::waitFor(scope->viewModel().setSelectedProjectId(QStringLiteral("p1")));
        scope->openTask(QStringLiteral("t1"), QStringLiteral("Fronten"));
        // Depth 2 is the task page on top of the scope's first page.
        QTRY_COMPARE(scope->navigator().depth(), 2);
        QLineEdit *title = nullptr;
        // The assignment is part of the retried expression: the field is built once the subtasks
        // have arrived, so the first look-ups may give null.
        QTRY_VERIFY((title = child<QLineEdit>(scope->navigator().topPage(), "subtaskTitle")));
        title->setFocus();
        // Puts the cursor behind the text without selecting it, so that the typed characters are
        // appended and do not replace the name.
        title->end(false);
        QTest::keyClicks(title, QStringLiteral(" 8mm"));
        // Shows that the pause is still running. Had the rename been sent already, the delete
        // below would no longer be what sends it.
        QVERIFY(engine.requestsTo("POST", "plantrail/tasks/subtasks/update").isEmpty());

        // closeAndSettle() does not fit here, since the request starts with the delete itself: it
        // first has to be seen waiting at the backend, with the right name, before its answer is
        // released.
        delete scope;
        QTRY_VERIFY(renamed.isWaiting());
        QCOMPARE(engine.requestsTo("POST", "plantrail/tasks/subtasks/update").first().json()["name"],
                 Json("Bohren 8mm"));
        renamed.release();
        QVERIFY(settle(*engine.context));
    }

    // Each tab of the time-tracking screen, the vacation and administration pages among them.
    void timetrackingOnEachTab_data()
    {
        // The rows give plain literals, which Qt Test stores as QString, matching these column
        // types and the QFETCH calls.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("sub");
        // An empty sub stands for "not given": the test then leaves initialSub as it is instead of
        // passing an empty string on.
        QTest::newRow("bookings") << "bookings" << "";
        QTest::newRow("appointments") << "appointments" << "";
        QTest::newRow("shift planning") << "shift-planning" << "";
        QTest::newRow("vacation requests") << "vacation-planning" << "requests";
        QTest::newRow("vacation manage") << "vacation-planning" << "manage";
        QTest::newRow("vacation sick notes") << "vacation-planning" << "sick";
        QTest::newRow("administration members") << "administration" << "members";
        QTest::newRow("administration departments") << "administration" << "departments";
        QTest::newRow("administration locations") << "administration" << "locations";
        QTest::newRow("administration closing") << "administration" << "closing";
    }
    void timetrackingOnEachTab()
    {
        QFETCH(QString, category);
        QFETCH(QString, sub);
        SignedIn f;
        TimetrackingScope::ScreenInputs inputs;
        inputs.initialCategory = category;
        if (!sub.isEmpty())
            inputs.initialSub = sub;
        // show() hands back the scope it was given, so the pointer keeps its concrete type for
        // screen().
        auto *scope = f.show(new TimetrackingScope(*f.engine.context, inputs));
        QTRY_VERIFY(scope->screen()->isVisible());
        // Settled once before the close, so that the scope goes with its page loaded, and once
        // more inside closeAndSettle() for whatever the closing itself has started.
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, scope));
    }

    void companySettingsOnEachCategory_data()
    {
        QTest::addColumn<QString>("category");
        // Each literal is both the row's name in the test output and the value fetched as
        // category.
        for (const char *category : {"company", "users", "security", "reports", "support"})
            QTest::newRow(category) << category;
    }
    void companySettingsOnEachCategory()
    {
        QFETCH(QString, category);
        SignedIn f;
        // The id and the role repeat what SignedIn put into the session: company c1, with its user
        // as owner.
        auto *scope =
            f.show(new CompanySettingsScope(*f.engine.context, QStringLiteral("c1"), CompanyRole::owner, category));
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, scope));
    }

    void profileOnEachSection_data()
    {
        QTest::addColumn<QString>("category");
        for (const char *category : {"account", "notifications", "security", "privacy", "about"})
            QTest::newRow(category) << category;
    }
    void profileOnEachSection()
    {
        QFETCH(QString, category);
        SignedIn f;
        // The row's category selects the section that is open when the scope is deleted.
        auto *scope = f.show(new ProfileScope(*f.engine.context, category));
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, scope));
    }

    void settingsOnEachSection_data()
    {
        QTest::addColumn<QString>("category");
        for (const char *category : {"appearance", "language", "controls"})
            QTest::newRow(category) << category;
    }
    void settingsOnEachSection()
    {
        QFETCH(QString, category);
        SignedIn f;
        // Lives on the stack until the slot returns, so it still exists while the scope is deleted
        // and late answers are taken in.
        KeybindingsService keybindings(*f.engine.context);
        auto *scope = f.show(new DesktopSettingsScope(*f.engine.context, keybindings, category));
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, scope));
    }

    // The shell around a module, the project module with a task page open in it.
    void shellAroundAModuleWithItsDeepestPage()
    {
        SignedIn f;
        EngineContext &context = *f.engine.context;
        // The callback builds the page for the first route. value_or() covers a session without a
        // company list; here SignedIn has set one company.
        auto *navigator = new Navigator([&context](const RouteSettings &) -> QWidget * {
            return new HomeDesktop(context, context.session().user(),
                                   context.session().companies().value_or(QList<Company>{}),
                                   context.session().selectedCompany());
        });
        f.show(navigator);
        // The cast fails with null if the first page is anything but the home page, and the check
        // below stops the test before it is dereferenced.
        auto *home = qobject_cast<HomeDesktop *>(navigator->topPage());
        QVERIFY(home);
        home->shell().openModule(QString::fromLatin1(kPlantrailModuleId));
        auto *module = qobject_cast<AppShell *>(navigator->topPage());
        // Home has a shell of its own, so finding an AppShell is not enough: it must be a
        // different one, pushed by openModule(), or the test would look for the module in the
        // wrong place.
        QVERIFY(module && module != &home->shell());
        auto *scope = qobject_cast<PlantrailScope *>(module->child());
        QVERIFY(scope);
        // No reply is set up for t1, so the backend answers with the empty object. The page is
        // pushed all the same, which is all that the depth check needs.
        scope->openTask(QStringLiteral("t1"), QStringLiteral("Fronten"));
        QTRY_COMPARE(scope->navigator().depth(), 2);
        QVERIFY(settle(context));
        // Deleting the navigator takes the home page, the module's shell and the task page inside
        // it in one go, the deepest nesting that these tests reach.
        QVERIFY(closeAndSettle(context, navigator));
    }

    // The dashboard with its tiles, the members' presence among them.
    void homeDashboardWithItsTiles()
    {
        SignedIn f;
        auto *scope = f.show(new DashboardScope(*f.engine.context));
        // Waits for the view model's own word that it has loaded; an idle backend alone could also
        // mean that loading has not begun.
        QTRY_VERIFY(scope->viewModel().isLoaded());
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, scope));
    }

    // A sign-in still running when the login page goes.
    void loginWithASignInRunning()
    {
        LoginTestEngine engine;
        registerAppModules(engine.context->moduleRegistry());
        engine.backend.setDefaultReply(reply(200, Json::object()).repeated());
        // Held, so that the sign-in is still waiting for its answer when the page is deleted.
        ReplyHandle held = engine.backend.on(
            "POST", "/api/auth/login",
            reply(200, Json{{"id", "u-9"}, {"email", "max@example.com"}, {"token", "tok-scope"},
                            {"onboarding_completed", true}})
                .held());
        // The development environment: the update check asks the fake backend too.
        engine.context->settings().isProdNotifier.setValue(false);
        DesktopLoginScope::Timing timing{std::chrono::milliseconds(5000), std::chrono::milliseconds(10),
                                         std::chrono::milliseconds(10)};
        QWidget window;
        window.resize(900, 640);
        auto *scope = new DesktopLoginScope(*engine.context, StartupFlags{}, timing, &window);
        scope->resize(window.size());
        window.show();
        // The form is filled in only once the update check has ended, so the check is not what is
        // still running when the page closes.
        QTRY_VERIFY(!scope->updateViewModel().busy());
        auto *email = child<QLineEdit>(scope, "loginEmail");
        email->setFocus();
        QTest::keyClicks(email, QStringLiteral("max@example.com"));
        auto *password = child<QLineEdit>(scope, "loginPassword");
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("secret1"));
        QTest::mouseClick(child<QPushButton>(scope, "loginButton"), Qt::LeftButton);
        // The request has reached the backend, so the sign-in is past its start and stuck at the
        // held answer.
        QTRY_VERIFY(held.isWaiting());
        // Turns null by itself when the model is destroyed, so the test can watch its end without
        // keeping it alive. It has to be taken now, while the scope that leads to the model
        // exists.
        QPointer<LoginViewModel> signingIn(&scope->loginViewModel());
        // Success here means only that no backend call is under way. The sign-in may still have
        // steps to do after its answer, hence the separate wait for the model.
        QVERIFY(closeAndSettle(*engine.context, scope, {&held}));
        // The sign-in runs to its end and then frees its model, before the engine goes.
        QTRY_VERIFY_WITH_TIMEOUT(!signingIn, 10000);
        // This test does without SignedIn, so it closes the database itself, and also requires the
        // close to succeed.
        if (const auto database = engine.context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(finished(database->close())));
    }

    // A conversation with a typed message being sent.
    void messengerPaneWithASendRunning()
    {
        MessengerTestEngine engine;
        registerAppModules(engine.context->moduleRegistry());
        FakeFileDialogs dialogs;
        // The registrar gets a pointer to a local object that is destroyed before the engine,
        // since it is declared later. That is why the plugin is unregistered at the end.
        engine.registrar.registerPlugin(engine::FileDialogs::pluginName(), &dialogs);
        User me;
        me.id = QStringLiteral("u1");
        me.firstname = QStringLiteral("Max");
        engine.context->session().setUser(me);
        MessengerService service{engine.messengerApi()};
        // Declared after the service it is given below, so it is destroyed before it; both go
        // before the engine and outlive the scope, which is deleted within the test.
        MessengerState state{engine.context->events(), engine.context->log(), nullptr};
        state.setMessengerService(&service);
        engine.backend.setDefaultReply(reply(200, Json{{"ok", true}}).repeated());
        // The conversation opens as v1, and its one message comes from u2, the id given to Anna
        // below.
        engine.backend.on("POST", "/api/messenger/dm/open", reply(200, Json{{"conversation_id", "v1"}}));
        engine.backend.on("GET", "/api/messenger/messages/list",
                          reply(200, Json{{"messages", Json::array({{{"id", "m1"}, {"from", "u2"}, {"body", "Hallo"},
                                                                    {"created_at", "2026-03-07T08:00:00.000Z"}}})}}));
        ReplyHandle sending = engine.backend.on("POST", "/api/messenger/messages/send",
                                                reply(200, Json{{"message", {{"id", "m2"}, {"from", "u1"}}}}).held());
        User anna;
        anna.id = QStringLiteral("u2");
        anna.firstname = QStringLiteral("Anna");
        // The order is fixed by what each step needs: the scope brings the view model, the view is
        // built on that model with the scope as its parent, and then the scope is told about its
        // view.
        auto *scope = new DmChatPaneScope(*engine.context, QStringLiteral("c1"), anna, std::nullopt, state, service);
        auto *view = new DmChatPaneView(*engine.context, scope->viewModel(), scope);
        scope->setView(view);
        scope->resize(420, 520);
        scope->show();
        // The conversation must have loaded first, so that the send is what is running at the
        // close and not the opening.
        QTRY_VERIFY(!scope->viewModel().isLoading());
        QPlainTextEdit *field = view->composer().field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Bis gleich"));
        // Return sends the typed text; the wait below ends when the backend holds the request.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(sending.isWaiting());
        QVERIFY(closeAndSettle(*engine.context, scope, {&sending}));
        engine.registrar.unregisterPlugin(engine::FileDialogs::pluginName());
    }

    // The quick-punch window, a secondary window's root, with a clock-in on its way.
    void activityScopeWithAPunchRunning()
    {
        // The pieces are put together by hand because the window facility has to be registered
        // before the context is built. They are destroyed in reverse order: the context goes
        // first, then the registrar, the facility, the backend and the folder.
        TestAppFolder folder;
        FakeBackend backend;
        OwnWindow windows;
        engine::PluginRegistrar registrar;
        registrar.registerPlugin(engine::MultiWindow::pluginName(), &windows);
        EngineContext context(&registrar);
        // Both environments lead to the fake backend, so the isProd value in the window's
        // arguments cannot send a call elsewhere.
        context.setBackendEndpoints(BackendEndpoints::sameForBoth(
            backend.httpBase().resolved(QUrl(QStringLiteral("api/"))), backend.wsUrl()));
        context.log().start(context.dataDirs().logsDir().absolutePath());
        registerQuickPunchModule(context.moduleRegistry());
        const Json arguments = {{"kind", "quick_punch"}, {"token", "qp-token"}, {"userId", "u1"},
                                {"companyId", "c1"},     {"isDarkMode", false}, {"isProd", false}};
        // The same text goes to the window facility here and to the app's constructor below, so
        // the two sources of the arguments agree.
        windows.ownArguments = QString::fromStdString(arguments.dump());
        backend.setDefaultReply(reply(200, Json::object()).repeated());
        backend.on("GET", "/api/projects/list",
                   reply(200, Json{{"projects", Json::array({{{"id", "p1"}, {"name", "Alpha"}}})}}).repeated());
        // A null entry means that nothing is running, and the click on the button then has to send
        // a clock-in.
        backend.on("GET", "/api/timetracking/running", reply(200, Json{{"entry", nullptr}}).repeated());
        ReplyHandle clockIn = backend.on("POST", "/api/timetracking/clockin", reply(200, Json{{"entry", nullptr}}).held());
        auto *scope = new ActivityScope(context);
        auto *app = new QuickPunchWindowApp(context, windows.ownArguments, nullptr, std::chrono::milliseconds(5));
        scope->setRoot(app);
        scope->resize(420, 320);
        scope->show();
        QPushButton *punch = child<QPushButton>(app, "quickPunchPunch");
        // The button becomes usable only after the window has loaded; a click on a disabled button
        // would have no effect and the request would never come.
        QTRY_VERIFY(punch->isEnabled());
        QTest::mouseClick(punch, Qt::LeftButton);
        QTRY_VERIFY(clockIn.isWaiting());
        QVERIFY(closeAndSettle(context, scope, {&clockIn}));
        registrar.unregisterPlugin(engine::MultiWindow::pluginName());
    }

    // Every page of the accounting screen made once and kept, and an invoice being written in
    // the editor pushed above it; then the module goes with both.
    void accountingWithEveryPageAndAnInvoiceEditor()
    {
        SignedIn f;
        // Replaces the user from SignedIn, under the same id u1, by one with permission to read
        // and write invoices; without it the button for a new invoice could not be counted on.
        User user = accountingUser(QStringLiteral("u1"),
                                   QMap<QString, bool>{{QStringLiteral("accounting.invoices.read"), true},
                                                       {QStringLiteral("accounting.invoices.write"), true}},
                                   Json{{"accounting", Json::object()}});
        mervane_shared::UserPluginConfig config;
        config.pluginId = QString::fromLatin1(kAccountingPluginId);
        config.isConfigured = true;
        user.pluginConfigs = QList{config};
        f.engine.context->session().setUser(user);
        // The screen gets a pointer to this, so it is a local that stays until the navigator and
        // the screen in it have been deleted.
        AccountingExitController exitController;
        auto *screen = new DesktopAccountingScreen(*f.engine.context, true, &exitController);
        // The callback returns the one screen made above and does not build another, so `screen`
        // stays the page that the navigator shows.
        auto *navigator = f.show(new Navigator([screen](const RouteSettings &) -> QWidget * { return screen; }));
        // Each selection is awaited to its end before the next one, so every page is really made
        // and not skipped over.
        for (AccountingNavItem item : allAccountingNavItems())
            QVERIFY(QCoro::waitFor(finished(screen->onItemSelected(item))));
        // Equal counts show that no page was dropped when the next one was selected: all of them
        // are alive when the module is closed.
        QCOMPARE(screen->cachedItems().size(), allAccountingNavItems().size());
        // The loop ends on the last item of the list, so the invoices are selected explicitly; the
        // page now comes from those that were kept.
        QVERIFY(QCoro::waitFor(finished(screen->onItemSelected(AccountingNavItem::invoices))));
        QWidget *invoices = screen->cachedPage(AccountingNavItem::invoices);
        QPushButton *create = nullptr;
        // The look-up is repeated together with the check. The null test stands first, so
        // isEnabled() is called on a button that exists.
        QTRY_VERIFY((create = child<QPushButton>(invoices, "newInvoiceButton")) && create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_COMPARE(navigator->depth(), 2);
        QWidget *editor = navigator->topPage();
        QCOMPARE(editor->objectName(), QStringLiteral("DesktopInvoiceEditor"));
        QLineEdit *field = nullptr;
        // Takes the first field that a user could type into; hidden, disabled and read-only ones
        // are passed over. If there is none, `field` stays null and the check below ends the test.
        for (QLineEdit *edit : editor->findChildren<QLineEdit *>()) {
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
                field = edit;
                break;
            }
        }
        QVERIFY(field);
        field->setFocus();
        // The text is left unsaved, so the editor closes in the middle of an edit.
        QTest::keyClicks(field, QStringLiteral("Montage"));
        QVERIFY(settle(*f.engine.context));
        QVERIFY(closeAndSettle(*f.engine.context, navigator));
    }
};

} // namespace tst_scope_lifetimes

// With Qt Widgets in use the macro creates a QApplication, without which no widget can be built.
QTEST_MAIN(tst_scope_lifetimes::TstScopeLifetimes)
#include "tst_scope_lifetimes.moc"
