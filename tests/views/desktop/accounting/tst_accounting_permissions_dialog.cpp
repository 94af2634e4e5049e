/*
 * Drives the accounting permissions dialog through its real widgets while a scripted backend
 * answers the catalogue, the member's permission map and each change. A test first scripts its
 * replies, then opens the dialog, from the sidebar or by a direct call, and waits until the view
 * model reports both loads as over before it reads any tile or switch. Changes are sent by
 * clicking a switch, with the reply held back so that the state in between can be checked before
 * the outcome. Each test ends by closing the dialog, and where the test started the dialog itself
 * it also waits for that task to end.
 */
#include "tests/support/task_helpers.h"
#include "tests/views/desktop/accounting/accounting_screen_fixture.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/accounting_permissions_view_model.h"
#include "views/desktop/accounting/accounting_permissions_dialog.h"
#include "views/desktop/accounting/accounting_sidebar.h"
#include "views/desktop/accounting/accounting_sidebar_entries.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

using namespace palvero;
using test::reply;

namespace {

// The dialog turns these keys into tiles and switches: "accounting.invoices.write" is found as
// permissionSwitch:write inside domainTile:invoices, and "accounting.grant.invoices.write" as
// grantSwitch:write in the same tile. Offers carries a read key alone, which is enough for the
// filter test to have a second domain.
const Json kCatalogue = {{"plugins", Json::array({{{"plugin_id", kAccountingPluginId},
                                                   {"permissions",
                                                    {{"accounting.invoices.read", ""},
                                                     {"accounting.invoices.write", ""},
                                                     {"accounting.grant.invoices.read", ""},
                                                     {"accounting.grant.invoices.write", ""},
                                                     {"accounting.offers.read", ""}}}}})}};

} // namespace

class TstAccountingPermissionsDialog final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init before and cleanup after each test function, so scripted replies and
    // recorded requests do not carry over from one test to the next.
    void init() { _fixture = std::make_unique<test::AccountingScreenFixture>(); }
    void cleanup() { _fixture.reset(); }

    // From the sidebar the dialog opens on the company's first member.
    void sidebarOpensTheDialogOnTheFirstMember()
    {
        test::FakeBackend &backend = _fixture->engine.backend;
        // Replies are scripted before the screen opens, because opening already sends requests and
        // they must find their answer.
        backend.on("GET", "/api/plugin/details", reply(200, kCatalogue));
        backend.on("GET", test::permissionsPath().toUtf8(),
                   reply(200, Json{{"permissions", {{"accounting.invoices.read", true}}}, {"can_edit_grants", true}})
                       .repeated());
        DesktopAccountingScreen &screen = _fixture->open();
        auto *entry = screen.sidebar().findChild<SidebarTile *>(QStringLiteral("sidebarPermissions"));
        QVERIFY(entry->isVisible());
        QTest::mouseClick(entry, Qt::LeftButton);
        DesktopAccountingPermissionsContent *page = nullptr;
        // The assignment is part of the retried condition, so page holds the pointer from the
        // round that found the dialog. A click only starts the opening, and the content appears
        // some event loop turns later.
        QTRY_VERIFY((page = _fixture->window->findChild<DesktopAccountingPermissionsContent *>()));
        // The catalogue and the member's map are loaded by separate calls that may end in either
        // order, so the test waits for both flags to drop and not just for the first result.
        QTRY_VERIFY(page->viewModel().effectiveLoaded() && !page->viewModel().loadingKeys() &&
                    !page->viewModel().loadingEffective());
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("permissionsUser"))->currentText(),
                 QStringLiteral("inhaber@example.com"));
        QWidget *invoices = page->findChild<QWidget *>(QStringLiteral("domainTile:invoices"));
        QVERIFY(invoices && invoices->isVisible());
        QCOMPARE(invoices->findChild<QLabel *>(QStringLiteral("domainTitle"))->text(), QStringLiteral("Invoices"));
        QCOMPARE(invoices->findChild<QLabel *>(QStringLiteral("domainSubtitle"))->text(),
                 QStringLiteral("User: inhaber@example.com"));
        // The reply grants read and says nothing of write, so the domain switch is on as soon as
        // the read key is true.
        QVERIFY(invoices->findChild<ToggleSwitch *>(QStringLiteral("domainSwitch"))->isChecked());

        // Expanded: read is changed only through the domain switch; grants are editable here.
        QTest::mouseClick(invoices->findChild<QToolButton *>(QStringLiteral("domainExpand")), Qt::LeftButton);
        auto *readSwitch = invoices->findChild<ToggleSwitch *>(QStringLiteral("permissionSwitch:read"));
        auto *writeSwitch = invoices->findChild<ToggleSwitch *>(QStringLiteral("permissionSwitch:write"));
        auto *grantSwitch = invoices->findChild<ToggleSwitch *>(QStringLiteral("grantSwitch:write"));
        QVERIFY(readSwitch && writeSwitch && grantSwitch);
        QTRY_VERIFY(readSwitch->isVisible());
        QVERIFY(!readSwitch->isEnabled());
        QVERIFY(writeSwitch->isEnabled() && grantSwitch->isEnabled());

        // held() keeps the refusal back until release(), which gives the test time to look at the
        // row while the change is under way.
        test::ReplyHandle change = backend.on("PUT", test::permissionsPath().toUtf8(), reply(403, Json{{"error", "no"}}).held());
        // A simulated click aims at the middle of the widget, so the switch needs its real size
        // first.
        QTRY_VERIFY(writeSwitch->height() > 0); // laid out
        QTest::mouseClick(writeSwitch, Qt::LeftButton);
        QTRY_VERIFY(change.isWaiting());
        QVERIFY(!writeSwitch->isVisible()); // a spinner stands in its place
        change.release();
        // The switch coming back is the sign that the 403 has been dealt with; its position means
        // nothing before that.
        QTRY_VERIFY(writeSwitch->isVisible());
        QVERIFY(!writeSwitch->isChecked()); // refused: back where it was

        page->findChild<QLineEdit *>(QStringLiteral("permissionsFilter"))->setText(QStringLiteral("INV"));
        // "INV" does not occur in "offers", so that tile has to go. Both a deleted tile and a
        // hidden one count.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("domainTile:offers")) ||
                !page->findChild<QWidget *>(QStringLiteral("domainTile:offers"))->isVisible());
        page->findChild<QLineEdit *>(QStringLiteral("permissionsFilter"))->setText(QStringLiteral("zzz"));
        // There is no retry here: the filter has to take effect within setText itself.
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("permissionsNoDomains"))->isVisible());

        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("permissionsClose")), Qt::LeftButton);
        // findChild also finds hidden widgets, so this passes only when the content has left the
        // window's object tree.
        QTRY_VERIFY(!_fixture->window->findChild<DesktopAccountingPermissionsContent *>());
    }

    // A member who may not see another's keys: the message, no grant column, every switch off.
    void refusedLoadHidesTheGrantColumn()
    {
        test::FakeBackend &backend = _fixture->engine.backend;
        backend.on("GET", "/api/plugin/details", reply(200, kCatalogue));
        backend.on("GET", test::permissionsPath().toUtf8(), reply(403, Json{{"error", "no"}}).repeated());
        _fixture->open();
        // The task is started but not awaited yet, since the dialog has to stay open while the
        // test works with it. Passing "u2" picks the member directly, unlike the way through the
        // sidebar.
        auto showing = test::finished(showAccountingPermissionsDialog(*_fixture->engine.context, _fixture->window.get(),
                                                                      QStringLiteral("u2")));
        DesktopAccountingPermissionsContent *page = nullptr;
        QTRY_VERIFY((page = _fixture->window->findChild<DesktopAccountingPermissionsContent *>()));
        // An error text alone is not enough: the catalogue may still be loading, and the tiles
        // read below depend on it.
        QTRY_VERIFY(page->viewModel().errorText() && !page->viewModel().loadingEffective() &&
                    !page->viewModel().loadingKeys());
        QCOMPARE(page->findChild<QComboBox *>(QStringLiteral("permissionsUser"))->currentText(),
                 QStringLiteral("jonas.keller@example.com"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("permissionsError"))->text(), QStringLiteral("Keine Berechtigung."));
        QWidget *invoices = page->findChild<QWidget *>(QStringLiteral("domainTile:invoices"));
        QVERIFY(!invoices->findChild<ToggleSwitch *>(QStringLiteral("domainSwitch"))->isChecked());
        QVERIFY(!invoices->findChild<QToolButton *>(QStringLiteral("domainExpand"))->isEnabled());
        // A null lookup shows that the grant switch was not built at all, which is more than being
        // hidden in a collapsed tile.
        QVERIFY(!page->findChild<ToggleSwitch *>(QStringLiteral("grantSwitch:read")));
        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("permissionsClose")), Qt::LeftButton);
        // Awaited after the click on close; waiting any earlier would block the test with nobody
        // left to close the dialog.
        QVERIFY(QCoro::waitFor(std::move(showing)));
    }

    // A change counts only when the backend confirms it: a 200 whose body is no JSON at all is a
    // failed decode, so the switch goes back; like every unconfirmed change it shows no message.
    void changeAnsweredWithPlainTextGoesBack()
    {
        test::FakeBackend &backend = _fixture->engine.backend;
        backend.on("GET", "/api/plugin/details", reply(200, kCatalogue));
        backend.on("GET", test::permissionsPath().toUtf8(),
                   reply(200, Json{{"permissions", {{"accounting.invoices.read", true}}}, {"can_edit_grants", true}})
                       .repeated());
        _fixture->open();
        auto showing = test::finished(showAccountingPermissionsDialog(*_fixture->engine.context, _fixture->window.get(),
                                                                      QStringLiteral("u2")));
        DesktopAccountingPermissionsContent *page = nullptr;
        QTRY_VERIFY((page = _fixture->window->findChild<DesktopAccountingPermissionsContent *>()));
        QTRY_VERIFY(page->viewModel().effectiveLoaded() && !page->viewModel().loadingKeys() &&
                    !page->viewModel().loadingEffective());
        QWidget *invoices = page->findChild<QWidget *>(QStringLiteral("domainTile:invoices"));
        QTest::mouseClick(invoices->findChild<QToolButton *>(QStringLiteral("domainExpand")), Qt::LeftButton);
        auto *writeSwitch = invoices->findChild<ToggleSwitch *>(QStringLiteral("permissionSwitch:write"));
        // The lookup above runs once, so the row must exist right after the expand click. The
        // retry covers only its becoming visible and getting a height.
        QTRY_VERIFY(writeSwitch && writeSwitch->isVisible() && writeSwitch->height() > 0);
        QVERIFY(!writeSwitch->isChecked());

        test::ReplyHandle change = backend.on("PUT", test::permissionsPath().toUtf8(), test::replyRaw(200, "OK").held());
        QTest::mouseClick(writeSwitch, Qt::LeftButton);
        QTRY_VERIFY(change.isWaiting());
        // The view model takes the new value before the backend has answered. value() gives false
        // for an absent key, so true here proves the early write.
        QVERIFY(page->viewModel().effectivePermissions().value(QStringLiteral("accounting.invoices.write")));
        change.release();
        QTRY_VERIFY(writeSwitch->isVisible());
        QVERIFY(!writeSwitch->isChecked());
        // The default of false accepts both ways back: the key set to false again or removed from
        // the map.
        QVERIFY(!page->viewModel().effectivePermissions().value(QStringLiteral("accounting.invoices.write"), false));
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("permissionsError"))->isVisible());
        // This relies on the PUT being the last request recorded; a reload sent after a failed
        // change would break it.
        QCOMPARE(backend.lastRequest().json()["permission_key"], Json("accounting.invoices.write"));

        QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("permissionsClose")), Qt::LeftButton);
        QVERIFY(QCoro::waitFor(std::move(showing)));
    }

private:
    std::unique_ptr<test::AccountingScreenFixture> _fixture;
};

// The macro supplies main with a QApplication. The moc output is included below it because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstAccountingPermissionsDialog)
#include "tst_accounting_permissions_dialog.moc"
