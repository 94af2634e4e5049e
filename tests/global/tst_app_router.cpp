#include "routes/app_router.h"
#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"
#include "toolkit/router.h"

#include <QtTest/QtTest>
#include <QtWidgets/QWidget>

#include <memory>

using namespace palvero;

namespace {

// Builds an empty widget without a parent, so whoever receives it has to take care of its
// lifetime. The name is all the tests look at.
QWidget *namedPage(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    return page;
}

// The root's own pages; the module pages come from the registry under the route table's keys.
AppRouter::Pages recordingPages(ModuleRegistry &registry, int *companyPagesBuilt)
{
    // The builders record the category they are handed, not the one in the address, so a page name
    // shows what the router made of the path.
    registry.addRouterPage(QLatin1String(route_pages::kProfile), [](EngineContext &, const PageRequest &request) {
        return namedPage(QStringLiteral("profile:") + request.category);
    });
    registry.addRouterPage(QLatin1String(route_pages::kSettings), [](EngineContext &, const PageRequest &request) {
        return namedPage(QStringLiteral("settings:") + request.category);
    });
    // The one builder here that honours `reuse`. The counter is captured as a pointer to the
    // fixture's member, which outlives the context and its registry.
    registry.addRouterPage(QLatin1String(route_pages::kCompanySettings),
                           [companyPagesBuilt](EngineContext &, const PageRequest &request) {
                               // An offered page is renamed and returned without counting. Going
                               // to `/companySettings` builds `company:company` and counts 1;
                               // `/companySettings/Billing` then turns the same widget into
                               // `company:billing` and the count stays 1.
                               if (request.reuse) {
                                   request.reuse->setObjectName(QStringLiteral("company:") + request.category);
                                   return request.reuse;
                               }
                               ++*companyPagesBuilt;
                               return namedPage(QStringLiteral("company:") + request.category);
                           });
    // A dash stands for a missing sub-area, so none given (`tt:bookings/-`) reads differently from
    // an empty one (`tt:bookings/`).
    registry.addRouterPage(QLatin1String(route_pages::kTimetracking), [](EngineContext &, const PageRequest &request) {
        return namedPage(QStringLiteral("tt:") + request.category + QLatin1Char('/')
                         + request.sub.value_or(QStringLiteral("-")));
    });
    AppRouter::Pages pages;
    // The login and home pages take no request, so their names are fixed.
    pages.login = [] { return namedPage(QStringLiteral("login")); };
    pages.authedApp = [] { return namedPage(QStringLiteral("home")); };
    return pages;
}

} // namespace

// Qt Test calls `init` and `cleanup` around each test function and, for table-driven ones, around
// each row. No row therefore sees the session, stored route or page stack of another.
class TstAppRouter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The counter belongs to the test object, which lives through the whole run, so it is not
        // renewed with the context and has to be reset by hand.
        _companyPagesBuilt = 0;
        _context = std::make_unique<EngineContext>(nullptr);
        // The argument is evaluated before the constructor runs, so the module pages are
        // registered by the time the router exists. The context is passed as parent and takes the
        // router with it when it goes.
        _router = new AppRouter(*_context, recordingPages(_context->moduleRegistry(), &_companyPagesBuilt),
                                _context.get());
        _router->router().start();
    }
    // Leaves `_router` dangling until the next `init`; nothing may use it in between.
    void cleanup() { _context.reset(); }

    // A null string in the input column stands for no target at all. What cannot be used turns
    // into the root path instead of an error.
    void sanitizesRedirectTargets_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << QString() << "/";
        QTest::newRow("blank") << "   " << "/";
        // A target naming a scheme or host is refused whole: the result is `/`, not the path that
        // followed the host.
        QTest::newRow("scheme") << "https://evil.example/activity" << "/";
        QTest::newRow("authority without scheme") << "//evil.example/activity" << "/";
        // The login and register pages are no targets, and are recognised with a query attached or
        // with the leading slash left out.
        QTest::newRow("login") << "/login?next=/x" << "/";
        QTest::newRow("register") << "register" << "/";
        QTest::newRow("no leading slash") << "activity/bookings" << "/activity/bookings";
        // Blanks around the target are trimmed, the query stays and the fragment goes. The German
        // `termine` is left as it is, as translating names is not this function's task.
        QTest::newRow("query kept, fragment dropped") << " /activity/termine?x=1#top " << "/activity/termine?x=1";
    }
    void sanitizesRedirectTargets()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Tests for null, not for empty, so the blank row still arrives as a given target.
        QCOMPARE(sanitizeRedirectTarget(input.isNull() ? std::nullopt : std::optional(input)), expected);
    }

    void canonicalisesTimetrackingAreas_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("sub"); // null: none given
        QTest::addColumn<QString>("expectedCategory");
        QTest::addColumn<QString>("expectedSub"); // null: none
        QTest::newRow("german appointments") << " Termine " << QString() << "appointments" << QString();
        // An unknown category falls back to bookings, which has no sub-areas, so the given `x`
        // disappears as well.
        QTest::newRow("unknown and empty") << "whatever" << "x" << "bookings" << QString();
        QTest::newRow("empty") << "" << QString() << "bookings" << QString();
        QTest::newRow("shifts") << "schichten" << QString() << "shift-planning" << QString();
        // Areas with sub-areas fill in a default when none is given: requests for vacation
        // planning, members for administration. The unknown `nope` further down ends at the same
        // default.
        QTest::newRow("vacation default") << "urlaub" << QString() << "vacation-planning" << "requests";
        // The literal is decoded as UTF-8, so this source has to stay saved in that encoding for
        // the umlaut rows to match.
        QTest::newRow("vacation umlaut") << "vacation" << "Anträge" << "vacation-planning" << "requests";
        QTest::newRow("vacation requests, german") << "urlaub" << " Urlaubsanträge " << "vacation-planning" << "requests";
        QTest::newRow("vacation sick") << "urlaubsplanung" << "krankmeldung" << "vacation-planning" << "sick";
        QTest::newRow("vacation unknown") << "vacationplanning" << "nope" << "vacation-planning" << "requests";
        QTest::newRow("admin default") << "verwaltung" << QString() << "administration" << "members";
        QTest::newRow("admin closing") << "admin" << "monthly-closing" << "administration" << "closing";
        QTest::newRow("admin locations") << "administration" << "Standort" << "administration" << "locations";
    }
    void canonicalisesTimetrackingAreas()
    {
        QFETCH(QString, category);
        QFETCH(QString, sub);
        QFETCH(QString, expectedCategory);
        QFETCH(QString, expectedSub);
        const QString canonical = canonicalTimetrackingCategory(category);
        QCOMPARE(canonical, expectedCategory);
        // The sub-area is looked up under the canonical category, not the raw one, so the order of
        // the two calls matters: `urlaubsplanung` first becomes `vacation-planning`, and under
        // that `krankmeldung` becomes `sick`.
        const auto canonicalSub = canonicalTimetrackingSub(canonical, sub.isNull() ? std::nullopt : std::optional(sub));
        // Presence is compared before content, so a missing sub-area cannot pass for an empty one,
        // and the optional is read only when it holds something.
        QCOMPARE(canonicalSub.has_value(), !expectedSub.isNull());
        if (canonicalSub)
            QCOMPARE(*canonicalSub, expectedSub);
    }

    void resolvesLocations_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expectedLocation");
        QTest::addColumn<QString>("expectedPage");
        QTest::addColumn<QString>("expectedPending"); // null: none
        // The stored route is the one asked for, with its alias and query untouched; it is
        // resolved only when it is taken after signing in.
        QTest::newRow("signed out stores the route")
            << false << "/activity/termine?x=1" << "/login" << "login" << "/activity/termine?x=1";
        // Neither the root nor the register page is stored when a signed-out user is sent to the
        // login.
        QTest::newRow("signed out root") << false << "/" << "/login" << "login" << QString();
        QTest::newRow("register signed out") << false << "/register" << "/login" << "login" << QString();
        QTest::newRow("register signed in") << true << "/register" << "/" << "home" << QString();
        // A path that has to be rewritten to its canonical form loses its query, while
        // `/activity/locations?d=1`, already canonical, keeps it.
        QTest::newRow("termine drops its query") << true << "/activity/termine?x=1" << "/activity/appointments" << "tt:appointments/-" << QString();
        QTest::newRow("standort drops its query") << true << "/activity/standort?q=a%2Cb" << "/activity/locations" << "tt:locations/-" << QString();
        QTest::newRow("old path drops its query") << true << "/timetracking/admin?u=7" << "/activity/administration/members" << "tt:administration/members" << QString();
        QTest::newRow("verwaltung") << true << "/activity/verwaltung" << "/activity/administration/members" << "tt:administration/members" << QString();
        QTest::newRow("urlaub krank") << true << "/activity/urlaub/krank" << "/activity/vacation-planning/sick" << "tt:vacation-planning/sick" << QString();
        QTest::newRow("bookings with sub") << true << "/activity/bookings/any" << "/activity/bookings" << "tt:bookings/-" << QString();
        QTest::newRow("unknown category") << true << "/activity/xyz" << "/activity/bookings" << "tt:bookings/-" << QString();
        QTest::newRow("canonical stays with query") << true << "/activity/locations?d=1" << "/activity/locations?d=1" << "tt:locations/-" << QString();
        QTest::newRow("old timetracking") << true << "/timetracking/urlaub" << "/activity/vacation-planning/requests" << "tt:vacation-planning/requests" << QString();
        QTest::newRow("old timetracking sub") << true << "/timetracking/admin/abschluss" << "/activity/administration/closing" << "tt:administration/closing" << QString();
        QTest::newRow("timetracking root") << true << "/timetracking" << "/activity/bookings" << "tt:bookings/-" << QString();
        QTest::newRow("settings default") << true << "/settings" << "/settings/appearance" << "settings:appearance" << QString();
        // The address keeps the spelling it was given; only the category handed to the page is
        // lowered.
        QTest::newRow("profile category lowered") << true << "/profile/Security" << "/profile/Security" << "profile:security" << QString();
        QTest::newRow("signed in on login") << true << "/login" << "/" << "home" << QString();
    }
    void resolvesLocations()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, expectedLocation);
        QFETCH(QString, expectedPage);
        QFETCH(QString, expectedPending);
        // Has to come before the navigation, or the router would answer with the login and store
        // the route.
        if (signedIn)
            _context->session().setUser(mervane_shared::User{});
        _router->go(location);
        QCOMPARE(_router->router().location(), expectedLocation);
        // Guards the dereference in the next check.
        QVERIFY(_router->router().currentPage());
        QCOMPARE(_router->router().currentPage()->objectName(), expectedPage);
        // Null and empty strings compare equal in Qt, so this row value means no route or an empty
        // one.
        QCOMPARE(pendingAppRoute(*_context).value_or(QString()), expectedPending);
    }

    void signInTakesThePendingRoute()
    {
        _router->go(QStringLiteral("/activity/termine?x=1"));
        QCOMPARE(_router->router().location(), QStringLiteral("/login"));
        // No navigation follows: the change of user alone makes the router take the stored route.
        // It is resolved on the way, so `/activity/termine?x=1` ends as `/activity/appointments`
        // without its query.
        _context->session().setUser(mervane_shared::User{}); // the router refreshes on the session
        QCOMPARE(_router->router().location(), QStringLiteral("/activity/appointments"));
        // Taking the route also clears it, so a later sign-in does not jump there again.
        QVERIFY(!pendingAppRoute(*_context));
        // An empty user means signed out, and the router leaves the page on its own.
        _context->session().setUser(std::nullopt);
        QCOMPARE(_router->router().location(), QStringLiteral("/login"));
    }

    void pendingRouteWithSchemeOrHostIsIgnored_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::newRow("scheme") << "https://evil.example/activity/termine";
        QTest::newRow("host") << "//evil.example/settings";
        QTest::newRow("login") << "/login";
    }
    void pendingRouteWithSchemeOrHostIsIgnored()
    {
        QFETCH(QString, pending);
        // Sets the route directly instead of navigating to it, so the outcome covers stored values
        // that did not come from the router itself.
        setPendingAppRoute(*_context, pending);
        _context->session().setUser(mervane_shared::User{});
        QCOMPARE(_router->router().location(), QStringLiteral("/"));
    }

    void pendingRouteKeepsLastNonBlank()
    {
        setPendingAppRoute(*_context, QStringLiteral(" /a "));
        // A blank value is ignored and does not clear what is stored; the first value was trimmed
        // from ` /a ` to `/a`.
        setPendingAppRoute(*_context, QStringLiteral("   "));
        QCOMPARE(pendingAppRoute(*_context).value_or(QString()), QStringLiteral("/a"));
        // Taking returns the same value as looking did, but empties the store, as the next check
        // shows.
        QCOMPARE(takePendingAppRoute(*_context).value_or(QString()), QStringLiteral("/a"));
        QVERIFY(!pendingAppRoute(*_context));
    }

    void companySettingsKeepsItsPageAcrossCategories()
    {
        _context->session().setUser(mervane_shared::User{});
        _router->go(QStringLiteral("/companySettings"));
        QWidget *page = _router->router().currentPage();
        QCOMPARE(page->objectName(), QStringLiteral("company:company"));
        _router->go(QStringLiteral("/companySettings/Billing"));
        // Compares the widget itself, not just its name: a rebuilt page could carry the right name
        // and still have lost its state.
        QCOMPARE(_router->router().currentPage(), page);
        QCOMPARE(page->objectName(), QStringLiteral("company:billing"));
        QCOMPARE(_companyPagesBuilt, 1);
    }

    void pushKeepsThePageBelowUntilGoOrSignOut()
    {
        _context->session().setUser(mervane_shared::User{});
        _router->go(QStringLiteral("/"));
        // A `QPointer` turns null when its widget is destroyed, which is how the test later sees
        // that the page is gone.
        QPointer<QWidget> home = _router->router().currentPage();
        QVERIFY(!_router->canPop());

        _router->push(QStringLiteral("/settings/appearance"));
        QCOMPARE(_router->router().currentPage()->objectName(), QStringLiteral("settings:appearance"));
        QVERIFY(_router->canPop());
        _router->pop();
        QCOMPARE(_router->router().location(), QStringLiteral("/"));
        // Popping brings back the very widget from before the push, so the page below was kept and
        // not built anew.
        QCOMPARE(_router->router().currentPage(), home.data());
        QVERIFY(!_router->canPop());

        // A go replaces the whole stack.
        _router->push(QStringLiteral("/profile/account"));
        _router->go(QStringLiteral("/settings/appearance"));
        QVERIFY(!_router->canPop());
        // Waits with the event loop running, since the old page may be deleted only after `go` has
        // returned.
        QTRY_VERIFY(!home);

        // Signing out while a pushed page shows leads to the login with nothing below it.
        _router->go(QStringLiteral("/"));
        _router->push(QStringLiteral("/profile/account"));
        _context->session().setUser(std::nullopt);
        QCOMPARE(_router->router().location(), QStringLiteral("/login"));
        QVERIFY(!_router->canPop());
    }

    void tooManyRedirectsFail()
    {
        // Each hop redirects to the next number, `/hop/0` to `/hop/1` to `/hop/2`, so no location
        // ever repeats and the chain never settles. Looking for a repeated location would not stop
        // it; a bound on the number of redirects does.
        Router::Route hop{QStringLiteral("/hop/:n"), {}, [](const RouteState &state) {
                              return std::optional(QStringLiteral("/hop/") + QString::number(state.param(QStringLiteral("n")).toInt() + 1));
                          }, {}};
        Router router({hop}, {}, QStringLiteral("/hop/0"));
        QVERIFY_THROWS_EXCEPTION(RouterError, router.go(QStringLiteral("/hop/0")));
        // A path that matches no route fails with the same exception type as the endless chain.
        QVERIFY_THROWS_EXCEPTION(RouterError, router.go(QStringLiteral("/nowhere")));
        // Neither failure leaves a page behind.
        QVERIFY(!router.currentPage());
    }

private:
    std::unique_ptr<EngineContext> _context;
    // Not owned here: the context created in `init` is its parent.
    AppRouter *_router = nullptr;
    int _companyPagesBuilt = 0;
};

// The pages are widgets, so the test needs the application object this macro creates. The moc
// include below is needed because the `Q_OBJECT` class is declared in a source file.
QTEST_MAIN(TstAppRouter)
#include "tst_app_router.moc"
