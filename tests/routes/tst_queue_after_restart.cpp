// The program starts again with bookings an earlier run left waiting in the queue: the session
// comes back from the remembered token, the user stays on the home page, and the queue's retry
// sends every waiting row at its first tick without the time tracker being opened.

#include "app_modules.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/timestamp.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "services/timetracking/timetracking_sync_retry.h"
#include "services/timetracking/timetracking_sync_service.h"
#include "tests/support/task_helpers.h"
#include "tests/viewmodels/login_test_engine.h"
#include "utils/windows_shared_preferences_store.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/my_app.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtTest/QtTest>
#include <QtWidgets/QVBoxLayout>

namespace tst_queue_after_restart {

using namespace palvero;
using palvero::test::reply;

// One engine plays both runs: leaveEarlierRun first writes the stored state through its context,
// then startProgram builds the window on that same context. The order matters, since the app
// restores the session from what it finds stored.
class TstQueueAfterRestart final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _config;
    // Holds the context and the fake backend. The app inside the window refers to the context, so
    // the window must be destroyed first.
    std::unique_ptr<test::LoginTestEngine> _engine;
    std::unique_ptr<QWidget> _window;

    EngineContext &ctx() { return *_engine->context; }

    // What the earlier run left: rows in the user's local store, the remembered token.
    void leaveEarlierRun(const QStringList &descriptions)
    {
        EngineContext &context = ctx();
        QCoro::waitFor(context.preferences().installIfNeeded());
        QCoro::waitFor(context.settings().init());
        QCoro::waitFor(context.settings().saveIsProd(false));
        QCoro::waitFor(context.settings().saveSaveCredentials(true));
        // The token is what lets the later start sign in without the login page.
        QCoro::waitFor(context.settings().saveAuthToken(QStringLiteral("tok-1"), true));
        // The local store belongs to a user, so the rows can be written only after switching to
        // u-1.
        QCoro::waitFor(context.databaseProvider().switchToUser(QStringLiteral("u-1")));
        const auto db = context.databaseProvider().current();
        int hour = 8;
        for (const QString &description : descriptions) {
            // The increment takes effect here, so the end time and the state below use the next
            // hour. The first row runs 08:00 to 09:00 and is "pending" as 9 is odd; the second
            // runs 09:00 to 10:00 and is "local". Four descriptions give two rows of each state.
            const auto start = mervane_shared::Timestamp::fromUtc(QDate(2026, 3, 9), QTime(hour++, 0));
            // A row sent when the program was killed stays "pending".
            QCoro::waitFor(db->cacheStageTimetrackingCreate(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                            QStringLiteral("u-1"), QStringLiteral("c1"), std::nullopt,
                                                            std::nullopt, description, true, start,
                                                            mervane_shared::Timestamp::fromUtc(QDate(2026, 3, 9), QTime(hour, 0)),
                                                            hour % 2 ? QStringLiteral("pending") : QStringLiteral("local")));
        }
    }

    void startProgram()
    {
        EngineContext &context = ctx();
        registerAppModules(context.moduleRegistry());
        // The context is passed as parent to these services, so they are not deleted by hand; the
        // providers only receive references to them.
        auto *quickPunch = new QuickPunchWindowManager(context, &context);
        auto *keybindings = new KeybindingsService(context, &context);
        auto *tray = new TrayService(context, keybindings, QString(), &context);
        context.setMainAppProviders(
            std::make_unique<MainAppProviders>(context, *quickPunch, *keybindings, *tray, StartupFlags{}));
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 800);
        auto *layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the app as its child, so resetting the window also ends the app.
        layout->addWidget(new MyApp(context, StartupFlags{}, _window.get(), std::chrono::milliseconds(1)));
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Filters everything the backend has recorded so far. The list is made anew on each call, so a
    // later call also sees later requests.
    QList<test::RecordedRequest> creates() const
    {
        QList<test::RecordedRequest> made;
        for (const test::RecordedRequest &request : _engine->backend.requests())
            if (request.path() == "/api/timetracking/create")
                made << request;
        return made;
    }

private Q_SLOTS:
    void init()
    {
        _config = std::make_unique<QTemporaryDir>();
        // Set before the engine is built, so that configuration looked up through this variable
        // lands in the temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", _config->path().toLocal8Bit());
        _engine = std::make_unique<test::LoginTestEngine>();
    }
    void cleanup()
    {
        // Teardown runs against the order of construction: the window with the app, then the open
        // database, then the engine, and last the variable the engine was started under.
        _window.reset();
        if (const auto database = ctx().databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        _engine.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void waitingRowsGoAtTheFirstTickOnTheHomePage()
    {
        const QStringList left{QStringLiteral("Aufmaß"), QStringLiteral("Montage"), QStringLiteral("Abnahme"),
                               QStringLiteral("Fahrt")};
        leaveEarlierRun(left);
        test::FakeBackend &backend = _engine->backend;
        // The ids must agree with the stored rows: user u-1 owns the local store and company c1,
        // in the next reply, is the one the rows were booked for.
        backend.on("GET", "/api/auth/me",
                   reply(200, {{"id", "u-1"}, {"email", "max@bau.example"}, {"firstname", "Max"}, {"lastname", "Muster"},
                               {"onboarding_completed", true}}));
        backend.on("GET", "/api/company/list",
                   reply(200, {{"companies",
                                {{{"company_id", "c1"}, {"company_name", "Muster Bau"}, {"is_default", true},
                                  {"company_role", "owner"}}}}}));
        // Repeated, because each of the four rows sends a create request of its own.
        backend.on("POST", "/api/timetracking/create", reply(201, Json{{"id", "S1"}}).repeated());
        backend.setDefaultReply(reply(200, Json::object()));
        // The engine's retry, with a short period, as the start-up would make it.
        using namespace std::chrono_literals;
        TimetrackingSyncService &sync = TimetrackingScope::engineSyncService(ctx());
        // Asked for before the program starts, so the engine already holds this retry with its 300
        // millisecond period when the start-up needs one.
        TimetrackingSyncRetry &retry = ctx().engineObject<TimetrackingSyncRetry>(
            [&] { return std::make_shared<TimetrackingSyncRetry>(sync, ctx().session(), ctx().log(), 300ms); });
        // Attached before the start, so that the first round cannot be missed.
        QSignalSpy rounds(&retry, &TimetrackingSyncRetry::synced);

        startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(ctx().session().user(), 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(!rounds.isEmpty(), 20'000);
        // The first round sent every row, on the home page.
        QCOMPARE(creates().size(), left.size());
        QStringList sent;
        for (const test::RecordedRequest &request : creates())
            sent << mervane_shared::qtext(request.json()["description"]);
        // Both lists are sorted, so the test checks which rows were sent but not in what order.
        sent.sort();
        QStringList expected = left;
        expected.sort();
        QCOMPARE(sent, expected);
        QCOMPARE(rounds.first().first().toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(_window->findChild<QWidget *>(QStringLiteral("HomeDesktop")), 20'000);
        QVERIFY(_window->findChildren<DesktopTimeTrackingScreen *>().isEmpty());
        // With nothing left to send, the retry must stop its timer by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!retry.isTimerRunning(), 20'000);
        QCOMPARE(QCoro::waitFor(sync.waitingRows(std::nullopt, QStringLiteral("c1"))).size(), 0);
        // Counted again after the timer has stopped, to show that no row was sent twice by a later
        // round.
        QCOMPARE(creates().size(), left.size());
    }
};

} // namespace tst_queue_after_restart

QTEST_MAIN(tst_queue_after_restart::TstQueueAfterRestart)
#include "tst_queue_after_restart.moc"
