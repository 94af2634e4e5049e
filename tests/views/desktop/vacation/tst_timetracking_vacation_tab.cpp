/*
 * Drives the vacation tab in a real window while a scripted backend answers its calls, and checks
 * what the request and sick forms show, allow and send. Input goes in through the tab's inputs or
 * through clicks on the forms; results are read from child widgets found by object name and from
 * the backend's record of requests. The view model sits between the two, so tests wait for its
 * loading state to settle before they look at a form. Replies have to be scripted before the
 * action that triggers a load, and the first loads start when the tab is shown.
 */
#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_icon.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/vacation/timetracking_vacation_tab.h"
#include "views/desktop/vacation/vacation_request_forms.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

namespace tst_timetracking_vacation_tab {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::VacationRequestType;

namespace {

// Today is Saturday 7 March 2026 (the engine's clock).
Json request(const char *id, const char *start, const char *end, const char *status, const char *type = "vacation")
{
    // Both dates are part of the request: a start and end on the same day make a request of one
    // day.
    return {{"id", id},       {"company_id", "c1"}, {"user_id", "u1"}, {"start_date", start},
            {"end_date", end}, {"type", type},      {"status", status}};
}

// 20 approved and 8 pending workdays in 2026, and a pending sick note in May.
Json myRequests()
{
    // Monday 6 July to Friday 31 July is four weeks of five workdays, so 20. Monday 7 to Wednesday
    // 16 September is 5 + 3 = 8. The sick note of 4 and 5 May uses up no allowance, but it still
    // blocks other requests on its days.
    return {{"requests", Json::array({request("a", "2026-07-06", "2026-07-31", "approved"),
                                      request("p", "2026-09-07", "2026-09-16", "pending"),
                                      request("k", "2026-05-04", "2026-05-05", "pending", "sick")})}};
}

// The path without its query. Company and year travel in the query, so a reply scripted for this
// path answers a load of 2026 as well as one of 2027.
const QByteArray kAllowance = "/api/timetracking/vacation/allowance/get";

} // namespace

// QtTest runs init and cleanup around each test function and each of its data rows, so a row never
// sees the widgets or requests of the row before it.
class TestTimetrackingVacationTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        // Loads that a test does not script get an empty object with status 200, and get it again
        // on later calls. Without it the tab's first loads would have no answer to work with.
        _engine->backend.setDefaultReply(reply(200, Json::object()).repeated());
        _vm = std::make_unique<TimetrackingVacationViewModel>(_engine->context->api());
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 800);
        // The window is the parent and owns the tab; the raw pointer is for access and must not be
        // deleted here.
        _tab = new TimetrackingVacationTab(_window.get());
        _tab->resize(1000, 800);
        // One test object serves the whole run, so a member list would otherwise carry names over
        // from the test before.
        _subs.clear();
    }
    void cleanup()
    {
        // The window goes first and takes the tab with it, because the tab was given pointers to
        // the view model and to the engine's clock and log. The view model goes next, as it was
        // built on the engine's api. Another order would leave a living object with a dangling
        // pointer.
        _window.reset();
        _vm.reset();
        _engine.reset();
    }

    // Route names arrive in several spellings: blanks around the name and letter case do not
    // count, and German and English words lead to the same index. Index 2 needs the right to
    // manage; a name that is unknown, empty or not allowed falls back to 0, the requests.
    void routeNamesSelectSubTabs_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<bool>("canManage");
        QTest::addColumn<int>("index");
        QTest::newRow("Krank") << "Krank" << false << 1;
        QTest::newRow("SICK with blanks") << "  SICK " << false << 1;
        QTest::newRow("krankmeldung") << "krankmeldung" << true << 1;
        QTest::newRow("Anträge") << "Anträge" << false << 0;
        QTest::newRow("Urlaubsantraege") << "Urlaubsantraege" << false << 0;
        QTest::newRow("manage without the right") << "manage" << false << 0;
        QTest::newRow("manage") << " Manage" << true << 2;
        QTest::newRow("unknown") << "kalender" << true << 0;
        QTest::newRow("empty") << "" << true << 0;
    }
    void routeNamesSelectSubTabs()
    {
        QFETCH(QString, sub);
        QFETCH(bool, canManage);
        QFETCH(int, index);
        // The mapping is checked twice: first as a plain function, then through a tab that gets
        // the same name as input. Both have to agree on the index.
        QCOMPARE(TimetrackingVacationTab::innerIndexFromSub(sub, canManage), index);
        setInputs(QStringLiteral("c1"), canManage, sub);
        QCOMPARE(_tab->subTabs()->count(), canManage ? 3 : 2);
        QCOMPARE(_tab->subTabs()->currentIndex(), index);
        // The tab reports its own name for the index, not the spelling it was given: "  SICK "
        // goes in and "sick" comes out.
        QCOMPARE(_tab->currentSub(), TimetrackingVacationTab::subForInnerIndex(index, canManage));
    }

    // An index outside the range moves to the nearest valid one. Without the right the last index
    // is 1, so 2 gives "sick"; with it the last is 2, so 7 gives "manage"; -1 becomes 0 and gives
    // "requests".
    void subNamesAreClamped()
    {
        QCOMPARE(TimetrackingVacationTab::subForInnerIndex(2, false), QStringLiteral("sick"));
        QCOMPARE(TimetrackingVacationTab::subForInnerIndex(7, true), QStringLiteral("manage"));
        QCOMPARE(TimetrackingVacationTab::subForInnerIndex(-1, true), QStringLiteral("requests"));
    }

    void thirdTabAppearsWhenTheRoleChanges()
    {
        // The route already asks for "manage" while the right is missing, so the bar has two tabs.
        // Once the right arrives with the same route name, the third tab is there and selected.
        setInputs(QStringLiteral("c1"), false, QStringLiteral("manage"));
        showTab();
        QCOMPARE(_tab->subTabs()->count(), 2);
        QCOMPARE(_tab->subTabs()->tabText(0), QStringLiteral("Urlaubsanträge"));
        // A QPointer turns null when its object is destroyed. It shows below that the role change
        // replaced the bar at once, so a pointer to the bar must not be kept across setInputs.
        const QPointer<QTabBar> old = _tab->subTabs();
        setInputs(QStringLiteral("c1"), true, QStringLiteral("manage"));
        QVERIFY(!old);
        QCOMPARE(_tab->subTabs()->count(), 3);
        QCOMPARE(_tab->subTabs()->tabText(2), QStringLiteral("Manage"));
        QCOMPARE(_tab->subTabs()->currentIndex(), 2);
        // Neither building the new bar nor selecting its tab counts as a switch by the user. A
        // report here would send a route change back to the parent that had just set the route.
        QVERIFY(_subs.isEmpty());

        // A switch by the user is reported once; the route brings the name back.
        _tab->subTabs()->setCurrentIndex(1);
        QCOMPARE(_subs, QStringList{QStringLiteral("sick")});
        setInputs(QStringLiteral("c1"), true, QStringLiteral("sick"));
        QCOMPARE(_tab->currentSub(), QStringLiteral("sick"));
        // A route change moves the bar after the frame, without a report.
        setInputs(QStringLiteral("c1"), true, QStringLiteral("requests"));
        // The bar follows the route later than the setInputs call, so the index has to be waited
        // for. The count below still stands at 1, the single report of the user's own switch.
        QTRY_COMPARE(_tab->subTabs()->currentIndex(), 0);
        QCOMPARE(_subs.size(), 1);
    }

    // Setting the inputs loads nothing as long as the tab is hidden. Showing it starts three
    // loads: settings, departments, then the allowance of the year on the engine's clock.
    void firstLoadsRunInOrderOnceShown()
    {
        setInputs(QStringLiteral("c1"), false, {});
        QCoreApplication::processEvents(); // what the inputs queued runs; a load would be under way
        // Both checks are needed: this one catches a call that has started but not reached the
        // backend, the next one a request that has already arrived.
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QVERIFY(_engine->backend.requests().isEmpty());
        showTab();
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        QCOMPARE(requestLines(_engine->backend.requests()),
                 (QStringList{"GET /api/timetracking/vacation/settings/get?company_id=c1",
                              "GET /api/timetracking/departments/list?company_id=c1",
                              "GET /api/timetracking/vacation/allowance/get?company_id=c1&year=2026"}));
    }

    // Each row gives a range and the object names of the lines that must be visible for it, top to
    // bottom, first for the request form and then for the sick form. The flags say whether the
    // send button is enabled with those lines showing.
    void conditionLines_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("vacationLines");
        QTest::addColumn<bool>("vacationSendable");
        QTest::addColumn<QStringList>("sickLines");
        QTest::addColumn<bool>("sickSendable");
        const QStringList stats{"vacationStats", "vacationTileSelection"};
        QTest::newRow("plain") << QDate(2026, 3, 9) << QDate(2026, 3, 13) << stats << true << QStringList{} << true;
        // 2 March lies before today, 7 March. That brings up a hint but does not block sending in
        // either form.
        QTest::newRow("in the past")
            << QDate(2026, 3, 2) << QDate(2026, 3, 3) << QStringList{"vacationPastHint", "vacationStats", "vacationTileSelection"}
            << true << QStringList{"sickPastHint"} << true;
        // One day on either side of New Year is enough to block both forms, since a request has to
        // stay within one calendar year.
        QTest::newRow("over the turn of the year")
            << QDate(2026, 12, 31) << QDate(2027, 1, 1)
            << QStringList{"vacationAcrossYears", "vacationStats", "vacationTileSelection"} << false
            << QStringList{"sickAcrossYears"} << false;
        // The request form shows both problems, while the sick form names just the wrong order.
        // The selection tile is absent because a range that runs backwards has no days to count.
        QTest::newRow("end first, in other years")
            << QDate(2027, 1, 4) << QDate(2026, 12, 30) << QStringList{"vacationAcrossYears", "vacationEndBeforeStart", "vacationStats"}
            << false << QStringList{"sickEndBeforeStart"} << false;
        // 5 May is the last day of the pending sick note, and this one shared day is enough. The
        // type does not matter: a sick note blocks a vacation request too.
        QTest::newRow("over an open sick note")
            << QDate(2026, 5, 5) << QDate(2026, 5, 6) << QStringList{"vacationOverlap", "vacationStats", "vacationTileSelection"}
            << false << QStringList{"sickOverlap"} << false;
    }
    void conditionLines()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, vacationLines);
        QFETCH(bool, vacationSendable);
        QFETCH(QStringList, sickLines);
        QFETCH(bool, sickSendable);
        // 40 days less 20 approved and 8 pending leave 12, more than any row selects. The
        // overbooking line therefore stays out of the expected lists.
        startWithAllowance(Json(40));
        pick(_tab->requestForm(), "vacationStartButton", start);
        // The start pick can set off a load of that year's allowance. Until it ends, the loading
        // line would count among the visible ones and spoil the comparison.
        QTRY_VERIFY(!_vm->loadingAllowance());
        pick(_tab->requestForm(), "vacationEndButton", end);
        QCOMPARE(shownLines(_tab->requestForm()), vacationLines);
        QCOMPARE(_tab->requestForm()->findChild<QPushButton *>("vacationSendButton")->isEnabled(), vacationSendable);
        pick(_tab->sickForm(), "sickStartButton", start);
        pick(_tab->sickForm(), "sickEndButton", end);
        QCOMPARE(shownLines(_tab->sickForm()), sickLines);
        QCOMPARE(_tab->sickForm()->findChild<QPushButton *>("sickSendButton")->isEnabled(), sickSendable);

        // The hint exists in every row, hidden where it does not apply, so its colour can be read
        // without regard to the range.
        const QLabel *amber = _tab->requestForm()->findChild<QLabel *>("vacationPastHint");
        QVERIFY(amber->styleSheet().contains(QStringLiteral("#ff8f00")));
    }

    // 30 − 20 − 8 leaves 2 days. Monday 1 to Wednesday 3 June needs 3, so paid vacation drops out
    // of the type choice and unpaid leave takes its place, which may still be sent.
    void twoDaysLeftWithThreeSelected()
    {
        startWithAllowance(Json(30));
        VacationRequestForm *form = _tab->requestForm();
        QCOMPARE(tile(form, "vacationTileRemaining"), QStringLiteral("Übrig: 2"));
        // The first number counts workdays, the one in brackets requests. The pending sick note is
        // left out below: 8 days in 1 request, although two requests are pending.
        QCOMPARE(tile(form, "vacationTileApproved"), QStringLiteral("Genehmigt: 20 (1)"));
        QCOMPARE(tile(form, "vacationTilePending"), QStringLiteral("Offen: 8 (1)"));
        QCOMPARE(tile(form, "vacationTileTotal"), QStringLiteral("Gesamt: 30"));
        pick(form, "vacationStartButton", QDate(2026, 6, 1));
        pick(form, "vacationEndButton", QDate(2026, 6, 3));
        auto *type = form->findChild<QComboBox *>("vacationTypeChoice");
        QCOMPARE(type->currentText(), QStringLiteral("Unbezahlt"));
        QCOMPARE(type->findText(QStringLiteral("Urlaub")), -1);
        // The box shows the new type at once, but the form's own value follows a little later and
        // has to be waited for.
        QTRY_COMPARE(form->requestType(), VacationRequestType::unpaid);
        QVERIFY(form->findChild<QLabel *>("vacationOverbooking")->isVisible());
        QCOMPARE(tile(form, "vacationTileSelection"), QStringLiteral("Auswahl: 3"));
        QVERIFY(form->findChild<QPushButton *>("vacationSendButton")->isEnabled());

        pick(form, "vacationEndButton", QDate(2026, 6, 2));
        QVERIFY(type->findText(QStringLiteral("Urlaub")) >= 0);
        // With 2 days selected the range fits again and "Urlaub" is back in the list, yet the form
        // stays on unpaid. Shortening the range gives back the choice, not the earlier type.
        QCOMPARE(form->requestType(), VacationRequestType::unpaid);
        QVERIFY(!form->findChild<QLabel *>("vacationOverbooking")->isVisible());
    }

    void allowanceWithoutDaysBlocksSending()
    {
        // The backend answers for 2026 but gives null for the days. That counts as a loaded year
        // without an account, which is not the same as a year that has not been loaded.
        startWithAllowance(Json(nullptr));
        VacationRequestForm *form = _tab->requestForm();
        pick(form, "vacationStartButton", QDate(2026, 3, 9));
        QTRY_VERIFY(!_vm->loadingAllowance());
        pick(form, "vacationEndButton", QDate(2026, 3, 10));
        // The statistics and the selection tile are gone as well, as there is no total to count
        // from.
        QCOMPARE(shownLines(form), QStringList{"vacationAllowanceNotSetUp"});
        QCOMPARE(form->findChild<QLabel *>("vacationAllowanceNotSetUp")->text(),
                 QStringLiteral("Urlaubskonto für 2026 ist noch nicht eingerichtet. Bitte Admin kontaktieren."));
        QVERIFY(!form->findChild<QPushButton *>("vacationSendButton")->isEnabled());
    }

    void tilesFitAndScrollSideways()
    {
        startWithAllowance(Json(30));
        // Four tiles of 150 pixels already need 600, more than the 500 given here. The tiles keep
        // their least width and the row has to scroll instead of squeezing them.
        _window->resize(500, 800);
        _tab->resize(500, 800);
        VacationRequestForm *form = _tab->requestForm();
        auto *total = form->findChild<QLabel *>("vacationTileTotal");
        QTRY_COMPARE(total->width(), 150);
        _window->resize(1400, 800);
        _tab->resize(1400, 800);
        QTRY_VERIFY(total->width() > 150);
        // With room to spare the label holds the same full text as its tooltip, which is where the
        // other tests read the tiles.
        QVERIFY(total->text() == tile(form, "vacationTileTotal"));
    }

    // The forms draw their icons (no stock ones) and name their fields by labels that stay
    // while the user types, not by placeholders.
    void formsDrawTheirIconsAndLabelTheirFields()
    {
        setInputs(QStringLiteral("c1"), false, {});
        showTab();
        // A table instead of repeated checks: the form to search, the button's object name and the
        // icon it must carry.
        const struct {
            QWidget *form;
            const char *name;
            LineIcon icon;
        } buttons[] = {{_tab->requestForm(), "vacationStartButton", LineIcon::calendarToday},
                       {_tab->requestForm(), "vacationEndButton", LineIcon::calendarToday},
                       {_tab->requestForm(), "vacationSendButton", LineIcon::send},
                       {_tab->sickForm(), "sickStartButton", LineIcon::calendarToday},
                       {_tab->sickForm(), "sickEndButton", LineIcon::calendarToday},
                       {_tab->sickForm(), "sickSendButton", LineIcon::send}};
        for (const auto &expected : buttons) {
            auto *button = expected.form->findChild<QPushButton *>(QString::fromLatin1(expected.name));
            // The button keeps its icon's enum value in a property, so the test can tell which
            // icon was drawn without comparing pixels. The check below makes sure that something
            // was drawn.
            QCOMPARE(button->property("vacationLineIcon").toInt(), int(expected.icon));
            QVERIFY(!button->icon().isNull());
        }
        const struct {
            QWidget *form;
            const char *label;
            const char *text;
        } labels[] = {{_tab->requestForm(), "vacationReasonFieldLabel", "Begründung (optional)"},
                      {_tab->requestForm(), "vacationTypeLabel", "Typ"},
                      {_tab->sickForm(), "sickReasonFieldLabel", "Begründung (optional)"}};
        for (const auto &expected : labels) {
            auto *label = expected.form->findChild<QLabel *>(QString::fromLatin1(expected.label));
            // The pointer is tested first, so a missing label fails with its name instead of
            // crashing on the calls after it.
            QVERIFY2(label && label->isVisibleTo(expected.form), expected.label);
            QCOMPARE(label->text(), QString::fromUtf8(expected.text));
            // The buddy ties a label to its input field, which gives the field its name for
            // keyboard use and assistive tools.
            QVERIFY(label->buddy());
        }
        auto *reason = _tab->requestForm()->findChild<QPlainTextEdit *>("vacationReasonField");
        QTest::keyClicks(reason, QStringLiteral("Ostsee"));
        QVERIFY(reason->placeholderText().isEmpty());
        QVERIFY(_tab->requestForm()->findChild<QLabel *>("vacationReasonFieldLabel")->isVisible());
    }

    // These rows call for a notice instead of a request. The first column picks the form, as both
    // have the same checks but partly their own words.
    void checkDialogs_data()
    {
        QTest::addColumn<bool>("sick");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("end first") << false << QDate(2026, 3, 10) << QDate(2026, 3, 9) << "Ungültiger Zeitraum"
                                   << "Enddatum muss nach Startdatum liegen.";
        QTest::newRow("turn of the year") << false << QDate(2026, 12, 30) << QDate(2027, 1, 2) << "Ungültiger Zeitraum"
                                          << "Anträge über den Jahreswechsel werden aktuell nicht unterstützt.";
        // This start lies in 2027, so the form needs that year's allowance, and the test lets the
        // load fail with 403.
        QTest::newRow("no allowance") << false << QDate(2027, 2, 1) << QDate(2027, 2, 2)
                                      << "Urlaubskonto nicht eingerichtet"
                                      << "Für das Jahr 2027 wurde noch kein Urlaubskonto gesetzt.";
        // 31 July is the last day of the approved vacation, so the two ranges share exactly one
        // day.
        QTest::newRow("overlap") << false << QDate(2026, 7, 31) << QDate(2026, 8, 3) << "Zeitraum überschneidet sich"
                                 << "Es existiert bereits ein offener oder genehmigter Antrag in diesem Zeitraum.";
        QTest::newRow("sick end first") << true << QDate(2026, 3, 10) << QDate(2026, 3, 9) << "Ungültiger Zeitraum"
                                        << "Enddatum muss nach Startdatum liegen.";
        QTest::newRow("sick turn of the year")
            << true << QDate(2026, 12, 30) << QDate(2027, 1, 2) << "Ungültiger Zeitraum"
            << "Krankmeldungen über den Jahreswechsel werden aktuell nicht unterstützt.";
        QTest::newRow("sick over a vacation") << true << QDate(2026, 7, 10) << QDate(2026, 7, 10)
                                              << "Zeitraum überschneidet sich"
                                              << "Es existiert bereits ein offener oder genehmigter Antrag in diesem Zeitraum.";
    }
    void checkDialogs()
    {
        QFETCH(bool, sick);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, title);
        QFETCH(QString, text);
        startWithAllowance(Json(30));
        // The two forms are different types; the cast to their common base gives both branches of
        // the choice one type.
        VacationFormCard *form = sick ? static_cast<VacationFormCard *>(_tab->sickForm()) : _tab->requestForm();
        const char *prefix = sick ? "sick" : "vacation";
        // Scripted after the fixture's loads, otherwise the first load of 2026 would take this
        // answer and the fixture would wait in vain for its allowance.
        _engine->backend.on("GET", kAllowance, reply(403, Json{{"error", "forbidden"}}));
        pick(form, QByteArray(prefix) + "StartButton", start);
        pick(form, QByteArray(prefix) + "EndButton", end);
        QTRY_VERIFY(!_vm->loadingAllowance());
        // Empties the record, so the check at the end sees nothing but what submit itself may have
        // sent.
        _engine->backend.takeRequests();
        // Called directly, because ranges like these can disable the send button. The coroutine
        // stops at the open notice, so the task is kept and awaited after the click on OK.
        QCoro::Task<> sending = form->submit();
        QDialog *notice = nullptr;
        QTRY_VERIFY((notice = _window->findChild<QDialog *>("vacationNoticeDialog")) && notice->isVisible());
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeTitle")->text(), title);
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeText")->text(), text);
        QTest::mouseClick(notice->findChild<QPushButton *>("vacationNoticeOk"), Qt::LeftButton);
        QCoro::waitFor(std::move(sending));
        QVERIFY(_engine->backend.requests().isEmpty());
        // The user keeps the chosen dates and can correct them.
        QCOMPARE(form->startDate(), std::optional<QDate>(start));
    }

    void sendingResetsOnSuccessAndKeepsTheFormOnFailure()
    {
        startWithAllowance(Json(30));
        VacationRequestForm *form = _tab->requestForm();
        pick(form, "vacationStartButton", QDate(2026, 4, 20));
        pick(form, "vacationEndButton", QDate(2026, 4, 20));
        QTRY_VERIFY(!_vm->loadingAllowance());
        // The reply is held back so the test can look at the window while the request is under
        // way. The progress dialog exists just for that time.
        ReplyHandle held = _engine->backend.on("POST", "/api/timetracking/vacation/create",
                                               reply(400, Json{{"error", "Überschneidung"}}).held());
        QTest::mouseClick(form->findChild<QPushButton *>("vacationSendButton"), Qt::LeftButton);
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(_window->findChild<QDialog *>("progressDialog"));
        held.release();
        QDialog *notice = nullptr;
        QTRY_VERIFY((notice = _window->findChild<QDialog *>("vacationNoticeDialog")) && notice->isVisible());
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeTitle")->text(), QStringLiteral("Antrag fehlgeschlagen"));
        // The backend's error text reaches the user word for word behind the prefix.
        QCOMPARE(notice->findChild<QLabel *>("vacationNoticeText")->text(), QStringLiteral("Exception: Überschneidung"));
        QTest::mouseClick(notice->findChild<QPushButton *>("vacationNoticeOk"), Qt::LeftButton);
        QCOMPARE(form->startDate(), std::optional<QDate>(QDate(2026, 4, 20)));

        _engine->backend.on("POST", "/api/timetracking/vacation/create",
                            reply(201, request("n", "2026-04-20", "2026-04-20", "pending")));
        // The first notice has to be gone before the second attempt, or the search for dialogs
        // could find the old one.
        QTRY_VERIFY(!_window->findChild<QDialog *>("vacationNoticeDialog"));
        QTest::mouseClick(form->findChild<QPushButton *>("vacationSendButton"), Qt::LeftButton);
        // An empty start date is the sign that the form was reset. It happens after the reply,
        // hence the wait.
        QTRY_COMPARE(form->startDate(), std::optional<QDate>());
        QCOMPARE(_vm->myRequests().first().id, QStringLiteral("n"));
        // Monday 20 April adds one workday and one request: 8 + 1 = 9 days in 1 + 1 = 2 requests.
        // The count grows from the reply to the create call, without a new load of the list.
        QCOMPARE(tile(form, "vacationTilePending"), QStringLiteral("Offen: 9 (2)"));
        QCOMPARE(form->requestType(), VacationRequestType::vacation);
        QVERIFY(form->reasonText().isEmpty());
        QTRY_VERIFY(!_window->findChild<QDialog *>("progressDialog"));
    }

    void allowanceLoadsOnAStartPickOnly()
    {
        startWithAllowance(Json(30));
        VacationRequestForm *form = _tab->requestForm();
        // A different number of days for 2027, so the total tile can prove that the form counts
        // with the year of the start date: 25, not the 30 of 2026.
        ReplyHandle held = _engine->backend.on("GET", kAllowance, reply(200, Json{{"allowance_days", 25}}).held());
        pick(form, "vacationStartButton", QDate(2027, 2, 1));
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(form->findChild<QWidget *>("vacationAllowanceLoading")->isVisible());
        QCOMPARE(_engine->backend.lastRequest().target,
                 QByteArray("/api/timetracking/vacation/allowance/get?company_id=c1&year=2027"));
        held.release();
        QTRY_VERIFY(!_vm->loadingAllowance());
        QCOMPARE(tile(form, "vacationTileTotal"), QStringLiteral("Gesamt: 25"));

        // Running calls have to finish before the record is emptied. A late one would otherwise
        // look like a load caused by the end pick or the cancelled picker.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        _engine->backend.takeRequests();
        pick(form, "vacationEndButton", QDate(2027, 2, 3));
        // A cancelled picker changes nothing and loads nothing.
        QTest::mouseClick(form->findChild<QPushButton *>("vacationStartButton"), Qt::LeftButton);
        QDialog *picker = nullptr;
        QTRY_VERIFY((picker = _window->findChild<QDialog *>("datePickerDialog")) && picker->isVisible());
        QTest::mouseClick(picker->findChild<QPushButton *>("datePickerCancel"), Qt::LeftButton);
        QTRY_VERIFY(!_window->findChild<QDialog *>("datePickerDialog"));
        QCOMPARE(form->startDate(), std::optional<QDate>(QDate(2027, 2, 1)));
        QCoreApplication::processEvents(); // what the picker's end queued runs; a load would be under way
        QCOMPARE(_engine->context->api().callsUnderWay(), 0);
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    // Mend: the form must not count with the allowance and workdays of the company left behind.
    void companySwitchReloadsSettingsAndTheFormYearsAllowance()
    {
        startWithAllowance(Json(30));
        pick(_tab->requestForm(), "vacationStartButton", QDate(2026, 6, 1));
        QTRY_VERIFY(!_vm->loadingAllowance());
        _engine->backend.takeRequests();
        // Holding the settings shows the order within the switch: the allowance is asked for after
        // the settings are in.
        ReplyHandle settings = _engine->backend.on("GET", "/api/timetracking/vacation/settings/get",
                                                   reply(200, Json{{"workdays_per_week", 6}}).held());
        setInputs(QStringLiteral("c2"), false, {});
        QTRY_VERIFY(settings.isWaiting());
        // The old company's allowances are dropped before the new settings arrive, so there is no
        // moment in which the form counts with them.
        QVERIFY(_vm->allowancesByYear().isEmpty());
        QVERIFY(_tab->requestForm()->findChild<QLabel *>("vacationAllowanceNotLoaded")->isVisible());
        settings.release();
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        // The departments load runs beside the other two.
        QStringList lines = requestLines(_engine->backend.requests());
        lines.sort();
        QCOMPARE(lines, (QStringList{"GET /api/timetracking/departments/list?company_id=c2",
                                     "GET /api/timetracking/vacation/allowance/get?company_id=c2&year=2026",
                                     "GET /api/timetracking/vacation/settings/get?company_id=c2"}));
        // Sorting hid the order, so the allowance is checked separately. It comes last because it
        // waited for the held settings; the year is that of the form's start date.
        QCOMPARE(requestLines(_engine->backend.requests()).last(),
                 QStringLiteral("GET /api/timetracking/vacation/allowance/get?company_id=c2&year=2026"));
        QTRY_VERIFY(!_vm->loadingAllowance());
        QCOMPARE(_vm->workdaysPerWeek(), 6);
    }

private:
    // Hands the tab a complete set of inputs, as a parent does on each change. Anything not set
    // here keeps its default, so a later call replaces the earlier set instead of adding to it.
    void setInputs(const QString &company, bool manager, const QString &sub)
    {
        TimetrackingVacationTab::Inputs inputs;
        inputs.companyId = company;
        inputs.manager = manager;
        inputs.viewModel = _vm.get();
        inputs.sub = sub;
        // Collects the reported names in order, which lets tests check both what was reported and
        // how often.
        inputs.onSubChanged = [this](const QString &name) { _subs << name; };
        inputs.clock = &_engine->context->clock();
        inputs.log = &_engine->context->log();
        _tab->setInputs(std::move(inputs));
    }

    void showTab()
    {
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // The tab shown with the fixture's own requests and the allowance of 2026 loaded.
    void startWithAllowance(const Json &days)
    {
        _engine->backend.on("GET", kAllowance, reply(200, Json{{"year", 2026}, {"allowance_days", days}}));
        _engine->backend.on("GET", "/api/timetracking/vacation/list_my", reply(200, myRequests()));
        setInputs(QStringLiteral("c1"), false, {});
        showTab();
        // The first loads start on showing the tab. The year counts as loaded even when its days
        // are null, so this also works for the test without an account.
        QTRY_VERIFY(_vm->allowanceForYear(2026));
        // The user's own requests are not among the first loads, so they are fetched here. Without
        // them the tiles would show no used days and no range could overlap.
        QCoro::waitFor(_vm->refreshMy(QStringLiteral("c1")));
        QCOMPARE(_vm->myRequests().size(), 3);
        // Later loads of any year find the same allowance.
        _engine->backend.setDefaultReply(reply(200, Json{{"allowance_days", days}}).repeated());
    }

    // Sets a date the way a user does: opens the picker, selects the day and confirms. It returns
    // once the picker is gone, but an allowance load set off by the pick may still be running.
    void pick(QWidget *form, const QByteArray &button, const QDate &date)
    {
        QTest::mouseClick(form->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        DatePickerDialog *picker = nullptr;
        // The search is repeated while waiting, because the dialog appears after the click has
        // been handled.
        QTRY_VERIFY((picker = _window->findChild<DatePickerDialog *>("datePickerDialog")) && picker->isVisible());
        picker->calendar()->setSelectedDate(date);
        QTest::mouseClick(picker->findChild<QPushButton *>("datePickerConfirm"), Qt::LeftButton);
        // A picker that is still around would be found by the next call in place of the new one.
        QTRY_VERIFY(!_window->findChild<DatePickerDialog *>("datePickerDialog"));
    }

    // The visible lines below the title, top to bottom.
    static QStringList shownLines(QWidget *form)
    {
        // Lines shown a moment ago may not have their places yet. The sort below goes by position,
        // so the layout has to be brought up to date first.
        form->layout()->activate();
        QList<QWidget *> lines;
        for (QWidget *child : form->findChildren<QWidget *>()) {
            const QString name = child->objectName();
            // Message lines are recognised by a property, the three others by name. A new kind of
            // line has to match one of the two to be seen by the tests.
            const bool line = child->property("vacationLineRole").isValid() || name == u"vacationStats"
                              || name == u"vacationTileSelection" || name == u"vacationAllowanceLoading";
            // Visibility is judged relative to the form, so lines also count while the form's own
            // sub tab is in the background.
            if (line && child->isVisibleTo(form))
                lines << child;
        }
        std::sort(lines.begin(), lines.end(), [form](QWidget *a, QWidget *b) {
            // Lines can have different parents, so their heights are compared in the form's
            // coordinates.
            return a->mapTo(form, QPoint()).y() < b->mapTo(form, QPoint()).y();
        });
        QStringList shown;
        for (QWidget *line : lines)
            shown << line->objectName();
        return shown;
    }

    static QString tile(QWidget *form, const char *name)
    {
        // The tooltip carries the tile's text in one piece, such as "Übrig: 2".
        return form->findChild<QLabel *>(QString::fromLatin1(name))->toolTip();
    }

    // Members are destroyed in reverse order, so window, view model and engine would go in the
    // same order as in cleanup.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingVacationViewModel> _vm;
    std::unique_ptr<QWidget> _window;
    // Owned by the window, and invalid from cleanup until the next init.
    TimetrackingVacationTab *_tab = nullptr;
    QStringList _subs;
};

} // namespace tst_timetracking_vacation_tab

// Supplies main with a QApplication. The moc output is included below because the class with
// Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_timetracking_vacation_tab::TestTimetrackingVacationTab)
#include "tst_timetracking_vacation_tab.moc"
