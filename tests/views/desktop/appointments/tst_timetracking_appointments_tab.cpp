/*
 * Drives the appointments tab inside the real time tracking scope, with a scripted backend and a
 * clock that tests move by hand. Each test calls open() with a role and the appointments to serve,
 * which signs in a company, builds the scope and waits for the start-up loads to settle. The test
 * then acts by real mouse events, by dialog buttons or by starting the tab's coroutines. Results
 * are read from the dialogs' forms, from the requests the backend recorded, and from the two hooks
 * that count reminder refreshes and collect messages. Replies can be held back, so that a test can
 * act while a request is still running.
 */
#include "api/api.h"
#include "app_modules.h"
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/support/task_helpers.h"
#include "toolkit/clock.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "toolkit/input_chip.h"
#include "toolkit/line_icon.h"
#include "toolkit/spinner.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/toast.h"
#include "viewmodels/appointments/timetracking_appointments_view_model.h"
#include "views/desktop/appointments/appointment_dialogs.h"
#include "views/desktop/appointments/timetracking_appointments_tab.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "viewmodels/timetracking/week_calendar_layout.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_booking_dialogs.h"
#include "views/desktop/timetracking/timetracking_month_calendar.h"
#include "views/desktop/timetracking/timetracking_scope.h"
#include "views/desktop/timetracking/timetracking_week_calendar.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::CompanyRole;

namespace {

/// An appointment of Max (u1) on 2026-03-05, 09:00 to 10:00 UTC.
Json appointment(const char *id, Json extra = Json::object())
{
    // Local time is one hour ahead of UTC on this day, so the calendars show the appointment from
    // 10:00 to 11:00.
    Json a{{"id", id},         {"company_id", "c1"}, {"user_id", "u1"},   {"created_by", "u1"},
           {"start", "2026-03-05T09:00:00Z"},        {"end", "2026-03-05T10:00:00Z"}, {"status", "planned"}};
    // Keys in `extra` replace the defaults or are added to them: a status of "cancelled" overrides
    // "planned", and a group_id is new.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        a[it.key()] = it.value();
    return a;
}

/// A point inside the month calendar's cell of `day`; (-1, -1) when it shows no such cell.
QPointF pointOfDay(const TimetrackingMonthCalendar *month, const QDate &day)
{
    // Scans row by row in steps of 4 pixels, so the first hit lies less than 4 pixels from the
    // cell's top left corner, and the 8 added move it clear of the edge. A cell starting at x =
    // 101 is first hit at 104, giving 112.
    for (int y = 0; y < month->height(); y += 4)
        for (int x = 0; x < month->width(); x += 4)
            if (month->dayAt(QPointF(x, y)) == day)
                return QPointF(x + 8, y + 8);
    return {-1, -1};
}

// `button` is the one that caused the event and `held` are those down after it, so a release
// passes no held button and a plain hover passes neither. sendEvent delivers directly: the widget
// has handled the event when this returns.
void sendMouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButtons held,
               Qt::MouseButton button = Qt::NoButton)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

/// Press, move in steps with the button held, release: a user's drag.
void dragOn(QWidget *widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Four moves at 25, 50, 75 and 100 percent of the way; the last one reaches `to` before the
    // button is released there.
    for (int i = 1; i <= 4; ++i)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
}

} // namespace

// Every test function, and every data row, gets its own engine from init() and loses it in
// cleanup(), so requests, hooks and the clock never carry over.
class TestTimetrackingAppointmentsTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<ShellTestEngine>();
        // 10:17:42 local time. The seconds are there on purpose: proposed times have to be cut to
        // the minute, and ends are judged against this moment.
        auto clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 5), QTime(10, 17, 42)));
        // Kept as a plain pointer because the context takes over the clock in the next line; it is
        // valid until cleanup() drops the engine.
        _clock = clock.get();
        _engine->context->setClock(std::move(clock));
        registerAppModules(_engine->context->moduleRegistry());
        // Requests that a test does not script still get an answer, an empty object, so that
        // start-up loads can finish.
        _engine->backend.setDefaultReply(reply(200, Json::object()));
        _refreshes = 0;
        _messages.clear();
        _extraMembers.clear();
    }
    void cleanup()
    {
        // The scope goes first because it was built on the engine's context. The database is then
        // closed while the event loop can still serve it, and the engine goes last.
        _scope.reset();
        if (const auto database = _engine->context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(finished(database->close())));
        _engine.reset();
    }

    void createProposesTheCurrentMinuteAndRemindsAfterADismissedDialog()
    {
        open(CompanyRole::owner);
        QVERIFY(_tab->findChild<QPushButton *>(QStringLiteral("appointmentsCreate"))->isVisibleTo(_tab));
        // Started without waiting: the coroutine ends only when the dialog does, and the test has
        // to work on the open dialog.
        startTask(_tab->openCreateAppointmentDialog());
        auto *dialog = waitForDialog<AppointmentCreateDialog>();
        QVERIFY(dialog);
        // 10:17:42 is cut to 10:17, and the proposed end is one hour later.
        QCOMPARE(dialog->form().start, QDateTime(QDate(2026, 3, 5), QTime(10, 17)));
        QCOMPARE(dialog->form().end, QDateTime(QDate(2026, 3, 5), QTime(11, 17)));
        QCOMPARE(dialog->form().invited(), QStringList{"u1"});

        // The reply is held back until release(), which leaves time to dismiss the dialog while
        // the request is under way.
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/appointments/create",
                                               reply(200, Json{{"appointments", {appointment("n1")}}}).held());
        dialog->findChild<QPushButton *>(QStringLiteral("appointmentCreate"))->click();
        QTRY_COMPARE(requestCount("/api/timetracking/appointments/create"), 1);
        // Turns null when the dialog is deleted. After that the plain `dialog` pointer must not be
        // used.
        QPointer<AppointmentCreateDialog> guard(dialog);
        dialog->reject();
        QTRY_VERIFY(!guard);
        held.release();
        // The refresh has to come although the dialog that started the request is gone.
        QTRY_COMPARE(_refreshes, 1);
        QVERIFY(_messages.isEmpty());
    }

    // The calendars' gestures, by real input on the widgets, open the create dialog at their times;
    // a member's gestures open nothing.
    void calendarGesturesOpenTheCreateDialogAtTheirTimes_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("roleValue");
        QTest::addColumn<QTime>("from"); // the pointer on the week grid, Thursday 5 March
        QTest::addColumn<QTime>("to");
        QTest::addColumn<QDate>("day"); // the day long-pressed in the month
        QTest::addColumn<QDateTime>("start"); // invalid: no dialog
        QTest::addColumn<QDateTime>("end");
        const QDate thursday(2026, 3, 5);
        const int owner = int(CompanyRole::owner);
        const int member = int(CompanyRole::user);
        // The tap at 14:10 falls back to the quarter hour at 14:00, and the proposal lasts one
        // hour.
        QTest::newRow("tap, rounded down") << "tap" << owner << QTime(14, 10) << QTime(14, 10) << QDate()
                                           << QDateTime(thursday, QTime(14, 0)) << QDateTime(thursday, QTime(15, 0));
        // Pressed at 14:10 and released at 15:40. The start falls back to 14:00 and the end goes
        // on to 15:45, so the quarters touched at both ends belong to the range.
        QTest::newRow("drag down") << "drag" << owner << QTime(14, 10) << QTime(15, 40) << QDate()
                                   << QDateTime(thursday, QTime(14, 0)) << QDateTime(thursday, QTime(15, 45));
        // The same two times the other way round. The press at 15:40 now gives the end, rounded
        // down to 15:30, and the release at 14:10 gives the start, 14:00.
        QTest::newRow("drag up") << "drag" << int(CompanyRole::admin) << QTime(15, 40) << QTime(14, 10) << QDate()
                                 << QDateTime(thursday, QTime(14, 0)) << QDateTime(thursday, QTime(15, 30));
        // A day in the month has no time of its own, so the proposal begins nine hours after its
        // midnight and lasts one hour.
        QTest::newRow("long press, ordinary day") << "longPress" << owner << QTime() << QTime() << QDate(2026, 3, 10)
                                                  << QDateTime(QDate(2026, 3, 10), QTime(9, 0))
                                                  << QDateTime(QDate(2026, 3, 10), QTime(10, 0));
        // Nine hours after midnight of the day the clocks go forward.
        QTest::newRow("long press, clocks forward") << "longPress" << owner << QTime() << QTime() << QDate(2026, 3, 29)
                                                    << QDateTime(QDate(2026, 3, 29), QTime(10, 0))
                                                    << QDateTime(QDate(2026, 3, 29), QTime(11, 0));
        // The invalid start and end mark a row in which no dialog may open.
        QTest::newRow("member taps") << "tap" << member << QTime(14, 10) << QTime(14, 10) << QDate() << QDateTime()
                                     << QDateTime();
        QTest::newRow("member drags") << "drag" << member << QTime(14, 10) << QTime(15, 40) << QDate() << QDateTime()
                                      << QDateTime();
        QTest::newRow("member long-presses") << "longPress" << member << QTime() << QTime() << QDate(2026, 3, 10)
                                             << QDateTime() << QDateTime();
    }
    void calendarGesturesOpenTheCreateDialogAtTheirTimes()
    {
        QFETCH(QString, gesture);
        QFETCH(int, roleValue);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        QFETCH(QDate, day);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        // The one appointment is there so that the week grid has a block from which the column of
        // 5 March can be read.
        open(CompanyRole(roleValue), Json::array({appointment("a1")}));
        if (gesture == QLatin1String("longPress")) {
            // Mode 2 is the month, as the wait for the month calendar below confirms.
            screen().selectViewMode(2);
            auto *month = _tab->findChild<TimetrackingMonthCalendar *>();
            QTRY_VERIFY(month->isVisible());
            const QPointF at = pointOfDay(month, day);
            QVERIFY(at.x() >= 0);
            sendMouse(month, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            // Moves the clock past the long-press delay between press and release instead of
            // really waiting; the 50 ms keep it clearly beyond the limit.
            _clock->advanceMs(TimetrackingMonthCalendar::kLongPressDelay.count() + 50);
            sendMouse(month, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        } else {
            TimetrackingWeekGrid *grid = weekGrid();
            QTRY_VERIFY(grid->segmentOf(QStringLiteral("appt:a1")));
            // The middle of the block gives an x inside Thursday's column. The gestures start at
            // 14:10 or later, well below the block at 10:00 to 11:00, and so land on empty grid.
            const double x = grid->blockRect(*grid->segmentOf(QStringLiteral("appt:a1"))).center().x();
            // Turns a time into a point of that column: 14:10 is minute 850 of the day.
            const auto at = [x](QTime t) { return QPointF(x, week_calendar::yOfMinutes(t.hour() * 60 + t.minute())); };
            if (gesture == QLatin1String("tap")) {
                sendMouse(grid, QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton);
                sendMouse(grid, QEvent::MouseButtonRelease, at(from), Qt::NoButton, Qt::LeftButton);
            } else {
                dragOn(grid, at(from), at(to));
            }
        }
        if (!start.isValid()) {
            // A gesture opens its dialog while it is handled: it would be there by now.
            QVERIFY(!findDialog<AppointmentCreateDialog>());
            return;
        }
        auto *dialog = waitForDialog<AppointmentCreateDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->form().start, start);
        QCOMPARE(dialog->form().end, end);
        // Counted before the dialog is dismissed, because the loads of start-up are in the number
        // too. Dismissing must add exactly one.
        const int loads = requestCount("/api/timetracking/appointments/list");
        dialog->reject();
        QTRY_COMPARE(requestCount("/api/timetracking/appointments/list"), loads + 1);
    }

    // A tap on a day of the month shows that day without loading again.
    void aMonthTapShowsTheDayWithoutALoad()
    {
        open(CompanyRole::user, Json::array({appointment("a1")}));
        screen().selectViewMode(2);
        auto *month = _tab->findChild<TimetrackingMonthCalendar *>();
        QTRY_VERIFY(month->isVisible());
        // The count below is only a fixed base once the load caused by switching to the month has
        // been answered.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // the month's load is in
        const int loads = requestCount("/api/timetracking/appointments/list");
        const QPointF at = pointOfDay(month, QDate(2026, 3, 12));
        QVERIFY(at.x() >= 0);
        // The clock is not moved between press and release, which is what makes this a tap and not
        // a long press.
        sendMouse(month, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(month, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE(screen().range().viewMode, timetracking::TimeViewMode::day);
        QCOMPARE(screen().range().focusedDate.date(), QDate(2026, 3, 12));
        // A load would have gone out with the tap, and be under way until the backend has it.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(requestCount("/api/timetracking/appointments/list"), loads);
    }

    void aNonManagerGetsNoCreateDialog()
    {
        open(CompanyRole::user);
        QVERIFY(!_tab->findChild<QPushButton *>(QStringLiteral("appointmentsCreate"))->isVisibleTo(_tab));
        // Can be awaited directly, since without the right to create no dialog opens that would
        // keep it waiting. The hidden button is not the only barrier: the method itself refuses
        // with a message.
        QVERIFY(QCoro::waitFor(finished(_tab->openCreateAppointmentDialog())));
        QCOMPARE(_messages, QStringList{"Keine Berechtigung um Termine anzulegen"});
        QVERIFY(!findDialog<AppointmentCreateDialog>());
    }

    // While the group loads, saving would drop invitees nobody saw; after a failed load the
    // dialog saves what it shows, the appointment's own user.
    void editSavesOnceTheGroupAnsweredEvenWithAFailure()
    {
        // The group_id is what makes the dialog load the group's invitations.
        open(CompanyRole::owner, Json::array({appointment("a1", {{"group_id", "g1"}})}));
        // Held back first, so that the loading state can be checked, and then let go as a failure.
        ReplyHandle held = _engine->backend.on("GET", "/api/timetracking/appointments/group",
                                               reply(500, Json{{"error", "kaputt"}}).held());
        startTask(_tab->openEditAppointmentDialog(QStringLiteral("a1")));
        auto *dialog = waitForDialog<AppointmentEditDialog>();
        QVERIFY(dialog);
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("appointmentSave"));
        // Disabled for as long as the invitations are unknown.
        QVERIFY(!save->isEnabled());
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("appointmentGroupHint")));
        auto *loading = dialog->findChild<QWidget *>(QStringLiteral("appointmentInvitationsLoading"));
        QVERIFY(loading->isVisibleTo(dialog));
        QVERIFY(loading->findChild<Spinner *>());
        QCOMPARE(loading->findChild<QLabel *>()->text(), QStringLiteral("Lade Einladungen..."));
        held.release();
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("appointmentInvitationError"));
        QTRY_VERIFY(error->isVisibleTo(dialog));
        QVERIFY(error->text().startsWith(QStringLiteral("Einladungen konnten nicht geladen werden: Exception: [kaputt] (500)")));
        QVERIFY(!loading->isVisibleTo(dialog));
        // After the failure the form falls back to the appointment's own user, and saving is
        // allowed again.
        QCOMPARE(dialog->form().invited(), QStringList{"u1"});
        QVERIFY(save->isEnabled());
        _engine->backend.on("POST", "/api/timetracking/appointments/update_details",
                            reply(200, Json{{"appointments", {appointment("a1")}}}));
        QPointer<AppointmentEditDialog> guard(dialog);
        save->click();
        QTRY_VERIFY(!guard);
        const QByteArray body = lastBody("/api/timetracking/appointments/update_details");
        // The quotes belong to the search text, so it matches the whole id as a JSON string. Only
        // u1 may be sent.
        QVERIFY2(body.contains(R"("u1")") && !body.contains(R"("u2")"), body.constData());
    }

    // Many invitees wrap onto further rows, each chip as wide as its name; only a chip's delete
    // mark, clicked, removes its user.
    void inviteeChipsWrapAndOnlyTheirMarkRemoves()
    {
        // Must be filled before open(), which adds these people to the company. With Max and Anna
        // that makes twelve.
        for (int i = 0; i < 10; ++i)
            _extraMembers << test::person(QStringLiteral("x%1").arg(i), QStringLiteral("Mitarbeiterin"),
                                          QStringLiteral("Nummer %1").arg(i), std::nullopt, CompanyRole::user);
        open(CompanyRole::owner);
        startTask(_tab->openCreateAppointmentDialog());
        auto *dialog = waitForDialog<AppointmentCreateDialog>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("inviteAll")), Qt::LeftButton);
        QCOMPARE(dialog->form().invited().size(), 12);
        auto *chipsBox = dialog->findChild<QWidget *>(QStringLiteral("inviteeChips"));
        auto *flow = dynamic_cast<FlowLayout *>(chipsBox->layout());
        QVERIFY(flow);
        QTRY_COMPARE(chipsBox->findChildren<InputChip *>().size(), 12);
        // Taken from the layout and not from findChildren(), so that neighbours in this list are
        // neighbours on the screen, as the gap checks below require.
        QList<InputChip *> chips;
        for (int i = 0; i < flow->count(); ++i)
            chips << qobject_cast<InputChip *>(flow->itemAt(i)->widget());
        // Layout happens later in the event loop, hence the wait. The last chip lying lower than
        // the first shows that the row has wrapped.
        QTRY_VERIFY(chips.last()->geometry().top() > chips.first()->geometry().top());
        QVERIFY(chipsBox->width() <= 520);
        for (int i = 1; i < chips.size(); ++i) {
            QCOMPARE(chips.at(i)->width(), chips.at(i)->sizeHint().width());
            const QRect before = chips.at(i - 1)->geometry();
            const QRect here = chips.at(i)->geometry();
            // QRect::right() and bottom() name the last pixel inside, so one more is taken off. A
            // chip at 0 with width 100 has right() = 99, and the next at 108 gives 108 - 99 - 1 =
            // 8. The gap is 8 pixels within a row and 6 between rows.
            if (here.top() == before.top())
                QCOMPARE(here.left() - before.right() - 1, 8);
            else
                QCOMPARE(here.top() - before.bottom() - 1, 6);
        }
        InputChip *anna = dialog->findChild<InputChip *>(QStringLiteral("invitee:u2"));
        // A click near the chip's left end, away from the delete mark, has to leave the user
        // invited.
        QTest::mouseClick(anna, Qt::LeftButton, {}, QPoint(14, anna->height() / 2));
        QVERIFY(dialog->form().invited().contains(QStringLiteral("u2")));
        QTest::mouseClick(anna, Qt::LeftButton, {}, anna->deleteRect().center());
        QVERIFY(!dialog->form().invited().contains(QStringLiteral("u2")));
        // The form drops the user at once, but the chip widget may go only once the event loop
        // runs, so this check has to wait.
        QTRY_VERIFY(!dialog->findChild<InputChip *>(QStringLiteral("invitee:u2")));

        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("inviteNone")), Qt::LeftButton);
        QTRY_VERIFY(dialog->findChild<QLabel *>(QStringLiteral("noInvitees"))->isVisibleTo(dialog));
        QVERIFY(!chipsBox->isVisibleTo(dialog));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("appointmentCreate")), Qt::LeftButton);
        // With nobody invited the create button only reports. The dialog stays open and has to be
        // dismissed by the test.
        QTRY_COMPARE(_messages, QStringList{"Bitte mindestens einen Benutzer auswählen"});
        dialog->reject();
    }

    // The message reaches the tab also when the dialog was dismissed while the request ran.
    void aFailedCreateAfterADismissedDialogIsStillShown()
    {
        open(CompanyRole::owner);
        startTask(_tab->openCreateAppointmentDialog());
        auto *dialog = waitForDialog<AppointmentCreateDialog>();
        QVERIFY(dialog);
        // The failure is released only after the dialog is gone, so the message can no longer be
        // shown there and must arrive through the tab's hook.
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/appointments/create",
                                               reply(500, Json{{"error", "voll"}}).held());
        dialog->findChild<QPushButton *>(QStringLiteral("appointmentCreate"))->click();
        QTRY_COMPARE(requestCount("/api/timetracking/appointments/create"), 1);
        QPointer<AppointmentCreateDialog> guard(dialog);
        dialog->reject();
        QTRY_VERIFY(!guard);
        held.release();
        QTRY_COMPARE(_messages.size(), 1);
        QVERIFY2(_messages.first().startsWith(QStringLiteral("Termin konnte nicht angelegt werden: Exception: voll")),
                 qPrintable(_messages.first()));
        // Nothing was created, so the reminders have nothing new to fetch.
        QCOMPARE(_refreshes, 0);
    }

    // The end is picked as a user picks it: the date, then the time. While booking the fields
    // stay usable; a booking does not touch the reminders.
    void bookWarnsAboutAFutureEndAndKeepsAShiftsNotesAsStored()
    {
        // Runs from 09:00 to 11:00 local time, so at 10:17:42 it has begun but not ended. It was
        // created by another user and is booked by a plain member.
        open(CompanyRole::user, Json::array({appointment("s1", {{"created_by", "u2"},
                                                                 {"notes", "__vrk_shift__\nSpätschicht"},
                                                                 {"start", "2026-03-05T08:00:00Z"},
                                                                 {"end", "2026-03-05T10:00:00Z"}})}));
        startTask(_tab->openBookAppointmentDialog(QStringLiteral("s1")));
        auto *dialog = waitForDialog<AppointmentBookDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(QStringLiteral("appointmentNotes"))->toPlainText(),
                 QStringLiteral("__vrk_shift__\nSpätschicht"));
        // Ends at 11:00 local, after 10:17:42.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("appointmentFutureWarning"))->isVisibleTo(dialog));
        auto *book = dialog->findChild<QPushButton *>(QStringLiteral("appointmentBook"));
        // An end in the future blocks booking, not just warns about it.
        QVERIFY(!book->isEnabled());
        auto *end = dialog->findChild<TimetrackingDateTimeField *>(QStringLiteral("appointmentEnd"));
        QCOMPARE(end->box()->text(), QStringLiteral("05.03.2026 11:00"));
        QTest::mouseClick(end->box(), Qt::LeftButton);
        DatePickerDialog *dates = nullptr;
        // The inner parentheses hold an assignment: the search is repeated until the picker
        // exists, and its pointer is kept for the next line.
        QTRY_VERIFY((dates = findDialog<DatePickerDialog>()));
        QTest::mouseClick(dates->findChild<QPushButton *>(QStringLiteral("datePickerConfirm")), Qt::LeftButton);
        TimePickerDialog *times = nullptr;
        // The time picker follows only after the date has been confirmed, so it needs a wait of
        // its own.
        QTRY_VERIFY((times = findDialog<TimePickerDialog>()));
        // 10:00 is before the clock's 10:17:42, so the warning goes away and booking becomes
        // possible.
        times->editor()->setTime(QTime(10, 0));
        QTest::mouseClick(times->findChild<QPushButton *>(QStringLiteral("timePickerConfirm")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->findChild<QLabel *>(QStringLiteral("appointmentFutureWarning"))->isVisibleTo(dialog));
        QCOMPARE(dialog->form().end, QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        QVERIFY(book->isEnabled());
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/appointments/book",
                                               reply(200, Json{{"appointment", appointment("s1", {{"status", "booked"}})}}).held());
        QPointer<AppointmentBookDialog> guard(dialog);
        // Taken before the click, so that the reload after the booking shows as a higher count.
        const int listed = requestCount("/api/timetracking/appointments/list");
        book->click();
        QTRY_COMPARE(requestCount("/api/timetracking/appointments/book"), 1);
        // While the request is held, the busy mark is shown and a second booking is barred, but
        // the project can still be chosen.
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("appointmentBusy"))->isVisibleTo(dialog));
        QVERIFY(!book->isEnabled());
        QVERIFY(dialog->findChild<QComboBox *>(QStringLiteral("appointmentProject"))->isEnabled());
        held.release();
        QTRY_VERIFY(!guard);
        const QByteArray body = lastBody("/api/timetracking/appointments/book");
        // In this raw string \n is a backslash and an n, the way JSON writes a line break, whereas
        // the text expected in the notes field above holds a real one. The marker line has to be
        // sent along unchanged.
        QVERIFY2(body.contains(R"("description":"__vrk_shift__\nSpätschicht","billable":true)"), body.constData());
        // The booking ends by reloading the appointments.
        QTRY_VERIFY(requestCount("/api/timetracking/appointments/list") > listed);
        QCOMPARE(_refreshes, 0);
    }

    // Only deleting and creating ask the reminders to refresh; a moved or cancelled appointment
    // keeps its armed reminder until the next refresh.
    void aDragWritesBackWithoutAskingTheReminders()
    {
        open(CompanyRole::owner, Json::array({appointment("a1")}));
        _engine->backend.on("POST", "/api/timetracking/appointments/update", reply(200, appointment("a1")));
        // Copies the first item out, because the list it comes from is a temporary that ends with
        // this statement.
        TimeEntry item =
            *appointments::calendarItems(_scope->appointmentsViewModel().appointments(), QStringLiteral("c1"), false)
                 .first();
        // Moves the item to 12:00 local time, which the request must carry as 11:00 UTC.
        item.start = QDateTime(QDate(2026, 3, 5), QTime(12, 0));
        item.end = item.start.addSecs(3600);
        QVERIFY(QCoro::waitFor(finished(_tab->persistAppointmentTimeChange(item))));
        QCOMPARE(_refreshes, 0);
        QVERIFY(_messages.isEmpty());
        // The whole body is compared byte for byte, so the order of the keys and the milliseconds
        // count as well.
        QCOMPARE(lastBody("/api/timetracking/appointments/update"),
                 QByteArray(R"({"company_id":"c1","appointment_id":"a1","start":"2026-03-05T11:00:00.000Z",)"
                            R"("end":"2026-03-05T12:00:00.000Z"})"));

        // The same item, now flagged as a shift, must be turned away with a message.
        item.isShift = true;
        QVERIFY(QCoro::waitFor(finished(_tab->persistAppointmentTimeChange(item))));
        QCOMPARE(_messages, QStringList{"Schichten können nur in der Schichtplanung bearbeitet werden"});
        QCOMPARE(_refreshes, 0);
    }

    void cancellingDoesNotRefreshTheRemindersButDeletingDoes()
    {
        open(CompanyRole::owner, Json::array({appointment("a1"), appointment("a2", {{"start", "2026-03-05T11:00:00Z"},
                                                                                    {"end", "2026-03-05T12:00:00Z"}})}));
        _engine->backend.on("POST", "/api/timetracking/appointments/cancel",
                            reply(200, appointment("a1", {{"status", "cancelled"}})));
        _engine->backend.on("POST", "/api/timetracking/appointments/delete", reply(200, Json{{"deleted_ids", {"a2"}}}));
        // Must be called after the action was started, since it waits for the dialog which that
        // action opens.
        const auto confirm = [this] {
            auto *dialog = waitForDialog<ConfirmDialog>();
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
        };
        // The call runs up to the point where it waits for the dialog. The task is kept so that
        // its end can be awaited once the dialog has been answered.
        auto cancelling = _tab->confirmAndCancelAppointment(QStringLiteral("a1"));
        confirm();
        QVERIFY(QCoro::waitFor(finished(std::move(cancelling))));
        QCOMPARE(requestCount("/api/timetracking/appointments/cancel"), 1);
        QCOMPARE(_refreshes, 0);

        auto deleting = _tab->confirmAndDeleteAppointment(QStringLiteral("a2"));
        confirm();
        // This task gives a result of its own, so it is awaited without finished(), and that
        // result has to be true.
        QVERIFY(QCoro::waitFor(std::move(deleting)));
        QCOMPARE(requestCount("/api/timetracking/appointments/delete"), 1);
        QCOMPARE(_refreshes, 1);
        QVERIFY(_messages.isEmpty());
    }

    // The book, delete and cancel buttons and the create button carry drawn icons, not glyphs;
    // a failure reads on the error colour.
    void itemActionsAreDrawnIconsAndFailuresShowOnTheErrorColour()
    {
        // Two blocks that do not overlap, at 10:00 and 13:00 local time: one planned, one already
        // booked.
        open(CompanyRole::owner, Json::array({appointment("a1"),
                                              appointment("a2", {{"status", "booked"}, {"start", "2026-03-05T12:00:00Z"},
                                                                 {"end", "2026-03-05T13:00:00Z"}})}));
        auto *create = _tab->findChild<QPushButton *>(QStringLiteral("appointmentsCreate"));
        QCOMPARE(create->text(), QStringLiteral("Termin"));
        QCOMPARE(create->property("lineIcon").toInt(), int(LineIcon::add));
        QVERIFY(!create->icon().isNull());

        TimetrackingWeekGrid *grid = weekGrid();
        // Waits for the block and then moves the pointer over its middle with no button held,
        // which brings up the actions of that item.
        const auto iconsOf = [grid](const char *key) {
            QTRY_VERIFY_WITH_TIMEOUT(grid->segmentOf(QString::fromLatin1(key)), 20000);
            sendMouse(grid, QEvent::MouseMove, grid->blockRect(*grid->segmentOf(QString::fromLatin1(key))).center(),
                      Qt::NoButton);
        };
        // Gives null for a button that is missing or hidden, so that callers can poll it until the
        // action box has changed.
        const auto shown = [grid](const char *name) -> QToolButton * {
            auto *button = grid->actionBox()->findChild<QToolButton *>(QString::fromLatin1(name));
            return button && button->isVisibleTo(grid) ? button : nullptr;
        };
        iconsOf("appt:a1");
        QTRY_VERIFY(grid->actionBox()->isVisible() && shown("appointmentBookAction"));
        const struct {
            const char *name;
            LineIcon icon;
            const char *tip;
        } planned[] = {{"appointmentBookAction", LineIcon::playlistAddCheck, "Einbuchen"},
                       {"appointmentDeleteAction", LineIcon::deleteBin, "Löschen"},
                       {"appointmentCancelAction", LineIcon::eventBusy, "Absagen"}};
        for (const auto &expected : planned) {
            QToolButton *button = shown(expected.name);
            QVERIFY2(button, expected.name);
            QCOMPARE(button->property("lineIcon").toInt(), int(expected.icon));
            QVERIFY(button->text().isEmpty() && !button->icon().isNull());
            QCOMPARE(button->toolTip(), QString::fromUtf8(expected.tip));
        }
        // Both items use the same button name, so a visible button alone could still belong to a1.
        // The wait lasts until the icon is the one for a booked item.
        iconsOf("appt:a2");
        QTRY_VERIFY(shown("appointmentBookAction")
                    && shown("appointmentBookAction")->property("lineIcon").toInt() == int(LineIcon::checkCircle));
        QCOMPARE(shown("appointmentBookAction")->toolTip(), QStringLiteral("Bereits gebucht"));

        // Sets the hooks again without one for messages. The failure then shows in a toast, whose
        // text and tone can be checked.
        _tab->setHooks({[this] { ++_refreshes; }, {}});
        _engine->backend.on("POST", "/api/timetracking/appointments/cancel", reply(409, Json{{"error", "Gebucht"}}));
        auto cancelling = _tab->confirmAndCancelAppointment(QStringLiteral("a1"));
        auto *dialog = waitForDialog<ConfirmDialog>();
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
        QVERIFY(QCoro::waitFor(finished(std::move(cancelling))));
        auto *toast = _scope->window()->findChild<Toast *>();
        QVERIFY(toast);
        QCOMPARE(toast->text(), QStringLiteral("Absagen fehlgeschlagen: Exception: Gebucht"));
        QCOMPARE(toast->tone(), ToastTone::error);
    }

    // The appointment of 10:00 to 11:00 local, dragged on the week grid by the pointer.
    void theWeekGridMovesAndResizesForAManagerOnly_data()
    {
        // The role is passed as an int and turned back into the enum by the test.
        QTest::addColumn<int>("roleValue");
        QTest::addColumn<double>("pressInBlock"); // from the block's top; negative: from its bottom
        QTest::addColumn<double>("days"); // sideways, in day columns
        QTest::addColumn<double>("dy");
        QTest::addColumn<QByteArray>("times"); // the update's start and end; empty: no request
        const int owner = int(CompanyRole::owner);
        const int admin = int(CompanyRole::admin);
        // Pressing 30 pixels below the top hits the body of the block, which moves it. 64 pixels
        // are one hour, so 09:00 to 10:00 UTC becomes 10:00 to 11:00.
        QTest::newRow("move down an hour") << owner << 30.0 << 0.0 << 64.0
                                           << QByteArray(R"("start":"2026-03-05T10:00:00.000Z","end":"2026-03-05T11:00:00.000Z")");
        QTest::newRow("move up an hour") << owner << 30.0 << 0.0 << -64.0
                                         << QByteArray(R"("start":"2026-03-05T08:00:00.000Z","end":"2026-03-05T09:00:00.000Z")");
        // Minus one column to the left keeps the times and changes only the date.
        QTest::newRow("move to the day before") << admin << 30.0 << -1.0 << 0.0
                                                << QByteArray(R"("start":"2026-03-04T09:00:00.000Z","end":"2026-03-04T10:00:00.000Z")");
        QTest::newRow("move to the day after") << owner << 30.0 << 1.0 << 0.0
                                               << QByteArray(R"("start":"2026-03-06T09:00:00.000Z","end":"2026-03-06T10:00:00.000Z")");
        // Pressing 4 pixels from the lower edge takes hold of the end: 64 pixels make it an hour
        // later, and the start stays.
        QTest::newRow("resize the end") << admin << -4.0 << 0.0 << 64.0
                                        << QByteArray(R"("start":"2026-03-05T09:00:00.000Z","end":"2026-03-05T11:00:00.000Z")");
        QTest::newRow("resize the end shorter") << owner << -4.0 << 0.0 << -32.0
                                                << QByteArray(R"("start":"2026-03-05T09:00:00.000Z","end":"2026-03-05T09:30:00.000Z")");
        // Pressing 4 pixels below the upper edge takes hold of the start: 32 pixels make it half
        // an hour later, and the end stays.
        QTest::newRow("resize the start") << owner << 4.0 << 0.0 << 32.0
                                          << QByteArray(R"("start":"2026-03-05T09:30:00.000Z","end":"2026-03-05T10:00:00.000Z")");
        QTest::newRow("resize the start earlier") << owner << 4.0 << 0.0 << -64.0
                                                  << QByteArray(R"("start":"2026-03-05T08:00:00.000Z","end":"2026-03-05T10:00:00.000Z")");
        // The same drag as in the first row, which must send nothing for a plain member.
        QTest::newRow("a member moves nothing") << int(CompanyRole::user) << 30.0 << 0.0 << 64.0 << QByteArray();
    }
    void theWeekGridMovesAndResizesForAManagerOnly()
    {
        QFETCH(int, roleValue);
        const auto role = CompanyRole(roleValue);
        QFETCH(double, pressInBlock);
        QFETCH(double, days);
        QFETCH(double, dy);
        QFETCH(QByteArray, times);
        open(role, Json::array({appointment("a1")}));
        _engine->backend.on("POST", "/api/timetracking/appointments/update", reply(200, appointment("a1")));
        TimetrackingWeekGrid *grid = weekGrid();
        QVERIFY(grid);
        QTRY_VERIFY(grid->segmentOf(QStringLiteral("appt:a1")));
        QCOMPARE(grid->inputs().canCreate, role != CompanyRole::user);
        const QRectF block = grid->blockRect(*grid->segmentOf(QStringLiteral("appt:a1")));
        // A negative value counts up from the lower edge: -4 is the bottom minus 4 pixels.
        const QPointF from(block.center().x(), pressInBlock >= 0 ? block.top() + pressInBlock : block.bottom() + pressInBlock);
        // The sideways distance is given in days and scaled by the grid's own column width, so the
        // rows hold at any window size.
        dragOn(grid, from, from + QPointF(days * grid->dayColumnWidth(), dy));
        if (times.isEmpty()) {
            // A write-back would have gone out with the release, and be under way until it is in.
            QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
            QCOMPARE(requestCount("/api/timetracking/appointments/update"), 0);
            return;
        }
        QTRY_COMPARE(requestCount("/api/timetracking/appointments/update"), 1);
        const QByteArray body = lastBody("/api/timetracking/appointments/update");
        // Start and end are looked for as one piece, so they must stand next to each other in the
        // body, in this order.
        QVERIFY2(body.contains(times), body.constData());
    }

    // The viewed user's approved absences reach both calendars; a cancelled appointment, shown,
    // offers no actions at all (not the calendar's booking actions either).
    void bothCalendarsShowAbsencesAndCancelledItemsHaveNoActions()
    {
        // Scripted before open(), because the absences are loaded while the scope starts up. It is
        // repeated so that later loads get the same answer.
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my",
                            reply(200, Json{{"requests",
                                             {{{"id", "v1"}, {"user_id", "u1"}, {"start_date", "2026-03-04"},
                                               {"end_date", "2026-03-05"}, {"type", "vacation"}, {"status", "approved"}},
                                              {{"id", "v2"}, {"user_id", "u1"}, {"start_date", "2026-03-06"},
                                               {"end_date", "2026-03-06"}, {"type", "sick"}, {"status", "pending"}}}}})
                                .repeated());
        open(CompanyRole::owner, Json::array({appointment("a1", {{"status", "cancelled"}})}));
        TimetrackingWeekGrid *grid = weekGrid();
        // The approved absence marks each of its days, the last one included. The pending one of 6
        // March marks none.
        QTRY_COMPARE(grid->inputs().absenceMarkersByDay.keys(), (QList<QDate>{QDate(2026, 3, 4), QDate(2026, 3, 5)}));
        QVERIFY(grid->inputs().absenceMarkersByDay.value(QDate(2026, 3, 4)).vacation);
        // Cancelled appointments are hidden until the setting below is switched on.
        QVERIFY(!grid->segmentOf(QStringLiteral("appt:a1")));

        screen().setShowCancelledAppointments(true);
        QTRY_VERIFY(grid->segmentOf(QStringLiteral("appt:a1")));
        const QRectF block = grid->blockRect(*grid->segmentOf(QStringLiteral("appt:a1")));
        sendMouse(grid, QEvent::MouseMove, block.center(), Qt::NoButton);
        // The box itself does appear for a cancelled item; what counts is that no button inside it
        // is visible.
        QTRY_VERIFY(grid->actionBox() && grid->actionBox()->isVisible());
        for (QToolButton *button : grid->actionBox()->findChildren<QToolButton *>())
            QVERIFY2(!button->isVisibleTo(grid), qPrintable(button->objectName()));

        screen().selectViewMode(2);
        auto *month = _tab->findChild<TimetrackingMonthCalendar *>();
        QTRY_VERIFY(month->isVisible());
        QCOMPARE(month->inputs().monthStart, QDate(2026, 3, 1));
        // Two marked days, not two absences: v1 covers both 4 and 5 March.
        QCOMPARE(month->inputs().absenceMarkers.size(), 2);
        QCOMPARE(month->inputs().entries.size(), 1);
        // The cancelled appointment counts as an entry here because it is still being shown.
        QCOMPARE(month->countText(QDate(2026, 3, 5)), QStringLiteral("1 Eintrag"));
    }

private:
    // Builds the scope for a user of the given role and returns once its loads are answered. The
    // session and the scripted replies have to be ready before the scope is made, as it starts
    // loading by itself. Tests therefore script other start-up replies before calling this.
    void open(CompanyRole role, const Json &appointments = Json::array())
    {
        SessionState &session = _engine->context->session();
        mervane_shared::Company company = test::company(QStringLiteral("c1"), QStringLiteral("Muster Bau"), true, role);
        // The role under test goes to u1, the signed-in user. Anna, u2, is an owner in every test.
        company.member = QList{test::person("u1", "Max", "Muster", QStringLiteral("max@bau.example"), role),
                               test::person("u2", "Anna", "Chef", QStringLiteral("anna@bau.example"), CompanyRole::owner)};
        company.member->append(_extraMembers);
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Max", "Muster", QStringLiteral("max@bau.example")));
        // Repeated, since changing the view, closing a dialog or booking loads the list again.
        _engine->backend.on("GET", "/api/timetracking/appointments/list",
                            reply(200, Json{{"appointments", appointments}}).repeated());
        TimetrackingScope::ScreenInputs inputs;
        inputs.initialCategory = QStringLiteral("appointments");
        _scope = std::make_unique<TimetrackingScope>(*_engine->context, inputs);
        _scope->resize(1280, 800);
        _scope->show();
        _tab = _scope->findChild<TimetrackingAppointmentsTab *>();
        QVERIFY(_tab);
        // The first hook counts the requests to refresh the reminders, the second collects
        // messages.
        _tab->setHooks({[this] { ++_refreshes; }, [this](const QString &text) { _messages << text; }});
        // Waited for only when there is something to load, because an empty list looks the same
        // before and after its answer.
        if (!appointments.empty())
            QTRY_COMPARE(_scope->appointmentsViewModel().appointments().size(), qsizetype(appointments.size()));
        // The start-up loads end with the running entry; what they sent is in by then.
        QTRY_VERIFY_WITH_TIMEOUT(requestCount("/api/timetracking/running") >= 1, 20000);
        // From here on a request that appears comes from the test's own actions.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
    }

    // Null while there is no week calendar in the tab.
    TimetrackingWeekGrid *weekGrid() const
    {
        auto *week = _tab->findChild<TimetrackingWeekCalendar *>();
        return week ? week->grid() : nullptr;
    }
    // The view model belongs to the screen inside the scope, so this works only after open() and
    // until cleanup().
    TimetrackingScreenViewModel &screen() const
    {
        return _scope->findChild<DesktopTimeTrackingScreen *>()->viewModel();
    }

    // Runs a task in the background while the test goes on.
    void startTask(QCoro::Task<> task)
    {
        // The task is passed as a parameter, so it is kept in the coroutine's own frame until it
        // has finished. A capture would sit in the lambda object, which ends with this function
        // while the coroutine is still waiting.
        auto run = [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); };
        QCoro::connect(run(std::move(task)), _tab, [] {});
    }

    // Searches from the top-level window and not from the tab, so dialogs placed outside the tab
    // are found too. Null when there is none, or when no scope is open.
    template <typename T>
    T *findDialog() const
    {
        return _scope ? _scope->window()->findChild<T *>() : nullptr;
    }
    // Lets the event loop run for up to 20 seconds. After that it gives null, which callers check
    // before using the dialog.
    template <typename T>
    T *waitForDialog() const
    {
        if (!QTest::qWaitFor([this] { return findDialog<T>() != nullptr; }, 20000))
            return nullptr;
        return findDialog<T>();
    }

    // The body of the latest request to exactly this path, or an empty one when there was none.
    QByteArray lastBody(const QByteArray &path) const
    {
        QByteArray body;
        for (const auto &request : _engine->backend.requests()) {
            if (request.path() == path)
                body = request.body;
        }
        return body;
    }

    // Counts from the start of the engine, start-up loads included. That is why tests compare with
    // a number taken earlier wherever open() already uses the path.
    int requestCount(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : _engine->backend.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    // Declared before the scope, so that even without cleanup() the scope would be destroyed
    // first.
    std::unique_ptr<ShellTestEngine> _engine;
    // Owned by the engine's context, not by the test.
    FixedClock *_clock = nullptr;
    std::unique_ptr<TimetrackingScope> _scope;
    // A widget inside _scope, set by open(); it ends together with the scope.
    TimetrackingAppointmentsTab *_tab = nullptr;
    int _refreshes = 0;
    QStringList _messages;
    // Further members for open() to add to the company, cleared before each test.
    QList<mervane_shared::User> _extraMembers;
};

// Supplies main() with a QApplication, which the widgets need.
QTEST_MAIN(TestTimetrackingAppointmentsTab)
#include "tst_timetracking_appointments_tab.moc"
