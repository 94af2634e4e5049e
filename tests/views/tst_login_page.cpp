/*
 * Drives the desktop login page through its widgets with key presses and clicks, against a test
 * backend whose replies the tests script, and reads back labels, focus, visibility, settings and
 * the requests that arrived. init makes a new engine and cleanup takes it down again. In between,
 * most tests call buildScreen, which puts the page in a window over a scripted update state, and
 * then call setProgress to move that state out of the way of signing in. automaticRestore builds
 * the whole login scope instead, with a recorded window in place of a real one. Replies have to be
 * scripted before the step that sends their request.
 */
#include "engine/window_manager.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "tests/support/paint_counter.h"
#include "tests/toolkit/loop_waits.h"
#include "tests/viewmodels/login_test_engine.h"
#include "l10n/app_localizations.h"
#include "toolkit/full_screen_blocking_dialog.h"
#include "toolkit/toggle_switch.h"
#include "update/update_service.h"
#include "utils/app_data_dirs.h"
#include "viewmodels/update/desktop_update_view_model.h"
#include "viewmodels/login/desktop_login_coordinator_view_model.h"
#include "viewmodels/login/login_view_model.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/login/desktop_login_screen.h"
#include "views/desktop/login/environment_switch.h"
#include "views/desktop/login/mandatory_onboarding_dialog.h"
#include "websockets/ws_handler.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace tst_login_page {

using namespace palvero;
using palvero::test::LoginTestEngine;
using palvero::test::reply;
using palvero::test::ReplyHandle;

namespace {

// No test here waits for it: long enough that a loaded machine never reaches it.
constexpr std::chrono::milliseconds kLimit{30'000};
// Distinctive text, so that a search of the log for it matches the token and not some ordinary
// word.
constexpr auto kToken = "tok-page-secret";

/// The update state as a download would set it.
class ScriptedUpdateViewModel final : public DesktopUpdateViewModel {
public:
    // The logger drops its lines and the factory for the update service is left empty. Tests move
    // the state themselves, through the setters made public below.
    ScriptedUpdateViewModel() : DesktopUpdateViewModel([](const QString &) {}, {}, std::chrono::milliseconds(5)) {}
    using DesktopUpdateViewModel::setChecking;
    using DesktopUpdateViewModel::setInstallFailure;
    using DesktopUpdateViewModel::setProgress;
};

// Stands in for the window manager plugin and records, in order, the calls that show, hide, focus,
// restore or raise the window. The queries give fixed answers: isVisible stays false even after
// show, so code that asks first is told that the window is hidden. Q_INTERFACES lets qobject_cast
// find the interface on this object.
class FakeWindow final : public QObject, public engine::WindowManager {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowManager)
public:
    QStringList calls;
    void ensureInitialized() override {}
    void show() override { calls << QStringLiteral("show"); }
    void hide() override { calls << QStringLiteral("hide"); }
    bool isVisible() const override { return false; }
    void focus() override { calls << QStringLiteral("focus"); }
    bool isMinimized() const override { return false; }
    void restore() override { calls << QStringLiteral("restore"); }
    // The bool is formatted as a number, so the entries read "onTop=1" and "onTop=0", which is how
    // automaticRestore_data spells them.
    void setAlwaysOnTop(bool onTop) override { calls << QStringLiteral("onTop=%1").arg(onTop); }
    bool isAlwaysOnTop() const override { return false; }
    void setPreventClose(bool) override {}
    bool isPreventClose() const override { return false; }
    void setCloseListener(CloseListener) override {}
    void destroy() override {}
};

// A user as the backend would send it. With onboarded false the sign-in stops at the onboarding
// dialog; std::nullopt leaves the key out altogether, which is not the same as sending false.
Json userJson(const char *token, std::optional<bool> onboarded = true)
{
    Json user = {{"id", "u-9"}, {"email", "max@example.com"}, {"token", token}};
    if (onboarded)
        user["onboarding_completed"] = *onboarded;
    return user;
}

// Searches the whole tree below root by object name, so the names set in the views are part of
// what these tests rely on. T has to match as well, but a base class will do: asking for QWidget
// finds any widget of that name. Gives null when nothing fits.
template <typename T>
T *child(const QObject *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

// A label that is not there gives "<missing name>" instead of a crash, so the failed comparison
// tells which one was looked for.
QString labelText(const QObject *root, const char *name)
{
    auto *label = child<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

/// Counts the restyles a widget goes through.
class StyleChangeCounter final : public QObject {
public:
    int count = 0;

protected:
    // Counts and passes the event on: the base returns false, so the watched widget still handles
    // its own style change. One counter may watch several widgets and then holds their sum.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after every data row, so
// rows do not share an engine or a page. A slot ending in _data fills the table for the slot of
// the same name and is not a test itself.
class TestLoginPage : public QObject {
    Q_OBJECT

    std::unique_ptr<LoginTestEngine> _engine;
    // Parent of the update view model, and handed to the coordinator and the screen as well.
    // Resetting it takes the page down while _login lives on.
    std::unique_ptr<QWidget> _window;
    // Null when a test passed its own update view model to buildScreen.
    ScriptedUpdateViewModel *_update = nullptr;
    // Has no parent, because a sign-in may still be running when the window goes; cleanup frees
    // it.
    LoginViewModel *_login = nullptr;
    DesktopLoginCoordinatorViewModel *_coordinator = nullptr;
    DesktopLoginScreen *_screen = nullptr;

    // Usable from init until cleanup resets the engine.
    EngineContext &ctx() { return *_engine->context; }

    /// The screen over `update`, by default a scripted one (`_update`).
    void buildScreen(DesktopUpdateViewModel *update = nullptr)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(900, 640);
        _update = update ? nullptr : new ScriptedUpdateViewModel;
        if (!update)
            update = _update;
        // The window takes over a view model passed in by the caller too, so the test must not
        // delete it.
        update->setParent(_window.get());
        // Like the scope: freed only once a running sign-in has ended.
        _login = new LoginViewModel(_engine->loginServices(), kLimit);
        _coordinator = new DesktopLoginCoordinatorViewModel(
            {}, *_login, ctx().session(), StartupFlags{}, *update,
            {ctx().settings(), ctx().ws(), ctx().token(), ctx().log()}, _window.get());
        _screen = new DesktopLoginScreen(ctx(), *_coordinator, _window.get());
        // The window has no layout that would size the screen, so it gets the window's size by
        // hand, before the first show.
        _screen->resize(_window->size());
        _window->show();
        // The focus and visibility checks need a window that is really on the screen. A QVERIFY
        // that fails here leaves this helper alone: the failure is recorded, but the calling test
        // goes on.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Adds to what the field already holds, since setting the focus this way selects nothing:
    // "12345" followed by "6" leaves "123456". The keys go straight to the field, whichever widget
    // has the window's focus.
    void typeInto(const char *field, const QString &text)
    {
        auto *edit = child<QLineEdit>(_screen, field);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Expects empty fields, as typeInto appends. The password has seven characters, one more than
    // the six at which the button becomes ready.
    void fillValidForm()
    {
        typeInto("loginEmail", QStringLiteral("max@example.com"));
        typeInto("loginPassword", QStringLiteral("secret1"));
    }

    QPushButton *loginButton() { return child<QPushButton>(_screen, "loginButton"); }

    // One text with all that helps to explain a failed restore, for example "window: [show,focus];
    // requests: [GET /api/auth/me]; error: none; log:" and then the log. The caller passes the
    // window's calls, since the fake window is local to its test.
    QString restoreReport(const LoginViewModel &login, const QStringList &windowCalls) const
    {
        QStringList sent;
        for (const test::RecordedRequest &request : _engine->backend.requests())
            sent << QString::fromLatin1(request.method + ' ' + request.target);
        // All four values go into a single arg call, which fills the places in one pass. With
        // chained calls, a "%2" inside a request target or a log line would be taken for a place
        // to fill.
        return QStringLiteral("window: [%1]; requests: [%2]; error: %3; log:\n%4")
            .arg(windowCalls.join(u','), sent.join(u','), login.errorText().value_or(QStringLiteral("none")),
                 _engine->logText());
    }

private Q_SLOTS:
    // A new engine for every row, so the counts of requests and connections that the tests compare
    // start afresh.
    void init()
    {
        _engine = std::make_unique<LoginTestEngine>();
        _engine->answerCompaniesWithNone();
    }
    void cleanup()
    {
        // The page goes first, because the coordinator in it works on _login, which is freed next.
        _window.reset();
        // Skipped when the test built no page. The QPointer turns null when the view model is
        // destroyed, which is what the wait below looks for; it has to come before the engine is
        // reset, since the view model works with the engine's login services.
        if (QPointer<LoginViewModel> login = _login) {
            login->deleteWhenIdle();
            QTRY_VERIFY(!login);
        }
        // Without this, a following test that builds no page would come here with the address of a
        // view model already freed.
        _login = nullptr;
        // ctx() reads the engine, so the socket is closed while the engine still exists.
        ctx().ws().close();
        _engine.reset();
    }

    // One row for each state of the button. The e-mail is valid throughout, so the update state
    // and the length of the password decide whether it is enabled.
    void buttonFollowsUpdateAndForm_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total"); // -1: unknown
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("progress"); // empty: no progress shown
        QTest::newRow("checking") << true << true << qint64(0) << qint64(-1) << "secret1" << false
                                  << "Checking for updates" << "";
        // No longer checking, but nothing received yet: the label stays at the check's text and no
        // progress shows until the first bytes arrive.
        QTest::newRow("download starting") << false << true << qint64(0) << qint64(-1) << "secret1" << false
                                           << "Checking for updates" << "";
        QTest::newRow("unknown size") << false << true << qint64(10) << qint64(-1) << "secret1" << false
                                      << "Downloading update" << "Downloading update…";
        // 512 of 2048 bytes are 25%. With the unknown total of the row above, the text carries no
        // percentage.
        QTest::newRow("quarter") << false << true << qint64(512) << qint64(2048) << "secret1" << false
                                 << "Downloading update" << "Downloading update… 25%";
        // This row and the next differ by one character and mark the limit: five keep the button
        // disabled, six enable it.
        QTest::newRow("five characters") << false << false << qint64(0) << qint64(-1) << "12345" << false << "Login" << "";
        QTest::newRow("ready") << false << false << qint64(0) << qint64(-1) << "123456" << true << "Login" << "";
    }
    void buttonFollowsUpdateAndForm()
    {
        QFETCH(bool, checking);
        QFETCH(bool, busy);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        QFETCH(QString, progress);
        buildScreen();
        typeInto("loginEmail", QStringLiteral("max@example.com"));
        typeInto("loginPassword", password);
        _update->setChecking(checking);
        // A total of -1 in the table becomes std::nullopt, the view model's way of saying that the
        // size is unknown.
        _update->setProgress(busy, false, received, total < 0 ? std::nullopt : std::optional<qint64>(total));

        QCOMPARE(loginButton()->isEnabled(), enabled);
        QCOMPARE(labelText(_screen, "loginButtonLabel"), label);
        // The spinner follows busy alone, so it also turns while the progress box is still hidden.
        QCOMPARE(child<QWidget>(_screen, "loginButtonSpinner")->isVisible(), busy);
        auto *progressBox = child<QWidget>(_screen, "loginUpdateProgress");
        QCOMPARE(progressBox->isVisible(), !progress.isEmpty());
        if (!progress.isEmpty()) {
            QCOMPARE(labelText(_screen, "loginUpdateProgressText"), progress);
            // A maximum of 0, with the minimum at 0, is how QProgressBar shows an endless busy
            // bar; it is expected exactly when the size is unknown.
            QCOMPARE(child<QProgressBar>(_screen, "loginUpdateProgressBar")->maximum() == 0, total < 0);
        }
        // Enter in the password field signs in only when the button could.
        QTest::keyClick(child<QLineEdit>(_screen, "loginPassword"), Qt::Key_Return);
        // The key starts the sign-in in its own handler, or nothing.
        QCOMPARE(_login->isLoading(), enabled);
        // Where 0 is expected this passes at the first look, so it is the check of isLoading above
        // that shows no sign-in began. Where 1 is expected it waits for the request to reach the
        // backend.
        QTRY_COMPARE(_engine->backend.requests().size(), enabled ? 1 : 0);
    }

    // The texts stand in the order in which the test gathers them: title, e-mail caption, password
    // caption, button. Title and button share a word, so it appears twice.
    void germanAndEnglishTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("de") << "de" << QStringList{"Anmelden", "E-Mail", "Passwort", "Anmelden"};
        QTest::newRow("en") << "en" << QStringList{"Login", "Email", "Password", "Login"};
    }
    void germanAndEnglishTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        buildScreen();
        // The page is already built, so a new language has to reach widgets that exist and not
        // just ones made later.
        ctx().settings().localeNotifier.setValue(QLocale(locale));
        _update->setProgress(false, false, 0, std::nullopt);
        QStringList shown;
        shown << labelText(_screen, "loginTitle");
        // The captions are found by the field they are buddy to. findChildren follows the widget
        // tree, so the e-mail caption has to come before the password's there for the list to
        // match.
        for (QLabel *label : _screen->findChildren<QLabel *>()) {
            if (label->buddy() == child<QLineEdit>(_screen, "loginEmail") ||
                label->buddy() == child<QLineEdit>(_screen, "loginPassword"))
                shown << label->text();
        }
        shown << labelText(_screen, "loginButtonLabel");
        QCOMPARE(shown, texts);
        // Subtitle and password link are expected in English for both rows.
        QCOMPARE(labelText(_screen, "loginSubtitle"), QStringLiteral("Please sign in to continue"));
        QCOMPARE(child<QPushButton>(_screen, "loginForgotPassword")->text(), QStringLiteral("Forgot password?"));
    }

    void typingClearsTheError()
    {
        // The text in the reply's "error" is what the page is expected to show, word for word.
        _engine->backend.on("POST", "/api/auth/login", reply(401, {{"error", "Wrong password"}}));
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        fillValidForm();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTRY_COMPARE(labelText(_screen, "loginErrorText"), QStringLiteral("Wrong password"));
        QVERIFY(child<QWidget>(_screen, "loginErrorBox")->isVisible());
        QVERIFY(!child<QLabel>(_screen, "loginErrorIcon")->pixmap().isNull());
        typeInto("loginPassword", QStringLiteral("x"));
        // The error is gone from the view model as soon as the key has been handled; the box is
        // given time to disappear.
        QVERIFY(!_login->errorText());
        QTRY_VERIFY(!child<QWidget>(_screen, "loginErrorBox")->isVisible());
    }

    // A keystroke that changes the form's state (here the e-mail becoming valid) changes state
    // only: nothing is restyled and no icon is painted again.
    void typingNeitherRestylesNorRepaintsIcons()
    {
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        auto *label = child<QLabel>(_screen, "loginButtonLabel");
        auto *icon = child<QLabel>(_screen, "loginButtonIcon");
        auto *eye = child<QAction>(_screen, "loginObscureToggle");
        StyleChangeCounter restyles;
        // The filters go on after the page is built and the update state has settled, so restyles
        // from building it are not counted.
        for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(loginButton()),
                                static_cast<QWidget *>(child<QLineEdit>(_screen, "loginPassword"))})
            widget->installEventFilter(&restyles);
        // Shows that the typing did reach the coordinator. Without it, zero restyles could just
        // mean that nothing had happened.
        QSignalSpy syncs(_coordinator, &ChangeNotifier::changed);
        // A pixmap painted anew gets a new cache key, so an equal key later means that the icon
        // was left alone.
        const qint64 iconKey = icon->pixmap().cacheKey();
        const qint64 eyeKey = eye->icon().cacheKey();

        typeInto("loginEmail", QStringLiteral("max@example.com"));
        typeInto("loginPassword", QStringLiteral("12345"));
        QVERIFY(syncs.count() > 0);
        QVERIFY(!label->property("ready").toBool());
        QCOMPARE(restyles.count, 0);
        QCOMPARE(icon->pixmap().cacheKey(), iconKey);
        QCOMPARE(eye->icon().cacheKey(), eyeKey);

        // The state still shows: the sixth character readies the button.
        typeInto("loginPassword", QStringLiteral("6"));
        QVERIFY(label->property("ready").toBool());
        QVERIFY(icon->pixmap().cacheKey() != iconKey);
        QVERIFY(loginButton()->isEnabled());
    }

    // The e-mail field has the focus once the page shows, a click focuses the field it lands on,
    // and typing through the window (e-mail, Tab, password) fills each field in turn.
    void focusFollowsTheUser()
    {
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        auto *email = child<QLineEdit>(_screen, "loginEmail");
        auto *password = child<QLineEdit>(_screen, "loginPassword");
        // Waits, because the window system may activate the window some time after it is shown,
        // and no widget has the focus before that.
        QTRY_VERIFY(email->hasFocus());

        // The click goes to the window and not to the field, so Qt itself finds the widget under
        // the point and moves the focus. The field's centre is therefore mapped to window
        // coordinates.
        QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {},
                          password->mapTo(_window.get(), password->rect().center()));
        QVERIFY(password->hasFocus());
        QTest::mouseClick(_window->windowHandle(), Qt::LeftButton, {},
                          email->mapTo(_window.get(), email->rect().center()));
        QVERIFY(email->hasFocus());

        // Sends the keys to the window, which passes them to the widget with the focus. Text in
        // the wrong field would thus show a focus error that typeInto hides.
        const auto type = [this](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(_window->windowHandle(), *c);
        };
        type("max@example.com");
        QTest::keyClick(_window->windowHandle(), Qt::Key_Tab);
        type("secret1");
        QCOMPARE(email->text(), QStringLiteral("max@example.com"));
        QCOMPARE(password->text(), QStringLiteral("secret1"));
        QVERIFY(loginButton()->isEnabled());
    }

    void obscureToggleShowsAndHidesThePassword()
    {
        buildScreen();
        auto *password = child<QLineEdit>(_screen, "loginPassword");
        auto *toggle = child<QAction>(_screen, "loginObscureToggle");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Show password"));
        // The keys tell the two icons apart over three triggers: open, crossed, open, crossed. The
        // last two must bring back the very icons seen before, not new ones that look the same.
        const qint64 openEye = toggle->icon().cacheKey();
        QVERIFY(!toggle->icon().isNull());
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Hide password"));
        // The crossed eye is painted when it is first needed, and the open one is kept.
        const qint64 crossedEye = toggle->icon().cacheKey();
        QVERIFY(!toggle->icon().isNull() && crossedEye != openEye);
        toggle->trigger();
        QCOMPARE(toggle->icon().cacheKey(), openEye);
        toggle->trigger();
        QCOMPARE(toggle->icon().cacheKey(), crossedEye);
    }

    // The hidden password shows "•" from the first frame on, under the application's style
    // sheet, not only after a theme change has restyled the page.
    void hiddenPasswordShowsBulletsFromTheStart()
    {
        // Set before the page is built, so that the fields get their first styling under this
        // sheet.
        qApp->setStyleSheet(ctx().theme().current().styleSheet());
        buildScreen();
        typeInto("loginPassword", QStringLiteral("abc"));
        QCOMPARE(child<QLineEdit>(_screen, "loginPassword")->displayText(), QStringLiteral("•••"));
        // The sheet belongs to the application, which all tests of this program share.
        qApp->setStyleSheet(QString());
    }

    void loadingOverlayCoversTheSignIn()
    {
        // The reply is held back until release, so the overlay stays up for as long as the checks
        // need.
        test::ReplyHandle held = _engine->backend.on("POST", "/api/auth/login", reply(200, userJson(kToken)).held());
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        fillValidForm();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        auto *overlay = child<QWidget>(_screen, "loginLoadingOverlay");
        QTRY_VERIFY(overlay->isVisible());
        // Searched below the overlay and not the screen, which also shows that the text is part of
        // it.
        QCOMPARE(labelText(overlay, "loginLoadingText"), QStringLiteral("Logging in..."));
        QVERIFY(!loginButton()->isEnabled());
        QVERIFY(!child<QPushButton>(_screen, "loginForgotPassword")->isEnabled());
        held.release();
        QTRY_VERIFY(ctx().session().user());
        QTRY_VERIFY(!overlay->isVisible());
    }

    void environmentSwitchForgetsTheSession()
    {
        buildScreen();
        ctx().setSessionToken(QString::fromLatin1(kToken));
        // Runs the event loop until the connect has finished. The switch then has both a token and
        // an open socket to give up.
        QCoro::waitFor(ctx().ws().connect(QString::fromLatin1(kToken)));
        QTRY_COMPARE(_engine->backend.wsOpenCount(), 1);
        auto *environment = child<EnvironmentSwitch>(_screen, "environmentSwitch");
        QCOMPARE(labelText(environment, "environmentSwitchLabel"), QStringLiteral("PROD"));
        QCOMPARE(environment->toolTip(), QStringLiteral("On = PROD\nOff = DEV\nAPI/WS → 127.0.0.1:%1")
                                             .arg(_engine->backend.httpBase().port()));

        QTest::mouseClick(child<ToggleSwitch>(environment, "environmentSwitchToggle"), Qt::LeftButton);
        QTRY_VERIFY(!ctx().settings().isProd());
        QCOMPARE(labelText(environment, "environmentSwitchLabel"), QStringLiteral("DEV"));
        QTRY_VERIFY(!ctx().sessionToken());
        QTRY_COMPARE(_engine->backend.wsOpenCount(), 0);
        // Forgotten, not merely dropped: no attempt runs and none is scheduled.
        QVERIFY(!ctx().ws().isConnected());
        QVERIFY(!ctx().ws().isConnecting());
        QVERIFY(!ctx().ws().isReconnectPending());
        // wsOpenCount went back to 0, while this one still counts the connection that was closed:
        // a total of 1 means that no second one was opened.
        QCOMPARE(_engine->backend.wsConnectionCount(), 1);
    }

    // Needs no page. endpointLine is static and gets the built-in endpoints here, not those of the
    // test backend.
    void productionTooltipNamesTheProductionHost()
    {
        const LoginLocalizations &texts = lookupAppLocalizations(QLocale(QStringLiteral("en"))).login();
        const BackendEndpoints endpoints = BackendEndpoints::defaults();
        QCOMPARE(EnvironmentSwitch::endpointLine(texts, endpoints, true),
                 QStringLiteral("API/WS → " PALVERO_PRODUCTION_HOST ":443"));
        QCOMPARE(EnvironmentSwitch::endpointLine(texts, endpoints, false), QStringLiteral("API/WS → 127.0.0.1:9999"));
    }

    void channelSwitchSavesTheChannel()
    {
        buildScreen();
        auto *channel = child<QWidget>(_screen, "updateChannelSwitch");
        QCOMPARE(labelText(channel, "updateChannelSwitchLabel"), QStringLiteral("STABLE"));
        QCOMPARE(channel->toolTip(), QStringLiteral("On = BETA (main branch)\nOff = STABLE (release)"));
        QTest::mouseClick(child<ToggleSwitch>(channel, "updateChannelSwitchToggle"), Qt::LeftButton);
        // Waits for the setting itself; by the time it reads "beta", the label must have changed
        // too.
        QTRY_COMPARE(ctx().settings().updateChannel(), QStringLiteral("beta"));
        QCOMPARE(labelText(channel, "updateChannelSwitchLabel"), QStringLiteral("BETA"));
    }

    // The onboarding inside a sign-in: it cannot be escaped, saves language and theme before
    // the request (and keeps them when it fails), shows the failure, and its new token wins.
    void onboardingInsideTheSignIn()
    {
        _engine->backend.on("POST", "/api/auth/login", reply(200, userJson(kToken, false)));
        _engine->backend.on("PUT", "/api/user/onboarding/complete", reply(500, {{"error", "boom"}}));
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        fillValidForm();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        FullScreenBlockingDialog *dialog = nullptr;
        // The inner parentheses make the assignment an expression that the macro can test, so the
        // search repeats until the dialog exists and its pointer is then kept.
        QTRY_VERIFY((dialog = _window->findChild<FullScreenBlockingDialog *>()));
        auto *onboarding = child<MandatoryOnboardingDialog>(dialog, "mandatoryOnboardingDialog");
        QVERIFY(onboarding);
        QCOMPARE(labelText(_screen, "loginLoadingText"), QStringLiteral("Loading your data from the server..."));

        // Three ways out are tried: Escape on the dialog, Escape on a drop-down inside it, and a
        // click near its corner.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(child<QComboBox>(onboarding, "onboardingLanguage"), Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog->isVisible());

        auto *language = child<QComboBox>(onboarding, "onboardingLanguage");
        auto *theme = child<QComboBox>(onboarding, "onboardingTheme");
        // One step down in each drop-down, from the entry selected at first to German and to the
        // dark theme.
        QTest::keyClick(language, Qt::Key_Down);
        QTest::keyClick(theme, Qt::Key_Down);
        QCOMPARE(onboarding->language(), QStringLiteral("de"));
        QVERIFY(onboarding->dark());
        auto *save = child<QPushButton>(onboarding, "onboardingSave");
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(labelText(onboarding, "onboardingError"),
                     QStringLiteral("Failed to save onboarding: Exception: boom"));
        // The locale's name may carry a country, as in "de_DE", so only the language part is
        // compared.
        QCOMPARE(ctx().settings().locale().name().left(2), QStringLiteral("de"));
        QVERIFY(ctx().settings().isDarkMode());
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QVERIFY(save->isEnabled());
        // The login itself was accepted, but there is no session user until the onboarding has
        // been saved as well.
        QVERIFY(!ctx().session().user());

        // Replaces the failing reply for the same route, so the second press of the same button
        // can succeed.
        _engine->backend.on("PUT", "/api/user/onboarding/complete", reply(200, userJson("tok-after-onboarding", true)));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(ctx().session().user());
        QTRY_VERIFY(!_window->findChild<FullScreenBlockingDialog *>());
        QCOMPARE(ctx().sessionToken(), std::optional<QString>(QStringLiteral("tok-after-onboarding")));
        QTRY_COMPARE(_engine->backend.wsOpenCount(), 1);
        // The socket has to be opened with the token from the onboarding reply, not with the one
        // the login gave first.
        QVERIFY(_engine->backend.wsRequestTarget(0).contains(QStringLiteral("tok-after-onboarding")));

        const QString log = _engine->logText();
        // Neither token nor the typed password may turn up in the log, including what the failed
        // attempt wrote.
        QVERIFY(!log.contains(QString::fromLatin1(kToken)));
        QVERIFY(!log.contains(QStringLiteral("tok-after-onboarding")));
        QVERIFY(!log.contains(QStringLiteral("secret1")));
    }

    // Sitting unchanged, the onboarding (and the page with its spinners beneath) paints nothing.
    void idleOnboardingPaintsNothing()
    {
        _engine->backend.on("POST", "/api/auth/login", reply(200, userJson(kToken, false)));
        _engine->backend.on("PUT", "/api/user/onboarding/complete", reply(200, userJson(kToken, true)));
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        fillValidForm();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        FullScreenBlockingDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<FullScreenBlockingDialog *>()));
        // The dialog's own first painting must be over before the counter starts, or it would be
        // counted as idle painting.
        QVERIFY(test::waitForFirstFrame(_window.get()));
        test::PaintCounter paints(_window.get());
        QVERIFY(test::outlast(std::chrono::milliseconds(1000)));
        QVERIFY2(paints.count() == 0, qPrintable(paints.painted()));

        // Uncovered again, the page's spinner runs on.
        QTest::mouseClick(child<QPushButton>(dialog, "onboardingSave"), Qt::LeftButton);
        QTRY_VERIFY(ctx().session().user());
        QTRY_VERIFY(!_window->findChild<FullScreenBlockingDialog *>());
    }

    // Each drop-down of the onboarding opens with all its entries in view, no scrolling.
    void onboardingDropDownsShowAllEntries()
    {
        _engine->backend.on("POST", "/api/auth/login", reply(200, userJson(kToken, false)));
        _engine->backend.on("PUT", "/api/user/onboarding/complete", reply(200, userJson(kToken, true)));
        // The application's style sheet, whose list rows are taller than a plain list's.
        qApp->setStyleSheet(ctx().theme().current().styleSheet());
        buildScreen();
        _update->setProgress(false, false, 0, std::nullopt);
        fillValidForm();
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        FullScreenBlockingDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<FullScreenBlockingDialog *>()));
        for (const char *name : {"onboardingLanguage", "onboardingTheme"}) {
            auto *box = child<QComboBox>(dialog, name);
            box->showPopup();
            QAbstractItemView *view = box->view();
            QTRY_VERIFY(view->isVisible());
            // With more entries than maxVisibleItems the list would have to scroll. The rectangles
            // below are in viewport coordinates, so a first top of at least 0 and a last bottom
            // within the viewport mean that all rows fit at once.
            QVERIFY(box->maxVisibleItems() >= box->count());
            const QRect last = view->visualRect(view->model()->index(box->count() - 1, 0));
            const QRect first = view->visualRect(view->model()->index(0, 0));
            QVERIFY(first.top() >= 0);
            QVERIFY(last.bottom() <= view->viewport()->rect().bottom());
            QVERIFY(!view->verticalScrollBar()->isVisible());
            // An open popup takes the mouse, so it is closed before the next box opens and before
            // the click on the save button.
            box->hidePopup();
            QTRY_VERIFY(!view->isVisible());
        }
        QTest::mouseClick(child<QPushButton>(dialog, "onboardingSave"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<FullScreenBlockingDialog *>());
        qApp->setStyleSheet(QString());
    }

    void optionalUpdatePrompt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("install") << "confirmButton" << true;
        QTest::newRow("later") << "cancelButton" << false;
    }
    void optionalUpdatePrompt()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        buildScreen();
        UpdateManifest manifest;
        manifest.payload.version = QStringLiteral("2.4.0");
        // The page installs this callback when it is built. Calling an empty one would throw, so
        // its presence is checked first.
        QVERIFY(_update->optionalUpdatePrompt);
        // Starts the question without waiting for it. The prompt is answered further down, and
        // only then does the result arrive.
        auto asking = _update->optionalUpdatePrompt(manifest);
        QWidget *prompt = nullptr;
        QTRY_VERIFY((prompt = _window->findChild<QWidget *>(QStringLiteral("optionalUpdatePrompt"))));
        QCOMPARE(labelText(prompt, "confirmDialogTitle"), QStringLiteral("Update available"));
        QCOMPARE(labelText(prompt, "confirmDialogMessage"),
                 QStringLiteral("Version 2.4.0 is available. Download & install now?"));
        // Escape must not count as "later": the prompt stays until one of its buttons is pressed.
        QTest::keyClick(prompt, Qt::Key_Escape);
        QVERIFY(prompt->isVisible());
        QTest::mouseClick(prompt->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(asking), std::optional<bool>(answer));
    }

    // An update server that accepts the request and never answers holds the sign-in only until
    // the check's own time limit; then the page signs in.
    void hangingUpdateServerHoldsTheSignInUntilTheTimeLimit()
    {
        // Accepts the manifest request and keeps it open; the handle is never released, so the
        // check can end only by its own limit.
        const ReplyHandle held = _engine->backend.on("GET", "/download/stable/linux-x64/manifest.json",
                                                     reply(200, Json::object()).held());
        _engine->backend.on("POST", "/api/auth/login", reply(401, {{"error", "Wrong password"}}));
        QStringList logged;
        const QString base = _engine->backend.httpBase().toString() + QStringLiteral("download");
        auto *update = new DesktopUpdateViewModel(
            [&logged](const QString &line) { logged << line; },
            [this, base](const QString &channel, DesktopUpdateViewModel::Logger logger) {
                UpdateService::Options o;
                // Never answered: no key is needed.
                o.source = [base] { return UpdateSource{base, QByteArrayLiteral("unused")}; };
                o.buildVersion = QStringLiteral("0.1.0");
                o.stagingRoot = ctx().dataDirs().appRootDir().filePath(QStringLiteral("updates"));
                // Short, so that the test need not wait long. It appears as "1.5 s" in the log
                // line expected below.
                o.manifestTimeout = std::chrono::milliseconds(1500);
                return UpdateService::forChannel(channel, std::move(logger), o);
            },
            std::chrono::milliseconds(5));
        buildScreen(update);
        // Makes the service for the channel through the factory above; the check that follows
        // needs it.
        update->recreateService(QStringLiteral("stable"));
        // Started but not awaited, so the page can be examined while the check hangs.
        auto checking = update->runStartupUpdateCheck();
        // The form is valid from here on, so it is the running check alone that keeps the button
        // disabled.
        fillValidForm();
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(labelText(_screen, "loginButtonLabel"), QStringLiteral("Checking for updates"));
        QVERIFY(!loginButton()->isEnabled());
        // Enter must do nothing during the check. The count of one request below proves it, since
        // a sign-in would have added a second.
        QTest::keyClick(child<QLineEdit>(_screen, "loginPassword"), Qt::Key_Return);
        QCoro::waitFor(checking);
        QVERIFY(!update->busy());
        QVERIFY(logged.contains(QStringLiteral("Startup update check failed: Manifest request timed out after 1.5 s")));
        QCOMPARE(_engine->backend.requests().size(), 1); // the manifest only
        QCOMPARE(labelText(_screen, "loginButtonLabel"), QStringLiteral("Login"));
        QVERIFY(loginButton()->isEnabled());
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        QTRY_COMPARE(labelText(_screen, "loginErrorText"), QStringLiteral("Wrong password"));
    }

    void refusedUpdateIsSaid()
    {
        buildScreen();
        auto *failure = child<QLabel>(_screen, "loginUpdateFailure");
        _update->setProgress(false, false, 0, std::nullopt);
        QVERIFY(!failure->isVisible());
        _update->setInstallFailure(QStringLiteral("Archive link points outside the folder: x"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->text(), QStringLiteral("Update could not be installed: Archive link points outside the folder: x"));
        // A failed update is reported but does not stand in the way: with a valid form the button
        // is enabled.
        fillValidForm();
        QVERIFY(loginButton()->isEnabled());
    }

    void forcedUpdateViewCannotBeClosed()
    {
        buildScreen();
        QVERIFY(_update->forcedUpdateUi);
        // Returns once the view is up, not when it closes, so the test can go on to try closing
        // it.
        QCoro::waitFor(_update->forcedUpdateUi());
        auto *dialog = _window->findChild<FullScreenBlockingDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(labelText(dialog, "forcedUpdateText"), QStringLiteral("Installing mandatory update…"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog->isVisible());
    }

    void forcedUpdateViewClosesWhenTheUpdaterDidNotStart()
    {
        buildScreen();
        _update->setProgress(true, true, 10, std::optional<qint64>(10));
        QCoro::waitFor(_update->forcedUpdateUi());
        // A QPointer, because closing may delete the dialog; the last check accepts a dialog that
        // is gone as well as one that is hidden.
        QPointer<FullScreenBlockingDialog> dialog = _window->findChild<FullScreenBlockingDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // Reporting the same busy state again must leave the view open. The next call, which is no
        // longer busy, closes it.
        _update->setProgress(true, true, 10, std::optional<qint64>(10));
        QVERIFY(dialog && dialog->isVisible());
        _update->setProgress(false, false, 0, std::nullopt);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    // The scope: the update check first, then one automatic restore of a stored token, and a
    // window hidden at start shown when the restore fails.
    void automaticRestore_data()
    {
        QTest::addColumn<bool>("tokenStored");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hiddenAtStart");
        QTest::addColumn<QStringList>("windowCalls");
        // What bringing the window forward looks like in the record: shown, focused, then put on
        // top and released again at once, so that it does not stay above other windows.
        const QStringList pulse{"show", "focus", "onTop=1", "onTop=0"};
        // The status is 200 although no request is expected, so an empty session can come only
        // from the missing token.
        QTest::newRow("no token") << false << 200 << false << QStringList();
        QTest::newRow("refused, hidden at start") << true << 401 << true << pulse;
        QTest::newRow("refused, shown at start") << true << 401 << false << QStringList();
        // A successful restore leaves a window that was hidden at the start alone.
        QTest::newRow("accepted, hidden at start") << true << 200 << true << QStringList();
    }
    void automaticRestore()
    {
        QFETCH(bool, tokenStored);
        QFETCH(int, status);
        QFETCH(bool, hiddenAtStart);
        QFETCH(QStringList, windowCalls);
        FakeWindow window;
        // Registered before the scope is built, so that the scope finds this window and no other.
        _engine->registrar.registerPlugin(engine::WindowManager::pluginName(), &window);
        if (tokenStored) {
            // The choice to save credentials is stored before the token, as a user who ticked it
            // would have left things.
            QCoro::waitFor(ctx().settings().saveSaveCredentials(true));
            QCoro::waitFor(ctx().settings().saveAuthToken(QString::fromLatin1(kToken), true));
        }
        _engine->backend.on("GET", "/api/auth/me", status == 200 ? reply(200, userJson(kToken)) : reply(status));
        DesktopLoginScope::Timing timing{kLimit, std::chrono::milliseconds(50), std::chrono::milliseconds(20)};
        StartupFlags flags;
        flags.startHiddenToTray = hiddenAtStart;
        auto scope = std::make_unique<DesktopLoginScope>(ctx(), flags, timing);
        scope->resize(900, 640);
        scope->show();
        // Looked at straight after show, before the event loop has run: the page must be busy from
        // its first moment, with no gap in which the login could be pressed.
        QVERIFY(scope->updateViewModel().busy());
        QVERIFY(!scope->coordinator().canPressLogin());
        QCOMPARE(labelText(scope.get(), "loginButtonLabel"), QStringLiteral("Checking for updates"));
        // The waits follow the order of the scope's work: the check ends, the restore is
        // attempted, the restore finishes.
        QTRY_VERIFY(!scope->updateViewModel().busy());
        QTRY_VERIFY(scope->coordinator().autoLoginAttempted());
        QTRY_VERIFY(!scope->loginViewModel().isLoading());
        // A restore that ended otherwise than scripted says why: the calls that went out, the
        // message it left and what the session log holds.
        QTRY_VERIFY2(window.calls == windowCalls, qPrintable(restoreReport(scope->loginViewModel(), window.calls)));
        QCOMPARE(_engine->backend.requests().size() > 0, tokenStored);
        if (tokenStored)
            QCOMPARE(_engine->backend.requests().first().target, QByteArray("/api/auth/me"));
        QCOMPARE(ctx().session().user().has_value(), status == 200 && tokenStored);
        // A refused token is removed from the store and an accepted one stays. Without a stored
        // token the store was empty to begin with.
        QCOMPARE(_engine->credentials.secrets.isEmpty(), !tokenStored || status == 401);

        // A channel change checks again but never restores a second time.
        const int generation = scope->updateViewModel().generation();
        const qsizetype requestsBefore = _engine->backend.requests().size();
        QCoro::waitFor(ctx().settings().saveUpdateChannel(QStringLiteral("beta")));
        // The generation goes up by one with the channel change, which tells the new check from
        // the one that has already ended.
        QTRY_COMPARE(scope->updateViewModel().generation(), generation + 1);
        QTRY_VERIFY(!scope->updateViewModel().busy());
        // The restore would be decided as the check ends and its call be under way at once (the
        // fake store answers at once): none is, and none went out.
        QCOMPARE(ctx().api().callsUnderWay(), 0);
        QVERIFY(!scope->loginViewModel().isLoading());
        QCOMPARE(_engine->backend.requests().size(), requestsBefore);
        // The scope goes before its window manager is unregistered, and before the fake window on
        // the stack is destroyed.
        scope.reset();
        _engine->registrar.unregisterPlugin(engine::WindowManager::pluginName());
    }
};

} // namespace tst_login_page

// Provides main with an application object and runs the slots. The include after it is needed
// because classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(tst_login_page::TestLoginPage)
#include "tst_login_page.moc"
