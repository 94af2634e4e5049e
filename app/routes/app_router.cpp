/*
 * Builds the application's route table and hands it to a `Router` that also consults a top-level
 * redirect. Short and older paths only redirect to a full one, while the category routes translate
 * path parameters into a `PageRequest` for the page a module registered. The login and home pages
 * come from the caller's `Pages` instead. Captured references to the context are used long after
 * construction, so the context must outlive the router.
 */
#include "routes/app_router.h"

#include "global/engine_context.h"
#include "global/module_registry.h"
#include "global/session_state.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace palvero {

namespace {

QString normalized(const QString &text)
{
    return text.trimmed().toLower();
}

/// The module page under `key`; an empty page when no module adds it.
QWidget *modulePage(EngineContext &context, const char *key, const PageRequest &request)
{
    if (const PageBuilder *builder = context.moduleRegistry().routerPage(QLatin1String(key)))
        return (*builder)(context, request);
    return new QWidget;
}

} // namespace

AppRouter::AppRouter(EngineContext &context, Pages pages, QObject *owner)
    : QObject(owner), _context(context)
{
    context.setRouter(this, this);
    const auto redirectTo = [](const char *target) {
        return Router::Redirect([target](const RouteState &) { return std::optional(QString::fromUtf8(target)); });
    };
    // A missing or blank category becomes the fallback; others are trimmed and lower-cased, so "
    // Account " asks for "account".
    const auto categoryOr = [](const RouteState &state, const char *fallback) {
        const QString category = normalized(state.param(QStringLiteral("category")));
        return category.isEmpty() ? QString::fromUtf8(fallback) : category;
    };
    // The category is made canonical first because the sub-page is resolved against it. `sub` is
    // set only when the route has that parameter, which separates "/activity/:category" from the
    // longer form.
    const auto timetrackingPage = [&context](const RouteState &state, QWidget *reuse) {
        PageRequest request;
        request.reuse = reuse;
        request.category = canonicalTimetrackingCategory(state.param(QStringLiteral("category")));
        if (state.params.contains(QStringLiteral("sub")))
            request.sub = canonicalTimetrackingSub(request.category, state.param(QStringLiteral("sub")));
        return modulePage(context, route_pages::kTimetracking, request);
    };
    // Returns a builder that keeps both pointers, not copies of the texts, so `key` and `fallback`
    // must be constants or literals that live as long as the routes.
    const auto categoryPage = [&context, categoryOr](const char *key, const char *fallback) {
        return [&context, categoryOr, key, fallback](const RouteState &state, QWidget *reuse) {
            PageRequest request;
            request.category = categoryOr(state, fallback);
            request.reuse = reuse;
            return modulePage(context, key, request);
        };
    };
    // Each entry gives path, page builder, redirect and page key. Entries without a builder never
    // show a page: "/profile" leads to "/profile/account", which the next entry builds with the
    // category "account".
    QList<Router::Route> routes{
        {QStringLiteral("/login"), [login = pages.login](const RouteState &, QWidget *) { return login(); }, {}, {}},
        {QStringLiteral("/register"), [login = pages.login](const RouteState &, QWidget *) { return login(); }, {}, {}},
        {QStringLiteral("/profile"), {}, redirectTo("/profile/account"), {}},
        {QStringLiteral("/profile/:category"), categoryPage(route_pages::kProfile, "account"), {},
         QStringLiteral("profile")},
        {QStringLiteral("/companySettings"), {}, redirectTo("/companySettings/company"), {}},
        {QStringLiteral("/companySettings/:category"), categoryPage(route_pages::kCompanySettings, "company"), {},
         QStringLiteral("companySettings")},
        {QStringLiteral("/settings"), {}, redirectTo("/settings/appearance"), {}},
        {QStringLiteral("/settings/:category"), categoryPage(route_pages::kSettings, "appearance"), {},
         QStringLiteral("settings")},
        {QStringLiteral("/timetracking"), {}, redirectTo("/activity/bookings"), {}},
        {QStringLiteral("/timetracking/:category"), {}, timetrackingRedirect, {}},
        {QStringLiteral("/timetracking/:category/:sub"), {}, timetrackingRedirect, {}},
        {QStringLiteral("/activity"), {}, redirectTo("/activity/bookings"), {}},
        // Two page keys: a move between the two forms builds the page anew.
        {QStringLiteral("/activity/:category"), timetrackingPage, timetrackingRedirect, QStringLiteral("activity")},
        {QStringLiteral("/activity/:category/:sub"), timetrackingPage, timetrackingRedirect,
         QStringLiteral("activitySub")},
        {QStringLiteral("/"), [authed = pages.authedApp](const RouteState &, QWidget *) { return authed(); }, {}, {}},
    };
    _router = new Router(
        std::move(routes), [&context](const RouteState &state) { return appTopLevelRedirect(context, state); },
        QStringLiteral("/"), this);
    _router->setRefreshListenable(&context.session());
}

AppRouter::~AppRouter() = default;

// The work waits for the next event loop pass, so the handler that asked for it has returned
// before the page changes. Whether there is something to pop is therefore decided then, not at the
// time of the call.
void AppRouter::popOrGoHomeLater()
{
    QPointer<AppRouter> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->canPop()) {
            self->pop();
            return;
        }
        try {
            self->go(QStringLiteral("/"));
        } catch (const std::exception &) { // "/" always resolves; nothing to leave to otherwise
        }
    });
}

} // namespace palvero
