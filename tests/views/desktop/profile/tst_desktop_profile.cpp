/*
 * Runs the desktop profile page inside a real app window, with a scripted backend in place of the
 * server. The tests write a user and company straight into the session state, send the router to a
 * profile route, and then look up the visible screen and its view model to read back widget texts,
 * the selected section and the recorded requests. That order matters: the screen exists only after
 * navigation, and the view model is reached through the screen. Engine and app are rebuilt for
 * each test function and data row, so requests and session state do not carry over.
 */
#include "api/api.h"
#include "app_modules.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/profile/profile_view_model.h"
#include "views/desktop/profile/desktop_profile_screen.h"
#include "views/desktop/profile/profile_scope.h"
#include "views/my_app.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using mervane_shared::CompanyRole;
using test::reply;

class TstDesktopProfile final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        registerAppModules(_engine->context->moduleRegistry());
        _app = std::make_unique<MyApp>(*_engine->context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
        _app->resize(1100, 800);
        _app->show();
    }
    void cleanup()
    {
        // The app was built on the engine's context, so it has to go while that context still
        // exists.
        _app.reset();
        _engine.reset();
    }

    void theRouteCategoryPicksTheSection_data()
    {
        // Three spellings lead to index 1: a full word, an upper-case one and the bare beginning
        // "benachr". "billing" matches no section and lands on 0.
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("index");
        QTest::newRow("Benachrichtigungen") << "Benachrichtigungen" << 1;
        QTest::newRow("NOTIFICATION") << "NOTIFICATION" << 1;
        QTest::newRow("benachr") << "benachr" << 1;
        QTest::newRow("sicherheit") << "sicherheit" << 2;
        QTest::newRow("datenschutz") << "datenschutz" << 3;
        QTest::newRow("info") << "info" << 4;
        QTest::newRow("unknown") << "billing" << 0;
    }
    void theRouteCategoryPicksTheSection()
    {
        QFETCH(QString, category);
        QFETCH(int, index);
        signIn(QString(), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"));
        router().go(QStringLiteral("/profile/") + category);
        // Has to come before the next check, because viewModel() dereferences the screen.
        QTRY_VERIFY(screen());
        QTRY_COMPARE(viewModel().selectedIndex(), index);
    }

    void aSectionChangeKeepsThePage()
    {
        signIn(QString(), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"));
        router().go(QStringLiteral("/profile/account"));
        // Kept for comparison after the click: the same pointer means the page was reused, not
        // built anew.
        DesktopProfileScreen *shown = screen();
        QTRY_VERIFY(!viewModel().loading());
        // The count below is only a usable baseline once the first load has settled; a late
        // answerer from it would otherwise look like a request caused by the click.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        const int loads = int(_engine->backend.requests().size());
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("profileRail:privacy")), Qt::LeftButton);
        QCOMPARE(router().router().location(), QStringLiteral("/profile/privacy"));
        QCOMPARE(screen(), shown);
        QCOMPARE(viewModel().selectedIndex(), 3);
        // Nothing loaded again: a load would be under way from the change on (or from what it queued).
        QCoreApplication::sendPostedEvents();
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(int(_engine->backend.requests().size()), loads);
    }

    void theHeaderFallsBack_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("initials");
        // The rows walk down the fallback order: display name, first and last name, e-mail,
        // nothing. The label keeps the double space of "Mia  von Hof", while the initials skip the
        // gap, stop after two words and are upper-cased: M and v give "MV".
        QTest::newRow("display name") << "Mia  von Hof" << "Miriam" << "m@example.com" << "Mia  von Hof" << "MV";
        QTest::newRow("names") << "" << "Miriam" << "m@example.com" << "Miriam Hoffmann" << "MH";
        QTest::newRow("e-mail") << "" << "" << "m@example.com" << "m@example.com" << "M";
        QTest::newRow("nothing") << "" << "" << "" << "" << "?";
    }
    void theHeaderFallsBack()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, first);
        QFETCH(QString, email);
        QFETCH(QString, label);
        QFETCH(QString, initials);
        // The display name comes from the preferences, not from the session user, so this reply
        // must be in place before the page loads.
        _engine->backend.on("GET", "/api/user/preferences/get",
                            reply(200, Json{{"preferences", {{"user_id", "u1"}, {"prefs", {{"profile.display_name", displayName.toStdString()}}}}}}));
        // Without a first name the last name is dropped too, otherwise the e-mail row would still
        // have a name to show.
        signIn(email, first, first.isEmpty() ? QString() : QStringLiteral("Hoffmann"));
        router().go(QStringLiteral("/profile/account"));
        QTRY_VERIFY(screen() && !viewModel().loading());
        QCOMPARE(screen()->findChild<QLabel *>(QStringLiteral("profileHeaderName"))->text(), label);
        QCOMPARE(screen()->findChild<QLabel *>(QStringLiteral("profileAvatar"))->text(), initials);
        // The company line names a missing role with "—".
        QCOMPARE(screen()->findChild<QLabel *>(QStringLiteral("profileHeaderCompany"))->text(),
                 QStringLiteral("Firma: Hoffmann • Rolle: —"));
    }

    void logoutLeavesForTheLogin()
    {
        signIn(QStringLiteral("m@example.com"), QStringLiteral("Miriam"), QStringLiteral("Hoffmann"));
        _engine->context->setSessionToken(QStringLiteral("tok"));
        router().go(QStringLiteral("/profile/security"));
        QTRY_VERIFY(screen() && !viewModel().loading());
        screen()->findChild<QPushButton *>(QStringLiteral("profileHeaderLogout"))->click();
        QPushButton *cancel = nullptr;
        // The assignment sits inside the retried condition, so the pointer is set on the attempt
        // that finds the button.
        QTRY_VERIFY((cancel = _app->findChild<QPushButton *>(QStringLiteral("logoutCancel"))));
        cancel->click();
        // Waiting for the cancelled dialog to vanish keeps the second half from meeting its
        // leftovers.
        QTRY_VERIFY(!_app->findChild<QPushButton *>(QStringLiteral("logoutCancel")));
        QVERIFY(_engine->context->session().user());
        screen()->findChild<QPushButton *>(QStringLiteral("securityLogout"))->click();
        QPushButton *confirm = nullptr;
        QTRY_VERIFY((confirm = _app->findChild<QPushButton *>(QStringLiteral("logoutConfirm"))));
        confirm->click();
        // User and token are checked without a further wait, so both must be cleared by the time
        // the login route shows.
        QTRY_COMPARE(router().router().location(), QStringLiteral("/login"));
        QVERIFY(!_engine->context->session().user());
        QVERIFY(!_engine->context->sessionToken());
    }

private:
    void signIn(const QString &email, const QString &first, const QString &last)
    {
        // No login request is made. An empty e-mail is stored as absent rather than as an empty
        // string.
        SessionState &session = _engine->context->session();
        const auto company = test::company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true, std::nullopt);
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", first, last, email.isEmpty() ? std::nullopt : std::optional<QString>(email)));
    }
    AppRouter &router() { return _app->getOrCreateRouter(); }
    DesktopProfileScreen *screen() const
    {
        // Hidden screens can be among the children, so only a visible one counts; null means none
        // is shown yet.
        for (auto *shown : _app->findChildren<DesktopProfileScreen *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    // Needs a visible screen whose direct parent is the ProfileScope; callers wait for the screen
    // first.
    ProfileViewModel &viewModel() const { return qobject_cast<ProfileScope *>(screen()->parentWidget())->viewModel(); }

    // Members are destroyed in reverse order, so the app goes before the engine here as well.
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<MyApp> _app;
};

QTEST_MAIN(TstDesktopProfile)
#include "tst_desktop_profile.moc"
