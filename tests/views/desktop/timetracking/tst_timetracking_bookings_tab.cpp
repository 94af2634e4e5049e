/*
 * Drives the bookings tab of the desktop time tracking screen from the outside: it clicks buttons,
 * fills dialogs and drags blocks, then checks the widgets, the requests the fake backend recorded
 * and, once, the local database. Each test gets a fresh engine with a fixed clock and a signed-in
 * owner. A test registers the server replies its start-up depends on, calls open() to build the
 * window and wait for the first loads, and then acts. Held replies freeze a request half way, so
 * that the state between sending and answer can be checked before release() lets it finish.
 */
#include "api/api.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/support/task_helpers.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/spinner.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/timetracking/timetracking_bookings_tab_view_model.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_booking_dialogs.h"
#include "views/desktop/timetracking/timetracking_bookings_tab.h"
#include "views/desktop/timetracking/timetracking_loading_dialog.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>

namespace tst_timetracking_bookings_tab {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;

namespace {

// A Wednesday. Its week runs from Monday 2 March to Sunday 8 March, which is the range the label
// test expects.
const QDate kToday(2026, 3, 4);

// Finds the first visible T below root, or null if there is none. A dialog that is closed but not
// yet deleted is hidden, so it does not count, and a null result serves as the check that a dialog
// is gone.
template <typename T>
T *shown(QWidget *root)
{
    for (T *widget : root->findChildren<T *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Returns the texts in box order, so comparing the list checks the order and the absence of
// further entries as well as the texts.
QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each data row of a
// data-driven one, so no window, request log or clock setting carries over from one case to the
// next.
class TstTimetrackingBookingsTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // A path without a reply of its own gets an empty JSON object with status 200, so each
        // test needs to register only the answers it cares about.
        _engine->backend.setDefaultReply(test::reply(200, Json::object()));
        // The context takes ownership below. The raw pointer is kept so a test can move the time,
        // and it is valid only as long as the engine lives.
        _clock = new FixedClock(QDateTime(kToday, QTime(10, 7)));
        _engine->context->setClock(std::unique_ptr<Clock>(_clock));
        // The database of u1 has to be open before the session names that user. The saving test
        // later reads its pending rows from this same database.
        QVERIFY(QCoro::waitFor(test::finished(_engine->context->databaseProvider().switchToUser("u1"))));
        SessionState &session = _engine->context->session();
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Muster Bau"), true, CompanyRole::owner);
        // The user is also listed as an owner among the company's members, under the same id as
        // the session user set below.
        company.member = QList{test::person("u1", "Max", "Muster", QString(), CompanyRole::owner)};
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Max", "Muster"));
    }
    void cleanup()
    {
        // The widgets go first because they were built on the engine's context. Then the database
        // is closed and waited for while the context still exists, and the engine goes last.
        _window.reset();
        if (const auto database = _engine->context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        _engine.reset();
    }

    // The two rows stand on either side of the rounding point: 10:07 is 7 minutes from 10:00 and 8
    // from 10:15, so it goes down, while 10:08 is 8 and 7 minutes away and goes up. The end is one
    // hour after the rounded start.
    void newEntryProposesTheNearestQuarterHours_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("10:07") << QTime(10, 7) << "04.03.2026 10:00" << "04.03.2026 11:00";
        QTest::newRow("10:08") << QTime(10, 8) << "04.03.2026 10:15" << "04.03.2026 11:15";
    }
    void newEntryProposesTheNearestQuarterHours()
    {
        QFETCH(QTime, now);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // The clock is moved before the window is built, so that the whole screen sees the time of
        // this row.
        _clock->set(QDateTime(kToday, now));
        open();
        // Start-up may already have asked for the list, so the later check compares against this
        // count and not against a fixed number.
        const int listed = requestCount("/api/timetracking/list");
        QTest::mouseClick(tab()->findChild<QPushButton *>(QStringLiteral("bookingsNewEntry")), Qt::LeftButton);
        TimetrackingEntryDialog *dialog = nullptr;
        // The macro evaluates the expression again until it is true or time runs out, so the
        // assignment inside it leaves the pointer set as soon as the dialog appears.
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("bookingDialogTitle"))->text(), QStringLiteral("Zeit erfassen"));
        QCOMPARE(dialog->startField()->box()->text(), start);
        QCOMPARE(dialog->endField()->box()->text(), end);
        // A new entry has nothing to delete, and its task box stays disabled as long as no project
        // is chosen.
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("entryDelete")));
        QVERIFY(!dialog->choices()->taskBox()->isEnabled());
        // The description carries its label above the box, as the drop-downs do.
        auto *descriptionLabel = dialog->findChild<QLabel *>(QStringLiteral("entryDescriptionLabel"));
        QCOMPARE(descriptionLabel->text(), QStringLiteral("Beschreibung / Notizen"));
        QCOMPARE(descriptionLabel->buddy(), dialog->findChild<QWidget *>(QStringLiteral("entryDescription")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("entryCancel")), Qt::LeftButton);
        // The toolbar reloads with the server once the dialog has closed.
        QTRY_COMPARE(requestCount("/api/timetracking/list"), listed + 1);
        QVERIFY(!shown<TimetrackingEntryDialog>(_window.get()));
    }

    // 29 March 2026 is the day European clocks go forward at night. There, midnight plus nine
    // elapsed hours would read 10:00, so the expected 09:00 holds only if the start is set as a
    // time of day.
    void monthDayProposesNineOClock()
    {
        open();
        fireAndForget(tab()->createEntryOnDay(QDate(2026, 3, 29)));
        TimetrackingEntryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        QCOMPARE(dialog->start(), QDateTime(QDate(2026, 3, 29), QTime(9, 0)));
        QCOMPARE(dialog->end(), QDateTime(QDate(2026, 3, 29), QTime(10, 0)));
    }

    void editedBookingKeepsItsProjectAndLoadsTasksOnce()
    {
        open();
        // The reply is held so that the spinner can be seen while the request is open. It names
        // only T2, so neither the project nor the task of the row below is known to the server's
        // answers.
        test::ReplyHandle tasks = _engine->backend.on(
            "GET", "/api/tasks/list", test::reply(200, Json{{"tasks", Json::array({Json{{"id", "T2"}, {"name", "Zuschnitt"}}})}}).held());
        TimeEntry row;
        row.serverId = QStringLiteral("S1");
        row.userId = QStringLiteral("u1");
        row.companyId = QStringLiteral("c1");
        row.start = QDateTime(kToday, QTime(8, 0));
        row.end = QDateTime(kToday, QTime(9, 0));
        // Ids that no loaded list contains. The boxes have to offer a placeholder entry for each,
        // or opening the dialog would silently drop the booking's project and task.
        row.projectId = QStringLiteral("P-gone");
        row.taskId = QStringLiteral("T-gone");
        fireAndForget(tab()->openEntryDialog(row));
        TimetrackingEntryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("bookingDialogTitle"))->text(), QStringLiteral("Zeit bearbeiten"));
        QComboBox *project = dialog->choices()->projectBox();
        QComboBox *task = dialog->choices()->taskBox();
        QCOMPARE(items(project), (QStringList{"— Kein Projekt —", "Aktuelles Projekt"}));
        QCOMPARE(project->currentText(), QStringLiteral("Aktuelles Projekt"));
        QCOMPARE(items(task), (QStringList{"— Kein Task —", "Aktueller Task"}));
        QVERIFY(task->isEnabled());
        auto *spinner = dialog->findChild<Spinner *>(QStringLiteral("entryTaskSpinner"));
        QTRY_VERIFY(tasks.isWaiting());
        QVERIFY(spinner->isVisible());
        tasks.release();
        QTRY_VERIFY(!spinner->isVisible());
        // The loaded task is added behind the placeholder, which stays because T-gone is not in
        // the answer.
        QCOMPARE(items(task), (QStringList{"— Kein Task —", "Aktueller Task", "Zuschnitt"}));
        QCOMPARE(requestCount("/api/tasks/list"), 1);

        // Chosen again later, the tasks are held already.
        dialog->reject();
        QTRY_VERIFY(!shown<TimetrackingEntryDialog>(_window.get()));
        fireAndForget(tab()->openEntryDialog(row));
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        // The held tasks fill the box; a load of them would show the spinner and be under way.
        QTRY_COMPARE(items(dialog->choices()->taskBox()), (QStringList{"— Kein Task —", "Aktueller Task", "Zuschnitt"}));
        QVERIFY(!dialog->findChild<Spinner *>(QStringLiteral("entryTaskSpinner"))->isVisible());
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(requestCount("/api/tasks/list"), 1);
        project = dialog->choices()->projectBox();
        project->setCurrentIndex(0);
        // Qt emits activated only when a user picks an item, not on setCurrentIndex, so the signal
        // is sent by hand to make the dialog react as it would to a real choice.
        Q_EMIT project->activated(0);
        // Index 0 is the entry for no project. Choosing it has to clear the task too and lock its
        // box, since a task is only offered within a project.
        QCOMPARE(dialog->choices()->projectId(), std::nullopt);
        QCOMPARE(dialog->choices()->taskId(), std::nullopt);
        QVERIFY(!dialog->choices()->taskBox()->isEnabled());
    }

    // The quarter nearest to 10:05 is 10:00, which would leave an entry with no length. The stored
    // end is expected at 10:15, so the shortest booking is one quarter of an hour.
    void savingTenToTenFiveStoresAQuarterHour()
    {
        open();
        test::ReplyHandle created =
            _engine->backend.on("POST", "/api/timetracking/create", test::reply(201, Json{{"id", "S9"}}).held());
        fireAndForget(tab()->openEntryDialog(std::nullopt, QDateTime(kToday, QTime(10, 0)), QDateTime(kToday, QTime(10, 5))));
        TimetrackingEntryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("entrySave")), Qt::LeftButton);
        QTRY_VERIFY(!shown<TimetrackingEntryDialog>(_window.get()));
        // The server's answer is still held here, so a row found now proves that the entry is
        // written locally without waiting for the server.
        const SqlRows rows = QCoro::waitFor(_engine->context->databaseProvider().current()->cacheListPending(
            QString("u1"), QString("c1")));
        QCOMPARE(rows.size(), 1);
        // Times are stored in UTC. 10:00 local time is expected as 09:00Z, so the test needs a
        // local zone one hour ahead of UTC on this date.
        QCOMPARE(rows.first().value("start").toString(), QStringLiteral("2026-03-04T09:00:00.000Z"));
        QCOMPARE(rows.first().value("end").toString(), QStringLiteral("2026-03-04T09:15:00.000Z"));
        QCOMPARE(rows.first().value("user_id").toString(), QStringLiteral("u1"));
        QTRY_VERIFY(created.isWaiting());
        created.release();
        // Only after the release can the entry turn to confirmed. The check for an empty list
        // comes first because first() must not be called on one.
        QTRY_VERIFY(!screen()->bookings().entries().isEmpty()
                    && screen()->bookings().entries().first()->status == u"confirmed");
    }

    // Editing a start field takes two steps, date and then time. Confirming the date takes effect
    // at once, and cancelling the second step must leave it in place with the old time: 04.03.
    // 10:00 becomes 10.03. 10:00.
    void dateIsKeptWhenTheTimePickerIsCancelled()
    {
        open();
        fireAndForget(tab()->openEntryDialog());
        TimetrackingEntryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<TimetrackingEntryDialog>(_window.get())));
        QTest::mouseClick(dialog->startField()->box(), Qt::LeftButton);
        DatePickerDialog *dates = nullptr;
        QTRY_VERIFY((dates = shown<DatePickerDialog>(_window.get())));
        dates->calendar()->setSelectedDate(QDate(2026, 3, 10));
        QTest::mouseClick(dates->findChild<QPushButton *>(QStringLiteral("datePickerConfirm")), Qt::LeftButton);
        TimePickerDialog *times = nullptr;
        QTRY_VERIFY((times = shown<TimePickerDialog>(_window.get())));
        QCOMPARE(dialog->startField()->box()->text(), QStringLiteral("10.03.2026 10:00"));
        // A time unlike the current one is entered before cancelling, so the checks below would
        // notice if the abandoned 14:30 were taken over.
        times->editor()->setTime(QTime(14, 30));
        QTest::mouseClick(times->findChild<QPushButton *>(QStringLiteral("timePickerCancel")), Qt::LeftButton);
        QTRY_VERIFY(!shown<TimePickerDialog>(_window.get()));
        QCOMPARE(dialog->start(), QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        QCOMPARE(dialog->startField()->box()->text(), QStringLiteral("10.03.2026 10:00"));
    }

    void clockInStartsForTheViewedUserAndShowsItsError()
    {
        open();
        // The refusal is held back to keep the waiting state on screen: the clock-in dialog
        // closed, the loading dialog open and the punch button disabled. Once it is released, the
        // toast shows the server's error text behind a prefix, and the button works again.
        test::ReplyHandle answer = _engine->backend.on(
            "POST", "/api/timetracking/clockin", test::reply(409, Json{{"error", "Bereits eingestempelt"}}).held());
        auto *punch = tab()->findChild<QPushButton *>(QStringLiteral("bookingsPunch"));
        QCOMPARE(punch->text(), QStringLiteral("Einstempeln"));
        QTest::mouseClick(punch, Qt::LeftButton);
        TimetrackingClockInDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<TimetrackingClockInDialog>(_window.get())));
        QVERIFY(!dialog->choices()->taskBox()->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("clockInStart")), Qt::LeftButton);
        QTRY_VERIFY(shown<TimetrackingLoadingDialog>(_window.get()));
        QVERIFY(!shown<TimetrackingClockInDialog>(_window.get()));
        QTRY_VERIFY(answer.isWaiting());
        QVERIFY(!punch->isEnabled());
        // The backend has recorded the request although its answer is still held, so the body can
        // be read now. The user id is that of the viewed user, and billable is true without being
        // touched.
        const test::RecordedRequest request = lastRequest("/api/timetracking/clockin");
        QCOMPARE(request.json()["user_id"], Json("u1"));
        QCOMPARE(request.json()["billable"], Json(true));
        answer.release();
        QTRY_VERIFY(!shown<TimetrackingLoadingDialog>(_window.get()));
        QTRY_COMPARE(toastText(), QStringLiteral("Exception: Bereits eingestempelt"));
        // The screen's failures stand on the error colour.
        QCOMPARE(_window->findChild<Toast *>()->tone(), ToastTone::error);
        QVERIFY(punch->isEnabled());
    }

    void clockOutFailureIsShownWithTheWaitingDialogClosed()
    {
        // Registered before open(), because the running entry is fetched during start-up and the
        // button takes its text from it. The start is sent in UTC, while the button shows it as
        // local time, 08:15.
        _engine->backend.on("GET", "/api/timetracking/running",
                            test::reply(200, Json{{"entry", Json{{"id", "R1"}, {"start", QDateTime(kToday, QTime(8, 15)).toUTC().toString(Qt::ISODate).toStdString()}}}}));
        open();
        auto *punch = tab()->findChild<QPushButton *>(QStringLiteral("bookingsPunch"));
        QTRY_COMPARE(punch->text(), QStringLiteral("Ausstempeln (08:15)"));
        // The toolbar lays the longer text out in a later turn of the loop.
        QTRY_VERIFY(punch->width() >= punch->sizeHint().width());
        _engine->backend.on("POST", "/api/timetracking/clockout", test::reply(500, Json::object()));
        QTest::mouseClick(punch, Qt::LeftButton);
        // The 500 answer has an empty body without an error text, so the toast falls back to a
        // fixed message.
        QTRY_COMPARE(toastText(), QStringLiteral("Exception: Clock-out failed"));
        QVERIFY(!shown<TimetrackingLoadingDialog>(_window.get()));
        QCOMPARE(lastRequest("/api/timetracking/clockout").json()["entry_id"], Json("R1"));
        // The running entry came without a project, and the request then leaves the key out.
        QVERIFY(!lastRequest("/api/timetracking/clockout").json().contains("project_id"));
    }

    void toolbarShowsTheTotalAndTheWeekendSwitch()
    {
        // One entry from 07:00 to 09:45 gives 2 hours and 45 minutes, shown as 02:45.
        _engine->backend.on("GET", "/api/timetracking/list",
                            test::reply(200, Json{{"entries", Json::array({Json{
                                                     {"id", "S1"},
                                                     {"start", QDateTime(kToday, QTime(7, 0)).toUTC().toString(Qt::ISODate).toStdString()},
                                                     {"end", QDateTime(kToday, QTime(9, 45)).toUTC().toString(Qt::ISODate).toStdString()}}})}}));
        open();
        auto *total = tab()->findChild<QLabel *>(QStringLiteral("bookingsTotal"));
        QTRY_COMPARE(total->text(), QStringLiteral("02:45 gesamt"));
        QVERIFY(total->font().bold());
        QCOMPARE(tab()->findChild<QWidget *>(QStringLiteral("bookingsWeekend"))->toolTip(),
                 QStringLiteral("Wochenenden anzeigen"));
        auto *weekend = tab()->findChild<QAbstractButton *>(QStringLiteral("bookingsWeekendSwitch"));
        QVERIFY(weekend->isChecked());
        weekend->click();
        QVERIFY(!screen()->viewModel().range().showWeekend);
    }

    // At the default window and narrower ones the whole toolbar stays in view, the actions and
    // the weekend switch included: it wraps rather than scrolls.
    void toolbarActionsStayInView_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("default window") << QSize(1280, 720);
        QTest::newRow("narrow window") << QSize(1000, 720);
    }
    void toolbarActionsStayInView()
    {
        QFETCH(QSize, window);
        open(window);
        for (const char *name : {"bookingsNewEntry", "bookingsPunch", "bookingsWeekendSwitch", "bookingsTotal"}) {
            auto *widget = tab()->findChild<QWidget *>(QLatin1String(name));
            // The visible region shrinks when a parent clips the widget, so equality with the full
            // rectangle means no edge is cut off. The check is repeated until the layout has
            // settled, and a failure prints the widget's name.
            QTRY_VERIFY2(widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect(), name);
        }

        auto *punch = tab()->findChild<QPushButton *>(QStringLiteral("bookingsPunch"));
        QCOMPARE(punch->text(), QStringLiteral("Einstempeln"));
        QTest::mouseClick(punch, Qt::LeftButton);
        QTRY_VERIFY(shown<TimetrackingClockInDialog>(_window.get()));
    }

    void rangeLabelFollowsTheApplicationsLocale()
    {
        open();
        auto *label = tab()->findChild<QLabel *>(QStringLiteral("rangeLabel"));
        // A locale set on the window passes down to its children. The label is compared without
        // waiting, so it has to rewrite its text during the change itself.
        _window->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(label->text(), QStringLiteral("March 2, 2026 – March 8, 2026"));
        _window->setLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(label->text(), QStringLiteral("2. März 2026 – 8. März 2026"));
        QVERIFY(label->font().bold());
    }

    void blockDraggedAnHourDownIsStagedAndSent()
    {
        _engine->backend.on("GET", "/api/timetracking/list",
                            test::reply(200, Json{{"entries", Json::array({Json{
                                                     {"id", "S1"},
                                                     {"start", QDateTime(kToday, QTime(7, 0)).toUTC().toString(Qt::ISODate).toStdString()},
                                                     {"end", QDateTime(kToday, QTime(8, 0)).toUTC().toString(Qt::ISODate).toStdString()}}})}}));
        // Held so that the request can be examined before the server has answered the move.
        test::ReplyHandle update = _engine->backend.on("PUT", "/api/timetracking/update", test::reply(200).held());
        open();
        TimetrackingWeekGrid *grid = tab()->weekCalendar()->grid();
        QTRY_COMPARE(grid->segments().size(), 1);
        QCOMPARE(grid->inputs().days.size(), 7);
        const QPointF press = grid->blockRect(grid->segments().first()).center();
        // The drag goes 64 pixels straight down, which at this window size has to come out as one
        // hour, from 07:00 to 08:00, on the same day.
        const QPointF to = press + QPointF(0, 64);
        // The steps are press, a move to 32 pixels, a move to 64 and release. As in real mouse
        // events, a move names no button of its own but lists the held one, and the release no
        // longer lists the button just let go.
        for (const auto &[type, at, held, button] :
             {std::tuple{QEvent::MouseButtonPress, press, Qt::MouseButtons(Qt::LeftButton), Qt::LeftButton},
              std::tuple{QEvent::MouseMove, (press + to) / 2, Qt::MouseButtons(Qt::LeftButton), Qt::NoButton},
              std::tuple{QEvent::MouseMove, to, Qt::MouseButtons(Qt::LeftButton), Qt::NoButton},
              std::tuple{QEvent::MouseButtonRelease, to, Qt::MouseButtons(Qt::NoButton), Qt::LeftButton}}) {
            QMouseEvent event(type, at, grid->mapToGlobal(at), button, held, Qt::NoModifier);
            // Sent straight to the grid and handled before the call returns, so the four steps
            // arrive in order whatever widget lies under the real pointer.
            QApplication::sendEvent(grid, &event);
        }
        QTRY_VERIFY(update.isWaiting());
        const Json body = lastRequest("/api/timetracking/update").json();
        QCOMPARE(body["entry_id"], Json("S1"));
        // QDateTime compares points in time, so the start parsed from the body equals the local
        // 08:00 even if it was sent in UTC.
        QCOMPARE(QDateTime::fromString(QString::fromStdString(body["start"].get<std::string>()), Qt::ISODateWithMs),
                 QDateTime(kToday, QTime(8, 0)));
        update.release();
    }

    void monthViewOpensADayAndClosedMonthsAreInert()
    {
        // February 2026 is closed. The second item has the right month but year 0, and must not
        // close March 2026, as the check on 2 March shows.
        _engine->backend.on("GET", "/api/timetracking/closing/settings/get",
                            test::reply(200, Json{{"settings", Json{{"mode", "manual"}}},
                                                  {"closed_months", Json::array({Json{{"year", 2026}, {"month", 2}},
                                                                                 Json{{"year", 0}, {"month", 3}}})}}));
        open();
        screen()->viewModel().selectViewMode(2);
        TimetrackingMonthCalendar *month = tab()->monthCalendar();
        QTRY_VERIFY(month->isVisible());
        QCOMPARE(month->inputs().monthStart, QDate(2026, 3, 1));
        // The predicate may still be unset when the month first appears, so it is tested before it
        // is called, and the wait goes on until the closed months have arrived.
        QTRY_VERIFY(month->inputs().isClosedDay && month->inputs().isClosedDay(QDate(2026, 2, 27)));
        QVERIFY(!month->inputs().isClosedDay(QDate(2026, 3, 2)));
        QVERIFY(month->inputs().absenceMarkers.isEmpty());
        const QPointF cell = month->cellRect(QDate(2026, 3, 10)).center();
        QTest::mouseClick(month, Qt::LeftButton, {}, cell.toPoint());
        // A click on a day cell changes the view mode at once. The day view reuses the week
        // calendar, with a single day in its grid instead of seven.
        QCOMPARE(screen()->viewModel().range().viewMode, timetracking::TimeViewMode::day);
        QTRY_VERIFY(tab()->weekCalendar()->isVisible());
        QCOMPARE(tab()->weekCalendar()->grid()->inputs().days, QList<QDate>{QDate(2026, 3, 10)});
    }

private:
    // Builds and shows the window, then waits until the start-up traffic is over. Replies that
    // start-up should see must be registered before the call, and tab() and screen() find nothing
    // until it has been made.
    void open(QSize size = QSize(1280, 800))
    {
        _window = std::make_unique<QWidget>();
        _window->resize(size);
        auto *scope = new TimetrackingScope(*_engine->context,
                                            TimetrackingScope::ScreenInputs{true, QStringLiteral("bookings"), std::nullopt},
                                            _window.get());
        // The scope is a plain child without a layout around it, so it does not follow the
        // window's size and is given it here.
        scope->resize(size);
        _window->show();
        // The start-up loads end with the running entry.
        QTRY_COMPARE(requestCount("/api/timetracking/running"), 1);
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
    }
    DesktopTimeTrackingScreen *screen() const { return _window->findChild<DesktopTimeTrackingScreen *>(); }
    TimetrackingBookingsTab *tab() const { return _window->findChild<TimetrackingBookingsTab *>(); }
    // Lets a dialog coroutine run on while the test works the dialog it opened. The call inside is
    // qualified because this member hides the namespace function of the same name.
    void fireAndForget(QCoro::Task<> task)
    {
        palvero::fireAndForget(std::move(task), _engine->context->log(), QStringLiteral("test"));
    }
    // Gives an empty string while there is no toast, so callers can simply retry the comparison
    // until one appears.
    QString toastText() const
    {
        auto *toast = _window->findChild<Toast *>();
        return toast ? toast->text() : QString();
    }
    // Matches on the path alone and counts requests since init(), those of start-up included.
    int requestCount(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : _engine->backend.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }
    // Keeps overwriting the result, so the latest match wins. Without a match the returned request
    // is default-constructed, so callers first wait for some sign that the request went out.
    test::RecordedRequest lastRequest(const QByteArray &path) const
    {
        test::RecordedRequest found;
        for (const auto &request : _engine->backend.requests()) {
            if (request.path() == path)
                found = request;
        }
        return found;
    }

    // Declared before the window, so that even without cleanup() the members are destroyed in the
    // needed order, the window first.
    std::unique_ptr<test::ShellTestEngine> _engine;
    FixedClock *_clock = nullptr;
    std::unique_ptr<QWidget> _window;
};

} // namespace tst_timetracking_bookings_tab

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included here, after the definition.
QTEST_MAIN(tst_timetracking_bookings_tab::TstTimetrackingBookingsTab)
#include "tst_timetracking_bookings_tab.moc"
