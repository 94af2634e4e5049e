/*
 * Checks the weekly shift planning tab against a scripted backend: which requests it sends, how it
 * groups shifts into series and date cards, what managers and plain members may do, and how its
 * dialogs create and remove shifts. Tests hand the tab its collaborators through setInputs() and
 * feed it shifts through loadShifts(), which scripts the list reply and awaits a reload. Those
 * that show the window for mouse or key input call settleFirstLoad() in between, so that the tab's
 * own first load cannot mix with the scripted one. Expected UTC times assume a local zone one hour
 * ahead of UTC in winter, with summer time.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/confirm_dialog.h"
#include "viewmodels/timetracking/timetracking_shift_planning_view_model.h"
#include "toolkit/dialog_host.h"
#include "utils/session_log.h"
#include "views/desktop/timetracking/shift_member_list.h"
#include "views/desktop/timetracking/shift_planning_dialogs.h"
#include "views/desktop/timetracking/timetracking_shift_planning_tab.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_timetracking_shift_planning_tab {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

// The engine's clock stands on Saturday 7 March 2026, 09:05 local time.
Json shift(const char *id, const char *user, const char *start, const char *end, const char *series = nullptr)
{
    // Title and notes are the same for every shift, so shifts with equal times can fall into one
    // group: f1 and f2 in managerSeesSeriesDatesAndLocks share one member list.
    Json a{{"id", id}, {"company_id", "c1"}, {"user_id", user}, {"start", start}, {"end", end},
           {"title", "Früh"}, {"notes", "__vrk_shift__"}};
    // Without a series the key is left out altogether, not sent as null.
    if (series)
        a["series_id"] = series;
    return a;
}

User member(const char *id, const char *first, const char *last)
{
    User u;
    u.id = QString::fromUtf8(id);
    u.firstname = QString::fromUtf8(first);
    u.lastname = QString::fromUtf8(last);
    return u;
}

// The bare path: loadShifts() registers its reply under it, while recorded targets carry the query
// after it, hence the appending and prefix matching elsewhere.
const QByteArray kList = "/api/timetracking/appointments/list";

} // namespace

class TestShiftPlanningTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        // One body with both empty lists serves the departments and the appointments route alike,
        // so an unscripted load succeeds and shows an empty week.
        _engine->backend.setDefaultReply(reply(200, Json{{"appointments", Json::array()}, {"departments", Json::array()}}).repeated());
        _vm = std::make_unique<TimetrackingShiftPlanningViewModel>(_engine->context->api());
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 800);
        // The window owns the tab. Neither inputs nor show() happen here, because tests differ in
        // whether and in what order they do both.
        _tab = new TimetrackingShiftPlanningTab(_window.get());
        _tab->resize(1100, 800);
        _days.clear();
    }
    // The tab keeps raw pointers to the view model and to the engine's clock and log, and the view
    // model uses the engine's API, so they go in the order window, view model, engine.
    void cleanup()
    {
        _window.reset();
        _vm.reset();
        _engine.reset();
    }

    void firstFrameLoadsDepartmentsThenTheWeek()
    {
        setInputs(true);
        _window->show();
        // Departments first, then two list requests' worth of traffic; the third request is
        // counted but not looked at. Stepping the week later sends two, as the departments are not
        // asked for again.
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        const QList<RecordedRequest> sent = _engine->backend.requests();
        QCOMPARE(sent[0].target, QByteArray("/api/timetracking/departments/list?company_id=c1"));
        // The week is a half-open range in UTC: Monday 2 March 00:00 local time is 1 March 23:00Z,
        // and the end is the following Monday 00:00, 8 March 23:00Z. The colons arrive
        // percent-encoded.
        QCOMPARE(sent[1].target, kList + "?user_id=u1&company_id=c1&from=2026-03-01T23%3A00%3A00.000Z"
                                         "&to=2026-03-08T23%3A00%3A00.000Z");
        QCOMPARE(label("shiftRangeLabel"), QStringLiteral("02.03.2026 – 08.03.2026"));
        QTRY_COMPARE(label("shiftEmpty"), QStringLiteral("Keine Schichten in dieser Woche"));
    }

    void weekButtonsStepByCalendarDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("range");
        // Summer time ends on Sunday 25 October 2026, so this week has 169 hours. Adding 168 hours
        // to Monday midnight would land on the 25th at 23:00; adding seven calendar days gives the
        // 26th.
        QTest::newRow("next into winter time") << QDate(2026, 10, 19) << "shiftWeekNext" << QDate(2026, 10, 26)
                                               << "26.10.2026 – 01.11.2026";
        // The reverse case: summer time starts on Sunday 29 March 2026 and the week has 167 hours.
        // Going back 168 hours from Monday midnight would give 22 March 23:00, in the week before.
        QTest::newRow("previous out of summer time") << QDate(2026, 3, 30) << "shiftWeekPrev" << QDate(2026, 3, 23)
                                                     << "23.03.2026 – 29.03.2026";
        // The fixed clock's today is already focused, so the button changes nothing and the
        // callback must stay silent.
        QTest::newRow("today while on today") << QDate(2026, 3, 7) << "shiftWeekToday" << QDate(2026, 3, 7)
                                              << "02.03.2026 – 08.03.2026";
    }
    void weekButtonsStepByCalendarDays()
    {
        QFETCH(QDate, from);
        QFETCH(QString, button);
        QFETCH(QDate, to);
        QFETCH(QString, range);
        setInputs(true);
        _tab->setFocusedDay(from);
        // Lets the load for the starting day finish, then clears the recorded days and requests,
        // so that what is counted below comes from the click alone.
        QTRY_VERIFY(!_vm->busy());
        _days.clear();
        _engine->backend.takeRequests();
        _tab->findChild<QToolButton *>(button)->click();
        QCOMPARE(_tab->focusedDay(), to);
        QCOMPARE(label("shiftRangeLabel"), range);
        QCOMPARE(_days.size(), from == to ? 0 : 1);
        if (from != to) {
            QTRY_COMPARE(_engine->backend.requests().size(), 2);
            // Works out the Monday of the target week, then its local midnight in UTC. For 26
            // October, a Monday, nothing is subtracted and the result is 2026-10-25T23:00:00.000Z;
            // for 23 March it is 2026-03-22T23:00:00.000Z.
            const QByteArray expectedFrom = QByteArray("from=") +
                QUrl::toPercentEncoding(QDate(to).addDays(-(to.dayOfWeek() - 1)).startOfDay().toUTC().toString(Qt::ISODateWithMs));
            QVERIFY2(_engine->backend.requests().first().target.contains(expectedFrom),
                     _engine->backend.requests().first().target.constData());
        }
    }

    void managerSeesSeriesDatesAndLocks()
    {
        setInputs(true);
        // Against the clock at 7 March 09:05, p1 is over and f1 and f2 are still to come. The user
        // "ghost" is not among the members given in setInputs().
        loadShifts(Json::array({shift("s1", "u1", "2026-03-02T06:00:00Z", "2026-03-02T14:00:00Z", "ser"),
                                shift("s2", "u1", "2026-03-05T06:00:00Z", "2026-03-05T14:00:00Z", "ser"),
                                shift("p1", "u2", "2026-03-06T06:00:00Z", "2026-03-06T14:00:00Z"),
                                shift("f1", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z"),
                                shift("f2", "ghost", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        QVERIFY(_tab->findChild<QWidget *>(QStringLiteral("shiftSeriesCard")));
        // The interval is derived from the dates: 2 to 5 March gives "alle 3 Tage". The count
        // covers the loaded week.
        QCOMPARE(_tab->findChild<QLabel *>(QStringLiteral("shiftSeriesSubtitle"))->text(),
                 QStringLiteral("02.03.2026 – 05.03.2026  •  2 Schichten (diese Woche)  •  alle 3 Tage  •  Jonas Keller"));
        // A series row starts folded and builds its occurrences when first unfolded, once.
        auto *series = _tab->findChild<CollapsibleSection *>(QStringLiteral("shiftSeriesSection"));
        QVERIFY(!series->findChild<QWidget *>(QStringLiteral("shiftGroupBox")));
        series->setExpanded(true);
        series->setExpanded(false);
        series->setExpanded(true);
        // Two boxes for two occurrences. Rebuilding on the second unfolding would make four.
        QCOMPARE(series->findChildren<QWidget *>(QStringLiteral("shiftGroupBox")).size(), 2);
        QVERIFY(series->findChild<QLabel *>(QStringLiteral("shiftSeriesIcon"))->pixmap().isNull() == false);
        auto *past = _tab->findChild<QWidget *>(QStringLiteral("shiftDateCard:2026-03-06"));
        auto *future = _tab->findChild<QWidget *>(QStringLiteral("shiftDateCard:2026-03-08"));
        QVERIFY(past && future);
        QCOMPARE(past->findChild<QLabel *>(QStringLiteral("shiftDateHeading"))->text(), QStringLiteral("Freitag, 06.03.2026"));
        auto *pastMenu = past->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu"));
        // p1 ended on 6 March, before the clock's now, so even a manager finds its menu disabled,
        // with the reason in the tooltip.
        QVERIFY(!pastMenu->isEnabled());
        QCOMPARE(pastMenu->toolTip(), QStringLiteral("Vergangene Schichten sind gesperrt"));
        QVERIFY(future->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu"))->isEnabled());
        // Both shifts of 8 March have the same times and title and so appear in one list. An id
        // without a matching member is shown as it is.
        QCOMPARE(future->findChild<ShiftMemberList *>()->names(), (QStringList{"Anna Berger", "ghost"}));
        QVERIFY(past->findChild<ShiftMemberList *>()->focusPolicy() == Qt::NoFocus);
        // The window is not shown in this test, so isVisible() would be false for every widget.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(!_tab->findChild<QPushButton *>(QStringLiteral("shiftCreate"))->isHidden());
    }

    void memberSeesOnlyHisShiftsWithoutControls()
    {
        setInputs(false);
        loadShifts(Json::array({shift("f1", "u1", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        QVERIFY(_tab->findChild<QPushButton *>(QStringLiteral("shiftCreate"))->isHidden());
        QVERIFY(_tab->findChild<QPushButton *>(QStringLiteral("shiftUsers"))->isHidden());
        // For a member the menu is not built at all, unlike the disabled one a manager sees on
        // past shifts.
        QVERIFY(!_tab->findChild<QToolButton *>(QStringLiteral("shiftGroupMenu")));
        QVERIFY(!_tab->findChild<ShiftMemberList *>()->hasRemoveControls());
        // A plain member is narrowed to the own id, although the inputs list two members.
        QCOMPARE(_tab->effectiveSelectedUserIds(), QStringList{"u1"});
    }

    // The toolbar draws its icons, none of them a text glyph.
    void theToolbarCarriesDrawnIcons()
    {
        setInputs(true);
        for (const char *name : {"shiftWeekPrev", "shiftWeekToday", "shiftWeekNext", "shiftReload"}) {
            // These buttons must have an empty text besides the icon, so a glyph set as text would
            // fail here; the push buttons below have both.
            auto *button = _tab->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY2(!button->icon().isNull() && button->text().isEmpty(), name);
        }
        for (const auto &[name, text] : {std::pair{"shiftDepartmentFilter", "Abteilungen: Alle"},
                                         std::pair{"shiftUsers", "Benutzer"}, std::pair{"shiftCreate", "Schicht anlegen"}}) {
            auto *button = _tab->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(!button->icon().isNull(), name);
            QCOMPARE(button->text(), QString::fromUtf8(text));
        }
        QCOMPARE(_tab->findChild<QPushButton *>(QStringLiteral("shiftDepartmentFilter"))->width(), 320);
    }

    // A tap on any occurrence of a series, on the box or on a name in it, opens the series from
    // its first occurrence in the week; a member's taps open nothing.
    void tappingASeriesOccurrenceOpensItsFirstOne_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("onTheNames");
        QTest::newRow("manager on the box") << true << false;
        QTest::newRow("manager on a name") << true << true;
        QTest::newRow("member") << false << false;
    }
    void tappingASeriesOccurrenceOpensItsFirstOne()
    {
        QFETCH(bool, manager);
        QFETCH(bool, onTheNames);
        _window->show();
        setInputs(manager);
        settleFirstLoad();
        // Both occurrences start after the clock's now (10:00Z is 11:00 local time), so neither is
        // locked as past and the role alone decides whether a tap opens something.
        loadShifts(Json::array({shift("s1", "u1", "2026-03-07T10:00:00Z", "2026-03-07T14:00:00Z", "ser"),
                                shift("s2", "u1", "2026-03-08T10:00:00Z", "2026-03-08T14:00:00Z", "ser")}));
        auto *series = _tab->findChild<CollapsibleSection *>(QStringLiteral("shiftSeriesSection"));
        QVERIFY(series);
        QTest::mouseClick(series->header(), Qt::LeftButton);
        const QList<QWidget *> boxes = series->findChildren<QWidget *>(QStringLiteral("shiftGroupBox"));
        QCOMPARE(boxes.size(), 2);
        // Taps the later occurrence on purpose: the form's day of 7 March then proves that the
        // first one was opened.
        QWidget *second = boxes.last();
        QTRY_VERIFY(second->isVisible());
        QWidget *target = onTheNames ? static_cast<QWidget *>(second->findChild<ShiftMemberList *>()) : second;
        // Aims at the lower left corner, four pixels in, away from the centre where child widgets
        // could take the click.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() - 4));
        if (!manager) {
            // A tap opens its dialog while the click is handled: it would be there by now.
            QVERIFY(!_window->findChild<ShiftFormDialog *>());
            return;
        }
        ShiftFormDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<ShiftFormDialog *>()));
        QVERIFY(dialog->isEdit());
        QCOMPARE(dialog->form().day, QDate(2026, 3, 7));
        // The qualified call skips virtual dispatch and so any override of reject() in
        // ShiftFormDialog, closing the dialog without its own handling.
        dialog->QDialog::reject();
    }

    // "Anzahl" takes typed whole numbers of any size or sign and keeps the count for anything
    // else; the dialog does not close while it saves.
    void theCreateDialogsCountAndItsLockWhileSaving()
    {
        _window->show();
        setInputs(true);
        settleFirstLoad();
        QTest::mouseClick(_tab->findChild<QPushButton *>(QStringLiteral("shiftCreate")), Qt::LeftButton);
        ShiftFormDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<ShiftFormDialog *>()));
        // The count field appears once repeating is ticked. isVisibleTo() asks about the field
        // relative to the dialog, whatever the state of the windows above it.
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("shiftCount"))->isVisibleTo(dialog));
        // "Notizen (optional)" grows with its text from one line to three.
        auto *notes = dialog->findChild<QPlainTextEdit *>(QStringLiteral("shiftNotes"));
        // The expected heights are measured, not fixed, so they hold for any font. One Return
        // makes two lines and adds one line height; three more make five lines, but the box stops
        // at three, two line heights above the start.
        const int oneLine = notes->height();
        const int line = notes->fontMetrics().lineSpacing();
        QTest::keyClicks(notes, QStringLiteral("Kasse"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTRY_COMPARE(notes->height(), oneLine + line);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(notes, Qt::Key_Return);
        QTRY_COMPARE(notes->height(), oneLine + 2 * line);
        // The height is capped, the text is not: all four line breaks reach the form.
        QCOMPARE(dialog->form().notes, QStringLiteral("Kasse\n\n\n\n"));
        auto *repeat = dialog->findChild<QCheckBox *>(QStringLiteral("shiftRepeat"));
        // Clicks near the left edge, on the indicator. The centre of a wide check box can lie
        // beyond its label, where a click does not toggle it.
        QTest::mouseClick(repeat, Qt::LeftButton, {}, QPoint(8, repeat->height() / 2));
        auto *count = dialog->findChild<QLineEdit *>(QStringLiteral("shiftCount"));
        QVERIFY(count->isVisibleTo(dialog));
        QCOMPARE(count->text(), QStringLiteral("1"));
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("5000"));
        QCOMPARE(dialog->form().repeatCount, 5000);
        count->selectAll();
        // A lone minus is not a number yet, so the form keeps 5000. The next key completes it to
        // -3, which the form takes as typed.
        QTest::keyClicks(count, QStringLiteral("-"));
        QCOMPARE(dialog->form().repeatCount, 5000);
        QTest::keyClicks(count, QStringLiteral("3"));
        QCOMPARE(dialog->form().repeatCount, -3);
        // A comma is kept as typed and refused, never read as 45 shifts.
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4,5"));
        QCOMPARE(count->text(), QStringLiteral("4,5"));
        // Submitting with "4,5" must end in the error line with the text untouched, so the user
        // can correct it in place.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("shiftCreateSubmit")), Qt::LeftButton);
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("shiftFormError"))->text(),
                     QStringLiteral("Exception: Anzahl muss eine ganze Zahl sein."));
        QCOMPARE(count->text(), QStringLiteral("4,5"));
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4"));

        // Held back until release(), which keeps the dialog in its saving state long enough to try
        // closing it.
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/appointment_series/create",
                                               reply(200, Json{{"appointments", Json::array()}}).held());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("shiftCreateSubmit")), Qt::LeftButton);
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("shiftSaving"))->isVisibleTo(dialog));
        // The dialog is deleted once the save is over. The guard turns null at that moment,
        // whereas the plain pointer must not be used after it.
        QPointer<ShiftFormDialog> guard(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(guard && dialog->isVisible());
        held.release();
        QTRY_VERIFY(!guard);
        QByteArray body;
        // Other requests may be recorded around the save, so the body is picked by path.
        for (const auto &request : _engine->backend.requests())
            if (request.path() == "/api/timetracking/appointment_series/create")
                body = request.body;
        // The 4 comes from the typed count. The 7 days were not entered by the test; they are what
        // the form sends when the interval is left alone.
        QVERIFY2(body.contains(R"("repeat_count":4,"repeat_every_days":7)"), body.constData());
    }

    // The failure goes to the error line and the log; the reload after it does not run.
    void failedDeleteShowsItsTextAndLogsItWithoutReloading()
    {
        _window->show();
        setInputs(true);
        settleFirstLoad();
        loadShifts(Json::array({shift("f1", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        _engine->backend.on("POST", "/api/timetracking/appointments/delete",
                            reply(409, Json{{"error", "Appointment has a booking"}}));
        // Drops the requests of the loads above, so that the count below holds the deletion and
        // any reload after it.
        _engine->backend.takeRequests();
        auto *members = _tab->findChild<ShiftMemberList *>();
        // The remove area can be empty before the list is laid out, and the centre of an empty
        // rectangle would not hit it. The shift lies in the future, so its row can be removed.
        QTRY_VERIFY(members->isVisible() && !members->removeRect(0).isEmpty());
        QTest::mouseClick(members, Qt::LeftButton, {}, members->removeRect(0).center());
        ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = _window->findChild<ConfirmDialog *>()));
        confirm->accept();
        QTRY_COMPARE(label("shiftError"), QStringLiteral("Exception: [Appointment has a booking] (409)"));
        // The failure is logged as the removal ends: a reload of it would be under way or done.
        const auto logged = [this] {
            // Opens the log afresh on every poll, as the line may be written after the error label
            // is set.
            QFile log(_engine->context->log().filePath());
            return log.open(QIODevice::ReadOnly)
                && log.readAll().contains("[ERROR] Remove shift user: Exception: [Appointment has a booking] (409)");
        };
        QTRY_VERIFY(logged());
        // Together with the single recorded request below, this rules out both a reload that is
        // still running and one that has finished.
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        const QStringList lines = requestLines(_engine->backend.requests());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("POST /api/timetracking/appointments/delete")));
        // The refused deletion leaves the row in place.
        QCOMPARE(_tab->findChild<ShiftMemberList *>()->names(), QStringList{"Anna Berger"});
    }

    // A member planned twice in one shift: each row removes its own appointment.
    void removingAMemberRowDeletesThatRowsAppointment_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("appointment");
        // The quotes belong to the pattern, so the id is matched as a whole JSON string.
        QTest::newRow("first") << 0 << QByteArray(R"("f1")");
        QTest::newRow("second") << 1 << QByteArray(R"("f2")");
    }
    void removingAMemberRowDeletesThatRowsAppointment()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, appointment);
        _window->show();
        setInputs(true);
        settleFirstLoad();
        // Same user and same times, so both appointments share one list, with two rows that look
        // alike. The id sent is what tells them apart.
        loadShifts(Json::array({shift("f1", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z"),
                                shift("f2", "u2", "2026-03-08T06:00:00Z", "2026-03-08T14:00:00Z")}));
        _engine->backend.on("POST", "/api/timetracking/appointments/delete", reply(200, Json{{"ok", true}}));
        _engine->backend.takeRequests();
        auto *members = _tab->findChild<ShiftMemberList *>();
        QTRY_VERIFY(members->isVisible() && !members->removeRect(row).isEmpty());
        QTest::mouseClick(members, Qt::LeftButton, {}, members->removeRect(row).center());
        ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = _window->findChild<ConfirmDialog *>()));
        confirm->accept();
        QByteArray body;
        // The macro evaluates its expression anew on each poll, so the lambda searches the
        // requests again until the deletion has arrived, and leaves its body for the check below.
        QTRY_VERIFY([&] {
            for (const auto &request : _engine->backend.requests())
                if (request.path() == "/api/timetracking/appointments/delete")
                    body = request.body;
            return !body.isEmpty();
        }());
        QVERIFY2(body.contains(appointment), body.constData());
    }

private:
    // The pointers given to the tab are borrowed from the fixture and must outlive it, which
    // cleanup() ensures. Apart from the manager flag, each call passes the same company, own user
    // and members.
    void setInputs(bool manager)
    {
        TimetrackingShiftPlanningTab::Inputs inputs;
        inputs.companyId = QStringLiteral("c1");
        inputs.ownUserId = QStringLiteral("u1");
        inputs.manager = manager;
        inputs.members = {member("u1", "Jonas", "Keller"), member("u2", "Anna", "Berger")};
        inputs.viewModel = _vm.get();
        inputs.clock = &_engine->context->clock();
        inputs.log = &_engine->context->log();
        // Collects the reported days, so a test can count how often the focused day changed.
        inputs.onFocusedDayChanged = [this](const QDate &day) { _days << day; };
        _tab->setInputs(std::move(inputs));
    }

    /// The shown tab's own first load (departments, then the week) is over.
    void settleFirstLoad()
    {
        const auto listed = [this] {
            const QStringList lines = requestLines(_engine->backend.requests());
            return std::any_of(lines.cbegin(), lines.cend(),
                               [](const QString &line) { return line.startsWith(QStringLiteral("GET ") + QLatin1String(kList)); });
        };
        // The order of the two waits matters: before the list request goes out, the view model may
        // be idle simply because nothing has started. The window must already be shown and the
        // inputs set, or no first load comes.
        QTRY_VERIFY(listed());
        QTRY_VERIFY(!_vm->busy());
    }

    // Returns once the reload has finished, so tests can inspect the rebuilt widgets straight
    // away, even in a window that was not shown.
    void loadShifts(const Json &shifts)
    {
        _engine->backend.on("GET", kList, reply(200, Json{{"appointments", shifts}}));
        QVERIFY(QCoro::waitFor(finished(_tab->reload())));
    }

    // Gives an empty string for a missing label, so QTRY_COMPARE can wait for labels that are
    // created later, such as shiftEmpty or shiftError.
    QString label(const char *name) const
    {
        auto *found = _tab->findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QString();
    }

    // Members are destroyed in reverse order, so this declaration order gives the same sequence as
    // cleanup(): window, view model, engine.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingShiftPlanningViewModel> _vm;
    std::unique_ptr<QWidget> _window;
    // Owned by _window. It dangles after cleanup() until the next init() sets it again.
    TimetrackingShiftPlanningTab *_tab = nullptr;
    QList<QDate> _days;
};

} // namespace tst_timetracking_shift_planning_tab

QTEST_MAIN(tst_timetracking_shift_planning_tab::TestShiftPlanningTab)
#include "tst_timetracking_shift_planning_tab.moc"
