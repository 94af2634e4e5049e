/*
 * Drives a complete application widget on a real engine context and checks what a user would meet:
 * the page reached, the overlays, the way back from each shell button, the open-day relay, the
 * toolkit's language and the theme fade. A test acts through the context (session, settings,
 * events) or by mouse clicks, then reads the outcome from the router's location or from child
 * widgets found by object name. Effects that arrive through queued calls or timers are polled with
 * the QTRY macros, while plain comparisons mark what must already hold when the call returns. The
 * coroutine helpers turn awaited calls into tasks to wait on or into plain variables that such
 * polling can watch.
 */
#include "app_modules.h"
#include "routes/app_router.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/module_registry.h"
#include "global/app_settings.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "views/desktop/accounting/accounting_module.h"
#include "views/desktop/plantrail/plantrail_module.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/timetracking/timetracking_module.h"
#include "tests/support/test_app_folder.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/navigator.h"
#include "toolkit/router.h"
#include "toolkit/spinner.h"
#include "views/my_app.h"
#include "views/open_day_relay.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "tests/support/task_helpers.h"

#include <QCoro/QCoroTask>

#include <QtTest/QtTest>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace palvero;

namespace {

// Sets nothing but the id, so a test that depends on a name or a role fills it in afterwards.
mervane_shared::Company company(const QString &id)
{
    mervane_shared::Company value;
    value.companyId = id;
    return value;
}

// The code is taken by value so that the coroutine frame owns it across the suspension; a
// reference could dangle. The task ends only when the save has ended, so a caller blocking on it
// sees the setting applied.
QCoro::Task<> saveLocale(AppSettings *settings, QString code)
{
    auto saving = settings->saveLocale(std::move(code));
    co_await saving;
}

QCoro::Task<> saveThemeMode(AppSettings *settings, bool dark)
{
    auto saving = settings->saveThemeMode(dark);
    co_await saving;
}

// Leaves the dialog open and returns to the caller at the await, so the result, the flag and the
// anchor must outlive the task. The flag is set after the result: whoever sees it true can read
// the final answer, which stays empty when the dialog is cancelled.
QCoro::Task<> pickDate(QWidget *anchor, std::optional<QDate> *result, bool *finished)
{
    // The picker opens on March, whose name differs between German and English, so the month
    // button alone tells which language the calendar uses.
    auto choosing = DatePickerDialog::pick(anchor, QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                                           QStringLiteral("OK"), QStringLiteral("X"));
    *result = co_await choosing;
    *finished = true;
}

// Searches the top-level windows because the dialog is a window of its own. Null means that no
// calendar is visible yet, which lets a polling caller simply try again.
QCalendarWidget *shownCalendar()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *calendar = top->findChild<QCalendarWidget *>(QStringLiteral("datePickerCalendar"));
            calendar && calendar->isVisible())
            return calendar;
    }
    return nullptr;
}

// Stays suspended until the page is popped, then stores the popped value before raising the flag.
// Both pointers must stay valid until then.
QCoro::Task<> recordPush(Navigator *navigator, QWidget *page, std::optional<QVariant> *result, bool *done)
{
    auto pushing = navigator->push(page);
    *result = co_await pushing;
    *done = true;
}

} // namespace

// Qt Test runs init before and cleanup after every test function, and again for every data row, so
// session, settings and registered overlays do not carry over from one row to the next.
class TstMyApp final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Built in order of dependence: the folder exists before the engine, and the registry has
        // its modules before the app is handed the context.
        _folder = std::make_unique<test::TestAppFolder>();
        _context = std::make_unique<EngineContext>(nullptr);
        registerAppModules(_context->moduleRegistry());
        _app = std::make_unique<MyApp>(*_context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
    }
    void cleanup()
    {
        // The app works on the context by reference, so it has to go before the context does.
        _app.reset();
        // A time-tracking screen's queue look-up answers before the engine and its log go.
        if (const auto database = _context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        _context.reset();
        _folder.reset();
    }

    void signedOutShowsLoginThenHome()
    {
        // Building the app also publishes its router in the context, and both must be the same
        // object.
        QCOMPARE(_context->router(), &_app->getOrCreateRouter());
        QCOMPARE(_app->getOrCreateRouter().router().location(), QStringLiteral("/login"));
        QVERIFY(_app->findChild<QWidget *>(QStringLiteral("DesktopLoginScope")));
        // The launcher needs the main application's messenger providers, which this engine lacks.
        QVERIFY(!_app->findChild<QWidget *>(QStringLiteral("GlobalChatLauncher")));
        // A default user is enough to count as signed in. The location is compared without
        // polling, so the redirect must happen within this call; only the home page itself may
        // take longer to appear.
        _context->session().setUser(mervane_shared::User{});
        QCOMPARE(_app->getOrCreateRouter().router().location(), QStringLiteral("/"));
        QVERIFY(_app->getOrCreateRouter().appNavigator());
        QTRY_VERIFY(_app->findChild<QWidget *>(QStringLiteral("HomeDesktop")));
    }

    // The first frame holds only the login page; the overlays above every page follow once the
    // window is on screen, hidden again at once included, each where it belongs and on top.
    void overlaysFollowTheFirstFrameOnScreen_data()
    {
        // Each row after the first turns on exactly one switch, so a failing row points at the
        // behaviour that broke.
        QTest::addColumn<bool>("fillsWindow");
        QTest::addColumn<bool>("hidesItself");
        QTest::addColumn<bool>("startHiddenToTray");
        QTest::newRow("corner") << false << false << false;
        QTest::newRow("whole window") << true << false << false;
        QTest::newRow("hidden by itself") << false << true << false;
        QTest::newRow("start hidden to the tray") << false << false << true;
    }
    void overlaysFollowTheFirstFrameOnScreen()
    {
        QFETCH(bool, fillsWindow);
        QFETCH(bool, hidesItself);
        QFETCH(bool, startHiddenToTray);
        // The app from init was built before the overlay is registered, so it is replaced by one
        // that starts with the overlay in the registry.
        _app.reset();
        int built = 0;
        _context->moduleRegistry().addRootOverlay(
            {1,
             [&built, hidesItself](EngineContext &, QWidget *parent) -> QWidget * {
                 // Counts the factory calls: none may happen before the window is shown, and
                 // exactly one after, even if the window is hidden and shown again.
                 ++built;
                 auto *overlay = new QLabel(QStringLiteral("overlay"), parent);
                 overlay->setObjectName(QStringLiteral("testOverlay"));
                 overlay->setMinimumSize(40, 30);
                 if (hidesItself)
                     overlay->hide();
                 return overlay;
             },
             fillsWindow});
        StartupFlags flags;
        flags.startHiddenToTray = startHiddenToTray;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Without margins the app fills the window, so the 800 by 600 in the expected geometry
        // below is also the app's own size.
        layout->setContentsMargins(0, 0, 0, 0);
        _app = std::make_unique<MyApp>(*_context, flags, &window, std::chrono::milliseconds(1));
        layout->addWidget(_app.get());
        // A turn of the event loop with the window still hidden shows that the overlay waits for
        // the window and not merely for the next queued call.
        QCoreApplication::processEvents();
        QCOMPARE(built, 0);

        window.resize(800, 600);
        window.show();
        QTRY_COMPARE(built, 1);
        auto *overlay = _app->findChild<QLabel *>(QStringLiteral("testOverlay"));
        QVERIFY(overlay);
        // The hide has to be seen before the window is shown again; otherwise it could still
        // arrive after the second show and undo it.
        if (startHiddenToTray)
            QTRY_VERIFY(!window.isVisible());
        window.show();
        QTRY_VERIFY(_app->isVisible());
        // An overlay that its factory hid must stay hidden when the window appears; the app may
        // not show it by force.
        QCOMPARE(overlay->isVisible(), !hidesItself);
        // In the corner case the overlay takes its size hint and keeps 16 pixels from the right
        // and bottom edges: a hint of 60 by 30 would put its top left corner at x 724, y 554.
        const QRect expected = fillsWindow ? _app->rect()
                                           : QRect(QPoint(800 - 16 - overlay->sizeHint().width(),
                                                          600 - 16 - overlay->sizeHint().height()),
                                                   overlay->sizeHint());
        QCOMPARE(overlay->geometry(), expected);
        // childAt returns the topmost visible child at a point, so this proves the overlay lies
        // above the page. A hidden overlay could not be found this way.
        if (!hidesItself)
            QCOMPARE(_app->childAt(overlay->geometry().center()), overlay);
        QCoreApplication::processEvents();
        QCOMPARE(built, 1);
        // The app is owned by the unique pointer and is also a child of the local window. It must
        // go first, since the window's destructor would delete it and leave the pointer dangling.
        _app.reset();
    }

    // Signed in without a selected company, the route still opens but shows a message in place of
    // the settings. The text is German because nothing here changes the language setting.
    void companySettingsWithoutCompany()
    {
        _context->session().setUser(mervane_shared::User{});
        _app->getOrCreateRouter().go(QStringLiteral("/companySettings/billing"));
        auto *label = _app->getOrCreateRouter().router().currentPage()->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Keine Firma ausgewählt."));
    }

    // Every button of the home shell leads to a page that keeps the shell's top bar with its way
    // back, says in the user's language that the area is not built yet, names no class, and the
    // way back returns home.
    void everyShellButtonHasAWayBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("back"); // the router's back arrow, or the navigator's control
        QTest::addColumn<bool>("built");   // the area has a screen of its own, so no notice
        QTest::newRow("profile") << "profileButton" << "shellBackArrow" << true;
        QTest::newRow("company settings") << "companySettingsButton" << "shellBackArrow" << true;
        QTest::newRow("settings") << "settingsButton" << "shellBackArrow" << true;
        // A module button's object name is a fixed prefix followed by the module id, so a module's
        // row is built from its id alone.
        for (const char *module : {kTimetrackingModuleId, kPlantrailModuleId, kAccountingModuleId})
            QTest::newRow(module) << QStringLiteral("moduleButton:") + QString::fromLatin1(module) << "shellBackControl"
                                  << true;
    }
    void everyShellButtonHasAWayBack()
    {
        QFETCH(QString, button);
        QFETCH(QString, back);
        QFETCH(bool, built);
        // The company is owned and selected before the user is set, because setting the user is
        // what sends the router to the home page.
        mervane_shared::Company owned = company(QStringLiteral("c1"));
        owned.companyName = QStringLiteral("Alpha");
        owned.companyRole = mervane_shared::CompanyRole::owner;
        _context->session().setCompanies(QList{owned});
        _context->session().setSelectedCompany(owned);
        _context->session().setUser(mervane_shared::User{});
        _app->resize(1100, 760);
        _app->show();
        AppShell *home = nullptr;
        // The assignment is repeated on every poll. As shownShell gives null while two shells are
        // visible, this waits until one shell is left and it is the home one.
        QTRY_VERIFY((home = shownShell()) && home->isHome());

        QTest::mouseClick(home->findChild<QToolButton *>(button), Qt::LeftButton);
        AppShell *page = nullptr;
        QTRY_VERIFY((page = shownShell()) && !page->isHome());
        auto *way = page->findChild<QToolButton *>(back);
        QVERIFY(way && way->isVisible());
        const QString notice = _context->localizations().shellAreaNotAvailable();
        QStringList texts;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        // With built true the notice must be missing, with false it must be there. On failure the
        // visible texts are printed, joined by bars.
        QVERIFY2(texts.contains(notice) != built, qPrintable(texts.join(u'|')));
        for (const QString &text : std::as_const(texts)) {
            QVERIFY2(!text.contains(QLatin1String("Scope")) && !text.contains(QLatin1String("Screen")) &&
                         !text.contains(u'='),
                     qPrintable(text));
        }

        QTest::mouseClick(way, Qt::LeftButton);
        QTRY_VERIFY(shownShell() && shownShell()->isHome());
        QCOMPARE(_app->getOrCreateRouter().router().location(), QStringLiteral("/"));
    }

    // Follows a value through one push and pop: the task waits inside push, pop hands over 42, and
    // the task stores it.
    void navigatorPushCompletesWithThePoppedResult()
    {
        _context->session().setUser(mervane_shared::User{});
        Navigator *navigator = _app->getOrCreateRouter().appNavigator();
        QVERIFY(navigator);
        QVERIFY(!navigator->canPop());
        std::optional<QVariant> result;
        bool done = false;
        // A QCoro task runs at once up to its first suspension, so the page is already on the
        // stack and the depth is 2 without a turn of the event loop.
        auto pushing = recordPush(navigator, new QWidget, &result, &done);
        QCOMPARE(navigator->depth(), 2);
        navigator->pop(QVariant(42));
        // The waiting coroutine may be resumed later than the pop, so the flag is polled before
        // the result is read.
        QTRY_VERIFY(done);
        QCOMPARE(result.value_or(QVariant()).toInt(), 42);
        navigator->pop(QVariant(1)); // the bottom page stays
        QCOMPARE(navigator->depth(), 1);
    }

    void relayOpensTheDayWhenTheScreenListens()
    {
        _context->session().setCompanies(QList{company(QStringLiteral("c1")), company(QStringLiteral("c2"))});
        _context->session().setUser(mervane_shared::User{});
        QList<Json> received;
        // The requested company is the second of two and its id is padded with spaces, so the
        // selection below can only match if the relay trims the id and really switches.
        const Json request = {{"request_id", OpenDayRelay::kRequestId},
                              {"payload", {{"company_id", " c2 "}, {"starts_at", "2024-05-01T08:00:00"}, {"appointment_id", "a"}}}};
        _context->events().dispatchEvent(request);
        // The company is selected while the event is dispatched; the change of route comes later
        // and is polled.
        QCOMPARE(_context->session().selectedCompanyId().value_or(QString()), QStringLiteral("c2"));
        QTRY_COMPARE(_app->getOrCreateRouter().router().location(), QStringLiteral("/activity/appointments"));
        // The time-tracking screen on that route listens: it shows the day in its appointments tab.
        QTRY_VERIFY(!_app->openDayRelay().isPolling());
        auto *screen = _app->findChild<DesktopTimeTrackingScreen *>();
        QVERIFY(screen);
        QCOMPARE(screen->viewModel().range().viewMode, timetracking::TimeViewMode::day);
        // The appointment starts at 08:00, but the focused date is the start of that day: 1 May
        // 2024, 00:00.
        QCOMPARE(screen->viewModel().range().focusedDate, QDate(2024, 5, 1).startOfDay());
        QCOMPARE(screen->viewModel().tabIndex(), 1);
        // Registered after the first request is finished, so the list receives the second request
        // alone.
        _context->events().registerListener(QLatin1String(OpenDayRelay::kTargetId),
                                            [&received](const Json &event) { received << event; });
        _context->events().dispatchEvent(request);
        QTRY_COMPARE(received.size(), 1);
        // The payload is passed on as it was sent, including the spaces around c2 that were
        // trimmed for the selection.
        QCOMPARE(received[0]["payload"], request["payload"]);
        QVERIFY(!_app->openDayRelay().isPolling());
    }

    // No user is signed in, so no time-tracking screen opens to listen and the relay polls until
    // its limit.
    void relayGivesUpAndASecondRequestRestarts()
    {
        const Json request = {{"request_id", OpenDayRelay::kRequestId}, {"payload", {{"company_id", "c1"}}}};
        _context->events().dispatchEvent(request);
        QTRY_VERIFY(_app->openDayRelay().ticks() >= 10);
        _context->events().dispatchEvent(request);
        // The count had reached at least 10, so a value below 10 can only mean that the second
        // request started it afresh.
        QTRY_VERIFY(_app->openDayRelay().ticks() < 10);
        QTRY_VERIFY(!_app->openDayRelay().isPolling());
        QCOMPARE(_app->openDayRelay().ticks(), OpenDayRelay::kMaxTicks);
    }

    // Covers two unusable payloads: a company id that is blank once trimmed, and a payload that is
    // a string instead of an object. Neither may start polling or leave the login page.
    void relayWithoutCompanyDoesNothing()
    {
        _context->events().dispatchEvent(Json{{"request_id", OpenDayRelay::kRequestId}, {"payload", {{"company_id", "  "}}}});
        _context->events().dispatchEvent(Json{{"request_id", OpenDayRelay::kRequestId}, {"payload", "x"}});
        // The relay goes on in a queued call, if at all: one queued after it runs later.
        bool queuedAfter = false;
        QTimer::singleShot(0, this, [&queuedAfter] { queuedAfter = true; });
        QTRY_VERIFY(queuedAfter);
        QVERIFY(!_app->openDayRelay().isPolling());
        QCOMPARE(_app->getOrCreateRouter().router().location(), QStringLiteral("/login"));
    }

    // The language setting reaches what the toolkit draws itself: a date picker's month and day
    // names, the dates of the process locale and the toolkit's own dialog texts.
    void theToolkitFollowsTheLanguageSetting_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "de" << "März" << "Abbrechen";
        QTest::newRow("English") << "en" << "March" << "Cancel";
        QTest::newRow("foreign falls back to German") << "fr" << "März" << "Abbrechen";
    }
    void theToolkitFollowsTheLanguageSetting()
    {
        QFETCH(QString, code);
        QFETCH(QString, march);
        QFETCH(QString, cancel);
        // From the other language, so that the switch itself is what changes the texts.
        QCoro::waitFor(saveLocale(&_context->settings(), code == u"en" ? QStringLiteral("de") : QStringLiteral("en")));
        QCoro::waitFor(saveLocale(&_context->settings(), code));
        _app->resize(900, 700);
        _app->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app.get()));

        bool done = false;
        std::optional<QDate> picked;
        auto task = pickDate(_app.get(), &picked, &done);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = shownCalendar()));
        // The object name is the one Qt's calendar gives its month button, which has no public
        // accessor.
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), march);
        // Every code but "en" counts as German here, so the "fr" row expects German names and
        // rejects English ones.
        const QLocale shown(code == u"en" ? QLocale::English : QLocale::German);
        const QLocale other(code == u"en" ? QLocale::German : QLocale::English);
        auto *days = calendar->findChild<QAbstractItemView *>();
        QVERIFY(days);
        QStringList headers;
        // The calendar draws its weekday names as the first row of its table, so they are read
        // from row 0 of the model.
        for (int column = 0; column < days->model()->columnCount(); ++column)
            headers << days->model()->index(0, column).data().toString();
        // Contains on a string list compares whole entries, so a short name that merely begins the
        // other language's name does not match.
        QVERIFY2(headers.contains(shown.dayName(1, QLocale::ShortFormat)), qPrintable(headers.join(u',')));
        QVERIFY2(!headers.contains(other.dayName(1, QLocale::ShortFormat)), qPrintable(headers.join(u',')));
        // A default QLocale follows the process default. Day 14 cannot be taken for a month, so
        // the order shows: 14.12.26 in German against 12/14/26 in English.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat),
                 shown.toString(QDate(2026, 12, 14), QLocale::ShortFormat));
        // Qt looks up the texts of its standard dialog buttons in this context. Without a
        // translation the source text comes back, so the German rows are the ones that prove a
        // translator is installed.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        QTest::mouseClick(calendar->window()->findChild<QPushButton *>(QStringLiteral("datePickerCancel")),
                          Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(!picked);
    }

    // The switch fades from a picture of the old look, which lets every click through to the
    // restyled page below and goes once the fade is over.
    void aThemeSwitchFadesOutTheOldLook()
    {
        _app->resize(640, 480);
        _app->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app.get()));
        // Taken before the switch, as the veil must show exactly this picture.
        const QImage before = _app->grab().toImage();

        QCoro::waitFor(saveThemeMode(&_context->settings(), true));
        auto *veil = _app->findChild<QLabel *>(QStringLiteral("themeFade"));
        QVERIFY(veil);
        QVERIFY(veil->isVisible());
        QCOMPARE(veil->geometry(), _app->rect());
        QVERIFY(veil->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A spinner may turn between the grab and the switch; all else is the veil's picture.
        const auto withoutSpinners = [this](QImage image) {
            QPainter painter(&image);
            for (const Spinner *spinner : _app->findChildren<Spinner *>()) {
                if (spinner->isVisible())
                    painter.fillRect(QRect(spinner->mapTo(_app.get(), QPoint()), spinner->size()), Qt::magenta);
            }
            // Painting has to end before the image is handed back, since a painter must not stay
            // active on an image that is moved or destroyed.
            painter.end();
            return image;
        };
        // Images of different formats do not compare as equal even if they look alike, so the
        // veil's picture is converted first.
        QCOMPARE(withoutSpinners(veil->pixmap().toImage().convertToFormat(before.format())),
                 withoutSpinners(before));
        auto *fade = veil->findChild<QPropertyAnimation *>();
        QVERIFY(fade);
        QCOMPARE(fade->duration(), 200);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::Linear);
        QCOMPARE(fade->endValue().toDouble(), 0.0);
        // The limit of two seconds leaves ample room for the 200 millisecond fade.
        QTRY_VERIFY_WITH_TIMEOUT(!_app->findChild<QLabel *>(QStringLiteral("themeFade")), 2000);

        QCoro::waitFor(saveThemeMode(&_context->settings(), false));
        QTRY_VERIFY_WITH_TIMEOUT(!_app->findChild<QLabel *>(QStringLiteral("themeFade")), 2000);
    }

    // The app is not shown in this test, so there is no old look on screen to fade from and no
    // veil may be made.
    void aThemeSwitchWhileHiddenFadesNothing()
    {
        QCoro::waitFor(saveThemeMode(&_context->settings(), true));
        QVERIFY(!_app->findChild<QLabel *>(QStringLiteral("themeFade")));
        QCoro::waitFor(saveThemeMode(&_context->settings(), false));
    }

    void startHiddenInTrayHidesAfterTheFirstFrame()
    {
        // A second app on the same context, kept on the stack so that it is gone before cleanup
        // takes the context down.
        MyApp hidden(*_context, StartupFlags{true, true, true});
        hidden.show();
        // Showing works at first; the hide must come later from the event loop, not from within
        // show.
        QVERIFY(hidden.isVisible());
        QTRY_VERIFY(!hidden.isVisible());
    }

private:
    /// The one shell on screen.
    AppShell *shownShell() const
    {
        AppShell *shown = nullptr;
        for (AppShell *shell : _app->findChildren<AppShell *>()) {
            if (shell->isVisible()) {
                // Two visible shells give no clear answer, so the result is null, just as when
                // none is visible, and polling callers keep waiting.
                if (shown)
                    return nullptr;
                shown = shell;
            }
        }
        return shown;
    }

    // Members are destroyed in reverse order, so the app goes before the context and the context
    // before the folder even if cleanup did not reset them.
    std::unique_ptr<test::TestAppFolder> _folder;
    std::unique_ptr<EngineContext> _context;
    std::unique_ptr<MyApp> _app;
};

// The class is declared in a source file, so the generated moc code has to be included after it
// for its meta-object to be defined.
QTEST_MAIN(TstMyApp)
#include "tst_my_app.moc"
