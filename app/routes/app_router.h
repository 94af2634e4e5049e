#pragma once

#include "global/route_rules.h"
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

/// The keys under which modules add the pages of the route table (`ModuleRegistry::addRouterPage`).
namespace route_pages {
/// "/profile/:category", the category normalised (default "account").
inline constexpr const char *kProfile = "profile";
/// "/settings/:category" (default "appearance").
inline constexpr const char *kSettings = "settings";
/// "/companySettings/:category" (default "company"); one page key for every category, so the
/// builder gets the page on screen to keep.
inline constexpr const char *kCompanySettings = "companySettings";
/// "/activity/:category" and "/activity/:category/:sub", canonical category and sub-area.
inline constexpr const char *kTimetracking = "timetracking";
} // namespace route_pages

/// The main application's router: the route table, the authentication redirect and the
/// refresh on the session state. The root's own pages come in through `Pages`, the others from
/// the engine's module registry by key (an empty page when no module adds one). Owned by the
/// root application (its pages use it); the engine context knows it as `router()`.
class AppRouter final : public QObject {
    Q_OBJECT
public:
    struct Pages {
        std::function<QWidget *()> login;
        /// The nested navigator of the signed-in area.
        std::function<QWidget *()> authedApp;
    };

    /// Becomes the engine's current router.
    AppRouter(EngineContext &context, Pages pages, QObject *owner);
    ~AppRouter() override;

    Router &router() { return *_router; }
    /// Goes to the location; throws `RouterError`.
    void go(const QString &location) { _router->go(location); }
    /// Shows the location above the current page; throws `RouterError`.
    void push(const QString &location) { _router->push(location); }
    /// Shows the location without a new history entry; throws `RouterError`.
    void replace(const QString &location) { _router->replace(location); }
    bool canPop() const { return _router->canPop(); }
    void pop() { _router->pop(); }
    /// Leaves the shown page on the next turn of the loop (the pressed button lies on the page
    /// that leaving removes): back to the page below, or home when there is none.
    void popOrGoHomeLater();

    /// The nested navigator of the signed-in area, when it is on screen.
    Navigator *appNavigator() const { return _appNavigator; }
    void setAppNavigator(Navigator *navigator) { _appNavigator = navigator; }

private:
    EngineContext &_context;
    Router *_router;
    QPointer<Navigator> _appNavigator;
};

} // namespace palvero
