// A first sign-in through the login page, in the window hierarchy of the real program (a host
// window around the engine's root around the application): the language and theme chosen in
// the onboarding reach every text, date and dialog of the running application.

#include "app_modules.h"
#include "global/app_settings.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "routes/app_router.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/toolkit/outlast.h"
#include "tests/viewmodels/login_test_engine.h"
#include "toolkit/date_picker_dialog.h"
#include "utils/windows_shared_preferences_store.h"
#include "views/desktop/login/mandatory_onboarding_dialog.h"
#include "views/my_app.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tst_first_sign_in {

using namespace palvero;
using palvero::test::reply;

namespace {

// Answers both the login and the completed onboarding. The flag in it decides whether the
// onboarding dialog has to appear.
Json firstUser(const char *token, bool onboarded)
{
    return {{"id", "u-1"}, {"email", "neu@example.com"}, {"firstname", "Nora"}, {"lastname", "Neu"},
            {"token", token}, {"onboarding_completed", onboarded}};
}

// Opens the picker on March 2026 and raises the flag once it has closed, whatever was chosen. The
// flag belongs to the caller, who must stay in scope until it is set.
QCoro::Task<> pickInto(QWidget *anchor, bool *done)
{
    auto choosing = DatePickerDialog::pick(anchor, QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                                           QStringLiteral("OK"), QStringLiteral("X"));
    co_await choosing;
    *done = true;
}

} // namespace

// Each row runs init, then the test, then cleanup. Within the test the stored language and the
// backend's replies come first, then startProgram, then signInThroughTheForm, because each step
// relies on the one before.
class TstFirstSignIn final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _config;
    std::unique_ptr<test::LoginTestEngine> _engine;
    std::unique_ptr<QWidget> _window;
    // Owned by the widget tree under _window, so it is valid only as long as that window lives and
    // is not deleted here.
    MyApp *_app = nullptr;

    EngineContext &ctx() { return *_engine->context; }

    // Builds the program in dependency order: settings and preferences are finished before the
    // services, the services before the providers that refer to them, and the providers before
    // MyApp. The waitFor calls block until each asynchronous step has ended.
    void startProgram()
    {
        EngineContext &context = ctx();
        // The update check asks the fake backend, not the production host.
        QCoro::waitFor(context.settings().saveIsProd(false));
        registerAppModules(context.moduleRegistry());
        QCoro::waitFor(context.preferences().installIfNeeded());
        QCoro::waitFor(context.settings().init());
        // The context is the parent of these three objects and deletes them. The providers receive
        // them only by reference, so they must not be given a shorter life.
        auto *quickPunch = new QuickPunchWindowManager(context, &context);
        auto *keybindings = new KeybindingsService(context, &context);
        auto *tray = new TrayService(context, keybindings, QString(), &context);
        context.setMainAppProviders(
            std::make_unique<MainAppProviders>(context, *quickPunch, *keybindings, *tray, StartupFlags{}));
        // As the host does: its window exists before the application sets any locale.
        _window = std::make_unique<QWidget>();
        _window->resize(1200, 800);
        auto *root = new QWidget(_window.get());
        auto *layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        auto *rootLayout = new QVBoxLayout(root);
        rootLayout->setContentsMargins(0, 0, 0, 0);
        _app = new MyApp(context, StartupFlags{}, root, std::chrono::milliseconds(1));
        rootLayout->addWidget(_app);
        _window->show();
        // The clicks that follow need widgets that are laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Registers the replies before the program starts, so that no request can arrive without one.
    // Completing the onboarding always answers with the flag set, whatever the login said.
    void scriptBackend(bool onboarded)
    {
        test::FakeBackend &backend = _engine->backend;
        backend.on("POST", "/api/auth/login", reply(200, firstUser("tok-first", onboarded)));
        backend.on("GET", "/api/company/list",
                   reply(200, {{"companies",
                                {{{"company_id", "c1"}, {"company_name", "Hoffmann GmbH"}, {"is_default", true},
                                  {"company_role", "owner"}}}}}));
        backend.on("PUT", "/api/user/onboarding/complete", reply(200, firstUser("tok-first", true)));
    }

    void signInThroughTheForm()
    {
        auto *email = _window->findChild<QLineEdit *>(QStringLiteral("loginEmail"));
        auto *password = _window->findChild<QLineEdit *>(QStringLiteral("loginPassword"));
        QVERIFY(email && password);
        QTest::mouseClick(email, Qt::LeftButton);
        QTest::keyClicks(email, QStringLiteral("neu@example.com"));
        QTest::mouseClick(password, Qt::LeftButton);
        QTest::keyClicks(password, QStringLiteral("geheim123"));
        auto *button = _window->findChild<QPushButton *>(QStringLiteral("loginButton"));
        // The button becomes enabled only after the form has taken in the entries, and a click on
        // a disabled button would be lost.
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    // The variable has to point to the new directory before the engine is built, so that settings
    // kept under it start empty. A language saved by one row then cannot reach the next.
    void init()
    {
        _config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", _config->path().toLocal8Bit());
        _engine = std::make_unique<test::LoginTestEngine>();
        // A fresh process on a French system: neither language of the application.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    }
    // The window goes first, since its widgets work with the context that the engine owns. The
    // pointer to the application dies with the window and is cleared. The variable is removed only
    // after the engine is gone.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        _window.reset();
        _app = nullptr;
        _engine.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The language chosen in the onboarding, by the drop-down's list or by keys, reaches the
    // application's texts, the process locale and what lies over the window (a date picker);
    // a member who never chose gets the settings' default, English, in all of them alike.
    void theLanguageReachesTheWholeProgram_data()
    {
        QTest::addColumn<QString>("stored"); // the language before the sign-in; empty: never chosen
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("expected");
        // The month name that the calendar shows for the picker's start date of 9 March 2026. It
        // comes from the locale and not from the application's own texts.
        QTest::addColumn<QString>("march");
        QTest::newRow("Deutsch from the list") << "" << false << "list" << "de" << "März";
        // Starts on English, so this row and the next one rely on German standing directly below
        // English in the list.
        QTest::newRow("Deutsch by the down key") << "" << false << "down" << "de" << "März";
        QTest::newRow("English by the up key, from German") << "de" << false << "up" << "en" << "March";
        QTest::newRow("English from the list, from German") << "de" << false << "list" << "en" << "March";
        // Already onboarded, so no dialog appears and the gesture is not used.
        QTest::newRow("never chosen") << "" << true << "" << "en" << "March";
    }
    void theLanguageReachesTheWholeProgram()
    {
        QFETCH(QString, stored);
        QFETCH(bool, onboarded);
        QFETCH(QString, gesture);
        QFETCH(QString, expected);
        QFETCH(QString, march);
        // Saved before startProgram initialises the settings, so the program comes up with this
        // language as it would after an earlier run.
        if (!stored.isEmpty())
            QCoro::waitFor(ctx().settings().saveLocale(stored));
        scriptBackend(onboarded);
        startProgram();
        signInThroughTheForm();

        if (!onboarded) {
            MandatoryOnboardingDialog *onboarding = nullptr;
            // The search is repeated until the dialog exists, because it appears only after the
            // login has been answered. The extra parentheses keep the assignment a single
            // expression inside the macro.
            QTRY_VERIFY((onboarding = _window->findChild<MandatoryOnboardingDialog *>()));
            QTRY_VERIFY(onboarding->isVisible());
            auto *language = onboarding->findChild<QComboBox *>(QStringLiteral("onboardingLanguage"));
            // The dialog must open on the language in use: the stored one, or English when nothing
            // was stored.
            const QString shown = stored == u"de" ? QStringLiteral("de") : QStringLiteral("en");
            QCOMPARE(language->currentData().toString(), shown);
            if (gesture == u"list") {
                QTest::mouseClick(language, Qt::LeftButton);
                QAbstractItemView *view = language->view();
                QTRY_VERIFY(view->isVisible());
                // The row is looked up by its language code, not by a fixed position. The
                // rectangle is in viewport coordinates, which is why the click goes to the
                // viewport and not to the view.
                const QRect row = view->visualRect(view->model()->index(language->findData(expected), 0));
                // The list ignores a release within a double-click's time of its opening: a timer
                // of that time started after the opening has run out before the user's click.
                QVERIFY(test::outlast(std::chrono::milliseconds(QApplication::doubleClickInterval() + 50)));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
                QTRY_VERIFY(!view->isVisible());
            } else {
                language->setFocus();
                // With the list closed, an arrow key moves the selection by one entry without
                // opening it.
                QTest::keyClick(language, gesture == u"down" ? Qt::Key_Down : Qt::Key_Up);
            }
            // Checks the choice in the dialog before saving, so that a failed gesture is told
            // apart from a language that was not passed on.
            QCOMPARE(onboarding->language(), expected);
            QTest::mouseClick(onboarding->findChild<QPushButton *>(QStringLiteral("onboardingSave")), Qt::LeftButton);
        }
        // Signing in and saving finish through the event loop, so the locales are compared only
        // once a user is set and the dialog is gone.
        QTRY_VERIFY(ctx().session().user());
        QTRY_VERIFY(!_window->findChild<MandatoryOnboardingDialog *>());

        const QLocale::Language want = expected == u"de" ? QLocale::German : QLocale::English;
        QCOMPARE(ctx().localizations().localeName(), expected);
        // init set the process default to French, so English has to be set actively too and cannot
        // pass by chance.
        QCOMPARE(QLocale().language(), want);
        QCOMPARE(_app->locale().language(), want);

        bool done = false;
        auto picking = pickInto(_app, &done);
        QCalendarWidget *calendar = nullptr;
        // Searched from the host window, because the picker lies over that window and not inside
        // the application widget.
        QTRY_VERIFY((calendar = _window->findChild<QCalendarWidget *>()));
        // An object name that Qt gives its own button inside QCalendarWidget, so a Qt version that
        // renames it would end the test at the next check.
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), march);
        // The host window was created while the default was still French, so this holds only if
        // the application also changed the window around it.
        QCOMPARE(_window->locale().language(), want);
        QTest::keyClick(calendar, Qt::Key_Escape);
        // Escape ends the picker, and the coroutine then writes to done. Waiting here keeps that
        // local variable alive until it has been written.
        QTRY_VERIFY(done);
    }
};

} // namespace tst_first_sign_in

// With Qt Widgets in use this creates a QApplication, which the widgets need before the first test
// runs.
QTEST_MAIN(tst_first_sign_in::TstFirstSignIn)
#include "tst_first_sign_in.moc"
