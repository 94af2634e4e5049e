/*
 * Checks the shell's logic without building widgets: the view model that fills the session and
 * sets the default company, and the functions in the shell namespace that filter companies, choose
 * titles and labels and build share URLs. The view model tests put a model on the engine's session
 * and API, then read its effects from the session, its snack and change signal, or the requests
 * the fake backend received. The shell functions are called with plain values and need no session.
 */
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tests/shell/shell_test_engine.h"
#include "viewmodels/shell/app_shell_rules.h"
#include "viewmodels/shell/app_shell_view_model.h"

#include <QtTest/QtTest>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using test::company;
using test::reply;

class TstAppShellViewModel final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each data row too, so requests and session state from one row
    // never reach the next.
    void init() { _engine = std::make_unique<test::ShellTestEngine>(); }
    void cleanup() { _engine.reset(); }

    void seedsAnEmptySessionAndSelectsTheDefault()
    {
        SessionState &session = _engine->context->session();
        AppShellViewModel model(CompanyService(_engine->context->api()), session, _engine->context->localizationScope());
        const QList<Company> three{company("a", "A"), company("b", "B", true), company("c", "C")};
        // No selection is passed in, so the model has to choose: it takes b, which carries the
        // default flag, although a comes first.
        model.ensureSessionInitialized(three, std::nullopt);
        QCOMPARE(model.companies().size(), 3);
        QCOMPARE(session.selectedCompanyId().value_or(QString()), QStringLiteral("b"));
        // A second shell with a selection in place changes nothing.
        AppShellViewModel other(CompanyService(_engine->context->api()), session, _engine->context->localizationScope());
        other.ensureSessionInitialized({company("x", "X")}, company("x", "X"));
        QCOMPARE(session.companies()->size(), 3);
        QCOMPARE(session.selectedCompanyId().value_or(QString()), QStringLiteral("b"));
    }

    // The right to edit comes from the role on the selected company; a missing role counts as no
    // right.
    void canEditOnlyForOwnerAndAdmin_data()
    {
        QTest::addColumn<std::optional<CompanyRole>>("role");
        QTest::addColumn<bool>("editable");
        QTest::newRow("owner") << std::optional(CompanyRole::owner) << true;
        QTest::newRow("admin") << std::optional(CompanyRole::admin) << true;
        QTest::newRow("user") << std::optional(CompanyRole::user) << false;
        QTest::newRow("none") << std::optional<CompanyRole>() << false;
    }
    void canEditOnlyForOwnerAndAdmin()
    {
        QFETCH(std::optional<CompanyRole>, role);
        QFETCH(bool, editable);
        SessionState &session = _engine->context->session();
        AppShellViewModel model(CompanyService(_engine->context->api()), session, _engine->context->localizationScope());
        // Nothing is selected before the session is filled, and that must read as not editable.
        QVERIFY(!model.canEditSelectedCompany());
        // The company carries no default flag and no selection is given, yet it must end up
        // selected, or the owner and admin rows would fail.
        model.ensureSessionInitialized({company("a", "A", {}, role)}, std::nullopt);
        QCOMPARE(model.canEditSelectedCompany(), editable);
    }

    void starSetsTheDefaultCompany_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        // Status and body are judged together. A 200 fails if the body says ok is false, a 200
        // with a body that is not JSON still succeeds, and a 500 fails even if its body says ok.
        QTest::newRow("ok") << 200 << QByteArray(R"({"ok": true})") << true;
        QTest::newRow("ok false") << 200 << QByteArray(R"({"ok": false})") << false;
        QTest::newRow("not json") << 200 << QByteArray("done") << true;
        QTest::newRow("server error") << 500 << QByteArray(R"({"ok": true})") << false;
    }
    void starSetsTheDefaultCompany()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        _engine->backend.on("PUT", "/api/company/default", test::replyRaw(status, body));
        SessionState &session = _engine->context->session();
        AppShellViewModel model(CompanyService(_engine->context->api()), session, _engine->context->localizationScope());
        // Company a starts as both the default and the selection, so moving the default to b can
        // be told apart from changing the selection.
        model.ensureSessionInitialized({company("a", "A", true), company("b", "B", false)}, company("a", "A", true));
        // A copy, so the argument does not point into the session's list, whose flags this call is
        // about to change.
        const Company second = session.companies()->at(1);
        // The task starts running at once and stops at the network wait, so the next call finds
        // the first still in progress.
        auto first = model.setDefaultCompany(second);
        auto again = model.setDefaultCompany(second); // a second press while the first runs
        // No event loop has run yet, so the request cannot have been answered and the busy flag
        // must still be set.
        QVERIFY(model.isSettingDefault());
        QTRY_VERIFY(!model.isSettingDefault());
        // A single request shows that the second press was dropped and not queued.
        QCOMPARE(_engine->backend.requests().size(), 1);
        QCOMPARE(_engine->backend.lastRequest().json(), Json({{"company_id", "b"}}));
        QVERIFY(model.snack());
        // The first snack has id 1. A second press that raised its own would have moved the number
        // on.
        QCOMPARE(model.snack()->id, 1);
        QCOMPARE(model.snack()->message, QString::fromUtf8(succeeds ? "Standard-Firma aktualisiert."
                                                                    : "Konnte Standard-Firma nicht setzen."));
        // On success the flag moves from a to b, so exactly one of the two stays the default; on
        // failure the list is as before.
        QCOMPARE(session.companies()->at(0).isDefault.value_or(false), !succeeds);
        QCOMPARE(session.companies()->at(1).isDefault.value_or(false), succeeds);
        // Changing the default leaves the selected company alone.
        QCOMPARE(session.selectedCompanyId().value_or(QString()), QStringLiteral("a"));
        model.consumeSnack();
        QVERIFY(!model.snack());
    }

    // An id of nothing but spaces must stop the call before it shows any effect: no busy state, no
    // snack, no change signal and no request.
    void starIgnoresABlankId()
    {
        AppShellViewModel model(CompanyService(_engine->context->api()), _engine->context->session(),
                                _engine->context->localizationScope());
        QSignalSpy changes(&model, &ChangeNotifier::changed);
        auto task = model.setDefaultCompany(company("  ", "Blank"));
        // Gives a request sent by mistake the chance to get going before the checks look for it.
        QCoreApplication::processEvents();
        QVERIFY(!model.isSettingDefault());
        QVERIFY(!model.snack());
        QCOMPARE(changes.size(), 0);
        QVERIFY(_engine->backend.requests().isEmpty());
    }

    // Setting the value it already has must not signal a change, so two equal calls give one
    // signal.
    void sameShareUriNotifiesOnce()
    {
        AppShellViewModel model(CompanyService(_engine->context->api()), _engine->context->session(),
                                _engine->context->localizationScope());
        QSignalSpy changes(&model, &ChangeNotifier::changed);
        model.setShareUri(QUrl(QStringLiteral("/activity/bookings?view=week")));
        model.setShareUri(QUrl(QStringLiteral("/activity/bookings?view=week")));
        QCOMPARE(changes.size(), 1);
    }

    void selectorOffersAllButTheSelected()
    {
        const QList<Company> companies{company("a", "Alpha"), company("b", "Beta"), company(" ", "Blank")};
        // The selected id is trimmed before it is compared: " a " leaves out a, and Beta and the
        // company with the blank id remain, which makes 2.
        QCOMPARE(shell::offeredCompanies(companies, company(" a ", "Alpha")).size(), 2);
        QCOMPARE(shell::offeredCompanies(companies, company("a", "Alpha")).first().companyId, std::optional<QString>("b"));
        // A blank selected id excludes nothing.
        QCOMPARE(shell::offeredCompanies(companies, company("  ", "Blank")).size(), 3);
        // German is asked for by name, so the expected texts do not depend on the locale of the
        // machine.
        const AppLocalizations &german = lookupAppLocalizations(QLocale(QStringLiteral("de")));
        QCOMPARE(shell::selectorTitle(std::nullopt, german), QStringLiteral("Firma auswählen"));
        // A name of spaces counts as no name and gives the same prompt as no selection; a real
        // name is trimmed.
        QCOMPARE(shell::selectorTitle(company("a", "  "), german), QStringLiteral("Firma auswählen"));
        QCOMPARE(shell::selectorTitle(company("a", " Alpha "), german), QStringLiteral("Alpha"));
        // Read-only, the stored name as it is.
        QCOMPARE(shell::selectorTitle(company("a", " Alpha "), german, false), QStringLiteral(" Alpha "));
        // Even read-only, a blank name is not shown as it is but replaced by the prompt.
        QCOMPARE(shell::selectorTitle(company("a", "  "), german, false), QStringLiteral("Firma auswählen"));
    }

    void filterSearchesFourFields_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        // A filter of spaces counts as no filter and lets the company through.
        QTest::newRow("blank") << QStringLiteral("   ") << true;
        // Covers two rules at once: outer spaces are trimmed, and case is ignored for the umlaut
        // as well.
        QTest::newRow("name, other case") << QStringLiteral(" MÜLLER ") << true;
        QTest::newRow("email") << QStringLiteral("info@mueller") << true;
        // A part of the value is enough: "de123" is found at the start of DE123456789, again in
        // the other case.
        QTest::newRow("vat id") << QStringLiteral("de123") << true;
        QTest::newRow("tax id") << QStringLiteral("12/345") << true;
        // This is the exact number stored on the company below, so the miss shows that the field
        // is left out and not that the text differs.
        QTest::newRow("phone is not searched") << QStringLiteral("0301234") << false;
        QTest::newRow("nothing") << QStringLiteral("zzz") << false;
    }
    void filterSearchesFourFields()
    {
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        Company c = company("m", QStringLiteral("Müller GmbH"));
        c.companyEmail = QStringLiteral("info@mueller.example");
        c.vatId = QStringLiteral("DE123456789");
        c.taxId = QStringLiteral("12/345/67890");
        c.companyPhone = QStringLiteral("0301234");
        QCOMPARE(shell::companyMatchesFilter(c, filter), matches);
    }

    void moduleLabelsComeFromTheMembersPlugins()
    {
        // The rule knows no module: any ids and fixed labels will do.
        const QString tt = QStringLiteral("0a3bb4b8-65ce-460c-b052-412330b50ae5");
        const QString acc = QStringLiteral("cc1f5164-c9b4-4f30-b478-17b102b3b435");
        const QString pt = QStringLiteral("fd103201-2f3c-45e9-8767-28dbf816b47f");
        const QString ttFixed = QStringLiteral("Timetracker");
        mervane_shared::User me = test::person("u1", "Ada", "L");
        mervane_shared::User member = me;
        // The plugins hang on the company's member entry and not on the user passed in; the two
        // are matched by the id u1.
        member.plugins = QList<mervane_shared::Plugin>{{tt, QStringLiteral(" Zeiterfassung "), {}, {}},
                                                       {acc, QStringLiteral("  "), {}, {}}};
        Company c = company("a", "A");
        // Another member stands first, so the right one has to be found by id and not by position.
        c.member = QList{test::person("u2", "B", "C"), member};
        // The member's plugin name wins once trimmed. The fixed label is used in the cases that
        // follow: a blank plugin name, a module the member has no plugin for, a user who is not
        // among the members, and no company at all.
        QCOMPARE(shell::moduleLabel(tt, ttFixed, me, c), QStringLiteral("Zeiterfassung"));
        QCOMPARE(shell::moduleLabel(acc, QStringLiteral("Accounting"), me, c), QStringLiteral("Accounting"));
        QCOMPARE(shell::moduleLabel(pt, QStringLiteral("Projects & Tasks"), me, c), QStringLiteral("Projects & Tasks"));
        QCOMPARE(shell::moduleLabel(tt, ttFixed, test::person("u9", "X", "Y"), c), QStringLiteral("Timetracker"));
        QCOMPARE(shell::moduleLabel(tt, ttFixed, me, std::nullopt), QStringLiteral("Timetracker"));
    }

    void shareUrlKeepsPathAndQuery_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("url");
        QTest::newRow("path") << QStringLiteral("/activity/bookings") << QStringLiteral("https://web.example/activity/bookings");
        // A question mark with nothing behind it is dropped and does not stay at the end of the
        // link.
        QTest::newRow("empty query") << QStringLiteral("/activity/bookings?") << QStringLiteral("https://web.example/activity/bookings");
        QTest::newRow("query") << QStringLiteral("/activity/bookings?user=u1&date=2024-05-01")
                               << QStringLiteral("https://web.example/activity/bookings?user=u1&date=2024-05-01");
        // An empty location gives the root path, and a path without a leading slash gets one, so
        // "settings" becomes /settings on the host.
        QTest::newRow("blank path") << QString() << QStringLiteral("https://web.example/");
        QTest::newRow("no leading slash") << QStringLiteral("settings") << QStringLiteral("https://web.example/settings");
        QTest::newRow("fragment dropped") << QStringLiteral("/x#frag") << QStringLiteral("https://web.example/x");
    }
    void shareUrlKeepsPathAndQuery()
    {
        QFETCH(QString, location);
        QFETCH(QString, url);
        // The base has no path of its own, so the slash after the host in the expected URLs must
        // come from buildShareUrl.
        QCOMPARE(shell::buildShareUrl(QUrl(QStringLiteral("https://web.example")), QUrl(location)).toString(), url);
    }

private:
    std::unique_ptr<test::ShellTestEngine> _engine;
};

QTEST_MAIN(TstAppShellViewModel)
#include "tst_app_shell_view_model.moc"
