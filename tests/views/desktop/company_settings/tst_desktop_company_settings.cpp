/*
 * Drives the desktop company settings screen inside a full app window against a scripted backend,
 * and checks what a member sees, may edit and sends. A typical test writes the session directly,
 * navigates through the router, clicks widgets found by object name, then compares the view model,
 * the route, the recorded requests or the toast text. Replies can be held back, so a test can look
 * at the screen while a request is still running. Signing in comes before navigating, and the
 * helpers that reach the screen and its view model need a settings page to be visible.
 */
#include "api/api.h"
#include "app_modules.h"
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "tests/shell/shell_test_engine.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/common/placeholder_panel.h"
#include "views/desktop/company_settings/company_settings_scope.h"
#include "views/desktop/company_settings/desktop_company_settings_screen.h"
#include "views/my_app.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using test::reply;

namespace {

// Loading uses GET and saving uses PUT on this one path, so tests register the two replies
// separately by method.
const QByteArray kSmtpPath = "/api/company/email-settings";
// Typed as the SMTP password and later searched for in the log files, so it has to be text that
// would not turn up there by chance.
const QString kSecret = QStringLiteral("Sehr-Geheim-991");

// The settings as the server reports them: has_password says that a password exists, but the
// password itself is not in the reply. The screen's "Gespeichert" help text is checked against
// this state.
Json storedSmtp()
{
    return {{"enabled", true},         {"smtp_security", "starttls"}, {"has_password", true},
            {"from_email", "a@b.de"},  {"from_name", "Werk"},         {"smtp_host", "smtp.b.de"},
            {"smtp_port", 587},        {"smtp_username", "user"}};
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of its _data()
// table, so no session, route or scripted reply carries over from one row to the next.
class TstDesktopCompanySettings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        // The modules have to be in the registry before tests navigate; the named page test also
        // looks up its page builder there.
        registerAppModules(_engine->context->moduleRegistry());
        // Scripted before the app exists, so that a load of the email settings finds an answer
        // whenever a test opens the screen.
        _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()).repeated());
        _app = std::make_unique<MyApp>(*_engine->context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
        // At 1200 pixels the rail is shown with its labels, so tests that click rail destinations
        // can rely on it without resizing first.
        _app->resize(1200, 800);
        _app->show();
    }
    void cleanup()
    {
        // The app was built on a reference to the engine's context, so it has to go before the
        // engine that owns that context.
        _app.reset();
        _engine.reset();
    }

    // Rows cover upper case, percent-encoded blanks around the name, an alias and an unknown name.
    // For example "%20users%20" must be trimmed to "users" and select section 1, while "billing"
    // matches nothing and falls back to section 0.
    void categoryFollowsTheRoute_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("position");
        QTest::newRow("MITGLIEDER") << "MITGLIEDER" << 1;
        QTest::newRow("users with blanks") << "%20users%20" << 1;
        QTest::newRow("logs") << "logs" << 2;
        QTest::newRow("unknown") << "billing" << 0;
    }
    void categoryFollowsTheRoute()
    {
        QFETCH(QString, category);
        QFETCH(int, position);
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/") + category);
        DesktopCompanySettingsScreen *shown = screen();
        QVERIFY(shown);
        // The view model and the stacked widget are compared separately, because the index could
        // be right while the visible section is still another one.
        QTRY_COMPARE(viewModel().selectedIndex(), position);
        auto *sections = shown->findChild<QStackedWidget *>(QStringLiteral("companySettingsSections"));
        QCOMPARE(sections->currentIndex(), position);
    }

    // One width for each layout: at 600 there is no rail and the title names the section, at 800
    // the rail shows icons only, and at 1200 it shows icons with text.
    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("title");
        QTest::newRow("600") << 600 << false << false << "Company";
        QTest::newRow("800") << 800 << true << false << "Settings";
        QTest::newRow("1200") << 1200 << true << true << "Settings";
    }
    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(bool, labels);
        QFETCH(QString, title);
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/company"));
        _app->resize(width, 700);
        DesktopCompanySettingsScreen *shown = screen();
        // The resize takes effect through the event loop, so this waits for the rail; the checks
        // that follow rely on the layout having settled.
        QTRY_COMPARE(shown->findChild<QWidget *>(QStringLiteral("companySettingsRail"))->isVisible(), rail);
        auto *destination = shown->findChild<QToolButton *>(QStringLiteral("railDestination:reports"));
        QCOMPARE(destination->toolButtonStyle(),
                 labels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("companySettingsTitle"))->text(), title);
        auto *drawerButton = shown->findChild<QToolButton *>(QStringLiteral("companySettingsDrawerButton"));
        QCOMPARE(drawerButton->isVisible(), !rail);
        // Only the 600 row goes on from here, since the drawer button is hidden as soon as the
        // rail is shown.
        if (rail)
            return;
        QTest::mouseClick(drawerButton, Qt::LeftButton);
        QWidget *drawer = shown->findChild<QWidget *>(QStringLiteral("companySettingsDrawer"));
        QTRY_VERIFY(drawer->isVisible());
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("companySettingsDrawerTitle"))->text(), QStringLiteral("Settings"));
        // Picking a drawer entry has to do four things at once: close the drawer, select section
        // 2, change the title to that section's name and move the route along.
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("drawerEntry:security")), Qt::LeftButton);
        QVERIFY(!drawer->isVisible());
        QCOMPARE(viewModel().selectedIndex(), 2);
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("companySettingsTitle"))->text(),
                 QStringLiteral("Security & Logs"));
        QCOMPARE(router().router().location(), QStringLiteral("/companySettings/security"));
    }

    void railChoiceReplacesTheRouteAndCloseGoesBackToTheOpener()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/profile/account"));
        // Pushing on top of the profile page gives the close button an opener to return to; go()
        // alone would leave nothing to pop.
        router().push(QStringLiteral("/companySettings/company"));
        DesktopCompanySettingsScreen *shown = screen();
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("railDestination:reports")), Qt::LeftButton);
        QCOMPARE(router().router().location(), QStringLiteral("/companySettings/reports"));
        QCOMPARE(screen(), shown); // the same page, scope and view model
        QCOMPARE(viewModel().selectedIndex(), 3);
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("companySettingsCloseButton")), Qt::LeftButton);
        // Landing on the profile shows that the rail choice replaced the route. Had it been
        // pushed, one step back would lead to /companySettings/company instead.
        QTRY_COMPARE(router().router().location(), QStringLiteral("/profile/account"));
    }

    void closeWithoutHistoryGoesHome()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/support"));
        // Confirms the starting point: with nothing to pop, close has to take its other path and
        // go to the home route.
        QVERIFY(!router().canPop());
        QTest::mouseClick(screen()->findChild<QToolButton *>(QStringLiteral("companySettingsCloseButton")), Qt::LeftButton);
        QTRY_COMPARE(router().router().location(), QStringLiteral("/"));
    }

    void namedPageTakesTheRoleTheSessionHolds()
    {
        signIn(CompanyRole::user);
        // Builds the page straight from the registry, bypassing the router, so the test decides
        // which arguments the builder receives.
        const PageBuilder *build = _engine->context->moduleRegistry().navigatorPage(QStringLiteral("/company-settings"));
        QVERIFY(build);
        const auto open = [&](const QString &companyId) {
            PageRequest request;
            request.arguments = QVariantMap{{QStringLiteral("companyId"), companyId},
                                            {QStringLiteral("companyRole"), QVariant::fromValue(CompanyRole::owner)}};
            // The built widget has no parent here, so the unique_ptr deletes it at the end of the
            // test.
            return std::unique_ptr<QWidget>((*build)(*_engine->context, request));
        };
        // A role the caller claims does not count; the session's record does.
        const std::unique_ptr<QWidget> page = open(QStringLiteral("c1"));
        auto *scope = qobject_cast<CompanySettingsScope *>(page.get());
        QVERIFY(scope);
        // The arguments claimed owner while the session holds user for c1; the scope must end up
        // with user.
        QCOMPARE(scope->companyRole(), std::optional(CompanyRole::user));
        // A company the session does not hold opens nothing of it.
        const std::unique_ptr<QWidget> stranger = open(QStringLiteral("c9"));
        QCOMPARE(stranger->objectName(), QStringLiteral("companySettingsNoCompany"));
    }

    void ownerSavesUnderACoveringVeil()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/company"));
        DesktopCompanySettingsScreen *shown = screen();
        auto *phone = shown->findChild<QLineEdit *>(QStringLiteral("companyPhone"));
        QVERIFY(!phone->isEnabled());
        // The same button enters the edit mode on the first click and saves on the second, which
        // is why the phone field changes from disabled to enabled here.
        click(QStringLiteral("companyEditSaveButton"));
        QVERIFY(phone->isEnabled());
        phone->selectAll();
        QTest::keyClicks(phone, QStringLiteral("+49 30 999"));
        // The held reply keeps the save request open until release(), which gives the test time to
        // examine the veil.
        test::ReplyHandle held = _engine->backend.on(
            "PUT", "/api/company/update",
            reply(200, {{"company_id", "c1"}, {"company_name", "Hoffmann"}, {"company_phone", "+49 30 999"}}).held());
        click(QStringLiteral("companyEditSaveButton"));
        auto *veil = shown->findChild<QWidget *>(QStringLiteral("companySettingsBusyOverlay"));
        QTRY_VERIFY(veil->isVisible());
        auto *destination = shown->findChild<QToolButton *>(QStringLiteral("railDestination:reports"));
        const QPoint onRail = destination->mapTo(_app.get(), destination->rect().center());
        // childAt() returns the topmost visible child at that point, so this fails if the rail
        // button is not covered by the veil.
        QCOMPARE(_app->childAt(onRail), veil);
        // Through the window, so the click lands on whatever lies on top there.
        QTest::mouseClick(_app->windowHandle(), Qt::LeftButton, {}, onRail);
        // Section 0 is still selected although the click was aimed at the reports destination, so
        // the veil took it.
        QCOMPARE(viewModel().selectedIndex(), 0);
        // Releasing makes sense only once the request has arrived at the backend, hence the wait.
        QTRY_VERIFY(held.isWaiting());
        held.release();
        QTRY_VERIFY(!veil->isVisible());
        QTRY_COMPARE(lastToast(), QStringLiteral("Firmendaten erfolgreich gespeichert."));
        QVERIFY(!phone->isEnabled());
        // The saved number must also reach the session's company list, not just the form, so that
        // other readers of the session see it.
        QCOMPARE(_engine->context->session().companies()->at(0).companyPhone.value_or(QString()),
                 QStringLiteral("+49 30 999"));
    }

    void cancelRestoresTheData()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/company"));
        auto *phone = screen()->findChild<QLineEdit *>(QStringLiteral("companyPhone"));
        click(QStringLiteral("companyEditSaveButton"));
        phone->selectAll();
        QTest::keyClicks(phone, QStringLiteral("0"));
        QVERIFY(screen()->findChild<QPushButton *>(QStringLiteral("companyCancelButton"))->isVisible());
        click(QStringLiteral("companyCancelButton"));
        // This is the number signIn() put into the session, so cancelling goes back to the stored
        // data rather than to an empty field.
        QCOMPARE(phone->text(), QStringLiteral("+49 30 1"));
        QVERIFY(!phone->isEnabled());
        QVERIFY(!screen()->findChild<QPushButton *>(QStringLiteral("companyCancelButton"))->isVisible());
    }

    // The SMTP fields are open to owner and admin, while the company data is open to the owner
    // only; the admin row is the one that tells these two rules apart.
    void smtpEnablementByRole_data()
    {
        QTest::addColumn<CompanyRole>("role");
        QTest::addColumn<bool>("smtpEditable");
        QTest::newRow("owner") << CompanyRole::owner << true;
        QTest::newRow("admin") << CompanyRole::admin << true;
        QTest::newRow("user") << CompanyRole::user << false;
    }
    void smtpEnablementByRole()
    {
        QFETCH(CompanyRole, role);
        QFETCH(bool, smtpEditable);
        signIn(role);
        // Every member reaches the screen through the router; the role decides what it may edit.
        router().go(QStringLiteral("/companySettings/company"));
        DesktopCompanySettingsScreen *shown = screen();
        QVERIFY(shown);
        // Enabled states are read only after the load has finished, since controls may be disabled
        // while it runs.
        QTRY_VERIFY(!viewModel().emailSettingsLoading());
        const auto find = [shown](const char *name) { return shown->findChild<QWidget *>(QString::fromLatin1(name)); };
        QVERIFY(find("smtpClearPassword")->isVisible());
        for (const char *name : {"smtpEnabledSwitch", "smtpHost", "smtpPassword", "smtpSecurity", "smtpSaveButton"})
            QVERIFY2(find(name)->isEnabled() == smtpEditable, name);
        // Sending a test mail and reloading change no stored settings and stay available to all
        // three roles.
        for (const char *name : {"smtpTestTo", "smtpSendTestButton", "smtpReloadButton"})
            QVERIFY2(find(name)->isEnabled(), name);
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("smtpPasswordHelp"))->text(),
                 QStringLiteral("Gespeichert (wird nicht angezeigt). Leer lassen = behalten."));
        // Only the owner enters the edit mode.
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("companyEditSaveButton")), Qt::LeftButton);
        QCOMPARE(viewModel().isEditableCompanySection(), role == CompanyRole::owner);
        // The screen's other loads are in: what is recorded next is what the clicks sent.
        QTRY_COMPARE(_engine->context->api().callsUnderWay(), 0);
        if (role == CompanyRole::user) {
            // Clearing drops the replies scripted in init(), so the ones this branch needs are
            // registered again.
            _engine->backend.clear();
            _engine->backend.on("GET", kSmtpPath, reply(200, storedSmtp()));
            _engine->backend.on("POST", "/api/company/email-settings/test", reply(200, {{"ok", true}}));
            QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("smtpReloadButton")), Qt::LeftButton);
            QTRY_COMPARE(_engine->backend.lastRequest().method, QByteArray("GET"));
            QTRY_VERIFY(!viewModel().emailSettingsLoading());
            QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("smtpSendTestButton")), Qt::LeftButton);
            // The address is that of the signed-in person, which the screen offers as the
            // recipient by default.
            QTRY_COMPARE(lastToast(), QStringLiteral("Test-Mail wurde gesendet an miriam@example.com."));
            return;
        }
        // Saving as owner is covered by other tests; what remains to be shown here is that an
        // admin's save really goes out as a PUT.
        if (role != CompanyRole::admin)
            return;
        _engine->backend.clear();
        _engine->backend.on("PUT", kSmtpPath, reply(200, {{"enabled", true}, {"has_password", true}}));
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("smtpSaveButton")), Qt::LeftButton);
        QTRY_COMPARE(lastToast(), QStringLiteral("SMTP Einstellungen gespeichert."));
        QCOMPARE(_engine->backend.lastRequest().method, QByteArray("PUT"));
    }

    void testMessageNamesTheAddressSent()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/company"));
        QTRY_VERIFY(!viewModel().emailSettingsLoading());
        auto *recipient = screen()->findChild<QLineEdit *>(QStringLiteral("smtpTestTo"));
        QCOMPARE(recipient->text(), QStringLiteral("miriam@example.com"));
        test::ReplyHandle held =
            _engine->backend.on("POST", "/api/company/email-settings/test", reply(200, {{"ok", true}}).held());
        click(QStringLiteral("smtpSendTestButton"));
        QTRY_VERIFY(held.isWaiting());
        // While the test mail is under way, both the recipient and the save button are locked.
        QVERIFY(!recipient->isEnabled());
        QVERIFY(!screen()->findChild<QPushButton *>(QStringLiteral("smtpSaveButton"))->isEnabled());
        viewModel().smtpTestToEmailCtrl.setValue(QStringLiteral("other@example.com"));
        held.release();
        QTRY_COMPARE(lastToast(), QStringLiteral("Test-Mail wurde gesendet an miriam@example.com."));
    }

    void smtpPasswordNeverReachesTheLog()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/company"));
        QTRY_VERIFY(!viewModel().emailSettingsLoading());
        QTest::keyClicks(screen()->findChild<QLineEdit *>(QStringLiteral("smtpPassword")), kSecret);
        // Both requests are made to fail, because error handling is where request details are most
        // likely to be written to the log.
        _engine->backend.on("POST", "/api/company/email-settings/test",
                            reply(502, {{"error", "SMTP Test fehlgeschlagen"}, {"detail", "connection refused"}}));
        click(QStringLiteral("smtpSendTestButton"));
        // The toast joins the reply's error and detail fields with a colon.
        QTRY_COMPARE(lastToast(), QStringLiteral("SMTP Test fehlgeschlagen: connection refused"));
        _engine->backend.on("PUT", kSmtpPath, reply(500, {{"error", "down"}}));
        click(QStringLiteral("smtpSaveButton"));
        QTRY_COMPARE(lastToast(), QStringLiteral("Fehler beim Speichern (500)."));
        // Proves that the password really was in the request body; without this, its absence from
        // the log would say nothing.
        QCOMPARE(_engine->backend.lastRequest().json()["smtp_password"], Json(kSecret.toStdString()));
        // A known line written last. Finding it below shows that the right files were read and
        // that logging works, so the check for the missing secret cannot pass on an empty log.
        _engine->context->log().error(QStringLiteral("marker"));
        QString log;
        const QDir logs = _engine->context->dataDirs().logsDir();
        for (const QString &name : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            log += QString::fromUtf8(file.readAll());
        }
        QVERIFY(log.contains(QStringLiteral("marker")));
        QVERIFY(!log.contains(kSecret));
    }

    void sectionsSayWhatIsNotAvailable()
    {
        signIn(CompanyRole::owner);
        router().go(QStringLiteral("/companySettings/security"));
        DesktopCompanySettingsScreen *shown = screen();
        // Each pair holds a switch and the state it is shown in. One of them starts on, so the
        // test covers both a switch that must not turn on and one that must not turn off.
        QTRY_COMPARE(viewModel().selectedIndex(), 2);
        // Switches without a backend: a click leaves each as it is shown.
        const std::pair<const char *, bool> inert[] = {
            {"twoFactorSwitch", false}, {"monthlyReportSwitch", true}, {"autoExportSwitch", false}};
        for (const auto &[name, on] : inert) {
            auto *toggle = shown->findChild<ToggleSwitch *>(QString::fromLatin1(name));
            // The first switch sits in the security section that is already open; a switch that is
            // not visible is looked for under reports, and once there no further change is needed.
            if (!toggle->isVisible())
                QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("railDestination:reports")),
                                  Qt::LeftButton);
            // Being enabled matters: a disabled switch would ignore the click as well, and the
            // check after it would prove nothing.
            QTRY_VERIFY2(toggle->isVisible() && toggle->isEnabled(), name);
            QCOMPARE(toggle->isChecked(), on);
            QTest::mouseClick(toggle, Qt::LeftButton);
            QVERIFY2(toggle->isChecked() == on, name);
        }
        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("railDestination:security")), Qt::LeftButton);
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("lastLoginsText"))->text(),
                 QStringLiteral("Keine Login-Historie verfügbar."));
        QVERIFY(!shown->findChild<QWidget *>(QStringLiteral("passwordPolicyArea"))->isVisible());
        QTest::mouseClick(shown->findChild<ToggleSwitch *>(QStringLiteral("passwordPolicySwitch")), Qt::LeftButton);
        QVERIFY(shown->findChild<QWidget *>(QStringLiteral("passwordPolicyArea"))->isVisible());
        // The five rule chips wrap onto further lines when the card is narrow.
        _app->resize(760, 800);
        // A larger y for the last chip than for the first means that it has moved to a lower line.
        // The layout needs the event loop to run after the resize, hence the retry.
        QTRY_VERIFY(shown->findChild<QPushButton *>(QStringLiteral("disallowCommon"))->y() >
                    shown->findChild<QPushButton *>(QStringLiteral("requireUppercase"))->y());
        _app->resize(1200, 800);
        // Lockout starts switched on, so this click turns it off, hides its area and leads to
        // "Sperre: aus" at the end of the policy message.
        QTest::mouseClick(shown->findChild<ToggleSwitch *>(QStringLiteral("lockoutSwitch")), Qt::LeftButton);
        QVERIFY(!shown->findChild<QWidget *>(QStringLiteral("lockoutArea"))->isVisible());
        click(QStringLiteral("savePolicyButton"));
        // Only the start and the end of the message are compared; the rules listed in between may
        // change without breaking this test.
        QTRY_VERIFY(lastToast().startsWith(QStringLiteral("Passwortrichtlinie geprüft (noch nicht gespeichert): min=12")));
        QVERIFY(lastToast().endsWith(QStringLiteral("Sperre: aus")));

        QTest::mouseClick(shown->findChild<QToolButton *>(QStringLiteral("railDestination:support")), Qt::LeftButton);
        click(QStringLiteral("supportFormToggle"));
        auto *subject = shown->findChild<QLineEdit *>(QStringLiteral("supportSubject"));
        QTest::keyClicks(subject, QStringLiteral("Rechnung"));
        QTest::keyClicks(shown->findChild<QPlainTextEdit *>(QStringLiteral("supportDescription")), QStringLiteral("Frage"));
        click(QStringLiteral("supportSendButton"));
        QTRY_COMPARE(lastToast(), QStringLiteral("Support-Anfragen können noch nicht gesendet werden."));
        // Since nothing was sent, the typed text and the open form must stay, so the user loses no
        // input.
        QCOMPARE(subject->text(), QStringLiteral("Rechnung"));
        QVERIFY(shown->findChild<QWidget *>(QStringLiteral("supportForm"))->isVisible());
    }

private:
    // Fills the session directly, without a login request. Several tests depend on these values:
    // the phone number is what cancelling restores, the e-mail address is the default test
    // recipient, and c1 is the only company the session knows.
    void signIn(CompanyRole role)
    {
        SessionState &session = _engine->context->session();
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true, role);
        company.companyAddress = QStringLiteral("Lindenstraße 12");
        company.companyEmail = QStringLiteral("kontakt@example.com");
        company.companyPhone = QStringLiteral("+49 30 1");
        company.countryId = 49;
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Miriam", "Hoffmann", QStringLiteral("miriam@example.com")));
    }
    AppRouter &router() { return _app->getOrCreateRouter(); }
    // Returns the first settings screen that is visible, or nullptr if there is none. Hidden
    // screens are skipped, because the app's widget tree may hold pages that are not on show.
    DesktopCompanySettingsScreen *screen() const
    {
        for (auto *shown : _app->findChildren<DesktopCompanySettingsScreen *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    // Reaches the view model through the scope, which is the screen's direct parent widget. It may
    // be called only while screen() finds something, and a widget placed between the two would
    // break the cast.
    CompanySettingsViewModel &viewModel() const
    {
        return qobject_cast<CompanySettingsScope *>(screen()->parentWidget())->viewModel();
    }
    // For buttons that are expected to work: a missing or disabled one is reported under its
    // object name. It finds QPushButton only, so rail and drawer entries, which are QToolButton,
    // are clicked directly.
    void click(const QString &name)
    {
        auto *button = screen()->findChild<QPushButton *>(name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Searches all top-level windows and returns the text of the last visible toast found, or an
    // empty string if there is none. Callers wrap it in QTRY macros, which ask again until the
    // expected message appears.
    static QString lastToast()
    {
        QString text;
        for (QWidget *window : QApplication::topLevelWidgets())
            for (Toast *toast : window->findChildren<Toast *>())
                if (toast->isVisible())
                    text = toast->text();
        return text;
    }

    // Declared before the app, so that even without cleanup() the app would be destroyed first, as
    // members go in reverse order.
    std::unique_ptr<test::ShellTestEngine> _engine;
    std::unique_ptr<MyApp> _app;
};

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TstDesktopCompanySettings)
#include "tst_desktop_company_settings.moc"
