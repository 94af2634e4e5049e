#include "routes/app_router.h"

#include "global/engine_context.h"
#include "global/session_state.h"

namespace palvero {

namespace {

QString normalized(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

AppRouter::AppRouter(EngineContext &context, Pages pages, QObject *owner)
    : QObject(owner), _context(context)
{
    context.setRouter(this, this);
    const auto redirectTo = [](const char *target) {
        return Router::Redirect([target](const RouteState &) { return std::optional(QString::fromUtf8(target)); });
    };
    const auto categoryOr = [](const RouteState &state, const char *fallback) {
        const QString category = normalized(state.param(QStringLiteral("category")));
        return category.isEmpty() ? QString::fromUtf8(fallback) : category;
    };
    const auto timetrackingPage = [timetracking = pages.timetracking](const RouteState &state, QWidget *) {
        const QString category = canonicalTimetrackingCategory(state.param(QStringLiteral("category")));
        const std::optional<QString> sub = state.params.contains(QStringLiteral("sub"))
            ? canonicalTimetrackingSub(category, state.param(QStringLiteral("sub")))
            : std::nullopt;
        return timetracking(category, sub);
    };
    QList<Router::Route> routes{
        {QStringLiteral("/login"), [login = pages.login](const RouteState &, QWidget *) { return login(); }, {}, {}},
        {QStringLiteral("/register"), [login = pages.login](const RouteState &, QWidget *) { return login(); }, {}, {}},
        {QStringLiteral("/profile"), {}, redirectTo("/profile/account"), {}},
        {QStringLiteral("/profile/:category"),
         [profile = pages.profile, categoryOr](const RouteState &state, QWidget *) {
             return profile(categoryOr(state, "account"));
         },
         {}, {}},
        {QStringLiteral("/companySettings"), {}, redirectTo("/companySettings/company"), {}},
        {QStringLiteral("/companySettings/:category"),
         [company = pages.companySettings, categoryOr](const RouteState &state, QWidget *reuse) {
             return company(categoryOr(state, "company"), reuse);
         },
         {}, QStringLiteral("companySettings")},
        {QStringLiteral("/settings"), {}, redirectTo("/settings/appearance"), {}},
        {QStringLiteral("/settings/:category"),
         [settings = pages.settings, categoryOr](const RouteState &state, QWidget *) {
             return settings(categoryOr(state, "appearance"));
         },
         {}, {}},
        {QStringLiteral("/timetracking"), {}, redirectTo("/activity/bookings"), {}},
        {QStringLiteral("/timetracking/:category"), {}, timetrackingRedirect, {}},
        {QStringLiteral("/timetracking/:category/:sub"), {}, timetrackingRedirect, {}},
        {QStringLiteral("/activity"), {}, redirectTo("/activity/bookings"), {}},
        {QStringLiteral("/activity/:category"), timetrackingPage, timetrackingRedirect, {}},
        {QStringLiteral("/activity/:category/:sub"), timetrackingPage, timetrackingRedirect, {}},
        {QStringLiteral("/"), [authed = pages.authedApp](const RouteState &, QWidget *) { return authed(); }, {}, {}},
    };
    _router = new Router(
        std::move(routes), [&context](const RouteState &state) { return appTopLevelRedirect(context, state); },
        QStringLiteral("/"), this);
    _router->setRefreshListenable(&context.session());
}

AppRouter::~AppRouter() = default;

} // namespace palvero
