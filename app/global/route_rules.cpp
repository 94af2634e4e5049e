/*
 * Decides where a navigation should go instead, with an empty result meaning that it may proceed.
 * A signed-out visit stores its target in the engine context and leads to the login page; once a
 * user is present, the next pass through "/" or "/login" takes the target back. Stored targets are
 * reduced to paths inside the application before use. The time tracking rules work from the route
 * alone and rewrite old or translated spellings to one canonical path.
 */
#include "global/route_rules.h"

#include "global/engine_context.h"
#include "global/session_state.h"

#include <QtCore/QUrl>

namespace palvero {

namespace {

QString normalized(const QString &text)
{
    return text.trimmed().toLower();
}

bool hasSubAreas(const QString &category)
{
    return category == QLatin1String("vacation-planning") || category == QLatin1String("administration");
}

bool isSignedIn(const EngineContext &context)
{
    return context.session().user().has_value();
}

} // namespace

void setPendingAppRoute(EngineContext &context, const QString &route)
{
    // A blank route is ignored rather than stored, so it cannot wipe out one that is already
    // waiting.
    const QString trimmed = route.trimmed();
    if (!trimmed.isEmpty())
        context.pendingAppRoute() = trimmed;
}

std::optional<QString> pendingAppRoute(const EngineContext &context)
{
    return context.pendingAppRoute();
}

std::optional<QString> takePendingAppRoute(EngineContext &context)
{
    // Reads and clears in one step, so a stored route is handed out once.
    return std::exchange(context.pendingAppRoute(), std::nullopt);
}

// Reduces a text to a path with its query, and falls back to "/" for anything else. For example "
// activity/bookings?day=3 " becomes "/activity/bookings?day=3"; a fragment is dropped.
QString sanitizeRedirectTarget(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    const QString root = QStringLiteral("/");
    if (trimmed.isEmpty())
        return root;
    const QUrl url(trimmed, QUrl::StrictMode);
    // A scheme or an authority would lead outside the application. The prefix test also catches
    // "///x", whose authority is empty.
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty()
        || trimmed.startsWith(QLatin1String("//")))
        return root;
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = root;
    else if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // Returning to these pages after sign-in would be pointless, so they become "/". The test
    // precedes the query being added, so "/login?x=1" is covered too.
    if (path == QLatin1String("/login") || path == QLatin1String("/register"))
        return root;
    if (url.hasQuery())
        return path + QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return path;
}

QString canonicalTimetrackingCategory(const QString &text)
{
    // Column 0 is the canonical name and the rest are accepted spellings, ended by a null or the
    // row's end. "Termine " is normalised to "termine", found in the second row and answered with
    // "appointments". Unknown or empty text gives "bookings".
    static constexpr const char *kTable[][6] = {
        {"bookings", "bookings", "booking", "buchungen", "buchung", nullptr},
        {"appointments", "appointments", "appointment", "termine", "termin", nullptr},
        {"locations", "locations", "location", "standorte", "standort", nullptr},
        {"shift-planning", "shift-planning", "shiftplanning", "shifts", "schichtplanung", "schichten"},
        {"vacation-planning", "vacation-planning", "vacationplanning", "vacation", "urlaubsplanung", "urlaub"},
        {"administration", "administration", "admin", "verwaltung", nullptr, nullptr},
    };
    const QString key = normalized(text);
    for (const auto &row : kTable) {
        for (int i = 1; i < 6 && row[i]; ++i) {
            if (key == QLatin1String(row[i]))
                return QLatin1String(row[0]);
        }
    }
    return QStringLiteral("bookings");
}

// Expects an already canonical category: "urlaub" yields no sub-area, while "vacation-planning"
// does.
std::optional<QString> canonicalTimetrackingSub(const QString &category,
                                                const std::optional<QString> &rawSub)
{
    struct Spelling {
        const char *canonical;
        const char *spellings[6];
    };
    static constexpr Spelling kVacation[] = {
        {"requests", {"requests", "request", "antraege", "anträge", nullptr, nullptr}},
        {"sick", {"sick", "sick_leave", "illness", "krank", "krankmeldung", nullptr}},
        {"manage", {"manage", nullptr, nullptr, nullptr, nullptr, nullptr}},
    };
    static constexpr Spelling kAdministration[] = {
        {"members", {"members", "member", "mitglieder", nullptr, nullptr, nullptr}},
        {"departments", {"departments", "department", "abteilungen", nullptr, nullptr, nullptr}},
        {"locations", {"locations", "location", "standorte", "standort", nullptr, nullptr}},
        {"closing", {"closing", "close", "abschluss", "monatsabschluss", "month-closing", "monthly-closing"}},
    };
    const QString key = normalized(rawSub.value_or(QString()));
    const auto lookUp = [&key](const auto &table) {
        for (const Spelling &row : table) {
            for (const char *spelling : row.spellings) {
                // Decoded as UTF-8 because "anträge" is not plain ASCII and would not match if
                // read as Latin-1.
                if (spelling && key == QString::fromUtf8(spelling))
                    return QString::fromUtf8(row.canonical);
            }
        }
        // The first row doubles as the default, so a missing or unknown sub-area becomes
        // "requests" or "members". Reordering the tables changes that.
        return QString::fromUtf8(table[0].canonical);
    };
    const QString cat = normalized(category);
    if (cat == QLatin1String("vacation-planning"))
        return lookUp(kVacation);
    if (cat == QLatin1String("administration"))
        return lookUp(kAdministration);
    return std::nullopt;
}

std::optional<QString> appTopLevelRedirect(EngineContext &context, const RouteState &state)
{
    const bool signedIn = isSignedIn(context);
    const QString &path = state.path;
    const QString root = QStringLiteral("/");
    const QString login = QStringLiteral("/login");
    if (signedIn && (path == root || path == login)) {
        if (const auto pending = pendingAppRoute(context)) {
            const QString target = sanitizeRedirectTarget(pending);
            // The route is taken only when it leads somewhere new. With "/activity/bookings"
            // waiting and the user at "/", it is cleared and returned; a target equal to the
            // current location would redirect to itself.
            if (target != root && target != sanitizeRedirectTarget(state.location)) {
                takePendingAppRoute(context);
                return target;
            }
        }
    }
    // Applies whether or not a user is signed in; a signed-in user is then sent on from "/login"
    // by the next pass.
    if (path == QLatin1String("/register"))
        return login;
    if (signedIn && path == login) {
        // Taking the route here also clears one that the block above declined, so it cannot fire
        // on a later visit.
        const QString pending = takePendingAppRoute(context).value_or(QString());
        if (!pending.trimmed().isEmpty() && pending.trimmed() != login)
            return sanitizeRedirectTarget(pending);
        return root;
    }
    if (signedIn || path == login)
        return std::nullopt;
    const QString target = sanitizeRedirectTarget(state.location);
    // "/" is not worth remembering, since sign-in ends there anyway, and skipping it keeps an
    // earlier stored route.
    if (target != root && target != login)
        setPendingAppRoute(context, target);
    return login;
}

namespace {

std::optional<QString> timetrackingTarget(const RouteState &state)
{
    const QString activity = QStringLiteral("/activity/");
    const bool hasRawSub = state.params.contains(QStringLiteral("sub"));
    const QString rawCategory = normalized(state.param(QStringLiteral("category")));
    const QString rawSub = normalized(state.param(QStringLiteral("sub")));
    const QString category = canonicalTimetrackingCategory(rawCategory);
    const auto withSub = [&](const std::optional<QString> &sub) {
        return sub ? activity + category + QLatin1Char('/') + *sub : activity + category;
    };
    if (state.path.startsWith(QLatin1String("/timetracking"))) {
        if (!state.params.contains(QStringLiteral("category")))
            return QStringLiteral("/activity/bookings");
        // Old paths are rewritten even when their parts are canonical: category "urlaub" with sub
        // "krank" gives "/activity/vacation-planning/sick".
        return withSub(canonicalTimetrackingSub(category, hasRawSub ? std::optional(rawSub) : std::nullopt));
    }
    if (!state.params.contains(QStringLiteral("category")))
        return QStringLiteral("/activity/bookings");
    if (!hasRawSub) {
        // A category with sub-areas gets its default spelled out, so "administration" alone leads
        // to "/activity/administration/members".
        if (const auto sub = canonicalTimetrackingSub(category, std::nullopt))
            return withSub(sub);
        // Both sides are normalised, so a difference in letter case alone causes no redirect.
        if (!rawCategory.isEmpty() && rawCategory == category)
            return std::nullopt;
        return withSub(std::nullopt);
    }
    // A sub-area under a category that has none is dropped: "bookings" with any sub leads to
    // "/activity/bookings".
    if (!hasSubAreas(category))
        return withSub(std::nullopt);
    // Holds a value here because hasSubAreas accepts the same two categories that
    // canonicalTimetrackingSub has tables for. Extend both together, or the dereference below
    // meets an empty optional.
    const std::optional<QString> sub = canonicalTimetrackingSub(category, rawSub);
    if (rawCategory == category && rawSub == *sub)
        return std::nullopt;
    return withSub(sub);
}

} // namespace

std::optional<QString> timetrackingRedirect(const RouteState &state)
{
    // The rewrite names the canonical area alone: the query of an old spelling is not carried.
    return timetrackingTarget(state);
}

} // namespace palvero
