#pragma once

#include "toolkit/route_state.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

class EngineContext;

/// Trims the route; a non-empty result becomes the engine's pending app route, an empty one
/// leaves the previous value.
void setPendingAppRoute(EngineContext &context, const QString &route);
std::optional<QString> pendingAppRoute(const EngineContext &context);
/// The pending route, cleared.
std::optional<QString> takePendingAppRoute(EngineContext &context);

/// A location safe to redirect to: "/" for none, blank, unparsable, with a scheme or an
/// authority, "/login" and "/register"; otherwise the path (with a leading "/") and its query,
/// without the fragment.
QString sanitizeRedirectTarget(const std::optional<QString> &text);
/// One of "bookings", "appointments", "locations", "shift-planning", "vacation-planning",
/// "administration"; anything unknown gives "bookings".
QString canonicalTimetrackingCategory(const QString &text);
/// The canonical sub-area of a category with sub-areas (its default for anything unknown);
/// none for the other categories.
std::optional<QString> canonicalTimetrackingSub(const QString &category,
                                                const std::optional<QString> &rawSub);

/// The top-level redirect: signed-in users leave "/login" for the pending route, "/register"
/// always goes to "/login", signed-out users go to "/login" and their location becomes the
/// pending route. Takes and sets the pending route of the context.
std::optional<QString> appTopLevelRedirect(EngineContext &context, const RouteState &state);
/// The redirects of the time-tracking locations; none to stay.
std::optional<QString> timetrackingRedirect(const RouteState &state);

} // namespace palvero
