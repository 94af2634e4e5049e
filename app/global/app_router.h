#pragma once

#include "mervane_shared/models/company_role.h"
#include "toolkit/navigator.h"
#include "toolkit/router.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QWidget;

namespace palvero {

class EngineContext;
class Navigator;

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

/// The main application's router: the route table, the authentication redirect and the
/// refresh on the session state. The screens come in through `Pages`, so that this stays free
/// of widgets. Owned by the root application (its pages use it); `current` finds it.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    struct Pages {
        std::function<QWidget *()> login;
        std::function<QWidget *(const QString &category)> profile;
        std::function<QWidget *(const QString &category)> settings;
        /// The page for the selected company; `reuse` is the page on screen, which a change of
        /// category keeps.
        std::function<QWidget *(const QString &category, QWidget *reuse)> companySettings;
        std::function<QWidget *(const QString &category, const std::optional<QString> &sub)>
            timetracking;
        /// The nested navigator of the signed-in area.
        std::function<QWidget *()> authedApp;
    };

    /// Becomes the engine's current router.
    AppRouter(EngineContext &context, Pages pages, QObject *owner);
    ~AppRouter() override;

    /// The engine's router; none until the root application has made it.
    static AppRouter *current(const EngineContext &context);

    Router &router() { return *_router; }
    /// Goes to the location; throws `RouterError`.
    void go(const QString &location) { _router->go(location); }
    /// Shows the location above the current page; throws `RouterError`.
    void push(const QString &location) { _router->push(location); }
    bool canPop() const { return _router->canPop(); }
    void pop() { _router->pop(); }

    /// The nested navigator of the signed-in area, when it is on screen.
    Navigator *appNavigator() const { return _appNavigator; }
    void setAppNavigator(Navigator *navigator) { _appNavigator = navigator; }

private:
    EngineContext &_context;
    Router *_router;
    QPointer<Navigator> _appNavigator;
};

} // namespace palvero
