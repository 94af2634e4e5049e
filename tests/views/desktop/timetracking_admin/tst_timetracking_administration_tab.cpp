/*
 * Drives the time tracking administration tab and its dialogs through their real widgets against a
 * recording test backend, and checks both what is shown and which requests go out. The fixture
 * builds the engine, the view models, a window and the tab anew for each test; show() passes the
 * inputs in and exposes the window, which starts the first loads. A test then usually waits until
 * no call is under way, empties the recorded requests, acts on widgets found by object name and
 * compares the new requests. The GPS upsert and picker dialogs are built directly from an
 * environment whose addresses can point at the same backend.
 */
#include "services/timetracking/timetracking_closing_service.h"
#include "tests/services/messenger/messenger_test_engine.h"
#include "toolkit/confirm_dialog.h"
#include "viewmodels/timetracking/timetracking_closing_view_model.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "views/desktop/timetracking_admin/gps_location_picker_dialog.h"
#include "views/desktop/timetracking_admin/timetracking_administration_tab.h"
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include "toolkit/dialog_host.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace tst_timetracking_administration_tab {

using namespace palvero;
using namespace palvero::test;

namespace {

// Today is 7 March 2026 (the engine's clock).
Json member(const char *id, const char *first, const char *email, Json allowance = nullptr, Json hours = nullptr)
{
    // An allowance or hours left at the default nullptr is sent as JSON null, a member without
    // these values. The year matches the engine's clock.
    return {{"user_id", id},          {"email", email},         {"firstname", first}, {"lastname", ""},
            {"company_role", "user"}, {"allowance_days", allowance}, {"year", 2026},   {"monthly_work_hours", hours},
            {"workdays_per_week", 5}};
}

// Paths without a query, so that they serve both for registering replies and for comparing with
// targets(). A test that cares about the query appends it and compares with the request's target.
const QByteArray kMembers = "/api/timetracking/vacation/members/list";
const QByteArray kDepartments = "/api/timetracking/departments/list";
const QByteArray kClosing = "/api/timetracking/closing/settings/get";
const QByteArray kGps = "/api/timetracking/gps_locations/list";

// Turns each request into "METHOD /path" in recorded order. The query is dropped, so the company
// and the year do not show here; tests that check them read the request's target instead.
QStringList targets(const QList<RecordedRequest> &requests)
{
    QStringList out;
    for (const RecordedRequest &request : requests)
        out << QString::fromUtf8(request.method + ' ' + request.path());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it. A slot
// ending in _data only supplies rows for the test of the same name, and init() and cleanup() then
// run around each row.
class TestTimetrackingAdministrationTab final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds from the bottom up: the engine first, because the view models and the closing service
    // take its api, then the window and the tab in it. No inputs are set yet, so a test can still
    // register replies before show().
    void init()
    {
        _engine = std::make_unique<MessengerTestEngine>();
        // Answers each request a test registers nothing for with 200 and an empty object, so that
        // first loads a test does not care about still succeed.
        _engine->backend.setDefaultReply(reply(200, Json::object()).repeated());
        _vacation = std::make_unique<TimetrackingVacationViewModel>(_engine->context->api());
        _closingService = std::make_unique<TimetrackingClosingService>(_engine->context->api());
        _closing = std::make_unique<TimetrackingClosingViewModel>(*_closingService);
        _gps = std::make_unique<TimetrackingGpsLocationsViewModel>(&_engine->context->api());
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 800);
        // Owned by the window as its child; _tab is a plain pointer that must not be used once
        // _window is reset.
        _tab = new TimetrackingAdministrationTab(_window.get());
        _tab->resize(1100, 800);
        _subs.clear();
    }
    // Runs against the order of init(): the widgets go first because they hold pointers to the
    // view models, then the view models, the closing service after the view model that refers to
    // it, and the engine with its api last.
    void cleanup()
    {
        _window.reset();
        _gps.reset();
        _closing.reset();
        _closingService.reset();
        _vacation.reset();
        _engine.reset();
    }

    // Pairs a route name with the index of the sub-tab it must open. Case does not matter
    // ("Standort" gives 2), and an empty name falls back to the first sub-tab.
    void routeNamesOpenTheirSubTab_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("index");
        QTest::newRow("Standort") << "Standort" << 2;
        QTest::newRow("verwaltung") << "verwaltung" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("abschluss") << "abschluss" << 3;
    }
    void routeNamesOpenTheirSubTab()
    {
        QFETCH(QString, sub);
        QFETCH(int, index);
        show(true, sub);
        QCOMPARE(_tab->subTabs()->currentIndex(), index);
        // Opening a sub-tab from the route is not reported back through onSubChanged; only the
        // tab's own changes are.
        QVERIFY(_subs.isEmpty());
    }

    // Without manager rights the tab shows the GPS locations (index 2) with neither bar nor create
    // button, even though the route asks for "closing", and loads that list and nothing else.
    void aUserWhoIsNoManagerSeesTheListAlone()
    {
        show(false, QStringLiteral("closing"));
        QVERIFY(!_tab->subTabs()->isVisible());
        QCOMPARE(_tab->currentIndex(), 2);
        QVERIFY(!_tab->findChild<QPushButton *>(QStringLiteral("locationsCreate"))->isVisible());
        QTRY_COMPARE(targets(_engine->backend.requests()), QStringList{"GET " + kGps});
        // The first loads start together: any other would be under way or in by now.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        QCOMPARE(_engine->backend.requests().size(), 1);
        // The route cannot move the single list.
        set(false, QStringLiteral("members"));
        // Lets anything setInputs() queued on the tab run first; checking at once could pass
        // before a wrong move had happened.
        QVERIFY(passQueuedCalls());
        QCOMPARE(_tab->currentIndex(), 2);
        QVERIFY(_subs.isEmpty());
    }

    // Checks both directions between bar and route, and that neither answers the other. _subs
    // holds what the tab reported, so a second entry would be an echo.
    void subTabAndRouteFollowEachOtherWithoutEcho()
    {
        show(true, QStringLiteral("members"));
        _tab->subTabs()->setCurrentIndex(1);
        // The user's change of the bar is reported once, under the route name of index 1. The
        // set() that follows plays the route taking over that name, which must add no further
        // entry.
        QCOMPARE(_subs, QStringList{"departments"});
        set(true, QStringLiteral("departments"));
        QVERIFY(passQueuedCalls());
        QCOMPARE(_tab->subTabs()->currentIndex(), 1);
        QCOMPARE(_subs, QStringList{"departments"});
        // The route moves the bar, and the bar does not tell the route back.
        set(true, QStringLiteral("abschluss"));
        QTRY_COMPARE(_tab->subTabs()->currentIndex(), 3);
        QCOMPARE(_subs, QStringList{"departments"});
    }

    // An empty list is a complete answer: the tab must not take it for a list not yet loaded and
    // ask again.
    void theLocationsSubTabLoadsAnEmptyListOnce()
    {
        _engine->backend.on("GET", kGps, reply(200, Json{{"locations", Json::array()}}).repeated());
        show(true, QStringLiteral("members"));
        // For a manager the first loads are members, departments and closing settings. The GPS
        // list is not among them and is asked for only when its sub-tab opens.
        QTRY_COMPARE(_engine->backend.requests().size(), 3);
        _tab->subTabs()->setCurrentIndex(2);
        QTRY_VERIFY(targets(_engine->backend.requests()).contains("GET " + kGps));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // a second load would be in too
        QCOMPARE(targets(_engine->backend.requests()).count("GET " + kGps), 1);
    }

    // The year picked in the members' combo box goes into the request and survives a change of
    // company, while the list of years moves along with the choice.
    void companySwitchReloadsForTheChosenYear()
    {
        show(true, QString());
        QTRY_COMPARE(_engine->backend.requests().size(), 3); // members, departments, closing
        auto *year = _tab->findChild<QComboBox *>(QStringLiteral("membersYear"));
        QCOMPARE(year->currentText(), QStringLiteral("2026"));
        _engine->backend.takeRequests();
        // Emits the combo box's signal directly, as a user's pick of the first entry would. With
        // 2026 current that entry is 2025, as the request below shows.
        year->activated(0);
        QTRY_VERIFY(!_engine->backend.requests().isEmpty());
        QCOMPARE(_engine->backend.requests().first().target, kMembers + "?company_id=c1&year=2025");
        // The entries are laid out anew around the chosen year: with 2025 chosen they start at
        // 2024 and have 2026 at index 2.
        QTRY_COMPARE(year->itemText(0), QStringLiteral("2024"));
        QCOMPARE(year->itemText(2), QStringLiteral("2026"));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        // Empties the record only after all calls are in; a late one from the year change would
        // otherwise be counted with those of the company change.
        _engine->backend.takeRequests();
        set(true, QString(), QStringLiteral("c2"));
        QTRY_COMPARE(_engine->backend.requests().size(), 4); // and the empty GPS list, whatever is shown
        // Sent together, they reach the backend in any order.
        QStringList sent;
        for (const RecordedRequest &request : _engine->backend.requests())
            sent << QString::fromUtf8(request.target);
        // The new company is asked for with year=2025, the year chosen before, and not with the
        // clock's 2026.
        QVERIFY2(sent.contains(QString::fromUtf8(kMembers + "?company_id=c2&year=2025")), qPrintable(sent.join(u',')));
    }

    // Follows one allowance through the dialog: 27.5 from the backend is shown as 28, "28,5" is
    // refused on saving, and after correction 28 is stored.
    void memberDialogRoundsHalfDaysAndStoresThemWhole()
    {
        // Registered before show(), which starts the load; repeated because the list is read again
        // after the save.
        _engine->backend.on("GET", kMembers,
                            reply(200, Json{{"members", {member("u1", "Jonas", "jonas@x", 27.5, 160)}}}).repeated());
        show(true, QString());
        QTRY_VERIFY(_tab->findChild<QWidget *>(QStringLiteral("memberRow:u1")));
        QCOMPARE(_tab->findChild<QLabel *>(QStringLiteral("chipAllowance"))->text(), QStringLiteral("Urlaub: 28"));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // the other first loads too
        _engine->backend.takeRequests();
        _tab->findChild<QToolButton *>(QStringLiteral("memberEdit:u1"))->click();
        QDialog *dialog = nullptr;
        // The extra parentheses keep the assignment as the macro's condition: it is retried until
        // the dialog exists, and the pointer is then set for the lines below.
        QTRY_VERIFY((dialog = _window->findChild<QDialog *>(QStringLiteral("memberSettingsDialog"))));
        auto *allowance = dialog->findChild<QLineEdit *>(QStringLiteral("memberAllowance"));
        QCOMPARE(allowance->text(), QStringLiteral("28"));
        // Whole days: "28,5" is refused as typed, never read as 285.
        allowance->setFocus();
        // Puts the cursor behind "28", so that the typed characters are appended and replace
        // nothing.
        QTest::keyClick(allowance, Qt::Key_End);
        QTest::keyClicks(allowance, QStringLiteral(",5"));
        QCOMPARE(allowance->text(), QStringLiteral("28,5"));
        // An emptied hours field means no monthly hours: it is sent as null in the body compared
        // below.
        dialog->findChild<QLineEdit *>(QStringLiteral("memberHours"))->clear();
        dialog->findChild<QPushButton *>(QStringLiteral("memberSave"))->click();
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("memberError"))->text(),
                     QStringLiteral("Exception: Urlaubstage müssen eine ganze Zahl sein."));
        // The check comes before the first request, so a refused allowance leaves the other
        // settings unsaved too.
        QVERIFY(_engine->backend.requests().isEmpty());
        // Two strokes take away the "5" and the comma, which leaves "28" again.
        QTest::keyClick(allowance, Qt::Key_Backspace);
        QTest::keyClick(allowance, Qt::Key_Backspace);
        dialog->findChild<QPushButton *>(QStringLiteral("memberSave"))->click();
        // Accepts a dialog that is deleted as well as one that is only hidden, since a closed
        // dialog may live on until the event loop deletes it.
        QTRY_VERIFY(_window->findChild<QDialog *>(QStringLiteral("memberSettingsDialog")) == nullptr
                    || !_window->findChild<QDialog *>(QStringLiteral("memberSettingsDialog"))->isVisible());
        const QList<RecordedRequest> sent = _engine->backend.requests();
        // The order counts: first the settings, then the allowance, and the reload last, so that
        // the list shows both changes.
        QCOMPARE(targets(sent), (QStringList{"POST /api/timetracking/vacation/members/settings/set",
                                             "POST /api/timetracking/vacation/allowance/set", "GET " + kMembers}));
        // Compares the body byte by byte, so the order of the keys and the explicit null for the
        // cleared hours are part of what is checked.
        QCOMPARE(sent.first().body,
                 QByteArray(R"({"company_id":"c1","user_id":"u1","monthly_work_hours":null,"workdays_per_week":5})"));
        QVERIFY(sent[1].body.contains(R"("allowance_days":28)"));
    }

    // The first of the two calls a save makes fails with 500. The save stops there: the error is
    // shown, the dialog stays open and can be saved again, and the allowance is not sent.
    void memberDialogShowsTheHoursCheck()
    {
        _engine->backend.on("GET", kMembers, reply(200, Json{{"members", {member("u1", "Jonas", "jonas@x")}}}).repeated());
        _engine->backend.on("POST", "/api/timetracking/vacation/members/settings/set", reply(500, Json{{"error", "kaputt"}}));
        show(true, QString());
        QTRY_VERIFY(_tab->findChild<QToolButton *>(QStringLiteral("memberEdit:u1")));
        _tab->findChild<QToolButton *>(QStringLiteral("memberEdit:u1"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<QDialog *>(QStringLiteral("memberSettingsDialog"))));
        dialog->findChild<QLineEdit *>(QStringLiteral("memberAllowance"))->setText(QStringLiteral("30"));
        dialog->findChild<QPushButton *>(QStringLiteral("memberSave"))->click();
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("memberError"));
        // The text joins the backend's "error" value in brackets with the status in parentheses:
        // "kaputt" and 500 give "[kaputt] (500)".
        QTRY_COMPARE(error->text(), QStringLiteral("Exception: [kaputt] (500)"));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("memberSave"))->isEnabled());
        QVERIFY(!targets(_engine->backend.requests()).contains("POST /api/timetracking/vacation/allowance/set"));
    }

    // Lists the requests a save must send for a name typed over the stored "Lager". Going from
    // "Lager" to "lager" counts as a rename; a name of spaces alone sends nothing.
    void departmentSaveSendsRenameOnlyWhenTheNameChanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("sent");
        const QString set = QStringLiteral("POST /api/timetracking/departments/members/set");
        const QString update = QStringLiteral("POST /api/timetracking/departments/update");
        QTest::newRow("unchanged") << "Lager" << QStringList{set, "GET " + kDepartments};
        QTest::newRow("renamed") << " Büro " << QStringList{update, set, "GET " + kDepartments};
        QTest::newRow("case only") << "lager" << QStringList{update, set, "GET " + kDepartments};
        QTest::newRow("blank") << "   " << QStringList{};
    }
    void departmentSaveSendsRenameOnlyWhenTheNameChanged()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, sent);
        QDialog *dialog = openDepartment();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("departmentName"))->setText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("departmentSave"))->click();
        // An empty expectation stands for a refused name: the test then waits for the error text,
        // because there is no request to wait for.
        if (sent.isEmpty()) {
            QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("departmentError"))->text(),
                         QStringLiteral("Exception: Name darf nicht leer sein."));
        } else {
            QTRY_COMPARE(targets(_engine->backend.requests()), sent);
        }
        const QList<RecordedRequest> requests = _engine->backend.requests();
        // The members' request is the one before the closing GET: index 0 of two requests, index 1
        // of three. The ids come out sorted although the department lists u9 first, and u9 is kept
        // although no loaded member has that id.
        if (!sent.isEmpty())
            QCOMPARE(requests[sent.size() - 2].json()["user_ids"], Json({"u1", "u9"}));
    }

    // The window goes while the rename is under way: the members chosen are still set and the
    // list reloaded, without reaching the view model through the dialog that is gone.
    void departmentSaveGoesOnWhenItsWindowGoes()
    {
        QDialog *dialog = openDepartment();
        QVERIFY(dialog);
        // Holds the reply back, so that the rename stays under way until release() and the window
        // can be destroyed in between.
        ReplyHandle rename = _engine->backend.on("POST", "/api/timetracking/departments/update", reply(200, Json::object()).held());
        dialog->findChild<QLineEdit *>(QStringLiteral("departmentName"))->setText(QStringLiteral("Büro"));
        dialog->findChild<QPushButton *>(QStringLiteral("departmentSave"))->click();
        QTRY_VERIFY(rename.isWaiting());
        // Destroys the tab and the open dialog with the window. The view models belong to the
        // fixture and live on, so the save can still finish through them. From here on _tab must
        // not be used.
        _window.reset();
        rename.release();
        // Both later requests are sent only after the rename is answered, so they can only come
        // from the save going on without its dialog.
        QTRY_COMPARE(targets(_engine->backend.requests()),
                     (QStringList{"POST /api/timetracking/departments/update",
                                  "POST /api/timetracking/departments/members/set", "GET " + kDepartments}));
    }

    // A failed save rebuilds the rows while the dialog is open; the list keeps the rows' height.
    void memberListKeepsItsHeightAfterAFailedSave()
    {
        QDialog *dialog = openDepartment();
        QVERIFY(dialog);
        auto *list = dialog->findChild<QScrollArea *>(QStringLiteral("departmentMemberList"));
        const int before = list->height();
        // Makes sure the rows are laid out; a list still without height would make the comparisons
        // below meaningless.
        QVERIFY(before > 40);
        // A name of spaces fails the dialog's own check, so the failed save needs no reply from
        // the backend.
        dialog->findChild<QLineEdit *>(QStringLiteral("departmentName"))->setText(QStringLiteral("  "));
        dialog->findChild<QPushButton *>(QStringLiteral("departmentSave"))->click();
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("departmentError"))->text(),
                     QStringLiteral("Exception: Name darf nicht leer sein."));
        // The list's height is set through its maximum, so this must equal the height measured
        // before the failure.
        QCOMPARE(list->maximumHeight(), before);
        // The filter leaves one of the two rows: the list must shrink with it but still have room
        // for that row.
        dialog->findChild<QLineEdit *>(QStringLiteral("departmentMemberSearch"))->setText(QStringLiteral("anna"));
        QVERIFY(list->maximumHeight() > 20);
        QVERIFY(list->maximumHeight() < before);
    }

    // Refresh, "Neu", edit and delete draw their pictograms; no text glyph stands in for them.
    void headerAndRowButtonsDrawIcons()
    {
        _engine->backend.on("GET", kMembers, reply(200, Json{{"members", {member("u1", "Jonas", "jonas@x")}}}).repeated());
        _engine->backend.on("GET", kDepartments, reply(200, Json{{"departments", {department()}}}).repeated());
        show(true, QStringLiteral("departments"));
        // Rows exist only once their list is loaded, so both are waited for, also the member row,
        // which lies on a sub-tab not shown.
        QTRY_VERIFY(_tab->findChild<QToolButton *>(QStringLiteral("departmentEdit")));
        QTRY_VERIFY(_tab->findChild<QToolButton *>(QStringLiteral("memberEdit:u1")));
        // Object name and expected text. An empty text means that the button shows its icon alone.
        const QList<std::pair<const char *, QString>> buttons{
            {"membersRefresh", {}},      {"memberEdit:u1", {}},    {"departmentsRefresh", {}},
            {"departmentsNew", "Neu"},   {"departmentEdit", {}},   {"departmentDelete", {}},
            {"locationsRefresh", {}},    {"locationsCreate", "GPS-Standort"}};
        for (const auto &[name, text] : buttons) {
            // Looked up by the common base class, because the names belong to tool buttons as well
            // as push buttons. findChild also reaches buttons on hidden sub-tabs.
            auto *button = _tab->findChild<QAbstractButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QVERIFY2(!button->icon().isNull(), name);
            QCOMPARE(button->text(), text);
        }
    }

    // The ticks live apart from the boxes: a filter removes the boxes of members that do not
    // match, and neither showing them again nor saving may lose their ticks.
    void hiddenTicksStayTicked()
    {
        QDialog *dialog = openDepartment();
        QVERIFY(dialog);
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("departmentMemberSearch"));
        search->setText(QStringLiteral("anna"));
        // The box of u1 is gone from the dialog and not just hidden, so its tick must be kept
        // elsewhere.
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("departmentMember:u1")));
        // A click on the row's e-mail ticks it as well as one on the box.
        auto *anna = dialog->findChild<QCheckBox *>(QStringLiteral("departmentMember:u2"));
        QWidget *row = anna->parentWidget();
        QLabel *mail = row->findChild<QLabel *>(QStringLiteral("departmentMemberMail"));
        QCOMPARE(mail->text(), QStringLiteral("anna@x"));
        QTRY_VERIFY(mail->isVisible());
        // The click is sent to the row at the label's place, not to the label itself, so it is the
        // row that must do the ticking.
        QTest::mouseClick(row, Qt::LeftButton, {}, mail->geometry().center());
        QVERIFY(anna->isChecked());
        // A second click takes the tick away again, so the row toggles rather than only sets.
        QTest::mouseClick(row, Qt::LeftButton, {}, mail->geometry().center());
        QVERIFY(!anna->isChecked());
        // On the box itself one click must toggle once: if box and row both reacted, the tick
        // would be gone again.
        QTest::mouseClick(anna, Qt::LeftButton);
        QVERIFY(anna->isChecked());
        search->clear();
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("departmentMember:u1"))->isChecked());
        dialog->findChild<QPushButton *>(QStringLiteral("departmentSave"))->click();
        QTRY_VERIFY(!_engine->backend.requests().isEmpty());
        // Hidden u1, newly ticked u2 and u9, which has no row at all, are all sent.
        QCOMPARE(_engine->backend.requests().first().json()["user_ids"], Json({"u1", "u2", "u9"}));
    }

    // Goes through the delete twice: declined, it sends nothing; confirmed, it fails with 409, and
    // the progress dialog stays open with the error until it is closed.
    void deleteAsksAndAFailureKeepsTheDialogOpen()
    {
        _engine->backend.on("GET", kDepartments, reply(200, Json{{"departments", {department()}}}).repeated());
        show(true, QStringLiteral("departments"));
        QTRY_VERIFY(_tab->findChild<QToolButton *>(QStringLiteral("departmentDelete")));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // the other first loads too
        _engine->backend.takeRequests();
        _tab->findChild<QToolButton *>(QStringLiteral("departmentDelete"))->click();
        ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = _window->findChild<ConfirmDialog *>()));
        confirm->reject();
        QCOMPARE(_engine->context->api().callsUnderWay(), 0); // a delete goes out with the answer
        QVERIFY(_engine->backend.requests().isEmpty());

        // Registered only now, so the declined first round had no delete reply of its own to use
        // up.
        _engine->backend.on("POST", "/api/timetracking/departments/delete", reply(409, Json{{"error", "in use"}}));
        _tab->findChild<QToolButton *>(QStringLiteral("departmentDelete"))->click();
        // The dialog declined before may still be found until it is deleted, so the one wanted is
        // recognised by being visible.
        QTRY_VERIFY((confirm = _window->findChild<ConfirmDialog *>()) && confirm->isVisible());
        confirm->accept();
        QDialog *progress = nullptr;
        QTRY_VERIFY((progress = _window->findChild<QDialog *>(QStringLiteral("departmentDeleteProgress"))));
        auto *close = progress->findChild<QPushButton *>(QStringLiteral("departmentDeleteClose"));
        // The close button becomes usable once the delete has ended, which makes it the sign that
        // the error text is there.
        QTRY_VERIFY(close->isEnabled());
        QCOMPARE(progress->findChild<QLabel *>(QStringLiteral("departmentDeleteError"))->text(),
                 QStringLiteral("Exception: [in use] (409)"));
        // One request for one confirmation: the failure is not tried again on its own.
        QCOMPARE(targets(_engine->backend.requests()).count("POST /api/timetracking/departments/delete"), 1);
        close->click();
    }

    // The closing editors take their values from loaded settings, bringing them into range, and
    // are filled again only when the next company's settings have arrived, not at any notification
    // in between.
    void closingEditorsRefillOnlyFromTheNewCompany()
    {
        // Untidy on purpose: " AUTO " still selects the automatic mode, day 0 becomes 1, minute 75
        // becomes 59, and the absent hour shows 15.
        _engine->backend.on("GET", kClosing,
                            reply(200, Json{{"settings", {{"mode", " AUTO "}, {"auto_day", 0}, {"auto_minute", 75}}},
                                            {"closed_months", Json::array()}}));
        show(true, QStringLiteral("closing"));
        auto *day = _tab->findChild<QLineEdit *>(QStringLiteral("closingAutoDay"));
        QTRY_COMPARE(day->text(), QStringLiteral("1"));
        QCOMPARE(_tab->findChild<QLineEdit *>(QStringLiteral("closingAutoHour"))->text(), QStringLiteral("15"));
        QCOMPARE(_tab->findChild<QLineEdit *>(QStringLiteral("closingAutoMinute"))->text(), QStringLiteral("59"));
        QVERIFY(_tab->findChild<QRadioButton *>(QStringLiteral("closingAuto"))->isChecked());
        // The settings of c2 are held back, which keeps the switch half done: the new company is
        // set but its values are not in yet.
        ReplyHandle second = _engine->backend.on(
            "GET", kClosing,
            reply(200, Json{{"settings", {{"mode", "manual"}, {"auto_day", 9}}}, {"closed_months", Json::array()}}).held());
        set(true, QStringLiteral("closing"), QStringLiteral("c2"));
        QTRY_VERIFY(second.isWaiting());
        // A notification during the load must not touch the editors; the day stays at 1 until the
        // held reply brings 9.
        _closing->notifyListeners();
        QCOMPARE(day->text(), QStringLiteral("1"));
        second.release();
        QTRY_COMPARE(day->text(), QStringLiteral("9"));
        QVERIFY(_tab->findChild<QRadioButton *>(QStringLiteral("closingManual"))->isChecked());
    }

    // In automatic mode an empty day is refused by the tab itself, before any request.
    void closingValidationSendsNothing()
    {
        show(true, QStringLiteral("closing"));
        // The default reply holds no settings, and the day still shows 1. Waiting for it makes
        // sure that no later fill undoes the clearing below.
        QTRY_COMPARE(_tab->findChild<QLineEdit *>(QStringLiteral("closingAutoDay"))->text(), QStringLiteral("1"));
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // the other first loads too
        _engine->backend.takeRequests();
        // Chosen first because the message checked below belongs to the automatic mode.
        _tab->findChild<QRadioButton *>(QStringLiteral("closingAuto"))->click();
        _tab->findChild<QLineEdit *>(QStringLiteral("closingAutoDay"))->clear();
        _tab->findChild<QPushButton *>(QStringLiteral("closingSave"))->click();
        QTRY_COMPARE(_tab->findChild<QLabel *>(QStringLiteral("closingError"))->text(),
                     QStringLiteral("Auto: Tag muss 1-31 sein"));
        QCOMPARE(_engine->context->api().callsUnderWay(), 0); // a save would be under way with its check
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    // The dialog proposes the month before today's, checks the year, sends a trimmed note, and
    // shows the fields as they were typed when it is opened again.
    void closeMonthProposesLastMonthAndKeepsItsFields()
    {
        _engine->backend.on("GET", kClosing, reply(200, Json{{"settings", {{"mode", "manual"}}}}).repeated());
        show(true, QStringLiteral("closing"));
        // Waits for the loaded settings before the dialog is opened.
        QTRY_VERIFY(_closing->settings());
        _tab->findChild<QPushButton *>(QStringLiteral("closeMonthOpen"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<QDialog *>(QStringLiteral("closeMonthDialog"))));
        // The clock stands at 7 March 2026, so the month before is 02 of 2026.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("closeYear"))->text(), QStringLiteral("2026"));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("closeMonth"))->currentText(), QStringLiteral("02"));
        // A year that reads as a number can still be refused: 1999 is rejected, 2025 is taken
        // below.
        dialog->findChild<QLineEdit *>(QStringLiteral("closeYear"))->setText(QStringLiteral("1999"));
        dialog->findChild<QPushButton *>(QStringLiteral("closeMonthDialogConfirm"))->click();
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("closeMonthDialogError"))->text(),
                     QStringLiteral("Exception: Bitte ein gültiges Jahr angeben"));
        dialog->findChild<QLineEdit *>(QStringLiteral("closeYear"))->setText(QStringLiteral("2025"));
        dialog->findChild<QLineEdit *>(QStringLiteral("closeNote"))->setText(QStringLiteral("  Lohn "));
        // Empties the record only when nothing is under way, so that the first request found below
        // is the closing itself.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        _engine->backend.takeRequests();
        dialog->findChild<QPushButton *>(QStringLiteral("closeMonthDialogConfirm"))->click();
        QTRY_VERIFY(!_window->findChild<QDialog *>(QStringLiteral("closeMonthDialog")));
        // The month shown as "02" is sent as the number 2, and the note "  Lohn " without its
        // outer spaces.
        QCOMPARE(_engine->backend.requests().first().body,
                 QByteArray(R"({"company_id":"c1","year":2025,"month":2,"note":"Lohn"})"));
        _tab->findChild<QPushButton *>(QStringLiteral("closeMonthOpen"))->click();
        QTRY_VERIFY((dialog = _window->findChild<QDialog *>(QStringLiteral("closeMonthDialog"))));
        // The second dialog starts from the last input and not from the proposal: 2025 instead of
        // 2026, and the note with its spaces, since trimming happens only on sending.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("closeYear"))->text(), QStringLiteral("2025"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("closeNote"))->text(), QStringLiteral("  Lohn "));
    }

    // Takes the upsert dialog from its defaults through picking to saving, with the picker
    // replaced by a function that answers at once.
    void upsertDialogChecksAndTakesThePickersLabel()
    {
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), {}, {}, {}};
        std::optional<GpsPickResult> next = GpsPickResult{52.5, 13.4, QStringLiteral("  Berlin, Deutschland ")};
        int pickerRadius = 0;
        // Records the radius handed over and returns the prepared result. The lambda is no
        // coroutine itself: answer() is, and it takes the result by value, so its frame refers to
        // none of the captures.
        env.openPicker = [&next, &pickerRadius](QWidget *, std::optional<double>, std::optional<double>,
                                               int radius) -> QCoro::Task<std::optional<GpsPickResult>> {
            pickerRadius = radius;
            return answer(next);
        };
        _window->show();
        // The window is the parent and destroys the dialog in cleanup(), before the view model it
        // works with.
        auto *dialog = new GpsLocationUpsertDialog(QStringLiteral("c1"), *_gps, env, std::nullopt, _window.get());
        dialog->show();
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"))->text(), QStringLiteral("100"));
        QVERIFY(dialog->findChild<ToggleSwitch *>(QStringLiteral("gpsActive"))->isChecked());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gpsPosition"))->text(), QStringLiteral("Kein Standort gewählt"));
        // A name of spaces counts as empty, so the picker's label may fill it.
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))->setText(QStringLiteral("   "));
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"))->clear();
        // For the picker an emptied radius falls back to 100, so that its circle has a size;
        // saving, further down, does not accept the same empty field.
        QCOMPARE(dialog->currentRadiusMeters(), 100);
        // Runs the event loop until the coroutine has ended, so the fields can be read right
        // after.
        QVERIFY(QCoro::waitFor(finished(dialog->pickLocation())));
        QCOMPARE(pickerRadius, 100);
        // The label's outer spaces are cut when it becomes the name.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))->text(), QStringLiteral("Berlin, Deutschland"));
        // Coordinates are shown with six decimals, so 52.5 reads 52.500000.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gpsPosition"))->text(), QStringLiteral("52.500000, 13.400000"));
        // A typed name is never overwritten.
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))->setText(QStringLiteral("Werkstatt"));
        QVERIFY(QCoro::waitFor(finished(dialog->pickLocation())));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))->text(), QStringLiteral("Werkstatt"));
        // The radius is still empty, and here that is an error: the 100 the picker was given is
        // not silently stored.
        QVERIFY(QCoro::waitFor(finished(dialog->save())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gpsRadiusCheck"))->text(), QStringLiteral("Ungültiger Radius"));
        QVERIFY(_engine->backend.requests().isEmpty());
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"))->setText(QStringLiteral("150"));
        _engine->backend.on("POST", "/api/timetracking/gps_locations/create", reply(500, Json{{"error", "voll"}}));
        QVERIFY(QCoro::waitFor(finished(dialog->save())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gpsError"))->text(),
                 QStringLiteral("Speichern fehlgeschlagen: Exception: voll"));
        // The request did go out with the typed text as a number; only the reply failed, and the
        // button below is usable again for another try.
        QCOMPARE(_engine->backend.lastRequest().json()["location"]["radius_m"], Json(150));
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("gpsSave"))->isEnabled());
    }

    // 2^32 + 100 does not fit a radius: it is refused, not cut to 100 m.
    void upsertDialogRefusesARadiusBeyondRange()
    {
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), {}, {}, {}};
        std::optional<int> pickerRadius;
        env.openPicker = [&pickerRadius](QWidget *, std::optional<double>, std::optional<double>,
                                         int radius) -> QCoro::Task<std::optional<GpsPickResult>> {
            pickerRadius = radius;
            return answer(GpsPickResult{52.5, 13.4, std::nullopt});
        };
        _window->show();
        auto *dialog = new GpsLocationUpsertDialog(QStringLiteral("c1"), *_gps, env, std::nullopt, _window.get());
        dialog->show();
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))->setText(QStringLiteral("Lager"));
        // With a name and a position set, only the radius is left to stop the save.
        QVERIFY(QCoro::waitFor(finished(dialog->pickLocation())));
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"))->setText(QStringLiteral("4294967396"));
        QVERIFY(QCoro::waitFor(finished(dialog->save())));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("gpsRadiusCheck"))->text(), QStringLiteral("Ungültiger Radius"));
        QVERIFY(_engine->backend.requests().isEmpty());
        // Large but within a 32-bit int, whose maximum is 2147483647, so it must be sent
        // unchanged.
        dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"))->setText(QStringLiteral("999999999"));
        QVERIFY(QCoro::waitFor(finished(dialog->save())));
        QTRY_VERIFY(!_engine->backend.requests().isEmpty());
        QCOMPARE(_engine->backend.lastRequest().json()["location"]["radius_m"], Json(999999999));
    }

    // In a window lower than the form, the form scrolls between the title and the actions.
    void upsertDialogContentScrolls()
    {
        QWidget window;
        window.resize(700, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), {}, {}, {}};
        // Built without a parent; DialogHost places it over the window in the next line.
        auto *dialog = new GpsLocationUpsertDialog(QStringLiteral("c1"), *_gps, env, std::nullopt);
        DialogHost::open(&window, dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("gpsFormScroll"));
        QVERIFY(scroll);
        QVERIFY(scroll->isAncestorOf(dialog->findChild<QLineEdit *>(QStringLiteral("gpsName"))));
        QVERIFY(scroll->isAncestorOf(dialog->findChild<QPushButton *>(QStringLiteral("gpsPick"))));
        // The save button must lie outside the scrolled part, or it could be scrolled out of reach
        // in a low window.
        QVERIFY(!scroll->isAncestorOf(dialog->findChild<QPushButton *>(QStringLiteral("gpsSave"))));
        // A maximum above 0 means that the form really is taller than its room in the 160 pixel
        // window; without that the test would show nothing.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("gpsSave"))->isVisible());
        // Closes the dialog while the window, a local of this test, still exists.
        dialog->reject();
    }

    // Without a stored position the picker starts at a fixed point in Germany at zoom 13, and that
    // point is already a valid result, only without a label.
    void pickerOpensAtTheGermanCentreAndReturnsIt()
    {
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), _engine->backend.httpBase(), {}, {}};
        GpsLocationPickerDialog dialog(env, std::nullopt, std::nullopt, 100);
        dialog.resize(980, 620);
        dialog.show();
        QCOMPARE(dialog.preview()->view().zoom, 13.0);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("gpsPickerSelected"))->text(),
                 QStringLiteral("Ausgewählt: 51.165691, 10.451526"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("gpsPickerResultsEmpty"))->text(),
                 QStringLiteral("Suche starten oder auf die Karte klicken"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("gpsPickerAttribution"))->font().pixelSize(), 12);
        const GpsPickResult result = dialog.result();
        QCOMPARE(result.latitude, 51.165691);
        QVERIFY(!result.label);
        // A click chooses the point under the pointer and leaves the map where it is.
        MercatorPreview *map = dialog.preview();
        const GeoPoint centre = map->view().center;
        // 40 pixels right of the middle lies further east, so the longitude chosen must be greater
        // than the starting one.
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2 + 40, map->height() / 2));
        QVERIFY(dialog.model().selected().longitude > 10.451526);
        QCOMPARE(map->view().center.longitude, centre.longitude);
    }

    // Dragging moves the map with the pointer in every direction and chooses nothing.
    void pickerMapFollowsADragEveryWay_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::newRow("right") << QPoint(80, 0);
        QTest::newRow("left") << QPoint(-80, 0);
        QTest::newRow("down") << QPoint(0, 60);
        QTest::newRow("up") << QPoint(0, -60);
    }
    void pickerMapFollowsADragEveryWay()
    {
        QFETCH(QPoint, delta);
        const std::unique_ptr<GpsLocationPickerDialog> picker = shownPicker(52.5, 13.4);
        QVERIFY(picker);
        GpsLocationPickerDialog &dialog = *picker;
        MercatorPreview *map = dialog.preview();
        const QPoint from(map->width() / 2, map->height() / 2);
        // The place on the ground under the pointer at the press; the same place must lie under
        // the pointer at the release.
        const GeoPoint under = map->view().fromScreen(from);
        QTest::mousePress(map, Qt::LeftButton, {}, from);
        // Moves in quarters, as a real drag would: for a delta of 80 the pointer passes 20, 40, 60
        // and 80.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(map, from + delta * step / 4);
        QTest::mouseRelease(map, Qt::LeftButton, {}, from + delta);
        const GeoPoint now = map->view().fromScreen(from + delta);
        QVERIFY(std::abs(now.latitude - under.latitude) < 1e-6);
        QVERIFY(std::abs(now.longitude - under.longitude) < 1e-6);
        // A press and release with movement between is a drag and not a click, so the chosen point
        // stays.
        QCOMPARE(dialog.model().selected().latitude, 52.5);
        QCOMPARE(dialog.model().selected().longitude, 13.4);
    }

    // The wheel zooms in and out, a double click zooms in, each about the pointer.
    void pickerMapZoomsAboutThePointer()
    {
        const std::unique_ptr<GpsLocationPickerDialog> picker = shownPicker(52.5, 13.4);
        QVERIFY(picker);
        GpsLocationPickerDialog &dialog = *picker;
        MercatorPreview *map = dialog.preview();
        QCOMPARE(map->view().zoom, 15.0);
        // Well away from the middle: there a zoom about the map's centre would move the place
        // under the pointer and be noticed.
        const QPointF at(map->width() / 4.0, map->height() / 3.0);
        // Sends one wheel event and checks that the place under the pointer stays. 120 is one
        // notch of a usual wheel and changes the zoom by 0.5, so -240 takes 15.5 to 14.5.
        const auto wheel = [&](int delta) {
            const GeoPoint before = map->view().fromScreen(at);
            QWheelEvent event(at, map->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(map, &event);
            const GeoPoint after = map->view().fromScreen(at);
            QVERIFY(std::abs(after.longitude - before.longitude) < 1e-6);
        };
        wheel(120);
        QCOMPARE(map->view().zoom, 15.5);
        wheel(-240);
        QCOMPARE(map->view().zoom, 14.5);
        const GeoPoint before = map->view().fromScreen(at);
        // Adds a whole step of zoom, 14.5 to 15.5, where a wheel notch adds half of one.
        QTest::mouseDClick(map, Qt::LeftButton, {}, at.toPoint());
        QCOMPARE(map->view().zoom, 15.5);
        const GeoPoint after = map->view().fromScreen(at.toPoint());
        // Looser than for the wheel, because the double click happens at whole pixels while the
        // place before was read at the unrounded point.
        QVERIFY(std::abs(after.longitude - before.longitude) < 1e-4);
    }

    // A two-finger turn turns the map about its centre either way and back; clicks and drags go through the turn.
    void pickerMapTurnsAndPicksThroughTheTurn_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<int>("latitudeSign");
        // Nine steps of 10 degrees give 90; nine of -10 give -90, kept as 270. The sign is that of
        // the centre's change in latitude on a drag to the right: with north on the right the
        // ground moves north and the centre south, hence -1.
        QTest::newRow("clockwise") << 10.0 << 90.0 << -1;
        QTest::newRow("counter-clockwise") << -10.0 << 270.0 << 1;
    }
    void pickerMapTurnsAndPicksThroughTheTurn()
    {
        QFETCH(double, step);
        QFETCH(double, bearing);
        QFETCH(int, latitudeSign);
        const std::unique_ptr<GpsLocationPickerDialog> picker = shownPicker(52.5, 13.4);
        QVERIFY(picker);
        GpsLocationPickerDialog &dialog = *picker;
        MercatorPreview *map = dialog.preview();
        QCOMPARE(map->view().bearing, 0.0);
        const QPointF middle(map->width() / 2.0, map->height() / 2.0);
        // Plays a whole gesture: begin, nine equal turns, end. The fingers are 30 and 20 pixels
        // off the middle, so a turn about them instead of the centre would shift the centre
        // checked below.
        const auto turn = [&](double degrees) {
            const auto send = [&](Qt::NativeGestureType type, double value) {
                QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, middle + QPointF(30, 20),
                                          middle + QPointF(30, 20), map->mapToGlobal(middle + QPointF(30, 20)), value,
                                          QPointF());
                QCoreApplication::sendEvent(map, &event);
            };
            send(Qt::BeginNativeGesture, 0);
            for (int i = 0; i < 9; ++i)
                send(Qt::RotateNativeGesture, degrees);
            send(Qt::EndNativeGesture, 0);
        };
        const auto near = [](QPointF a, QPointF b, double slack) { return QLineF(a, b).length() < slack; };
        const GeoPoint centre = map->view().center;
        turn(step);
        QCOMPARE(map->view().bearing, bearing);
        QCOMPARE(map->view().center.latitude, centre.latitude);
        // The place 100 pixels north of the centre now lies 100 pixels right (clockwise) or left of it.
        const double zoom = map->view().zoom;
        // World pixels grow southwards, so 100 less in y is 100 pixels north.
        const GeoPoint north = WebMercatorView::fromWorldPixel(WebMercatorView::worldPixel(centre, zoom) - QPointF(0, 100), zoom);
        const QPointF northOnScreen = middle + QPointF(bearing == 90 ? 100 : -100, 0);
        QVERIFY(near(map->view().toScreen(north), northOnScreen, 1e-6));
        // The pin and its circle are drawn turned: the drop's tip points along the turned north.
        const QImage drawn = map->grab().toImage();
        const QColor primary = themeColorsOf(map).primary;
        const QPointF pin = map->view().toScreen(dialog.model().selected());
        // Allows a difference of 2 in each colour channel, so that small rounding in drawing does
        // not decide the check.
        const auto isPrimary = [&](QPointF at) {
            const QColor c = drawn.pixelColor(at.toPoint());
            return std::max({std::abs(c.red() - primary.red()), std::abs(c.green() - primary.green()),
                             std::abs(c.blue() - primary.blue())}) <= 2;
        };
        // 14 pixels along the turned north must show the pin's colour, and 14 pixels straight up
        // must not, as they would if the pin were drawn upright.
        QVERIFY(isPrimary(pin + QPointF(bearing == 90 ? 14 : -14, 0)));
        QVERIFY(!isPrimary(pin + QPointF(0, -14)));
        // A click picks the place under the pointer, not the one north up would put there.
        QTest::mouseClick(map, Qt::LeftButton, {}, northOnScreen.toPoint());
        const QPointF picked = WebMercatorView::worldPixel(dialog.model().selected(), zoom);
        // One pixel of slack, since the click could only hit a whole pixel.
        QVERIFY(near(picked, WebMercatorView::worldPixel(north, zoom), 1.0));
        // A drag to the right pulls the ground under the pointer with it: along the turned axes.
        const QPoint from = middle.toPoint();
        const GeoPoint grabbed = map->view().fromScreen(from);
        QTest::mousePress(map, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(map, from + QPoint(20 * i, 0));
        QTest::mouseRelease(map, Qt::LeftButton, {}, from + QPoint(80, 0));
        const GeoPoint under = map->view().fromScreen(from + QPoint(80, 0));
        QVERIFY(std::abs(under.latitude - grabbed.latitude) < 1e-6);
        QVERIFY(std::abs(under.longitude - grabbed.longitude) < 1e-6);
        // With north to the side, left and right on the screen run along a meridian: the drag
        // changes the latitude and leaves the longitude alone.
        QVERIFY(std::abs(map->view().center.longitude - centre.longitude) < 1e-6);
        QVERIFY((map->view().center.latitude - centre.latitude) * latitudeSign > 1e-4);
        // Turned back, north is up again and the pin sits where the unturned map puts it.
        turn(-step);
        QCOMPARE(map->view().bearing, 0.0);
        // At bearing 0 the turned and the unturned projection must agree, apart from rounding.
        QVERIFY(near(map->view().toScreen(dialog.model().selected()), map->view().toUnturned(dialog.model().selected()), 1e-9));
    }

    // A click on the third hit chooses it and moves the map there; a long name is cut after two lines.
    void pickerHitsAreDenseRowsThatChooseTheirPoint()
    {
        const QString longName = QStringLiteral("Sehr lange Straße mit vielen Namen, ").repeated(8) + QStringLiteral("Ende");
        // The coordinates come as strings and must be read as numbers: "52.3" becomes the 52.3
        // compared below.
        _engine->backend.on("GET", "/geocoder/search",
                            reply(200, Json::array({{{"display_name", longName.toStdString()}, {"lat", "52.1"}, {"lon", "13.1"}},
                                                    {{"display_name", "Zwei"}, {"lat", "52.2"}, {"lon", "13.2"}},
                                                    {{"display_name", "Drei"}, {"lat", "52.3"}, {"lon", "13.3"}}})));
        // The base ends in /geocoder while the reply is registered for /geocoder/search: the
        // picker appends the last part itself.
        QUrl base = _engine->backend.httpBase();
        base.setPath(QStringLiteral("/geocoder"));
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), base, {}, {}};
        GpsLocationPickerDialog dialog(env, std::nullopt, std::nullopt, 100);
        dialog.resize(980, 620);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("gpsPickerSearch"));
        QTest::keyClicks(search, QStringLiteral("Str"));
        // The search starts with Return; the hits arrive later, so the rows are waited for.
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(dialog.findChildren<QAbstractButton *>(QStringLiteral("gpsPickerResult")).size(), 3);
        const QList<QAbstractButton *> rows = dialog.findChildren<QAbstractButton *>(QStringLiteral("gpsPickerResult"));
        QTRY_VERIFY(rows[0]->isVisible());
        auto *name = rows[0]->findChild<QLabel *>(QStringLiteral("gpsPickerResultName"));
        // One line break means two lines, and the ellipsis (U+2026) at the end marks the cut.
        QCOMPARE(name->text().count(u'\n'), 1);
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QCOMPARE(rows[2]->findChild<QLabel *>(QStringLiteral("gpsPickerResultPoint"))->text(),
                 QStringLiteral("52.300000, 13.300000"));
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QCOMPARE(dialog.model().selected().latitude, 52.3);
        // Choosing a hit moves the zoom closer, from the 13 of a picker without a position to 16.
        QCOMPARE(dialog.preview()->view().zoom, 16.0);
        QCOMPARE(dialog.result().label, std::optional(longName));
    }

    // The map asks its tile source for the tiles around the point, once each, naming the app.
    void pickerMapFetchesItsTiles()
    {
        QUrl tiles = _engine->backend.httpBase();
        tiles.setPath(QStringLiteral("/tiles"));
        // The third value is the base of the place search and the fifth that of the tiles; both
        // lead to the test backend here.
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), _engine->backend.httpBase(), {}, tiles};
        GpsLocationPickerDialog dialog(env, 52.520008, 13.404954, 100);
        dialog.resize(980, 620);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Zoom 15 around Berlin's centre: tile column 17604, row 10746 lies under the pin.
        QTRY_VERIFY(targets(_engine->backend.requests()).contains("GET /tiles/15/17604/10746.png"));
        // Every tile asked for is answered (its reply goes once it is); a paint now asks for none again.
        auto *tileNetwork = dialog.preview()->findChild<QNetworkAccessManager *>();
        QVERIFY(tileNetwork);
        // A running reply is a child of its network manager, so no children left means that no
        // tile is still being fetched.
        QTRY_VERIFY(tileNetwork->findChildren<QNetworkReply *>().isEmpty());
        // repaint() paints before it returns, so a tile asked for again would show up as a new
        // child at once.
        dialog.preview()->repaint();
        QVERIFY(tileNetwork->findChildren<QNetworkReply *>().isEmpty());
        const QList<RecordedRequest> sent = _engine->backend.requests();
        QStringList paths = targets(sent);
        // removeDuplicates() returns how many entries it took out; 0 means that no tile was asked
        // for twice.
        QCOMPARE(paths.removeDuplicates(), 0);
        for (const RecordedRequest &request : sent) {
            QVERIFY(request.path().startsWith("/tiles/15/"));
            QCOMPARE(request.header("User-Agent"), QByteArray("works.palvero.hub"));
            // Requests to the tile source must not carry the app's sign-in.
            QVERIFY(!request.hasHeader("Authorization"));
        }
    }

    // Over a 1280 x 720 window the picker opens at its full 980 x 620, not at its layout's hint.
    void pickerOpensAtItsFullSize()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), _engine->backend.httpBase(), {}, {}};
        auto *dialog = new GpsLocationPickerDialog(env, std::nullopt, std::nullopt, 100);
        DialogHost::open(&window, dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Large enough a window must not shrink the dialog: 980 x 620 fits into 1280 x 720.
        QCOMPARE(dialog->size(), QSize(980, 620));
        dialog->reject();
    }

private:
    // Runs the calls the tab has queued so far: Qt delivers queued calls in the order they came.
    bool passQueuedCalls()
    {
        bool passed = false;
        QMetaObject::invokeMethod(_tab, [&passed] { passed = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&passed] { return passed; }, 20000);
    }

    // A coroutine that ends at once with the given result. Its parameter is taken by value because
    // a coroutine keeps its parameters in its own frame, where a reference could outlive its
    // target.
    static QCoro::Task<std::optional<GpsPickResult>> answer(std::optional<GpsPickResult> result) { co_return result; }

    // A picker at a given position with radius 100, exposed and laid out, so that its map has its
    // final size for mouse positions. Returns null if the window is not exposed in time; callers
    // verify this, as QVERIFY works only in functions returning void.
    std::unique_ptr<GpsLocationPickerDialog> shownPicker(double latitude, double longitude)
    {
        GpsDialogEnvironment env{_engine->clock, &_engine->context->log(), _engine->backend.httpBase(), {}, {}};
        auto dialog = std::make_unique<GpsLocationPickerDialog>(env, latitude, longitude, 100);
        dialog->resize(980, 620);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

    // The ids are unsorted on purpose, and u9 matches none of the members openDepartment() serves,
    // so tests can see that a save sorts ids and keeps unknown ones.
    static Json department()
    {
        return {{"id", "d1"}, {"company_id", "c1"}, {"name", "Lager"}, {"user_ids", {"u9", "u1"}}};
    }

    // Loads two members and one department, opens the department's edit dialog and returns it, or
    // null on a timeout. The record is emptied before the click, so tests can compare all requests
    // from there on. The dialog belongs to the window's tree.
    QDialog *openDepartment()
    {
        _engine->backend.on("GET", kMembers,
                            reply(200, Json{{"members", {member("u1", "Jonas", "jonas@x"), member("u2", "Anna", "anna@x")}}})
                                .repeated());
        _engine->backend.on("GET", kDepartments, reply(200, Json{{"departments", {department()}}}).repeated());
        show(true, QStringLiteral("departments"));
        // All first loads in: what the dialog sends is all that is recorded after.
        if (!QTest::qWaitFor([&] {
                // All three are needed: the button shows that the departments are in, the members
                // fill the dialog's rows, and with no call under way nothing late can slip into
                // the record.
                return _tab->findChild<QToolButton *>(QStringLiteral("departmentEdit")) && !_vacation->members().isEmpty()
                    && _engine->context->api().callsUnderWay() == 0;
            }, 20000))
            return nullptr;
        _engine->backend.takeRequests();
        _tab->findChild<QToolButton *>(QStringLiteral("departmentEdit"))->click();
        QDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = _window->findChild<QDialog *>(QStringLiteral("departmentDialog"))); }, 20000))
            return nullptr;
        return dialog;
    }

    // Gathers what the tab needs. The view models and the log are passed as plain pointers and
    // stay owned by the fixture and the engine, which must outlive the tab.
    TimetrackingAdministrationTab::Inputs inputs(bool manager, const QString &sub, const QString &company)
    {
        TimetrackingAdministrationTab::Inputs in;
        in.companyId = company;
        in.manager = manager;
        in.vacation = _vacation.get();
        in.closing = _closing.get();
        in.gpsLocations = _gps.get();
        in.sub = sub;
        // Collects each sub-tab change the tab reports, so that tests can tell a report from an
        // echo.
        in.onSubChanged = [this](const QString &name) { _subs << name; };
        in.clock = _engine->clock;
        in.log = &_engine->context->log();
        return in;
    }
    // Hands the tab a complete new set of inputs, as a change of route, company or role would. It
    // can be called repeatedly on the same tab.
    void set(bool manager, const QString &sub, const QString &company = QStringLiteral("c1"))
    {
        _tab->setInputs(inputs(manager, sub, company));
    }
    // Sets the inputs before the window appears, then waits until it is exposed, because checks of
    // isVisible() and mouse positions need a shown window.
    void show(bool manager, const QString &sub)
    {
        set(manager, sub);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    // Declared in the order in which they depend on each other: what comes later refers to what
    // comes before. cleanup() resets them the other way round.
    std::unique_ptr<MessengerTestEngine> _engine;
    std::unique_ptr<TimetrackingVacationViewModel> _vacation;
    std::unique_ptr<TimetrackingClosingService> _closingService;
    std::unique_ptr<TimetrackingClosingViewModel> _closing;
    std::unique_ptr<TimetrackingGpsLocationsViewModel> _gps;
    std::unique_ptr<QWidget> _window;
    // Valid only as long as _window, which owns it.
    TimetrackingAdministrationTab *_tab = nullptr;
    // The sub-tab names reported since init(), oldest first.
    QStringList _subs;
};

} // namespace tst_timetracking_administration_tab

// Supplies main(), which creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_timetracking_administration_tab::TestTimetrackingAdministrationTab)
#include "tst_timetracking_administration_tab.moc"
