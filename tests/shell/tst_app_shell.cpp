/*
 * Drives the real shell widgets through a Navigator whose bottom page is a HomeDesktop, with a
 * fake backend and a fake clipboard behind them. Before a test runs, the session gets a user, two
 * companies and a selection, and the navigator builds its home page from that session. Tests act
 * by clicks, typed text or direct calls and read the result from the session, the widgets, the
 * page depth or the fakes. The navigator has to go before the engine, because its pages work on
 * the engine's context.
 */
#include "app_modules.h"
#include "global/app_settings.h"
#include "global/event_dispatcher.h"
#include "global/module_registry.h"
#include "tests/shell/shell_test_engine.h"
#include "l10n/app_localizations.h"
#include "toolkit/navigator.h"
#include "toolkit/toast.h"
#include "viewmodels/shell/app_shell_rules.h"
#include "viewmodels/shell/app_shell_view_model.h"
#include "views/desktop/accounting/accounting_module.h"
#include "views/desktop/home/home_desktop.h"
#include "views/desktop/plantrail/plantrail_module.h"
#include "views/desktop/shell/app_shell.h"
#include "views/desktop/shell/company_selector.h"
#include "views/desktop/timetracking/timetracking_module.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;
using test::company;

namespace {

const QString kTt = QString::fromLatin1(kTimetrackingModuleId);
const QString kPt = QString::fromLatin1(kPlantrailModuleId);
const QString kAcc = QString::fromLatin1(kAccountingModuleId);

// Gives an empty string for a null page, for a page that is not an AppShell and for a shell
// without a module id, so a wrong page fails the comparison instead of crashing the test.
QString shellModule(QWidget *page)
{
    auto *shell = qobject_cast<AppShell *>(page);
    return shell && shell->moduleId() ? *shell->moduleId() : QString();
}

} // namespace

class TstAppShell final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _engine = std::make_unique<test::ShellTestEngine>();
        registerAppModules(_engine->context->moduleRegistry());
        SessionState &session = _engine->context->session();
        session.setUser(test::person("u1", "Ada", "Lovelace", QStringLiteral("ada@example.com")));
        // The pair is chosen so that one switch changes two things: Alpha is owned and not the
        // default, Beta is the default and held as a plain user. Tests address them as
        // _companies[0] and _companies[1].
        _companies = {company("a", "Alpha", false, CompanyRole::owner), company("b", "Beta", true, CompanyRole::user)};
        session.setCompanies(_companies);
        session.setSelectedCompany(_companies[0]);
        EngineContext &context = *_engine->context;
        // The page is built from the session as it is when the navigator asks for it, so the
        // session is filled first. The context is captured by reference and must outlive the
        // navigator.
        _navigator = std::make_unique<Navigator>([&context](const RouteSettings &) -> QWidget * {
            return new HomeDesktop(context, context.session().user(), context.session().companies().value_or(QList<Company>{}),
                                   context.session().selectedCompany());
        });
        // This width leaves room for the full product name; productMarkGivesWayAndGoesHome comes
        // back to it after narrowing the window.
        _navigator->resize(1000, 700);
        _navigator->show();
    }
    void cleanup()
    {
        // The pages hold on to the engine's context, so they are taken down while it still exists.
        _navigator.reset();
        // The navigator ends the pushes still waiting a turn after it has gone, and each push
        // resumes a turn after that: run both turns here, or the last test's push outlives the
        // process.
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents();
            // Deferred deletes are asked for by type, because the plain call above can leave them
            // queued when no event loop is running.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        _engine.reset();
    }

    void homeSelectorIsEditableAndExcludesTheSelected()
    {
        AppShell &shell = homeShell();
        auto *selector = shell.findChild<CompanySelector *>();
        QVERIFY(selector->isEditable());
        QCOMPARE(selector->title(), QStringLiteral("Alpha"));
        // With Alpha selected out of two companies, Beta is the one row left to offer.
        selector->openMenu();
        QCOMPARE(selector->list()->count(), 1);
        QCOMPARE(selector->list()->item(0)->text(), QStringLiteral("Beta"));
        selector->searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(selector->list()->count(), 0);
        // isVisibleTo asks whether the text would show if the menu were shown, so the check does
        // not depend on the window system having put the menu on screen.
        QVERIFY(selector->emptyText()->isVisibleTo(selector->menu()));
        QCOMPARE(selector->emptyText()->text(), QStringLiteral("Keine Firma gefunden."));
        // Capitals must still find "Beta", so the filter ignores case.
        selector->searchField()->setText(QStringLiteral("BET"));
        // The click goes to the viewport, since that widget receives an item view's mouse events
        // and visualItemRect is given in its coordinates.
        QTest::mouseClick(selector->list()->viewport(), Qt::LeftButton, {},
                          selector->list()->visualItemRect(selector->list()->item(0)).center());
        // The choice has to reach the session as well as the selector's own title.
        QCOMPARE(_engine->context->session().selectedCompanyId().value_or(QString()), QStringLiteral("b"));
        QCOMPARE(selector->title(), QStringLiteral("Beta"));
    }

    // The drop-down opened by a click shows every offered company as a row of its own up to its
    // height limit, and only then scrolls; narrowing and clearing the filter keeps that.
    void selectorListShowsEveryRowUpToItsLimit_data()
    {
        // The count includes the selected company, which is not offered: 1 gives no rows, 5 gives
        // 4, 30 gives 29 and 20000 gives 19999.
        QTest::addColumn<int>("companies");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("owner of one") << 1 << false;
        QTest::newRow("four others") << 5 << false;
        QTest::newRow("beyond the limit") << 30 << true;
        QTest::newRow("thousands") << 20000 << true;
    }
    void selectorListShowsEveryRowUpToItsLimit()
    {
        QFETCH(int, companies);
        QFETCH(bool, scrolls);
        QList<Company> many;
        // Odd numbers get a long suffix, so short and overlong names alternate in the list.
        // Company c0 is both the default and the one selected below.
        for (int i = 0; i < companies; ++i)
            many << company(QStringLiteral("c%1").arg(i),
                            QStringLiteral("Firma %1").arg(i)
                                + (i % 2 ? QStringLiteral(" Nordlicht Logistik und Spedition GmbH & Co. KG") : QString()),
                            i == 0, CompanyRole::owner);
        _engine->context->session().setCompanies(many);
        _engine->context->session().setSelectedCompany(many[0]);
        auto *selector = homeShell().findChild<CompanySelector *>();
        // The three passes are the list as first opened, a filter without a match, and the filter
        // cleared again. A null string stands for no filter: on the first pass the menu is still
        // closed and nothing is typed, on the third the field is cleared.
        for (const QString &filter : {QString(), QStringLiteral("zzz"), QString()}) {
            if (filter.isNull() && selector->menu()->isVisible())
                selector->searchField()->clear();
            else if (!filter.isNull())
                QTest::keyClicks(selector->searchField(), filter);
            // Opens the menu with a real click on the first pass, and again later if it has closed
            // in between.
            if (!selector->menu()->isVisible())
                QTest::mouseClick(selector->findChild<QToolButton *>(QStringLiteral("companySelectorButton")),
                                  Qt::LeftButton);
            QTRY_VERIFY(selector->menu()->isVisible());
            // Lets pending layout work run before sizes and positions are read.
            QCoreApplication::processEvents();
            QListWidget *list = selector->list();
            // One less than the total, as the selected company is left out. With a single company
            // this is 0 on all three passes, so the empty text is expected even without a filter.
            const int expected = filter == u"zzz" ? 0 : companies - 1;
            QCOMPARE(list->count(), expected);
            QCOMPARE(selector->emptyText()->isVisibleTo(selector->menu()), expected == 0);
            if (expected == 0) {
                QCOMPARE(selector->emptyText()->text(), QStringLiteral("Keine Firma gefunden."));
                // Being visible is not enough: the text must also lie inside the menu's area and
                // not be cut off by it.
                QVERIFY(selector->menu()->rect().contains(selector->emptyText()->geometry()));
                continue;
            }
            QVERIFY(list->isVisibleTo(selector->menu()));
            QVERIFY(list->height() <= CompanySelector::kListMaxHeight);
            QVERIFY(selector->menu()->rect().contains(list->geometry()));
            QCOMPARE(list->verticalScrollBar()->isVisibleTo(list), scrolls);
            // A long name is cut at the list's width, not scrolled to.
            QVERIFY(!list->horizontalScrollBar()->isVisibleTo(list));
            if (scrolls) {
                // A scrolling list must use nearly its full allowance. Without this lower bound a
                // list squeezed to a row or two would pass too, since it also scrolls and stays
                // under the limit.
                QVERIFY(list->height() > CompanySelector::kListMaxHeight - 40);
                continue;
            }
            // Without scrolling, each row must lie wholly inside the viewport and be at least one
            // line of text high, which catches rows that are clipped or collapsed.
            for (int row = 0; row < list->count(); ++row) {
                const QRect item = list->visualItemRect(list->item(row));
                QVERIFY2(list->viewport()->rect().contains(item), qPrintable(QStringLiteral("row %1").arg(row)));
                QVERIFY(item.height() >= list->fontMetrics().height());
            }
        }
    }

    // Starts on Alpha, which is owned and not the default, so both buttons show. Beta hides the
    // star because it is the default already, and the settings because a plain user may not edit
    // the company.
    void starAndCompanySettingsFollowTheSelection()
    {
        AppShell &shell = homeShell();
        auto *star = shell.findChild<QToolButton *>(QStringLiteral("defaultCompanyStar"));
        auto *settings = shell.findChild<QToolButton *>(QStringLiteral("companySettingsButton"));
        QVERIFY(star->isVisibleTo(&shell));
        QVERIFY(settings->isVisibleTo(&shell));
        _engine->context->session().setSelectedCompany(_companies[1]); // the default, role user
        QVERIFY(!star->isVisibleTo(&shell));
        QVERIFY(!settings->isVisibleTo(&shell));
    }

    void starShowsTheOutcomeAsASnack()
    {
        // The reply is in place before the click that triggers the request.
        _engine->backend.on("PUT", "/api/company/default", test::reply(200, Json{{"ok", true}}));
        AppShell &shell = homeShell();
        QTest::mouseClick(shell.findChild<QToolButton *>(QStringLiteral("defaultCompanyStar")), Qt::LeftButton);
        // The click only starts the request; these waits run the event loop until the answer has
        // been handled.
        QTRY_VERIFY(!shell.viewModel().isSettingDefault());
        QTRY_VERIFY(!shell.viewModel().snack()); // shown once, then consumed
        QCOMPARE(_engine->backend.lastRequest().json(), Json({{"company_id", "a"}}));
        // The flag must also be set on the session's selected company, and the star disappears as
        // a consequence, because Alpha is now the default.
        QVERIFY(_engine->context->session().selectedCompany()->isDefault.value_or(false));
        QVERIFY(!shell.findChild<QToolButton *>(QStringLiteral("defaultCompanyStar"))->isVisibleTo(&shell));
    }

    // "Remember me" on an engine without a credential store keeps nothing for the next start:
    // the signed-in screen says so once; a session-only sign-in has nothing to tell.
    void rememberMeThatKeptNothingSaysSoOnArrival_data()
    {
        QTest::addColumn<bool>("persist");
        QTest::addColumn<bool>("told");
        QTest::newRow("remember me") << true << true;
        QTest::newRow("this session only") << false << false;
    }
    void rememberMeThatKeptNothingSaysSoOnArrival()
    {
        QFETCH(bool, persist);
        QFETCH(bool, told);
        // Hiding the window while the token is saved makes the later show() the arrival at which
        // the shell looks for a failed save.
        _navigator->hide();
        QCoro::waitFor(_engine->context->settings().saveAuthToken(QStringLiteral("tok"), persist));
        _navigator->show();
        const QString text = _engine->context->localizations().shellRememberMeFailed();
        // Looks for the exact message among the toasts of the whole window, so an unrelated toast
        // does not count.
        const auto shown = [&] {
            const QList<Toast *> toasts = _navigator->window()->findChildren<Toast *>();
            return std::any_of(toasts.cbegin(), toasts.cend(), [&](const Toast *t) { return t->text() == text; });
        };
        if (told)
            QTRY_VERIFY(shown());
        else
            QVERIFY(!shown());
        // Told once: the next arrival is quiet.
        QVERIFY(!_engine->context->settings().takeRememberFailure());
    }

    void userWithoutCompaniesSeesFixedLabels()
    {
        // The home page goes before the session is emptied, so the test looks at nothing but the
        // shell it builds itself.
        _navigator.reset();
        _engine->context->session().setCompanies(std::nullopt);
        _engine->context->session().setSelectedCompany(std::nullopt);
        AppShell shell(*_engine->context, new QWidget, _engine->context->session().user(), {}, std::nullopt, true, std::nullopt);
        QCOMPARE(shell.findChild<CompanySelector *>()->title(), QStringLiteral("Firma auswählen"));
        QVERIFY(!shell.findChild<QToolButton *>(QStringLiteral("defaultCompanyStar"))->isVisibleTo(&shell));
        QVERIFY(!shell.findChild<QToolButton *>(QStringLiteral("companySettingsButton"))->isVisibleTo(&shell));
        // In a button text a single ampersand marks a shortcut key, so the label is stored with
        // two and drawn with one. The module keeps its fixed name here, as there is no company to
        // supply another.
        QCOMPARE(shell.findChild<QToolButton *>(QStringLiteral("moduleButton:") + kPt)->text(), QStringLiteral("Projects && Tasks"));
    }

    // From home a module is pushed, which takes the depth from 1 to 2. From a module page the new
    // one takes the old one's place and the depth stays 2, so going back leads home and not
    // through earlier modules.
    void modulesArePushedFromHomeAndReplacedElsewhere()
    {
        homeShell().openModule(kAcc);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(shellModule(_navigator->topPage()), kAcc);
        auto *module = qobject_cast<AppShell *>(_navigator->topPage());
        // On a module page the company is shown but cannot be changed, and the star is hidden
        // although Alpha is not the default.
        QVERIFY(!module->findChild<CompanySelector *>()->isEditable());
        QVERIFY(!module->findChild<QToolButton *>(QStringLiteral("defaultCompanyStar"))->isVisibleTo(module));
        QWidget *first = _navigator->topPage();
        module->openModule(kAcc); // same module: a fresh page, not a second one
        QCOMPARE(_navigator->depth(), 2);
        QVERIFY(_navigator->topPage() != first);
        qobject_cast<AppShell *>(_navigator->topPage())->openModule(kPt);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(shellModule(_navigator->topPage()), kPt);
        qobject_cast<AppShell *>(_navigator->topPage())->openModule(kTt);
        // Time tracking differs from accounting: opening it again keeps the very same page, so the
        // pointer must not change.
        QWidget *timetracking = _navigator->topPage();
        qobject_cast<AppShell *>(timetracking)->openModule(kTt); // nothing happens
        QCOMPARE(_navigator->topPage(), timetracking);
        QCOMPARE(_navigator->depth(), 2);
    }

    void backRequestAsksTheLeaveCheck_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("stay") << false;
        QTest::newRow("leave") << true;
    }
    void backRequestAsksTheLeaveCheck()
    {
        QFETCH(bool, answer);
        int asked = 0;
        // The last argument is the leave check. It counts its calls, so the test can tell that one
        // back request asks once.
        auto *page = new AppShell(*_engine->context, new QWidget, _engine->context->session().user(), _companies,
                                  _companies[0], false, kAcc, [&asked, answer]() -> QCoro::Task<bool> {
                                      ++asked;
                                      return answerWith(answer);
                                  });
        // The push stays pending while the page is up, so its task is kept and not awaited here.
        auto pushing = _navigator->push(page);
        // Runs the event loop until the back request is through, so the depth is read after the
        // answer has taken effect: 2 for stay, 1 for leave.
        QVERIFY(QCoro::waitFor(test::finished(page->requestBack())));
        QCOMPARE(asked, 1);
        QCOMPARE(_navigator->depth(), answer ? 1 : 2);
        if (answer)
            QVERIFY(qobject_cast<HomeDesktop *>(_navigator->topPage()));
    }

    void shareUsesTheModulesUriOrTheRouterLocation()
    {
        // A module shell that has been given no share URI falls back to the router's location,
        // here the root path.
        AppShell module(*_engine->context, new QWidget, std::nullopt, _companies, _companies[0], false, kTt);
        QCOMPARE(module.shareUrl().path(), QStringLiteral("/"));
        module.viewModel().setShareUri(QUrl(QStringLiteral("/activity/bookings?view=week")));
        QCOMPARE(module.shareUrl(), shell::buildShareUrl(shell::shareBaseUri(), QUrl(QStringLiteral("/activity/bookings?view=week"))));
        // The copied text arrives in the fake clipboard that the engine registered as a plugin.
        module.copyShareUrl();
        QCOMPARE(_engine->clipboard.text(), module.shareUrl().toString());
        // The home shell has no module id: the stored URI does not count.
        homeShell().viewModel().setShareUri(QUrl(QStringLiteral("/x")));
        QCOMPARE(homeShell().shareUrl().path(), QStringLiteral("/"));
    }

    // The product mark names the product in full where the row has room and gives way with an
    // ellipsis where it has not; a click on it from a module page goes home.
    void productMarkGivesWayAndGoesHome()
    {
        QTest::mouseClick(homeShell().findChild<QToolButton *>(QStringLiteral("moduleButton:") + kAcc), Qt::LeftButton);
        QCOMPARE(_navigator->depth(), 2);
        auto *module = qobject_cast<AppShell *>(_navigator->topPage());
        auto *name = module->findChild<QLabel *>(QStringLiteral("shellProductName"));
        // The text is set once the row has been laid out, so the comparison waits.
        QTRY_COMPARE(name->text(), QStringLiteral("Palvero Hub"));
        // Forty pixels above the minimum is a width at which the full name no longer fits.
        _navigator->resize(_navigator->minimumSizeHint().width() + 40, 700);
        QTRY_VERIFY(name->text() != QStringLiteral("Palvero Hub"));
        // The character is the ellipsis; the tooltip beside it keeps the full name for the reader.
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QCOMPARE(name->toolTip(), QStringLiteral("Palvero Hub"));
        _navigator->resize(1000, 700);
        // Widening must bring the full name back, so the shortening has to start from the name and
        // not from the text last shown.
        QTRY_COMPARE(name->text(), QStringLiteral("Palvero Hub"));
        QTest::mouseClick(module->findChild<QToolButton *>(QStringLiteral("shellProductMark")), Qt::LeftButton);
        QTRY_COMPARE(_navigator->depth(), 1);
    }

private:
    // The answer is a by-value parameter and so lives in the coroutine's own frame. The lambda
    // that calls this is no coroutine itself, and nothing depends on its captured answer once it
    // has returned.
    static QCoro::Task<bool> answerWith(bool answer) { co_return answer; }

    // Index 0 is the bottom page, so this finds the home shell even while a module page lies on
    // top. It requires that page to be a HomeDesktop.
    AppShell &homeShell()
    {
        auto *home = qobject_cast<HomeDesktop *>(_navigator->widget(0));
        return home->shell();
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
    QList<Company> _companies;
    // Declared after the engine, so it is also destroyed before it should cleanup() not have run.
    std::unique_ptr<Navigator> _navigator;
};

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// here.
QTEST_MAIN(TstAppShell)
#include "tst_app_shell.moc"
