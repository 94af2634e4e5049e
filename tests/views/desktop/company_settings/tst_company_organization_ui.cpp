/*
 * Drives the company settings screen inside the running app against a scripted backend, and checks
 * both what the widgets show and which requests go out. Each case starts from the fresh engine and
 * app of init() and calls open(), which registers the list replies, fills the session and waits
 * until the organization data is loaded. Replies to saves, deletes and invitations are registered
 * by the case before the click that needs them. Widgets are found by object name, requests by
 * path. For invitations and removals the case also dispatches the event that follows the accepted
 * request.
 */
#include "api/api.h"
#include "app_modules.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "tests/shell/shell_test_engine.h"
#include "toolkit/search_picker.h"
#include "toolkit/toast.h"
#include "viewmodels/company_settings/company_organization_view_model.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/company_users_section.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/my_app.h"

#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tst_company_organization_ui {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using test::reply;


namespace {

// open() answers the first two as POST and init() answers the users as GET; a reply registered
// under the other method would not stand for the same request.
const QByteArray kLocations = "/api/company/locations/list";
const QByteArray kDepartments = "/api/company/departments/list";
const QByteArray kUsers = "/api/company/users";

// The arguments run postal code, city, address, unlike the keys below. An argument left out
// becomes a JSON null, so its key is still present in the record.
Json location(const char *id, const char *name, Json postal = nullptr, Json city = nullptr, Json address = nullptr)
{
    return {{"id", id}, {"company_id", "c1"}, {"name", name}, {"address", address}, {"postal_code", postal},
            {"city", city}, {"version", 1}};
}

// A nullptr locationId gives a department without a location. The ids in users become the user_ids
// array, which decides who is ticked in the dialogs.
Json department(const char *id, const char *name, Json locationId, std::vector<std::string> users)
{
    return {{"id", id}, {"company_id", "c1"}, {"name", name}, {"location_id", locationId}, {"user_ids", users},
            {"version", 3}};
}

// Names, role and note are passed as Json so that nullptr can stand for a missing value, as it
// does for u3's role and u4's names.
Json member(const char *id, const char *email, Json first, Json last, Json role, Json note = nullptr)
{
    return {{"id", id}, {"email", email}, {"firstname", first}, {"lastname", last}, {"company_role", role},
            {"note", note}};
}

// One member for each situation: the owner, an admin with a note, one without a role and one
// without names. The cases rely on this order (u2 is row 1, u4 is row 3) and on "jonas" and "anna"
// each finding a single member, so a new entry must keep both true.
Json seedUsers()
{
    return {{"users",
             {member("u1", "miriam@example.com", "Miriam", "Hoffmann", "owner"),
              member("u2", "anna@example.com", "Anna", "Berger", "admin", "Büro"),
              member("u3", "jonas@example.com", "Jonas", "Keller", nullptr),
              member("u4", "ohne@example.com", nullptr, nullptr, "user")}}};
}

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// slot of the same name. The helpers further down are plain private methods so that they are not
// run as cases.
class TstCompanyOrganizationUi final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each case and before each data row, so no reply, session or window carries over.
    // The engine comes first because the app is built on its context.
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        registerAppModules(_engine->context->moduleRegistry());
        // These two replies are the same for all cases. A case that needs another answer for the
        // users has to clear the backend first, as thePickerShowsItsLoadAndItsFailure() does.
        _engine->backend.on("GET", "/api/company/email-settings", reply(200, Json{{"enabled", false}}).repeated());
        _engine->backend.on("GET", kUsers, reply(200, seedUsers()).repeated());
        _app = std::make_unique<MyApp>(*_engine->context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
        _app->resize(1200, 900);
        _app->show();
    }
    // The scope and the app were built on the engine's context and therefore go before it.
    // Resetting _plainScope matters for the next case too: screen() prefers it over the app, and
    // the test object itself lives through all cases.
    void cleanup()
    {
        _plainScope.reset();
        _app.reset();
        _engine.reset();
    }

    // Each row pairs a location record with the one line expected under its name: postal code and
    // city joined by a space, then the address after a middle dot, with separators only between
    // parts that exist.
    void rowsShowTheirSubtitles_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("postal code, city, address")
            << location("l1", "Zentrale", "10969", "Berlin", "Lindenstraße 12") << "10969 Berlin · Lindenstraße 12";
        QTest::newRow("city only") << location("l1", "Zentrale", nullptr, "Berlin") << "Berlin";
        QTest::newRow("address only") << location("l1", "Zentrale", nullptr, nullptr, "Hof 3") << "Hof 3";
        // Strings made of spaces count as missing, so no stray separator may remain. QString()
        // compares equal to an empty text.
        QTest::newRow("blanks only") << location("l1", "Zentrale", "  ", " ", "   ") << QString();
    }
    // The three departments cover the ways a location id can resolve: a known id shows the
    // location's name, a blank id counts as no location, and an id missing from the list is shown
    // as it is.
    void rowsShowTheirSubtitles()
    {
        QFETCH(Json, record);
        QFETCH(QString, subtitle);
        // Every data row uses the id l1 and the name Zentrale, which is why the expectation for d1
        // can stay fixed while the location's other fields change.
        open(CompanyRole::owner, Json::array({record}),
             Json::array({department("d1", "Werkstatt", "l1", {}), department("d2", "Büro", "  ", {}),
                          department("d3", "Lager", "l-gone", {})}));
        QCOMPARE(subtitleOf(QStringLiteral("locationRow:l1")), subtitle);
        QCOMPARE(subtitleOf(QStringLiteral("departmentRow:d1")), QStringLiteral("Zentrale"));
        QCOMPARE(subtitleOf(QStringLiteral("departmentRow:d2")), QStringLiteral("Keine Niederlassung"));
        QCOMPARE(subtitleOf(QStringLiteral("departmentRow:d3")), QStringLiteral("l-gone"));
        QCOMPARE(label("organizationLocationsHeading"), QStringLiteral("Standorte (1)"));
        QCOMPARE(label("organizationDepartmentsHeading"), QStringLiteral("Abteilungen (3)"));
    }

    // The buttons are present but disabled for this role, so the checks look at isEnabled() and
    // not at whether the widgets exist.
    void aPlainUserOnlyReloads()
    {
        open(CompanyRole::user, Json::array({location("l1", "Zentrale")}), Json::array({department("d1", "Werkstatt", nullptr, {})}));
        QWidget *card = screen()->findChild<QWidget *>(QStringLiteral("organizationCard"));
        QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("organizationAddLocation"))->isEnabled());
        QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("organizationAddDepartment"))->isEnabled());
        for (const char *row : {"locationRow:l1", "departmentRow:d1"})
            for (const char *button : {"edit", "delete"})
                QVERIFY(!card->findChild<QWidget *>(QLatin1String(row))->findChild<QToolButton *>(QLatin1String(button))->isEnabled());
        auto *reload = card->findChild<QToolButton *>(QStringLiteral("organizationReload"));
        QVERIFY(reload->isEnabled());
        // Taken after open() has waited for the first load, so the organization lists fetched
        // there are already counted. The click must then add two requests, matching the two lists
        // on the card.
        const int before = int(_engine->backend.requests().size());
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_COMPARE(int(_engine->backend.requests().size()), before + 2);
    }

    // Goes through the dialog twice: first with a blank name, which must stop before any request,
    // then with a valid one, which must send the update and the members in that order.
    void theDepartmentDialogNeedsANameAndSendsItsMembers()
    {
        open(CompanyRole::owner, Json::array({location("l1", "Zentrale")}),
             Json::array({department("d1", "Werkstatt", "l1", {"u3"})}));
        QWidget *row = screen()->findChild<QWidget *>(QStringLiteral("departmentRow:d1"));
        QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("edit")), Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The dialog appears only after the event loop has run, so the lookup is repeated. The
        // assignment inside the condition keeps the pointer for the lines below, and the inner
        // parentheses mark it as intended.
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("departmentDialog"))));
        // The member rows are waited for separately, since the dialog can be there before the
        // users have been answered.
        QTRY_VERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("memberRow:u3")));
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("memberRow:u3"))->isChecked());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("departmentName"));
        name->setText(QStringLiteral("   "));
        // Calls still running could be recorded after the list is emptied and would break the
        // isEmpty() check below, so they have to finish before takeRequests().
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        _engine->backend.takeRequests();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton")), Qt::LeftButton);
        // Read without waiting: the name is checked during the click itself, and three spaces
        // count as no name.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogError"))->text(), QStringLiteral("Name ist erforderlich."));
        QCOMPARE(_engine->context->api().callsUnderWay(), 0); // a save would be under way from the click on
        QVERIFY(_engine->backend.requests().isEmpty());

        // The members stay untouched and are still sent after the update.
        name->setText(QStringLiteral("Werkstatt Nord"));
        _engine->backend.on("PUT", "/api/company/departments/update", reply(200, department("d1", "Werkstatt Nord", "l1", {"u3"})));
        _engine->backend.on("POST", "/api/company/departments/members/set", reply(200, Json::object()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton")), Qt::LeftButton);
        QTRY_VERIFY(!_app->findChild<QDialog *>(QStringLiteral("departmentDialog")));
        // List requests are left out because they may be made again around the save. What remains
        // keeps the order of sending, so index 0 must be the update and index 1 the members.
        QList<test::RecordedRequest> sent;
        for (const test::RecordedRequest &request : _engine->backend.requests())
            if (!request.path().endsWith("/list"))
                sent << request;
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path(), QByteArray("/api/company/departments/update"));
        // Comparing the dumped bodies covers every key, so an additional field fails as well. The
        // record's version, for example, is not part of the update.
        QCOMPARE(sent.at(0).json().dump(), Json({{"company_id", "c1"}, {"department_id", "d1"}, {"name", "Werkstatt Nord"},
                                                 {"location_id", "l1"}}).dump());
        QCOMPARE(sent.at(1).path(), QByteArray("/api/company/departments/members/set"));
        // The inner braces around "u3" make a one-element array, the same shape the dialog has to
        // send for a single member.
        QCOMPARE(sent.at(1).json().dump(), Json({{"company_id", "c1"}, {"department_id", "d1"}, {"user_ids", {"u3"}}}).dump());
    }

    // If the dialog offered only the known locations, renaming the department would silently
    // detach it. The unknown id therefore has to appear as the current choice and come back
    // unchanged in the update.
    void aLocationMissingFromTheListStaysOnTheDepartment()
    {
        open(CompanyRole::owner, Json::array({location("l1", "Zentrale")}),
             Json::array({department("d3", "Lager", "l-gone", {})}));
        QTest::mouseClick(screen()->findChild<QWidget *>(QStringLiteral("departmentRow:d3"))->findChild<QToolButton *>(QStringLiteral("edit")),
                          Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("departmentDialog"))));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("departmentLocation"))->currentText(), QStringLiteral("l-gone"));
        _engine->backend.on("PUT", "/api/company/departments/update", reply(200, department("d3", "Lager Süd", "l-gone", {})));
        // The save makes a second call for the members after the update, so that path needs an
        // answer too.
        _engine->backend.on("POST", "/api/company/departments/members/set", reply(200, Json::object()));
        dialog->findChild<QLineEdit *>(QStringLiteral("departmentName"))->setText(QStringLiteral("Lager Süd"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton")), Qt::LeftButton);
        // The request is made after the click returns, so its arrival is awaited before lastOf()
        // reads the body.
        QTRY_COMPARE(countOf("/api/company/departments/update"), 1);
        QCOMPARE(lastOf("/api/company/departments/update").json().value("location_id", std::string()), std::string("l-gone"));
    }

    // Saves without changing anything: the name from the record is valid, so the request goes out
    // and meets the 409. This case also shows that an admin can edit, where the others mostly use
    // the owner.
    void aRefusedSaveKeepsTheDialogOpenWithItsFailure()
    {
        open(CompanyRole::admin, Json::array(), Json::array({department("d1", "Werkstatt", nullptr, {})}));
        QTest::mouseClick(screen()->findChild<QWidget *>(QStringLiteral("departmentRow:d1"))->findChild<QToolButton *>(QStringLiteral("edit")),
                          Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("departmentDialog"))));
        _engine->backend.on("PUT", "/api/company/departments/update", reply(409, Json{{"error", "conflict"}}));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton")), Qt::LeftButton);
        // The dialog shows its own sentence and not the "conflict" from the reply.
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogError"))->text(), QStringLiteral("Speichern fehlgeschlagen."));
        QVERIFY(dialog->isVisible());
    }

    // The location dialog starts from the record and sends blanked optional fields as null; a
    // refused save keeps the input.
    void theLocationDialogEditsFromTheRecord()
    {
        // The helper has no phone argument, so the phone is added here. The email key stays absent
        // altogether, which must show as an empty field and still be sent as null.
        Json zentrale = location("l1", "Zentrale", "10969", "Berlin", "Lindenstraße 12");
        zentrale["phone"] = "030 1234";
        open(CompanyRole::owner, Json::array({zentrale}), Json::array());
        QTest::mouseClick(screen()->findChild<QWidget *>(QStringLiteral("locationRow:l1"))->findChild<QToolButton *>(QStringLiteral("edit")),
                          Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("locationDialog"))));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("locationDialogTitle"))->text(), QStringLiteral("Standort bearbeiten"));
        const auto field = [dialog](const char *name) { return dialog->findChild<QLineEdit *>(QLatin1String(name)); };
        QCOMPARE(field("locationPostalCode")->text(), QStringLiteral("10969"));
        QCOMPARE(field("locationPhone")->text(), QStringLiteral("030 1234"));
        QCOMPARE(field("locationEmail")->text(), QString());
        // Two kinds of blanks: a phone of spaces only has to become null, while the spaces around
        // the city have to be cut off in the request.
        field("locationPhone")->setText(QStringLiteral("   "));
        field("locationCity")->setText(QStringLiteral(" Potsdam "));
        _engine->backend.takeRequests();
        // Refusing the save keeps the dialog open, so the fields can still be compared with what
        // was sent.
        _engine->backend.on("PUT", "/api/company/locations/update", reply(500, Json{{"error", "nope"}}));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton")), Qt::LeftButton);
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogError"))->text(), QStringLiteral("Speichern fehlgeschlagen."));
        QVERIFY(dialog->isVisible());
        // Trimming applies to the request only; the field keeps what was typed, spaces included,
        // and can be edited again after the failure.
        QCOMPARE(field("locationCity")->text(), QStringLiteral(" Potsdam "));
        QVERIFY(field("locationCity")->isEnabled());
        const Json sent = lastOf("/api/company/locations/update").json();
        QCOMPARE(sent.value("city", std::string()), std::string("Potsdam"));
        // at() throws for a missing key, so these lines demand an explicit null and would not
        // accept a field that was left out.
        QVERIFY(sent.at("phone").is_null());
        QVERIFY(sent.at("email").is_null());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!_app->findChild<QDialog *>(QStringLiteral("locationDialog")));
    }

    // The row column is the object name of the list row whose delete button is clicked, and path
    // is the DELETE request it leads to. The other columns are the exact texts of the dialog, with
    // the record's name in quotation marks.
    void deleteConfirmationsNameTheRecordAndKeepAFailure_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note");
        QTest::newRow("location") << "locationRow:l1" << "/api/company/locations/delete" << "Standort löschen?"
                                  << "\"Zentrale\" wird gelöscht."
                                  << "Abteilungen, die dem Standort zugeordnet sind, werden automatisch entkoppelt.";
        QTest::newRow("department") << "departmentRow:d1" << "/api/company/departments/delete" << "Abteilung löschen?"
                                    << "\"Werkstatt\" wird gelöscht."
                                    << "In Terminen bleibt die Abteilung ggf. leer (ON DELETE SET NULL).";
    }
    void deleteConfirmationsNameTheRecordAndKeepAFailure()
    {
        QFETCH(QString, row);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, note);
        open(CompanyRole::owner, Json::array({location("l1", "Zentrale")}),
             Json::array({department("d1", "Werkstatt", "l1", {})}));
        QTest::mouseClick(screen()->findChild<QWidget *>(row)->findChild<QToolButton *>(QStringLiteral("delete")), Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("deleteOrganizationDialog"))));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("deleteOrganizationDialogTitle"))->text(), title);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("deleteMessage"))->text(), message);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("deleteNote"))->text(), note);
        // held() keeps the answer back until release(), which gives the case time to look at the
        // dialog while the deletion is under way.
        test::ReplyHandle refusing = _engine->backend.on("DELETE", path.toUtf8(), reply(409, Json{{"error", "in use"}}).held());
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("dialogConfirmButton"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(refusing.isWaiting());
        // Both buttons are locked during the request, so it can be neither sent twice nor
        // cancelled halfway.
        QVERIFY(!confirm->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("dialogCancelButton"))->isEnabled());
        refusing.release();
        // After the refusal the dialog shows its own failure text, stays open and unlocks the
        // button for another attempt.
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogError"))->text(), QStringLiteral("Löschen fehlgeschlagen."));
        QVERIFY(dialog->isVisible());
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!_app->findChild<QDialog *>(QStringLiteral("deleteOrganizationDialog")));
        // One request in total: neither the failure nor the cancel click may send the deletion
        // again.
        QCOMPARE(countOf(path.toUtf8()), 1);
    }

    // "TEMPEL" occurs in no department name. It can only match d3 through its location l2, Lager
    // Tempelhof, and only if case is ignored; d1 belongs to another location and d2 to none.
    void userDepartmentsSearchFindsTheLocation()
    {
        open(CompanyRole::owner, Json::array({location("l1", "Zentrale Berlin"), location("l2", "Lager Tempelhof")}),
             Json::array({department("d1", "Werkstatt", "l1", {"u3"}), department("d2", "Büro", nullptr, {}),
                          department("d3", "Montage", "l2", {})}));
        selectUser(QStringLiteral("jonas"), QStringLiteral("u3"));
        CompanyUsersSection *users = screen()->usersSection();
        // The button may be enabled only some time after the selection, so its state is awaited
        // before the click.
        QTRY_VERIFY(users->findChild<QPushButton *>(QStringLiteral("departmentsEdit"))->isEnabled());
        users->findChild<QPushButton *>(QStringLiteral("departmentsEdit"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _app->findChild<QDialog *>(QStringLiteral("userDepartmentsDialog"))));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("userDepartmentsDialogTitle"))->text(),
                 QStringLiteral("jonas@example.com"));
        // u3 is listed in the user_ids of d1, hence the tick.
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("departmentRow:d1"))->isChecked());
        dialog->findChild<QLineEdit *>(QStringLiteral("userDepartmentsSearch"))->setText(QStringLiteral("TEMPEL"));
        // findChildren() also returns hidden widgets, so rows that do not match must be gone from
        // the dialog, not just invisible. There is no waiting here, so the rebuild has to happen
        // within setText().
        QList<QString> shown;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            shown << box->objectName();
        QCOMPARE(shown, QList<QString>{QStringLiteral("departmentRow:d3")});
    }

    // Follows one picker through opening, searching, closing and opening again, then compares the
    // cards for the owner with those for another member.
    void thePickerListsMembersAndTheCardsFollowTheChoice()
    {
        open(CompanyRole::owner, Json::array(), Json::array());
        goUsers();
        SearchPicker *picker = screen()->usersSection()->picker();
        QCOMPARE(picker->displayText(), QStringLiteral("Select user")); // the English table is active
        picker->openPopup();
        QTRY_COMPARE(picker->shownLabels().size(), 4);
        // u4 has no names: both count as empty, and the space between them remains inside the
        // brackets.
        QCOMPARE(picker->shownLabels().at(3), QStringLiteral("ohne@example.com ( )"));
        // The search ignores case and finds the last name of u3, although his address does not
        // contain it.
        picker->searchField()->setText(QStringLiteral("KELL"));
        QCOMPARE(picker->shownLabels(), QStringList{QStringLiteral("jonas@example.com (Jonas Keller)")});
        picker->searchField()->setText(QStringLiteral("nobody"));
        // With no match the panel shows a text in place of the rows.
        QCOMPARE(picker->panelText(), QStringLiteral("No users"));
        picker->closePopup();
        // The members are cached now: opening again asks for nothing.
        const int users = countOf(kUsers);
        picker->openPopup();
        // Four rows also mean that the earlier search for "nobody" was dropped on opening;
        // otherwise the list would be empty.
        QTRY_COMPARE(picker->shownLabels().size(), 4);
        QCOMPARE(countOf(kUsers), users);
        // Row 0 is u1, the owner. For the owner a chip replaces the role choice, and there is no
        // button to remove the user.
        picker->chooseShown(0);
        CompanyUsersSection *section = screen()->usersSection();
        QTRY_VERIFY(section->findChild<QLabel *>(QStringLiteral("ownerChip"))->isVisible());
        QVERIFY(!section->findChild<QComboBox *>(QStringLiteral("roleChoice"))->isVisible());
        QVERIFY(!section->findChild<QPushButton *>(QStringLiteral("removeUserButton"))->isVisible());

        selectUser(QStringLiteral("jonas"), QStringLiteral("u3"));
        auto *role = section->findChild<QComboBox *>(QStringLiteral("roleChoice"));
        QVERIFY(role->isVisible());
        // u3 has a null role in the seed data, which is shown as the plain user role.
        QCOMPARE(role->currentText(), QStringLiteral("User"));
        QVERIFY(section->findChild<QPushButton *>(QStringLiteral("removeUserButton"))->isVisible());
    }

    // Opened and chosen by clicks: a spinner while the members load, the load's error in place
    // of the list, and a new request at the next opening since a failure caches nothing.
    void thePickerShowsItsLoadAndItsFailure()
    {
        open(CompanyRole::owner, Json::array(), Json::array());
        goUsers();
        // Removes the users reply registered in init(), so that the held failure below answers the
        // first load.
        _engine->backend.clear();
        test::ReplyHandle failing = _engine->backend.on("GET", kUsers, reply(500, Json{{"error", "kaputt"}}).held());
        SearchPicker *picker = screen()->usersSection()->picker();
        QTest::mouseClick(picker->findChild<QToolButton *>(), Qt::LeftButton);
        // Popup, waiting request and spinner are checked while the reply is held; after release()
        // the spinner's moment would be over.
        QTRY_VERIFY(picker->isPopupOpen());
        QTRY_VERIFY(failing.isWaiting());
        QVERIFY(picker->isShowingSpinner());
        failing.release();
        // The message carries the status code 500 and not the error text of the reply.
        QTRY_COMPARE(picker->panelText(), QStringLiteral("Fehler beim Laden der Benutzer (500)"));
        QVERIFY(picker->shownLabels().isEmpty());
        // Closed first, so that the next click on the button opens the popup and starts a new
        // load.
        picker->closePopup();

        _engine->backend.on("GET", kUsers, reply(200, seedUsers()));
        QTest::mouseClick(picker->findChild<QToolButton *>(), Qt::LeftButton);
        QTRY_COMPARE(picker->shownLabels().size(), 4);
        // One request that failed and one that succeeded.
        QCOMPARE(countOf(kUsers), 2);
        QListView *list = picker->list();
        QVERIFY(list->parentWidget()->parentWidget()->height() <= SearchPicker::kMaxPopupHeight); // the panel
        // visualRect() is given in viewport coordinates, so the click has to go to the viewport
        // and not to the list. Row 1 is u2.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        // value_or() supplies a user without this id as long as nothing is selected, so the
        // comparison can be repeated without reading an empty optional.
        QTRY_COMPARE(viewModel().selectedUser().value_or(mervane_shared::User{}).id, std::optional<QString>(QStringLiteral("u2")));
        QVERIFY(!picker->isPopupOpen());
        QCOMPARE(picker->displayText(), QStringLiteral("anna@example.com (Anna Berger)"));
    }

    // Separates two events that both refresh the note field: a rebuild for the same member must
    // keep the typing, while choosing another member must replace it.
    void aTypedNoteSurvivesARebuild()
    {
        open(CompanyRole::owner, Json::array(), Json::array());
        selectUser(QStringLiteral("anna"), QStringLiteral("u2"));
        auto *note = screen()->usersSection()->findChild<QPlainTextEdit *>(QStringLiteral("noteEdit"));
        QCOMPARE(note->toPlainText(), QStringLiteral("Büro"));
        // The trailing space is deliberate: a note is sent exactly as typed, unlike the trimmed
        // fields of the location dialog, and the request is compared with it below.
        note->setPlainText(QStringLiteral("Büro und Lager "));
        // Any notification rebuilds the section; the typing stays.
        _engine->context->session().setUser(test::person("u1", "Miriam", "Hoffmann", QStringLiteral("miriam@example.com")));
        viewModel().notifyListeners();
        QCOMPARE(note->toPlainText(), QStringLiteral("Büro und Lager "));
        _engine->backend.on("PUT", "/api/company/user-note", reply(200, Json{{"ok", true}}));
        screen()->usersSection()->findChild<QPushButton *>(QStringLiteral("noteSave"))->click();
        QTRY_COMPARE(countOf("/api/company/user-note"), 1);
        QCOMPARE(lastOf("/api/company/user-note").json().value("note", std::string()), std::string("Büro und Lager "));
        selectUser(QStringLiteral("jonas"), QStringLiteral("u3"));
        // u3 has no note, so the field must be empty and not show the text typed for u2.
        QCOMPARE(note->toPlainText(), QString());
    }

    // The status is the direct answer to the request, and payload is the content of the event that
    // follows a 202. The toast column is the one text expected at the end.
    void invitationAndRemovalWaitForTheirEvent_data()
    {
        QTest::addColumn<bool>("invite");
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("payload");
        QTest::addColumn<QString>("toast");
        QTest::newRow("invitation ok") << true << 202 << Json{{"ok", true}} << "Invitation sent";
        QTest::newRow("invitation error") << true << 202 << Json{{"ok", false}, {"error", "Schon Mitglied."}} << "Schon Mitglied.";
        // A refused request is followed by no event, so its payload is null and the toast has to
        // come from the error text of the reply.
        QTest::newRow("invitation refused") << true << 403 << Json() << "Keine Berechtigung";
        QTest::newRow("removal ok") << false << 202 << Json{{"ok", true}} << "Benutzer entfernt";
        QTest::newRow("removal error") << false << 202 << Json{{"ok", false}, {"error", "Nein."}} << "Nein.";
    }
    // Both actions run in two steps: the backend first accepts the request with 202, and the
    // outcome arrives later as an event with the same request id. The case plays both parts, and
    // skips the event when the request was refused.
    void invitationAndRemovalWaitForTheirEvent()
    {
        QFETCH(bool, invite);
        QFETCH(int, status);
        QFETCH(Json, payload);
        QFETCH(QString, toast);
        open(CompanyRole::owner, Json::array(), Json::array());
        const QByteArray path = invite ? "/api/company/users/invite" : "/api/company/users/remove";
        // Registered before any click. The text in the refusal is the same one the toast column
        // expects for that row.
        _engine->backend.on("POST", path, status == 202 ? reply(202, Json::object()) : reply(status, Json{{"error", "Keine Berechtigung"}}));
        CompanyUsersSection *section = screen()->usersSection();
        if (invite) {
            goUsers();
            auto *email = section->findChild<QLineEdit *>(QStringLiteral("inviteEmail"));
            QTest::keyClicks(email, QStringLiteral("   "));
            // Calls from opening the page have to finish first; only then does a count of zero
            // after the click prove that the click started nothing.
            QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
            QTest::mouseClick(section->findChild<QPushButton *>(QStringLiteral("inviteButton")), Qt::LeftButton);
            // Only blanks: nothing goes out. An invitation would be under way from the click on.
            QCOMPARE(_engine->context->api().callsUnderWay(), 0);
            QCOMPARE(countOf(path), 0);
            // Removes the blanks before the address is typed, as keyClicks() adds to the text
            // already there.
            email->setText(QString());
            QTest::keyClicks(email, QStringLiteral("neu@example.com"));
            QTest::mouseClick(section->findChild<QPushButton *>(QStringLiteral("inviteButton")), Qt::LeftButton);
        } else {
            // A removal has to be confirmed first, and the question names the member by address.
            selectUser(QStringLiteral("jonas"), QStringLiteral("u3"));
            section->findChild<QPushButton *>(QStringLiteral("removeUserButton"))->click();
            QPushButton *confirm = nullptr;
            QTRY_VERIFY((confirm = _app->findChild<QPushButton *>(QStringLiteral("confirmButton"))));
            QCOMPARE(_app->findChild<QLabel *>(QStringLiteral("confirmDialogMessage"))->text(),
                     QStringLiteral("Really remove user jonas@example.com?"));
            QTest::mouseClick(confirm, Qt::LeftButton);
        }
        QTRY_COMPARE(countOf(path), 1);
        // The id is chosen by the app and sent in the body. The event must carry the same one, or
        // it would not be matched to this request.
        const std::string requestId = lastOf(path).json().value("request_id", std::string());
        if (status == 202) {
            // Waiting for the answer makes the next check meaningful: the 202 has been handled,
            // and still no toast may be shown, since it says nothing about the outcome.
            QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0); // the answer is in
            QCOMPARE(lastToast(), QString()); // nothing until the event
            _engine->context->events().dispatchEvent({{"request_id", requestId}, {"payload", payload}});
        }
        QTRY_COMPARE(lastToast(), toast);
        // value() throws on anything but an object, so the null payload of the refused row has to
        // be caught first; it then counts as not ok.
        const bool ok = payload.is_object() && payload.value("ok", false);
        // Success empties the address field and a failure keeps the address for another try. In
        // the same way a removal clears the selection only when it succeeded.
        if (invite)
            QCOMPARE(viewModel().inviteEmailController.value(), ok ? QString() : QStringLiteral("neu@example.com"));
        else
            QCOMPARE(viewModel().selectedUser().has_value(), !ok);
        // The cached members of c1 must no longer contain u3, or the picker would go on offering
        // him.
        if (!invite && ok) {
            for (const auto &cached : viewModel().membersByCompany().value(QStringLiteral("c1")))
                QVERIFY(cached.id != QStringLiteral("u3"));
        }
        // Holds for every row, including the refused one without an event: the handler registered
        // for the request id may not stay behind.
        QVERIFY(!_engine->context->events().hasEventHandler(QString::fromStdString(requestId)));
    }

    // Leaves the page between the accepted request and its event. The handler must go with the
    // screen, because it would otherwise run for a view model that no longer exists.
    void aClosedScreenIgnoresALateEvent()
    {
        open(CompanyRole::owner, Json::array(), Json::array());
        goUsers();
        _engine->backend.on("POST", "/api/company/users/invite", reply(202, Json::object()));
        CompanyUsersSection *section = screen()->usersSection();
        QTest::keyClicks(section->findChild<QLineEdit *>(QStringLiteral("inviteEmail")), QStringLiteral("neu@example.com"));
        // The Return key sends the invitation just as the button does.
        QTest::keyClick(section->findChild<QLineEdit *>(QStringLiteral("inviteEmail")), Qt::Key_Return);
        QTRY_COMPARE(countOf("/api/company/users/invite"), 1);
        const std::string requestId = lastOf("/api/company/users/invite").json().value("request_id", std::string());
        // Taken before navigating, since scope() goes through the visible screen. The QPointer
        // turns null when the object is destroyed, so the wait below is for its deletion and not
        // just for it to be hidden.
        QPointer<CompanySettingsScope> closing(scope());
        router().go(QStringLiteral("/profile/account"));
        QTRY_VERIFY(!closing);
        QVERIFY(!_engine->context->events().hasEventHandler(QString::fromStdString(requestId)));
        // The bus runs a handler while it dispatches: a toast would be up by now.
        _engine->context->events().dispatchEvent({{"request_id", requestId}, {"payload", {{"ok", true}}}});
        QCOMPARE(lastToast(), QString());
    }

private:
    // Shared start of the cases: replies first, then the session, then the screen, because the
    // screen begins to load as soon as it exists. On return the organization lists are loaded and
    // screen() is valid.
    void open(CompanyRole role, Json locations, Json departments)
    {
        // Registered as repeated because a reload or a save can ask for the lists again.
        _engine->backend.on("POST", kLocations, reply(200, Json{{"locations", locations}}).repeated());
        _engine->backend.on("POST", kDepartments, reply(200, Json{{"departments", departments}}).repeated());
        SessionState &session = _engine->context->session();
        // The role is put into the company record, and the signed-in user is u1, the owner in
        // seedUsers(), whatever role is passed.
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true, role);
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Miriam", "Hoffmann", QStringLiteral("miriam@example.com")));
        // Only owners and admins may open the screen; a plain user's card is shown through the
        // navigator route, which names the role.
        if (role == CompanyRole::user) {
            _plainScope = std::make_unique<CompanySettingsScope>(*_engine->context, QStringLiteral("c1"), role,
                                                                 QStringLiteral("company"));
            _plainScope->resize(1000, 800);
            _plainScope->show();
        } else {
            router().go(QStringLiteral("/companySettings/company"));
        }
        QTRY_VERIFY(screen());
        // Both conditions are needed: loading() could be false before the first load has begun,
        // while a loaded company id shows that one has finished.
        QTRY_VERIFY(!organization().loading() && organization().loadedCompanyId());
    }
    // May be called while the users page is already showing, as selectUser() does on each call.
    void goUsers()
    {
        QTest::mouseClick(screen()->findChild<QToolButton *>(QStringLiteral("railDestination:users")), Qt::LeftButton);
    }
    // The search text has to match exactly one member, as the wait for a single row fails
    // otherwise. The id then confirms that the right one was selected.
    void selectUser(const QString &search, const QString &id)
    {
        goUsers();
        SearchPicker *picker = screen()->usersSection()->picker();
        picker->openPopup();
        picker->searchField()->setText(search);
        QTRY_COMPARE(picker->shownLabels().size(), 1);
        picker->chooseShown(0);
        QTRY_COMPARE(viewModel().selectedUser().value_or(mervane_shared::User{}).id, std::optional<QString>(id));
    }
    AppRouter &router() { return _app->getOrCreateRouter(); }
    // The separate scope of a plain user comes first. Otherwise the app is searched, where hidden
    // screens may be found as well, so only a visible one counts. Returns nullptr while there is
    // none; open() waits for that to change, and the other helpers rely on it having done so.
    DesktopCompanySettingsScreen *screen() const
    {
        if (_plainScope)
            return _plainScope->screen();
        for (auto *shown : _app->findChildren<DesktopCompanySettingsScreen *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    // The screen sits directly inside its scope, so its parent widget is the scope; a widget
    // placed between them would make this cast return null.
    CompanySettingsScope *scope() const { return qobject_cast<CompanySettingsScope *>(screen()->parentWidget()); }
    // The view models are reached through the scope, so these references should be fetched anew
    // after navigating and not be kept.
    CompanySettingsViewModel &viewModel() const { return scope()->viewModel(); }
    CompanyOrganizationViewModel &organization() const { return scope()->organizationViewModel(); }
    QString label(const char *name) const { return screen()->findChild<QLabel *>(QLatin1String(name))->text(); }
    // A missing row gives a marker text, so it cannot be mistaken for a row without a subtitle,
    // which gives an empty string just like a subtitle label with no text.
    QString subtitleOf(const QString &row) const
    {
        QWidget *line = screen()->findChild<QWidget *>(row);
        if (!line)
            return QStringLiteral("<no row>");
        auto *subtitle = line->findChild<QLabel *>(QStringLiteral("rowSubtitle"));
        return subtitle ? subtitle->text() : QString();
    }
    // Each comparison adds 0 or 1. Requests removed by takeRequests() are no longer counted.
    int countOf(const QByteArray &path) const
    {
        int count = 0;
        for (const test::RecordedRequest &request : _engine->backend.requests())
            count += request.path() == path;
        return count;
    }
    // Later matches overwrite earlier ones. Without a match the result is a default request, so
    // callers first wait for a sign that the request was made.
    test::RecordedRequest lastOf(const QByteArray &path) const
    {
        test::RecordedRequest last;
        for (const test::RecordedRequest &request : _engine->backend.requests())
            if (request.path() == path)
                last = request;
        return last;
    }
    // Toasts are looked up in all top-level windows, and hidden ones are skipped. An empty string
    // means that none is visible, which the cases use to show that nothing was announced.
    static QString lastToast()
    {
        QString text;
        for (QWidget *window : QApplication::topLevelWidgets())
            for (Toast *toast : window->findChildren<Toast *>())
                if (toast->isVisible())
                    text = toast->text();
        return text;
    }

    // Declared in the order of dependency, so destruction in reverse order also ends with the
    // engine, as in cleanup().
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<MyApp> _app;
    // Set only when open() is called with the plain user role; null means that the screen is
    // inside the app.
    std::unique_ptr<CompanySettingsScope> _plainScope;
};

} // namespace tst_company_organization_ui

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_company_organization_ui::TstCompanyOrganizationUi)
#include "tst_company_organization_ui.moc"
